// A piece's "QuinMeta.qntb" as a package could carry it, read as opening the piece reads
// it, its stage laid out and its instruments seated as quintara-render --seat does, then
// written back as saving does.

#include "audio/InstrumentMapper.h"
#include "audio/SeatPlacement.h"
#include "audio/StageLayout.h"
#include "pieces/PieceDataManager.h"
#include "transport/BarNavigator.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Every value the application registers, as after start-up.
    static PieceDataManager store;
    static int encryptionType = 1;
    static juce::String descriptionEn, descriptionFr, userTop, date, version;
    static const bool registered = [] {
        store.registerIntValue ("EncryptionType", &encryptionType);
        store.registerStringValue ("COMPOSER_DESCRIPTION_EN", &descriptionEn);
        store.registerStringValue ("COMPOSER_DESCRIPTION_FR", &descriptionFr);
        store.registerStringValue ("PIECE_DESCRIPTION_USER_TOP", &userTop);
        store.registerStringValue ("DATE", &date);
        store.registerStringValue ("VERSION", &version);
        return true;
    }();
    juce::ignoreUnused (registered);

    const auto piece = fuzzScratchFolder().getChildFile ("Piece.qnt");
    piece.createDirectory();
    writeFuzzInput (PieceDataManager::metadataFile (piece), data, size);

    store.loadPiece (piece);
    juce::String composer;
    bool isUser = false;
    store.readInstallInfo (piece, composer, isUser);
    const auto document = store.createDocument();
    auto& catalogue = *InstrumentMapper::getInstance();
    SeatPlacement::place (StageLayout::tilesFor (catalogue, document->getChildByName ("POSITIONS_INSTRUMENTS_GRID")));
    document->toString();
    return 0;
}
