/*
 * Tears down the playback singletons, the loader first, while the metadata store its destructor
 * unregisters from still exists.
 */
#include "pieces/EngineObjects.h"

#include "audio/InstrumentMapper.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/PieceDataManager.h"
#include "pieces/PieceInfo.h"
#include "transport/BarNavigator.h"

void EngineObjects::deleteAll()
{
    GlobalPieceLoader::deleteInstance();
    BarNavigator::deleteInstance();
    PieceInfo::deleteInstance();
    PieceDataManager::deleteInstance();
    InstrumentMapper::deleteInstance();
}
