#pragma once

#include "audio/SeatPlacement.h"
#include "pieces/PieceDataManager.h"
#include "views/OrchestraWindowInstrument.h"
#include "views/StageGrid.h"
#include "views/VisualisationWindow.h"

/** The stage view: the orchestra as picture tiles on the stage grid, one tile per
    catalogue instrument that GRID_ORCHESTRA gives a picture, plus the copies a piece's
    layout asks for (a string section drawn as several desks).

    Tiles are laid out by the "POSITIONS_INSTRUMENTS_GRID" element: the standard seating at
    creation and for a piece that stores none, otherwise the one of each opened piece,
    handed over by the metadata store on the message thread. Every layout applied seats
    the catalogue's instruments where their tiles stand (SeatPlacement), for seat
    placement to play them from there. A 65 ms timer shows the name under the mouse, keeps
    the seat button in step with its command and runs the reveal, in which the rows fade
    in from the front of the stage to the back.

    One per process, created on first use; it must be deleted before the catalogue whose
    nodes its tiles show. Message thread.
*/
class OrchestraWindow : public VisualisationWindow,
                        public juce::ChangeListener,
                        public PieceDataManager::GridPositions
{
public:
    static OrchestraWindow* getInstance();
    static OrchestraWindow* getInstanceWithoutCreating() noexcept { return instance; }
    static void deleteInstance();

    ~OrchestraWindow() override;

    void applyPositions (const juce::XmlElement& positions) override;
    std::unique_ptr<juce::XmlElement> createPositionsXml() override;
    /** The default layout, with the string desks seated in the areas their group names
        (first violins front left, seconds and violas beside them, celli front right,
        basses behind them), desk by desk in catalogue order. */
    void applyStandardSeating() override;

    /** Every tile's instrument and cells, copies included, as seat placement reads them. */
    std::vector<SeatPlacement::Tile> seatTiles() const;

    /** Makes every tile transparent and, when the views window is visible, starts the
        reveal from row 14. */
    void startRevealAnimation();
    /** The next row of the reveal counted from the front (0..14), or −1 when idle. */
    int getRevealRow() const noexcept { return revealRow; }

    /** Tiles follow their instruments' presence once a piece is open. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The tile of an instrument identifier ("INSTRUMENT_003"), not a copy. */
    OrchestraWindowInstrument* findTile (const juce::String& code) const;
    const juce::OwnedArray<OrchestraWindowInstrument>& getTiles() const noexcept { return tiles; }
    const juce::OwnedArray<OrchestraWindowInstrument>& getCopies() const noexcept { return copies; }
    StageGrid& getGrid() noexcept { return grid; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::ImageButton& getActivityButton() noexcept { return activityButton; }
    /** Seat placement on or off: runs the command, and shows its state at every tick. */
    juce::ToggleButton& getSeatButton() noexcept { return seatButton; }
    juce::Component& getStageArea() noexcept { return stageArea; }

    static constexpr int stageTimerId = 1;
    static constexpr int switchTimerId = 2;
    static constexpr int stageTickMs = 65;
    /** The most copies one layout may ask for: one per cell. */
    static constexpr int maxCopies = StageLayout::maxCopies;

private:
    OrchestraWindow();
    void loadGrid (const juce::XmlElement& document);
    void addTile (AudioController& instrument, const juce::XmlElement& entry);
    void viewTimerCallback (int timerId) override;
    void revealTick();
    void updateNameLabel();
    void refreshVisibility();
    /** Seats every instrument of the catalogue where its tiles stand (SeatPlacement):
        after every change of the layout. */
    void placeSeats();
    /** The seat button follows the command: ticked and enabled as the command says. */
    void refreshSeatButton();

    static OrchestraWindow* instance;

    StageGrid grid;
    juce::Component stageArea;
    juce::OwnedArray<OrchestraWindowInstrument> tiles, copies;
    juce::Label nameLabel;
    juce::ImageButton activityButton { "activity" };
    juce::ToggleButton seatButton;
    juce::Image background, scaledBackground;
    int revealRow = -1;

    JUCE_DECLARE_NON_COPYABLE (OrchestraWindow)
};
