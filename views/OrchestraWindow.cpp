/*
 * Builds the stage from the grid resource and keeps its tiles in step with layouts, pieces and the
 * mouse. The constructor creates the tiles, seats them, sizes the window and only then registers
 * with the piece loader and the metadata store, which later call back with changes and layouts.
 * Applying a layout moves the tiles, rebuilds the copies and passes their cells on to seat
 * placement. Tiles and window share the StageGrid: tiles write their cells and the hovered tile
 * into it, and the stage timer reads them for the name label and the reveal.
 */
#include "views/OrchestraWindow.h"

#include "audio/InstrumentMapper.h"
#include "audio/SeatPlacement.h"
#include "audio/StageLayout.h"
#include "core/DecimalText.h"
#include "localisation/Captions.h"
#include "localisation/CommandTable.h"
#include "pieces/GlobalPieceLoader.h"
#include "resources/Resources.h"
#include "views/OrchestraWindowInstrumentPiano.h"

#include <set>

// Set by getInstance() and cleared by the destructor, so asking again after a deletion builds a
// new window.
OrchestraWindow* OrchestraWindow::instance = nullptr;

OrchestraWindow* OrchestraWindow::getInstance()
{
    // The pointer stays null until the constructor returns. Nothing the constructor runs may call
    // getInstance(), or it would start building a second window.
    if (instance == nullptr)
        instance = new OrchestraWindow();
    return instance;
}

void OrchestraWindow::deleteInstance()
{
    delete instance;
}

OrchestraWindow::OrchestraWindow() : VisualisationWindow (Role::stage, "MIXER_VIEW", switchTimerId)
{
    setVisible (false);
    setOpaque (false);
    // Clicks on empty stage fall through the window, while its children still receive theirs.
    setInterceptsMouseClicks (false, true);
    background = getResourceImage ("StageView_Background_png");

    stageArea.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (stageArea);
    // Kept behind its siblings, so that the label and the two buttons lie over the tiles.
    stageArea.toBack();

    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0x77F0F2F4));
    // The label lies over the hovered tile. If it took the mouse, the tile would get a mouseExit,
    // the label would vanish and the two would alternate.
    nameLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (nameLabel);

    const auto circle = getResourceImage ("circleBlue_png");
    activityButton.setImages (false, true, true, circle, 1.0f, {}, circle, 1.0f, {}, circle, 1.0f,
                              juce::Colours::white.withAlpha (0.8f));
    activityButton.addListener (this);
    addAndMakeVisible (activityButton);

    seatButton.setButtonText (getCaption ("MENU_SEAT"));
    seatButton.setColour (juce::ToggleButton::textColourId, juce::Colour (0xCCF0F2F4));
    seatButton.setColour (juce::ToggleButton::tickColourId, juce::Colour (0xFFF0F2F4));
    // A click only reports itself. The tick is set by refreshSeatButton() from the command's
    // state, so the two cannot drift apart.
    seatButton.setClickingTogglesState (false);
    seatButton.setWantsKeyboardFocus (false); // the window's keys stay the player's
    seatButton.addListener (this);
    addAndMakeVisible (seatButton);
    refreshSeatButton();

    // Tiles must exist before the seating is applied, because applyPositions() skips entries whose
    // instrument has no tile.
    if (auto document = juce::parseXML (getResourceText ("gridOrchestra_xml")))
        loadGrid (*document);
    applyStandardSeating();

    // Runs resized(), which gives the stage area 1012 by 800 pixels and the grid its width; the
    // tiles take their final bounds there.
    setSize (1032, 820);
    startTimer (stageTimerId, stageTickMs);

    GlobalPieceLoader::getInstance()->addChangeListener (this);
    PieceDataManager::getInstance()->setGridPositions (this);
    // The stage may come after a piece was opened (the player opens the last session's
    // before it builds its views): it shows that piece's instruments at once.
    if (GlobalPieceLoader::getInstance()->isPieceOpen())
        changeListenerCallback (nullptr);
}

OrchestraWindow::~OrchestraWindow()
{
    // No tick may reach a half-destroyed window. The store and the loader are then fetched without
    // creating them, so that closing down does not bring either back to life.
    stopTimer (stageTimerId);
    if (auto* store = PieceDataManager::getInstanceWithoutCreating())
        store->setGridPositions (nullptr);
    if (auto* loader = GlobalPieceLoader::getInstanceWithoutCreating())
        loader->removeChangeListener (this);

    // Tiles go while the grid and stageArea still exist: a tile's destructor calls grid.forget(),
    // and the component then detaches from its parent.
    copies.clear();
    tiles.clear();
    if (instance == this)
        instance = nullptr;
}

//==============================================================================
void OrchestraWindow::loadGrid (const juce::XmlElement& document)
{
    // Read before the early return below, so the areas are filled even from a document without
    // GRID_ORCHESTRA. applyStandardSeating() seats the desks by them.
    StageLayout::readAreas (document, grid.areas);

    auto* entries = document.getChildByName ("GRID_ORCHESTRA");
    if (entries == nullptr)
        return;

    // A GROUP entry gives every instrument of its group the same picture and wins over
    // the instruments' own entries.
    for (auto* groupNode : InstrumentMapper::getInstance()->getGroups())
        for (auto* instrument : groupNode->getChildren())
            if (auto* entry = StageLayout::findEntry (*entries, *groupNode, *instrument))
                addTile (*instrument, *entry);
}

void OrchestraWindow::addTile (AudioController& instrument, const juce::XmlElement& entry)
{
    OrchestraWindowInstrument::Template templ;
    templ.img = entry.getStringAttribute ("img");
    templ.type = entry.getStringAttribute ("type");
    templ.group = entry.getStringAttribute ("group");
    templ.center = DecimalText::toBool (entry.getStringAttribute ("center"));

    juce::StringArray size;
    size.addTokens (entry.getStringAttribute ("size"), " ", "");
    // "2 3" makes a tile two cells wide and three high. Any other number of tokens keeps the 1 by
    // 1 of the Template; two spaces between the numbers count as three tokens.
    if (size.size() == 2)
    {
        templ.w = DecimalText::toInt (size[0]);
        templ.h = DecimalText::toInt (size[1]);
    }

    // The type picks the class; an empty or unknown one gives the plain picture tile.
    std::unique_ptr<OrchestraWindowInstrument> tile;
    if (templ.type == "percussion")
        tile = std::make_unique<OrchestraWindowInstrumentDrums> (instrument, templ, grid);
    else if (templ.type == "piano")
        tile = std::make_unique<OrchestraWindowInstrumentPiano> (instrument, templ, grid);
    else
        tile = std::make_unique<OrchestraWindowInstrument> (instrument, templ, grid);

    // Becoming visible enters the tile in the grid at cell 0, 0, where it stays until a layout
    // moves it.
    stageArea.addAndMakeVisible (*tile);
    tile->updateBounds();
    tiles.add (tile.release());
}

OrchestraWindowInstrument* OrchestraWindow::findTile (const juce::String& code) const
{
    // Only tiles are searched, so an instrument with copies still yields the one tile the
    // catalogue gave it.
    for (auto* tile : tiles)
        if (tile->getInstrument().getName() == code)
            return tile;
    return nullptr;
}

//==============================================================================
void OrchestraWindow::applyPositions (const juce::XmlElement& positions)
{
    JUCE_ASSERT_MESSAGE_THREAD

    for (auto* copy : copies)
        stageArea.removeChildComponent (copy);
    // Deleting a copy also takes it out of the grid, so the new layout starts with the tiles
    // alone.
    copies.clear();

    // Codes already met in this layout. The first entry of a code moves the tile and each later
    // one makes a copy: three entries for one instrument give its tile and two copies. Tiles the
    // layout does not name stay where they are.
    std::set<juce::String> placed;
    for (auto* entry : positions.getChildWithTagNameIterator ("INSTRUMENT"))
    {
        const auto code = entry->getStringAttribute ("code");
        auto* tile = findTile (code);
        if (tile == nullptr)
            continue;

        if (placed.count (code) == 0)
        {
            tile->restoreFromXml (*entry);
            placed.insert (code);
            continue;
        }

        // Past the limit only copies are dropped. The loop goes on, because a later entry may be
        // the first for another instrument.
        if (copies.size() >= maxCopies)
            continue;

        // The copy refers to the same instrument node as the tile, so it mutes, solos and glows
        // together with it.
        auto* copy = copies.add (new OrchestraWindowInstrument (tile->getInstrument(), tile->getTemplate(), grid));
        copy->setGridPosition (0, 0);
        stageArea.addAndMakeVisible (copy);
        // Restored after being made visible, since addAndMakeVisible() would show a copy again
        // that its entry had just hidden.
        copy->restoreFromXml (*entry);
    }
    placeSeats();
}

void OrchestraWindow::applyStandardSeating()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (auto defaults = juce::parseXML (getResourceText ("gridOrchestraDefaultPosition_xml")))
        applyPositions (*defaults);

    // The default layout stands every string desk on one cell at the left edge.
    juce::StringArray tileAreas;
    // Built in the order of tiles, so that desks[i] below belongs to tiles[i].
    for (auto* tile : tiles)
        tileAreas.add (tile->getTemplate().group);
    const auto desks = StageLayout::seatDesks (grid.areas, tileAreas);
    // Where no desk is given, the tile keeps the cell it has from the default layout.
    for (int i = 0; i < tiles.size(); ++i)
        if (const auto& cell = desks[(size_t) i])
            tiles[i]->setGridPosition (cell->x, cell->y);
    // applyPositions() placed the seats before the desks moved, so they are worked out again from
    // the final cells.
    placeSeats();
}

std::vector<SeatPlacement::Tile> OrchestraWindow::seatTiles() const
{
    // Hidden tiles are included with their flag, not left out. A tile that is missing only because
    // its instrument is not present is passed as not hidden.
    std::vector<SeatPlacement::Tile> result;
    for (auto* list : { &tiles, &copies })
        for (auto* tile : *list)
            result.push_back ({ tile->getInstrument().getName(), tile->getCellArea(), tile->isHidden() });
    return result;
}

void OrchestraWindow::placeSeats()
{
    SeatPlacement::apply (SeatPlacement::place (seatTiles()), *InstrumentMapper::getInstance());
}

std::unique_ptr<juce::XmlElement> OrchestraWindow::createPositionsXml()
{
    auto positions = std::make_unique<juce::XmlElement> ("POSITIONS_INSTRUMENTS_GRID");
    // Tiles are written before copies. On reading back, the first entry of a code goes to the tile
    // and the later ones become copies, so the reverse order would swap their places.
    for (auto* list : { &tiles, &copies })
        for (auto* tile : *list)
            if (auto entry = tile->createSavedXml())
                positions->addChildElement (entry.release());
    return positions;
}

void OrchestraWindow::refreshVisibility()
{
    for (auto* list : { &tiles, &copies })
        for (auto* tile : *list)
            tile->updateLook();
}

void OrchestraWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The broadcaster is not looked at, which is why the constructor can call this with null.
    auto* loader = GlobalPieceLoader::getInstance();
    if (! loader->isPieceOpen())
        return;

    // Set before the refresh, because shouldShow() ignores presence until this flag is on. Nothing
    // here turns it off again.
    grid.followPresence = true;
    refreshVisibility();
    PieceDataManager::getInstance()->gridChanged();
}

//==============================================================================
void OrchestraWindow::startRevealAnimation()
{
    for (auto* list : { &tiles, &copies })
        for (auto* tile : *list)
            tile->setAlpha (0.0f);

    // Row 0 is the front. Calling this during a reveal starts again from there; without a visible
    // parent revealRow is left as it was.
    if (auto* container = getParentComponent(); container != nullptr && container->isVisible())
        revealRow = 0;
}

void OrchestraWindow::revealTick()
{
    if (revealRow < 0)
        return;

    // Rows count from the front while y counts from the back: with 15 rows, revealRow 3 looks at y
    // = 11. A tile covering several cells can be started more than once, and since startFadeIn()
    // leaves the alpha alone, its fade simply carries on.
    for (int x = 0; x < StageGrid::columns; ++x)
        if (auto* cell = grid.getCell (x, StageGrid::rows - 1 - revealRow); cell != nullptr && ! cell->occupants.empty())
            if (auto* first = cell->occupants.front(); ! first->isHidden())
                first->startFadeIn();

    if (++revealRow < StageGrid::rows)
        return;

    revealRow = -1;
    // Tiles that are first in none of their cells, or stand off the grid, would stay
    // transparent and still take clicks: they fade in with the last row.
    for (auto* list : { &tiles, &copies })
        for (auto* tile : *list)
            if (tile->isVisible() && tile->getAlpha() < 1.0f && ! tile->isFadingIn())
                tile->startFadeIn();
}

void OrchestraWindow::updateNameLabel()
{
    nameLabel.setText (grid.hoverText, juce::dontSendNotification);
    if (auto* tile = grid.hoveredTile)
    {
        // The tile is a child of stageArea, which is inset by 10 pixels, so its bounds are
        // converted to the window's coordinates.
        const auto area = getLocalArea (tile, tile->getLocalBounds());
        // Centred on the tile's lower edge: a tile at x 200, 80 wide, with its bottom at 300 gets
        // the 120 pixel label at x 180, y 280.
        nameLabel.setBounds ((int) (area.getX() + area.getWidth() / 2 - 60.0), area.getBottom() - 20, 120, 20);
        nameLabel.setVisible (true);
        nameLabel.toFront (false);
    }
    else
    {
        nameLabel.setVisible (false);
    }
}

void OrchestraWindow::refreshSeatButton()
{
    // Before the command table exists the button is unticked and disabled. The tick is set
    // silently, so this does not count as a click.
    auto* commands = CommandTable::getInstanceWithoutCreating();
    seatButton.setToggleState (commands != nullptr && commands->isTicked (CommandTable::seatPlacement), juce::dontSendNotification);
    seatButton.setEnabled (commands != nullptr && commands->canRun (CommandTable::seatPlacement));
}

void OrchestraWindow::viewTimerCallback (int timerId)
{
    // The base class was given switchTimerId; only the stage's own ticks are handled here.
    if (timerId != stageTimerId)
        return;
    updateNameLabel();
    refreshSeatButton();
    revealTick();
}

//==============================================================================
void OrchestraWindow::buttonClicked (juce::Button* button)
{
    // Tiles read this flag in updateGlow(), so a glow changes when the tile's level next does, not
    // at the click itself.
    if (button == &activityButton)
        grid.activity = ! grid.activity;
    else if (button == &seatButton)
    {
        CommandTable::getInstance()->invoke (CommandTable::seatPlacement);
        refreshSeatButton();
    }
    else
        VisualisationWindow::buttonClicked (button);
}

void OrchestraWindow::paint (juce::Graphics& g)
{
    if (scaledBackground.isValid())
        g.drawImageAt (scaledBackground, 0, 0);
}

void OrchestraWindow::resized()
{
    VisualisationWindow::resized();
    // Stretched once per size rather than on every repaint of a glowing tile.
    if (background.isValid() && ! getLocalBounds().isEmpty())
    {
        // Scaled from the original picture, so that repeated resizing does not add up losses.
        scaledBackground = background.rescaled (getWidth(), getHeight(), juce::Graphics::highResamplingQuality);
        // The logo stands on the curtain at the top of the picture.
        setLogoBackdrop (scaledBackground.getClippedImage (getLogoBounds()));
    }
    stageArea.setBounds (10, 10, getWidth() - 20, getHeight() - 20);
    // The width comes before the tiles' bounds, which are computed from the grid.
    grid.setStageWidth (stageArea.getWidth());
    for (auto* list : { &tiles, &copies })
        for (auto* tile : *list)
            tile->updateBounds();
    activityButton.setBounds (5, getHeight() - 25, 20, 20);
    seatButton.setBounds (30, getHeight() - 27, 220, 24);
}
