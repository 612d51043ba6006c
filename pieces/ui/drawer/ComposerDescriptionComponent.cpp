/*
 * Shows the open piece's picture, texts and information lines, and lets a user's piece be edited
 * in place. refresh() fills the editors from three strings that the piece store knows by address;
 * a change message from the loader leads there, and so does a newly chosen picture. Edits travel
 * the other way: a change in an editor sets textDirty, and saveEdits() copies the editors into the
 * strings before the loader writes them. Layout and text depend on each other, because the
 * picture's size sets the room for the top text, so refresh() lays out both before and after it
 * fills the editors.
 */
#include "pieces/ui/drawer/ComposerDescriptionComponent.h"

#include "audio/PlaybackEngine.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PieceDataManager.h"
#include "pieces/PieceDocuments.h"
#include "pieces/PieceInfo.h"
#include "pieces/ui/library/UserDialogs.h"

namespace
{
constexpr juce::uint32 textColour = 0xFFD1D2D4;
constexpr int fontHeight = 13;
} // namespace

ComposerDescriptionComponent::ComposerDescriptionComponent() : TiroirSectionComponent (getCaption ("GENERAL_INFORMATION"))
{
    for (auto* editor : { &topEditor, &mainEditor, &infoEditor })
    {
        editor->setMultiLine (true, true);
        editor->setReturnKeyStartsNewLine (true);
        editor->setFont (juce::Font ((float) fontHeight));
        editor->setTextToShowWhenEmpty (getCaption ("EMPTY_TEXT_BOX_DEFAULT_TEXT"), juce::Colour (textColour).withAlpha (0.5f));
        editor->setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
        editor->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        editor->setColour (juce::TextEditor::textColourId, juce::Colour (textColour));
        // No scrollbars are needed: resized() makes the main and information boxes at least as
        // tall as their text, and the column grows with them.
        editor->setScrollbarsShown (false);
        addAndMakeVisible (*editor);
    }
    // Stays read-only for every piece; refresh() switches only the other two editors.
    infoEditor.setReadOnly (true);

    noticeLabel.setFont (juce::Font ((float) fontHeight));
    noticeLabel.setJustificationType (juce::Justification::centred);
    noticeLabel.setColour (juce::Label::textColourId, juce::Colour (textColour));
    noticeLabel.setText (juce::CharPointer_UTF8 ("\xc2\xa9 Quintara: the recordings and texts of the store's pieces are protected."),
                         juce::dontSendNotification);
    // Added hidden, because refresh() decides whether the open piece calls for the notice.
    addChildComponent (noticeLabel);

    auto* store = PieceDataManager::getInstance();
    // The store is given the addresses of these members, so each one has to be unregistered under
    // the same name before the strings are destroyed.
    store->registerStringValue ("COMPOSER_DESCRIPTION_EN", &composerDescriptionEn);
    store->registerStringValue ("COMPOSER_DESCRIPTION_FR", &composerDescriptionFr);
    store->registerStringValue ("PIECE_DESCRIPTION_USER_TOP", &userText);

    auto* loader = GlobalPieceLoader::getInstance();
    loader->addChangeListener (this);
    // Edits belong to the piece that is still open.
    beforeOpeningHandle = loader->addBeforeOpening ([this] { saveEdits(); });
    // A piece may already be open, and no change message would arrive for it.
    refresh();
}

ComposerDescriptionComponent::~ComposerDescriptionComponent()
{
    // At shutdown the singletons may be gone already; asking without creating keeps this
    // destructor from bringing them back to life.
    if (auto* loader = GlobalPieceLoader::getInstanceWithoutCreating())
    {
        loader->removeChangeListener (this);
        loader->removeBeforeOpening (beforeOpeningHandle);
    }
    if (auto* store = PieceDataManager::getInstanceWithoutCreating())
    {
        store->unregisterValue ("COMPOSER_DESCRIPTION_EN", &composerDescriptionEn);
        store->unregisterValue ("COMPOSER_DESCRIPTION_FR", &composerDescriptionFr);
        store->unregisterValue ("PIECE_DESCRIPTION_USER_TOP", &userText);
    }
}

// The open check comes first, so the flag of the current piece counts only while a piece is open.
bool ComposerDescriptionComponent::showsUserPiece() const
{
    const auto* loader = GlobalPieceLoader::getInstance();
    return loader->isPieceOpen() && loader->getCurrentPiece().isUser;
}

void ComposerDescriptionComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refresh();
}

void ComposerDescriptionComponent::refresh()
{
    auto* loader = GlobalPieceLoader::getInstance();
    const bool user = showsUserPiece();

    // A piece without its own picture shows the default one, never the previous piece's.
    const auto folder = juce::File (loader->getCurrentFolder());
    const bool ownPicture = loader->isPieceOpen() && folder.getChildFile ("Composer.png").existsAsFile();
    picture = ownPicture ? PieceDataManager::getInstance()->getComposerPicture() : PieceDataManager::defaultComposerPicture();
    // Must run before the texts are set: it derives pictureHeight from the new picture and gives
    // topEditor its width, and fitTopText() measures against both.
    resized();

    // Listeners are taken off for every piece and put back only for a user's piece, so a store
    // piece can never set textDirty.
    topEditor.removeListener (this);
    mainEditor.removeListener (this);
    if (user)
    {
        topEditor.setFont (juce::Font ((float) fontHeight, juce::Font::bold));
        topEditor.setText (userText, false);
        // A user's piece keeps its description in the English string whatever the interface
        // language is; the French one is read only for store pieces.
        mainEditor.setText (composerDescriptionEn, false);
        for (auto* editor : { &topEditor, &mainEditor })
        {
            editor->setReadOnly (false);
            editor->addListener (this);
        }
        noticeLabel.setVisible (false);
    }
    else
    {
        topEditor.setFont (juce::Font ((float) fontHeight));
        const auto text = currentLanguage() == Captions::french ? composerDescriptionFr : composerDescriptionEn;
        const int placed = fitTopText (text);
        // When the whole text went into the top box, the start lies past the end and mainEditor is
        // left empty.
        mainEditor.setText (text.substring (placed + 1), false);
        topEditor.setReadOnly (true);
        mainEditor.setReadOnly (true);
        noticeLabel.setVisible (loader->isPieceOpen());
    }
    // The loaded text becomes the baseline that trimTopText() compares the first keystroke with.
    acceptedTopText = topEditor.getText();
    acceptedTopTextFits = topEditor.getTextHeight() <= topTextLimit();
    textDirty = false;

    const auto parts = LibraryPaths::splitPieceName (loader->getCurrentPiece().pieceName);
    const auto* info = PieceInfo::getInstance();
    // Without an engine the track count is given as 0.
    const int tracks = loader->getEngine() != nullptr ? loader->getEngine()->getNumTracks() : 0;
    infoEditor.setText (loader->isPieceOpen() ? PieceDocuments::informationText (parts.scoreInfo, info->date, info->version,
                                                                                 info->totalAudioBytes, tracks)
                                              : juce::String(),
                        false);
    // Laid out again, now that the heights of the new texts are known.
    resized();
    repaint();
}

// Works by trial: the text is put into topEditor, measured there and shortened until it fits. The
// editor is left holding the part that was placed, so the caller only has to deal with the rest.
int ComposerDescriptionComponent::fitTopText (const juce::String& text)
{
    const int available = pictureHeight + 18;
    juce::String placed = text;
    topEditor.setText (placed, false);

    if (topEditor.getTextHeight() > available)
    {
        const int height = topEditor.getTextHeight();
        // A first cut in proportion to the excess height saves laying out a long text once per
        // word. With 1000 characters, a height of 200 and 108 available, 1000 * 92 / 200 = 460,
        // less 15, drops 445 and leaves 555. The 15 held back make the estimate cautious, and the
        // loop below does the fine work.
        const int drop = juce::jmax (0, (int) ((double) placed.length() * (height - available) / height) - 15);
        placed = placed.dropLastCharacters (drop);
        topEditor.setText (placed, false);
    }

    // Takes off one word per pass. A text without a blank becomes empty, which ends the loop even
    // if not a single word fits.
    while (topEditor.getTextHeight() > available && placed.isNotEmpty())
    {
        const int blank = placed.lastIndexOfChar (' ');
        placed = blank >= 0 ? placed.substring (0, blank) : juce::String();
        topEditor.setText (placed, false);
    }
    return placed.length();
}

void ComposerDescriptionComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    // trimTopText() rewrites the box while it searches; a callback during that time must not start
    // a second trim on a trial prefix.
    if (trimming)
        return;

    if (&editor == &topEditor)
        trimTopText();
    textDirty = true;
}

void ComposerDescriptionComponent::trimTopText()
{
    // The box beside the picture holds what fits at the column's current width. A text
    // written in a wider column can be taller than that: deleting from it is always kept,
    // so the user can shorten it, and only an insertion is cut back from the end. When
    // the text fitted before, it is cut until it fits again; when it was already too tall,
    // by no more than the insertion added, so no keystroke costs text written earlier.
    const int limit = topTextLimit();
    auto text = topEditor.getText();
    // Net growth since the last accepted text: replacing 5 selected characters by 8 counts as 3,
    // and a deletion is negative.
    const int grown = text.length() - acceptedTopText.length();

    if (topEditor.getTextHeight() > limit && (acceptedTopTextFits || grown > 0))
    {
        const juce::ScopedValueSetter<bool> guard (trimming, true);
        const int caret = topEditor.getCaretPosition();
        auto fits = [&] (int length) {
            topEditor.setText (text.substring (0, length), false);
            return topEditor.getTextHeight() <= limit;
        };

        // A prefix is never taller than the whole, so the longest one that fits is found
        // by halving.
        int shortest = acceptedTopTextFits ? 0 : juce::jmax (0, text.length() - grown);
        int longest = text.length() - 1;
        int kept = shortest;
        while (shortest <= longest)
        {
            const int middle = (shortest + longest) / 2;
            if (fits (middle))
            {
                kept = middle;
                shortest = middle + 1;
            }
            else
            {
                longest = middle - 1;
            }
        }
        // The last trial may have been a length that did not fit, so the editor has to be set once
        // more to the length kept.
        text = text.substring (0, kept);
        topEditor.setText (text, false);
        // Setting the text moves the caret; it goes back to where the user was typing, or to the
        // new end if that place was cut off.
        topEditor.setCaretPosition (juce::jmin (caret, text.length()));
    }

    acceptedTopText = topEditor.getText();
    acceptedTopTextFits = topEditor.getTextHeight() <= limit;
}

void ComposerDescriptionComponent::textEditorFocusLost (juce::TextEditor&)
{
    saveEdits();
}

void ComposerDescriptionComponent::saveEdits()
{
    // Focus can leave an editor without an edit, and the loader calls this before every opening,
    // so an unchanged text or a store piece must cause no write.
    if (! textDirty || ! showsUserPiece())
        return;

    // The strings are updated first, because they are what the store has registered for saving.
    userText = topEditor.getText();
    composerDescriptionEn = mainEditor.getText();
    GlobalPieceLoader::getInstance()->saveCurrentPieceData();
    textDirty = false;
}

void ComposerDescriptionComponent::setViewportSize (int width, int height)
{
    viewportWidth = width;
    viewportHeight = height;
    resized();
}

void ComposerDescriptionComponent::resized()
{
    TiroirSectionComponent::resized();
    // Before the first setSize() the width is 0, and the viewport's width stands in for it.
    const int w = getWidth() > 0 ? getWidth() : viewportWidth;

    pictureWidth = (int) (0.3 * w);
    // Multiplying before dividing keeps the proportion in integers: 90 wide with a 400 x 600 image
    // gives 90 * 600 / 400 = 135. Without a usable image the area is square.
    pictureHeight = picture.isValid() && picture.getWidth() > 0 ? pictureWidth * picture.getHeight() / picture.getWidth()
                                                                : pictureWidth;

    topEditor.setBounds (pictureWidth + 5, 20, w - pictureWidth - 10, juce::jmax (pictureHeight + 27, topEditor.getTextHeight()));
    // A new width wraps the text differently, so the flag is taken again here; otherwise the next
    // keystroke would be judged by the old column.
    acceptedTopTextFits = topEditor.getTextHeight() <= topTextLimit();
    const int mainTop = topEditor.getBottom();
    mainEditor.setBounds (5, mainTop, w - 10, juce::jmax (mainEditor.getTextHeight() + 1, viewportHeight - mainTop));
    infoEditor.setBounds (5, mainEditor.getBottom() + 10, w, infoEditor.getTextHeight());
    noticeLabel.setBounds (0, infoEditor.getBottom() + 10, w, 27);

    const int wantedWidth = viewportWidth - 1, wantedHeight = noticeLabel.getBottom() + 10;
    // setSize() calls resized() again when the size changes. A new column in a 300 pixel viewport
    // is laid out at 300 first, then at 299, which turns the picture's width from 90 to 89. The
    // comparison ends the recursion once the size has settled.
    if (getWidth() != wantedWidth || getHeight() != wantedHeight)
        setSize (wantedWidth, wantedHeight);
}

void ComposerDescriptionComponent::paint (juce::Graphics& g)
{
    if (picture.isValid())
        g.drawImage (picture, { 3.0f, 27.0f, (float) pictureWidth, (float) pictureHeight }, juce::RectanglePlacement::stretchToFit);
}

void ComposerDescriptionComponent::mouseDown (const juce::MouseEvent& e)
{
    if (! showsUserPiece() || ! juce::Rectangle<int> (0, 0, pictureWidth, pictureHeight).contains (e.getPosition()))
        return;

    // The chooser does not hold the window: another piece may open before it answers. The
    // picture belongs to the piece it was chosen for, and only while that piece is open.
    const auto* loader = GlobalPieceLoader::getInstance();
    const auto piece = loader->getCurrentPiece();
    const auto folder = loader->getCurrentFolder();
    // Becomes null if the component is deleted while the chooser is open.
    juce::Component::SafePointer<ComposerDescriptionComponent> self (this);
    auto answer = [self, piece, folder] (const juce::File& file) {
        const auto* now = GlobalPieceLoader::getInstance();
        if (self != nullptr && file != juce::File() && now->isPieceOpen() && now->getCurrentPiece() == piece
            && now->getCurrentFolder() == folder)
            self->takePicture (file);
    };
    UserDialogs::get().chooseFile (getCaption ("PICTURE_IMPORT_POPUP_TEXT"), "*.png", std::move (answer));
}

bool ComposerDescriptionComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the first of several dragged files counts, here and in filesDropped().
    return showsUserPiece() && ! files.isEmpty() && juce::File (files[0]).getFileExtension() == ".png";
}

void ComposerDescriptionComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Asked again at the drop, since the open piece may have changed during the drag.
    if (isInterestedInFileDrag (files))
        takePicture (juce::File (files[0]));
}

void ComposerDescriptionComponent::takePicture (const juce::File& file)
{
    // Never into an installed piece's folder.
    if (! showsUserPiece())
        return;
    // The store checks the picture (size, format, decoding) before it is copied.
    GlobalPieceLoader::getInstance()->setComposerPicture (file);
    // Runs whatever the store decided, so the column shows the picture that is now in force.
    refresh();
}
