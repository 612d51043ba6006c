/*
 * Lists the open piece's files in two groups, documents and audio, and takes in files dropped on
 * it. A drop goes through addItem() to the copier; its outcome returns to copyFinished(), which
 * calls addItem() again to list the finished copy. rebuildList() reads the folders anew after a
 * change message, so a copy may be listed before its outcome arrives, and copyFinished() checks
 * for that. While copies run, a timer keeps the progress bar up to date, and the bar takes the
 * place of the hint.
 */
#include "pieces/ui/drawer/FileDropComponent.h"

#include "core/FolderListing.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/PieceDocuments.h"

namespace
{
const juce::Colour lineColour (209, 210, 212);
} // namespace

FileDropComponent::FileDropComponent() : TiroirSectionComponent (getCaption ("EMBEDDED_DOCUMENTS"))
{
    formats.registerBasicFormats();

    hintLabel.setText (getCaption ("DRAG_AND_DROP_FILES_HERE"), juce::dontSendNotification);
    hintLabel.setFont (juce::Font (13.0f));
    hintLabel.setJustificationType (juce::Justification::centred);
    documentsLabel.setText ("Documents", juce::dontSendNotification);
    audioLabel.setText ("Audio", juce::dontSendNotification);
    for (auto* label : { &hintLabel, &documentsLabel, &audioLabel })
    {
        label->setColour (juce::Label::textColourId, lineColour);
        // Clicks pass through the labels to the component beneath.
        label->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*label);
    }
    addChildComponent (copyBar);

    GlobalPieceLoader::getInstance()->addChangeListener (this);
    rebuildList();
}

FileDropComponent::~FileDropComponent()
{
    if (auto* loader = GlobalPieceLoader::getInstanceWithoutCreating())
        loader->removeChangeListener (this);
    // Stops the copies while the other members still exist.
    copier.cancelAll();
}

void FileDropComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Copies go to the piece they were dropped on: another piece (or none) stops them, and
    // the wait lets a piece that is being deleted go without a copy writing into it.
    auto* loader = GlobalPieceLoader::getInstance();
    // The list items send change messages here too; only one from the loader can mean that the
    // piece has changed.
    if (source == loader && copier.isBusy()
        && (! loader->isPieceOpen() || copier.getPieceFolder() != juce::File (loader->getCurrentFolder())))
        cancelCopies();
    rebuildList();
}

void FileDropComponent::cancelCopies()
{
    // The copier may still count as busy for a moment after this returns, in which case the timer
    // hides the bar later.
    copier.cancelAll();
    showCopyProgress();
}

void FileDropComponent::timerCallback()
{
    showCopyProgress();
}

void FileDropComponent::showCopyProgress()
{
    // Until the worker takes up the first file the status is blank: no name, 0 % and a count of 0,
    // so no place is shown.
    const auto status = copier.getStatus();
    const bool busy = copier.isBusy();
    if (busy)
    {
        copyFraction = status.fraction;
        auto text = DocumentCheck::printableName (status.fileName) + "  "
                    + juce::String (juce::roundToInt (status.fraction * 100.0)) + "%";
        // With a fraction of 0.426 and the second of five files, the line reads "score.pdf  43%
        // (2/5)".
        if (status.count > 1)
            text << "  (" << status.index << "/" << status.count << ")";
        copyBar.setTextToDisplay (text);
    }
    else
    {
        // The timer ends itself here on the first look that finds the copier idle.
        stopTimer();
    }
    copyBar.setVisible (busy);
    hintLabel.setVisible (! busy);
}

void FileDropComponent::copyFinished (const DocumentCopier::Outcome& outcome)
{
    showCopyProgress();
    if (outcome.refusal != DocumentCheck::Problem::none)
    {
        // A file refused after the user has moved on is dropped without a message.
        if (! outcome.cancelled)
            FileDropItem::tellRefused (outcome.source, outcome.refusal);
        return;
    }

    // A copy made whole for a piece that is no longer open stays in that piece.
    auto* loader = GlobalPieceLoader::getInstance();
    if (outcome.copy == juce::File() || ! loader->isPieceOpen() || juce::File (loader->getCurrentFolder()) != outcome.pieceFolder
        || ! outcome.copy.existsAsFile())
        return;
    // A rebuild between the end of the copy and this call has already found the file in its
    // folder; adding it again would list it twice.
    for (const auto* list : { &documents, &audio })
        for (const auto& item : *list)
            if (item->getFile() == outcome.copy)
                return; // already listed by a rebuild since
    // The file already lies in the piece's folder, so it is listed without another copy, as the
    // user's own document.
    addItem (outcome.copy, false, true);
}

void FileDropComponent::rebuildList()
{
    documents.clear();
    audio.clear();

    auto* loader = GlobalPieceLoader::getInstance();
    if (loader->isPieceOpen() && juce::File (loader->getCurrentFolder()).isDirectory())
    {
        using Kind = GlobalPieceLoader::ResourceKind;
        // The flag marks what the user added. It is true only for the folder that addItem() copies
        // into, so a file is flagged alike after a drop and after a rebuild.
        const std::pair<Kind, bool> folders[] = { { Kind::score, false }, { Kind::nativeExtra, false }, { Kind::user, true },
                                                  { Kind::teachers, false } };
        for (auto [kind, user] : folders)
            addFolderItems (loader->resourceFolder (kind), user);
    }
    resized();
    repaint();
}

void FileDropComponent::addFolderItems (const juce::File& folder, bool userDocument)
{
    if (! folder.isDirectory())
        return;
    FolderListing::Options documents;
    documents.links = true;
    for (const auto& file : FolderListing::files (folder, documents))
    {
        if (PieceDocuments::isPartialCopy (file))
        {
            // Left by a copy that a kill interrupted; one under way is never listed.
            if (! copier.isBusy())
                file.deleteFile();
            continue;
        }
        // Names without a dot are not listed.
        if (file.getFileName().containsChar ('.') && ! file.isDirectory())
            addItem (file, false, userDocument);
    }
}

bool FileDropComponent::isAudioFile (const juce::File& file)
{
    // Listed among the documents even if a registered audio format claims the extension.
    if (file.hasFileExtension ("mp4"))
        return false;
    return formats.findFormatForFileExtension (file.getFileExtension()) != nullptr;
}

// Has two uses. With copyIntoPiece it only hands the file to the copier and lists nothing yet;
// without it, the file is taken to be in place and gets its item at once.
void FileDropComponent::addItem (const juce::File& source, bool copyIntoPiece, bool userDocument)
{
    auto* loader = GlobalPieceLoader::getInstance();
    auto file = source;
    if (copyIntoPiece)
    {
        if (! loader->isPieceOpen())
            return;
        // Checked and copied on the worker: what could not be opened later is not taken in
        // either, and is refused with its reason when the worker comes to it.
        const auto folder = loader->resourceFolder (GlobalPieceLoader::user);
        if (folder == juce::File())
            return;
        copier.add (source, juce::File (loader->getCurrentFolder()), folder);
        // Shows the bar straight away instead of waiting for the first tick.
        showCopyProgress();
        startTimer (100);
        return;
    }

    // The parent folder decides this, not the caller, so files straight inside the score folder
    // are marked wherever the call comes from.
    const bool mainScore = file.getParentDirectory() == loader->resourceFolder (GlobalPieceLoader::score);
    auto item = std::make_unique<FileDropItem> (file, userDocument, mainScore);
    item->addChangeListener (this);
    addAndMakeVisible (*item);
    (isAudioFile (file) ? audio : documents).push_back (std::move (item));
    resized();
}

void FileDropComponent::handleCommandMessage (int command)
{
    if (command != FileDropItem::removeDeletedCommand)
        return;
    // Both lists are swept in one pass, so several items marked as deleted go together, and the
    // rows below move up.
    for (auto* list : { &documents, &audio })
        list->erase (std::remove_if (list->begin(), list->end(), [] (const auto& item) { return item->isDeleted(); }), list->end());
    resized();
    repaint();
}

void FileDropComponent::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void FileDropComponent::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void FileDropComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Each path becomes a job of its own, so one refused file does not hold up the others.
    for (const auto& path : files)
        addItem (juce::File (path), true, true);
    dragOver = false;
    repaint();
}

void FileDropComponent::setViewportSize (int width, int height)
{
    viewportWidth = width;
    viewportHeight = height;
    resized();
}

void FileDropComponent::resized()
{
    TiroirSectionComponent::resized();
    // The width comes from the viewport, not from the component, so the pass that setSize()
    // triggers computes the same rows and stops at the comparison below.
    const int w = viewportWidth;
    const int b = (int) (w * 0.5);
    hintLabel.setBounds ((int) ((w - b) * 0.5), 25, b, 15);
    copyBar.setBounds (hintLabel.getBounds());
    documentsLabel.setBounds (0, 45, w, 13);

    int y = 58;
    // Rows are 15 apart, the first at 73. With two documents y ends at 88, the audio label sits at
    // 116 and y moves on to 129, the label's lower edge.
    for (auto& item : documents)
    {
        y += 15;
        item->setBounds (5, y, w - 5, 13);
    }
    audioLabel.setBounds (0, y + 28, w, 13);
    y += 41;
    for (auto& item : audio)
    {
        y += 15;
        item->setBounds (5, y, w - 5, 13);
    }

    // Fills the viewport at least, so the whole visible area accepts drops.
    const int wantedHeight = juce::jmax (viewportHeight, y + 42);
    if (getWidth() != w || getHeight() != wantedHeight)
        setSize (w, wantedHeight);
}

void FileDropComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (87, 92, 98));
    // A faint white laid over the background marks the drop target during a drag.
    if (dragOver)
        g.fillAll (juce::Colours::white.withAlpha (0.08f));

    g.setColour (lineColour);
    const int w = getWidth();
    const auto hint = hintLabel.getBounds();
    const float top = (float) hint.getCentreY();
    // The upper line is drawn in two parts to leave a gap for the hint or the progress bar, which
    // share the same bounds.
    g.drawLine (5.0f, top, (float) hint.getX(), top);
    g.drawLine ((float) hint.getRight(), top, (float) (w - 5), top);
    g.drawLine (5.0f, top, 5.0f, top + 5.0f);
    g.drawLine ((float) (w - 5), top, (float) (w - 5), top + 5.0f);

    // Follows the last document row: with one row ending at 86 the line is at 101, the top of the
    // audio label. An empty list has no last row, so the label serves as the reference.
    const float bottom = (float) (documents.empty() ? documentsLabel.getBottom() + 25 : documents.back()->getBottom() + 15);
    g.drawLine (5.0f, bottom, (float) (w - 5), bottom);
    g.drawLine (5.0f, bottom, 5.0f, bottom - 5.0f);
    g.drawLine ((float) (w - 5), bottom, (float) (w - 5), bottom - 5.0f);
}
