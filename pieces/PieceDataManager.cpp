/*
 * Keeps one piece's metadata in memory and moves it between the piece folder's XML file and the
 * rest of the program. Other code registers variables by key; loading writes the file's GLOBAL
 * values through those pointers, and saving reads the variables back into a new document. Bars go
 * through BarNavigator, and instrument positions wait in a kept copy until the message thread can
 * apply them to the stage. One lock guards this state and is taken again by nested calls, which
 * juce::CriticalSection allows. Variables must be registered before a load to receive anything
 * from it.
 */
#include "pieces/PieceDataManager.h"

#include "resources/Resources.h"
#include "core/DecimalText.h"
#include "core/FileReplacement.h"
#include "core/PictureCheck.h"
#include "core/SafeXml.h"
#include "transport/BarNavigator.h"

#include <cmath>

PieceDataManager* PieceDataManager::instance = nullptr;

PieceDataManager::PieceDataManager()
{
    registerIntValue ("MUTE_KEYBOARDS_1", &values.muteKeyboards1);
    registerIntValue ("MUTE_KEYBOARDS_2", &values.muteKeyboards2);
    // The meter divides by "PEAK" (0 or below counts as 1); "VOLUME_MULT" scales the output.
    registerFloatValue ("PEAK", &values.peak, false, -1000.0f, 1000.0f);
    registerFloatValue ("VOLUME_MULT", &values.volumeMult, false, 0.0f, PieceValues::maxVolumeMult);
}

// The shared pointer is cleared only when it points here, so getInstance after deleteInstance
// builds a new object instead of returning a dangling pointer.
PieceDataManager::~PieceDataManager()
{
    if (instance == this)
        instance = nullptr;
}

PieceDataManager* PieceDataManager::getInstance()
{
    if (instance == nullptr)
        instance = new PieceDataManager();
    return instance;
}

void PieceDataManager::deleteInstance()
{
    delete instance;
}

//==============================================================================
void PieceDataManager::registerIntValue (const juce::String& key, int* value)
{
    const juce::ScopedLock sl (lock);
    // The map stores the caller's address, not a copy, so the variable must live until
    // unregisterValue. Registering a key again replaces the earlier pointer.
    intValues[key] = value;
}

void PieceDataManager::registerFloatValue (const juce::String& key, float* value, bool hasDefault, float minimum, float maximum)
{
    const juce::ScopedLock sl (lock);
    // The variable's content at this moment becomes the entry's default, so it must be initialised
    // before it is registered.
    floatValues[key] = { value, *value, hasDefault, minimum, maximum };
}

void PieceDataManager::registerStringValue (const juce::String& key, juce::String* value)
{
    const juce::ScopedLock sl (lock);
    stringValues[key] = value;
}

// The address is compared as well as the key: if another owner has since registered the same key,
// the former owner's call leaves the newer entry alone.
void PieceDataManager::unregisterValue (const juce::String& key, const void* value)
{
    const juce::ScopedLock sl (lock);
    if (auto i = intValues.find (key); i != intValues.end() && i->second == value)
        intValues.erase (i);
    if (auto f = floatValues.find (key); f != floatValues.end() && f->second.value == value)
        floatValues.erase (f);
    if (auto s = stringValues.find (key); s != stringValues.end() && s->second == value)
        stringValues.erase (s);
}

void PieceDataManager::setGridPositions (GridPositions* newGrid)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::ScopedLock sl (lock);
    grid = newGrid;
    // The snapshot described the previous stage; applyKeptGrid takes a new one from the stage now
    // attached.
    gridSnapshot.reset();
    if (grid != nullptr)
        applyKeptGrid();
}

void PieceDataManager::gridChanged()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::ScopedLock sl (lock);
    // While a read element still waits to be applied, the stage shows older positions, which must
    // not become the snapshot.
    if (grid != nullptr && keptGridPositions == nullptr)
        gridSnapshot = grid->createPositionsXml();
}

// Needs the lock, the message thread and a non-null grid. When nothing is kept, the stage stays as
// it is and only the snapshot is renewed. Clearing both kept states makes gridElementToWrite turn
// to the stage or its snapshot again.
void PieceDataManager::applyKeptGrid()
{
    if (keptGridPositions != nullptr)
        grid->applyPositions (*keptGridPositions);
    else if (keptStandardSeating)
        grid->applyStandardSeating();
    keptGridPositions.reset();
    keptStandardSeating = false;
    gridSnapshot = grid->createPositionsXml();
}

// Called with the lock held, on any thread. The stage is a set of components: only the
// message thread may touch it, so a worker's element waits in keptGridPositions and is
// applied from the message queue (unless a later read has replaced it by then).
void PieceDataManager::handOverGrid (const juce::XmlElement* positions)
{
    // A copy, because the element belongs to document, which a later read may replace before the
    // stage gets it.
    keptGridPositions = positions != nullptr ? std::make_unique<juce::XmlElement> (*positions) : nullptr;
    keptStandardSeating = positions == nullptr;
    // Numbers each hand-over so that a late callback can tell it is outdated: if a worker reads
    // two pieces as hand-overs 5 and 6, the callback holding 5 finds 6 here and does nothing, and
    // the second one applies its element.
    const auto handOver = ++gridHandOver;

    // Without a stage, the kept state waits for setGridPositions.
    if (grid == nullptr)
        return;

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        applyKeptGrid();
        return;
    }

    // The callback may run after this object is deleted, so it tests the token before it touches
    // the lock or any other member.
    std::weak_ptr<int> alive = lifeToken;
    juce::MessageManager::callAsync ([this, alive, handOver] {
        if (alive.expired())
            return;
        const juce::ScopedLock sl (lock);
        if (grid != nullptr && handOver == gridHandOver)
            applyKeptGrid();
    });
}

std::unique_ptr<juce::XmlElement> PieceDataManager::gridElementToWrite()
{
    // A piece loaded without a positions element is also saved without one.
    if (! pieceStoresGrid)
        return nullptr;
    // Positions not yet applied go first: the stage and the snapshot still describe what came
    // before them.
    if (keptGridPositions != nullptr)
        return std::make_unique<juce::XmlElement> (*keptGridPositions);

    // Only the message thread asks the stage; a worker takes its last output.
    if (grid != nullptr && juce::MessageManager::existsAndIsCurrentThread())
        gridSnapshot = grid->createPositionsXml();

    return gridSnapshot != nullptr ? std::make_unique<juce::XmlElement> (*gridSnapshot) : nullptr;
}

//==============================================================================
void PieceDataManager::loadPiece (const juce::File& pieceFolder)
{
    const juce::ScopedLock sl (lock);

    // An unreadable or refused file counts as missing: nothing below changes.
    document = SafeXml::read (metadataFile (pieceFolder), SafeXml::Kind::metadata).root;

    // A document without GLOBAL ends the load too, so the bars, grid and picture of the previous
    // piece also stay.
    auto* global = document != nullptr ? document->getChildByName ("GLOBAL") : nullptr;
    if (global == nullptr)
        return;

    // A missing element or "value" attribute leaves the variable as it was.
    for (auto& [key, value] : intValues)
        if (auto* element = global->getChildByName (key); element != nullptr && element->hasAttribute ("value"))
            *value = DecimalText::toInt (element->getStringAttribute ("value"));

    for (auto& [key, entry] : floatValues)
    {
        if (auto* element = global->getChildByName (key))
        {
            if (element->hasAttribute ("value"))
            {
                const auto stored = DecimalText::toDouble (element->getStringAttribute ("value"));
                // An out-of-range number is not clamped but replaced by the default: "VOLUME_MULT"
                // of -0.5 lies below its minimum of 0 and gives the value held at registration,
                // not 0. The test is made in double, before the value is narrowed to float.
                const bool usable = std::isfinite (stored) && stored >= (double) entry.minimum && stored <= (double) entry.maximum;
                *entry.value = usable ? (float) stored : entry.defaultValue;
            }
            else if (entry.hasDefault)
                *entry.value = entry.defaultValue;
        }
    }

    // Strings never carry over from the previous piece; numbers do.
    for (auto& [key, value] : stringValues)
    {
        auto* element = global->getChildByName (key);
        *value = element != nullptr ? element->getStringAttribute ("value") : juce::String();
    }

    BarNavigator::getInstance()->loadBars (document->getChildByName ("BARS"));

    const auto* positions = document->getChildByName ("POSITIONS_INSTRUMENTS_GRID");
    // Remembered for gridElementToWrite; the null pointer passed on for a piece without positions
    // asks for the standard seating.
    pieceStoresGrid = positions != nullptr;
    handOverGrid (positions);

    loadComposerPicture (pieceFolder);
}

// Builds the document from the current variables, not from the one last read, so elements of the
// read file that are not produced here are not carried over. The root takes ownership of the
// released child elements.
std::unique_ptr<juce::XmlElement> PieceDataManager::createDocument()
{
    const juce::ScopedLock sl (lock);

    auto root = std::make_unique<juce::XmlElement> ("PIECE_DATA");
    auto* global = root->createNewChildElement ("GLOBAL");
    for (auto& [key, value] : intValues)
        global->createNewChildElement (key)->setAttribute ("value", juce::String (*value));
    for (auto& [key, entry] : floatValues)
        global->createNewChildElement (key)->setAttribute ("value", DecimalText::fromDouble ((double) *entry.value));
    for (auto& [key, value] : stringValues)
        global->createNewChildElement (key)->setAttribute ("value", *value);

    if (auto bars = BarNavigator::getInstance()->createBarsXml())
        root->addChildElement (bars.release());

    if (auto positions = gridElementToWrite())
        root->addChildElement (positions.release());

    auto* install = root->createNewChildElement ("INSTALL");
    // Both values come from the last setInstallInfo; loadPiece and readInstallInfo do not change
    // them.
    install->createNewChildElement ("ComposerFolder")->setAttribute ("value", composerFolder);
    install->createNewChildElement ("IsUserFile")->setAttribute ("value", isUserFile ? "1" : "0");
    return root;
}

bool PieceDataManager::savePiece (const juce::File& pieceFolder)
{
    const juce::ScopedLock sl (lock);
    document = createDocument();
    // Formatted as XmlElement::writeTo formats it, but replaced only when whole: JUCE's own
    // writer leaves its temporary file behind when it is killed, and renames a file that
    // a full disk cut short.
    const auto text = document->toString();
    // The byte count leaves out the terminating null. The document member already holds the new
    // content, even when the replacement fails.
    return FileReplacement::replaceWithData (metadataFile (pieceFolder), text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void PieceDataManager::setInstallInfo (const juce::String& composer, bool userFile)
{
    const juce::ScopedLock sl (lock);
    composerFolder = composer;
    isUserFile = userFile;
}

// Replaces document but writes to none of the registered variables, so a package can be examined
// without loading it. Without an "INSTALL" element it still returns true and leaves both arguments
// as the caller set them; PackageInstaller starts with an empty composer and then takes it from
// the folder's name.
bool PieceDataManager::readInstallInfo (const juce::File& pieceFolder, juce::String& composer, bool& userFile)
{
    const juce::ScopedLock sl (lock);

    document = SafeXml::read (metadataFile (pieceFolder), SafeXml::Kind::metadata).root;
    if (document == nullptr)
        return false;

    if (auto* install = document->getChildByName ("INSTALL"))
    {
        auto* folder = install->getChildByName ("ComposerFolder");
        composer = folder != nullptr ? folder->getStringAttribute ("value") : juce::String();

        auto* user = install->getChildByName ("IsUserFile");
        // Counts as a user file unless a stored value says otherwise: a missing element or
        // attribute gives true.
        userFile = user == nullptr || ! user->hasAttribute ("value") || DecimalText::toBool (user->getStringAttribute ("value"));
    }
    return true;
}

//==============================================================================
juce::Image PieceDataManager::defaultComposerPicture()
{
    int size = 0;
    const auto* bytes = getNamedResource ("defaultComposer_png", size);
    // The image cache recognises the picture by its address in memory, so repeated calls can share
    // one decoded image.
    return bytes != nullptr ? juce::ImageCache::getFromMemory (bytes, size) : juce::Image();
}

juce::Image PieceDataManager::readPicture (const juce::File& file)
{
    // A picture over the size limits shows the default one; one that is not a picture or
    // whose data are corrupt shows none.
    PictureCheck::Result checked;
    auto picture = PictureCheck::load (file, &checked);
    return checked.verdict == PictureCheck::Verdict::tooLarge ? defaultComposerPicture() : picture;
}

void PieceDataManager::setPendingPicture (const juce::String& path)
{
    const juce::ScopedLock sl (lock);
    pendingPicture = path;
    // This reading is only for display; writeComposerPicture reads and checks the file again, so a
    // file changed in between is judged by its later content.
    composerPicture = juce::File::isAbsolutePath (path) ? readPicture (juce::File (path)) : juce::Image();
}

void PieceDataManager::writeComposerPicture (const juce::File& destination)
{
    const juce::ScopedLock sl (lock);

    // The chosen picture is copied only when it passes the check and decodes; the bytes
    // written are the bytes checked. The destination is replaced in one step.
    juce::MemoryBlock chosen;
    bool usable = false;
    if (pendingPicture.isNotEmpty() && juce::File::isAbsolutePath (pendingPicture))
    {
        // Fills chosen with the file's bytes, and decoding those same bytes decides whether they
        // are written.
        const auto checked = PictureCheck::checkFile (juce::File (pendingPicture), chosen);
        usable = PictureCheck::decode (chosen.getData(), chosen.getSize(), checked).isValid();
    }

    if (usable)
    {
        FileReplacement::replaceWithData (destination, chosen.getData(), chosen.getSize());
    }
    else
    {
        int size = 0;
        if (const auto* bytes = getNamedResource ("defaultComposer_png", size))
            FileReplacement::replaceWithData (destination, bytes, (size_t) size);
    }
    // A choice serves one write: a later call with no new choice writes the default picture.
    pendingPicture.clear();
}

void PieceDataManager::loadComposerPicture (const juce::File& pieceFolder)
{
    const juce::ScopedLock sl (lock);
    const auto picture = pieceFolder.getChildFile ("Composer.png");
    if (picture.existsAsFile())
        composerPicture = readPicture (picture);
}

juce::Image PieceDataManager::getComposerPicture() const
{
    const juce::ScopedLock sl (lock);
    return composerPicture;
}

void PieceDataManager::savePieceWithPicture (const juce::File& pieceFolder)
{
    // Held across both writes, so that no other thread can change the pending picture or the
    // install values between them.
    const juce::ScopedLock sl (lock);
    savePiece (pieceFolder);
    writeComposerPicture (pieceFolder.getChildFile ("Composer.png"));
}
