/*
 * Tears down the playback singletons in a fixed sequence, from the player to the instrument
 * mapper; the order of the calls is the whole point.
 */
#include "app/EngineObjects.h"

#include "audio/InstrumentMapper.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/PieceDataManager.h"
#include "pieces/PieceInfo.h"
#include "transport/BarNavigator.h"
#include "transport/InstrumentPlayer.h"

void EngineObjects::deleteAll()
{
    InstrumentPlayer::deleteInstance();
    GlobalPieceLoader::deleteInstance();
    BarNavigator::deleteInstance();
    PieceInfo::deleteInstance();
    PieceDataManager::deleteInstance();
    InstrumentMapper::deleteInstance();
}
