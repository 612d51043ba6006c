/*
 * Draws a document row and turns mouse input into opening, revealing, deleting or promoting its
 * file. A double click goes through open() to openDocument(), which checks the file before the
 * desktop gets it and reports a refusal through tellRefused(). A right press goes through
 * buildMenu() to menuChosen() once the asynchronous menu answers. A deletion reaches the parent
 * list as a posted command, a new main score reaches it as this row's change message, and both
 * also make PieceDataManager send its own.
 */
#include "pieces/ui/drawer/FileDropItem.h"

#include "core/DesktopLauncher.h"
#include "core/SafePath.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/PieceDataManager.h"
#include "pieces/PieceDocuments.h"
#include "pieces/ui/library/UserDialogs.h"

FileDropItem::FileDropItem (const juce::File& f, bool user, bool mainScore)
    : file (f), userDocument (user), isMainScore (mainScore)
{
    // Shown without the characters that could disguise the name (a right-to-left override
    // makes "x\u202Efdp.exe" read as "xexe.pdf").
    setName (DocumentCheck::printableName (file.getFileName()));
    // The label takes the cleaned name set above, while file keeps the real path for the work on
    // disk.
    nameLabel.setText (getName(), juce::dontSendNotification);
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    nameLabel.setBorderSize ({});
    // Lets presses, double clicks and hovering over the name reach the row's own handlers instead
    // of stopping at the label.
    nameLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (nameLabel);
}

void FileDropItem::paint (juce::Graphics& g)
{
    if (highlighted)
        g.fillAll (juce::Colour (128, 128, 128));

    // The desktop offers no icons here: a page with a folded corner stands for the file.
    const auto h = (float) getHeight();
    // The points are fractions of the row's height, so the page scales with it: at height 20 it
    // spans x 4 to 16 and y 1 to 19.
    juce::Path page;
    page.startNewSubPath (0.2f * h, 0.05f * h);
    page.lineTo (0.6f * h, 0.05f * h);
    page.lineTo (0.8f * h, 0.25f * h);
    page.lineTo (0.8f * h, 0.95f * h);
    page.lineTo (0.2f * h, 0.95f * h);
    page.closeSubPath();
    g.setColour (juce::Colour (209, 210, 212));
    g.fillPath (page);
}

void FileDropItem::resized()
{
    const int h = getHeight();
    nameLabel.setBounds (h, 0, getWidth() - h, h);
    // The lower limit keeps the font height above zero while the row has no height yet.
    nameLabel.setFont (juce::Font (juce::jlimit (0.1f, 10000.0f, (float) h)));
}

void FileDropItem::mouseEnter (const juce::MouseEvent&)
{
    highlighted = true;
    repaint();
}

void FileDropItem::mouseExit (const juce::MouseEvent&)
{
    highlighted = false;
    repaint();
}

bool FileDropItem::open()
{
    return openDocument (file);
}

bool FileDropItem::openDocument (const juce::File& document)
{
    auto problem = DocumentCheck::check (document);
    auto* loader = GlobalPieceLoader::getInstance();
    // The folder test runs only when the check found nothing, so the check's more specific reason
    // wins. With no piece open there is no folder to compare with, and the file is refused too.
    if (problem == DocumentCheck::Problem::none
        && (! loader->isPieceOpen() || ! SafePath::staysInside (juce::File (loader->getCurrentFolder()), document)))
        problem = DocumentCheck::Problem::notPlainFile;

    if (problem != DocumentCheck::Problem::none)
    {
        tellRefused (document, problem);
        return false;
    }
    return DesktopLauncher::openFile (document);
}

juce::String FileDropItem::refusalCaptionKey (DocumentCheck::Problem problem)
{
    using Problem = DocumentCheck::Problem;
    // Without a default label, compilers that warn about unhandled enumerators point out a Problem
    // added later. The value none leaves the switch and gives an empty key.
    switch (problem)
    {
        case Problem::notPlainFile: return "DOCUMENT_REFUSED_NOT_PLAIN_FILE";
        case Problem::executable: return "DOCUMENT_REFUSED_PROGRAM";
        case Problem::unsafeName: return "DOCUMENT_REFUSED_NAME";
        case Problem::typeNotAllowed: return "DOCUMENT_REFUSED_TYPE";
        case Problem::contentMismatch: return "DOCUMENT_REFUSED_CONTENT";
        case Problem::unreadable: return "DOCUMENT_REFUSED_UNREADABLE";
        case Problem::none: break;
    }
    return {};
}

void FileDropItem::tellRefused (const juce::File& document, DocumentCheck::Problem problem)
{
    UserDialogs::get().tell (juce::MessageBoxIconType::WarningIcon, DocumentCheck::printableName (document.getFileName()),
                             getCaption (refusalCaptionKey (problem)));
}

void FileDropItem::mouseDoubleClick (const juce::MouseEvent&)
{
    open();
}

juce::PopupMenu FileDropItem::buildMenu() const
{
    juce::PopupMenu menu;
    menu.addItem (revealId, "Open in Finder");
    if (userDocument)
        menu.addItem (deleteId, "Delete");
    if (file.getFileExtension().toLowerCase() == ".pdf" && ! isMainScore)
        menu.addItem (mainScoreId, "Define as main score");
    return menu;
}

void FileDropItem::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isPopupMenu())
        return;
    // The menu answers after this function has returned, when the row may already be destroyed;
    // the pointer is then null and the choice is dropped.
    juce::Component::SafePointer<FileDropItem> self (this);
    buildMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this), [self] (int result) {
        if (self != nullptr)
            self->menuChosen (result);
    });
}

void FileDropItem::menuChosen (int result)
{
    auto* loader = GlobalPieceLoader::getInstance();
    switch (result)
    {
        case revealId:
            DesktopLauncher::openFolder (file.getParentDirectory());
            break;
        case deleteId:
            // This method is public, so it repeats buildMenu()'s condition instead of relying on
            // the menu.
            if (! userDocument)
                break;
            file.deleteFile();
            deleted = true;
            // Posted rather than called, so the list handles it after this function has returned
            // and may then destroy the row.
            if (auto* list = getParentComponent())
                list->postCommandMessage (removeDeletedCommand);
            PieceDataManager::getInstance()->sendChangeMessage();
            break;
        case mainScoreId:
            // Without an open piece, or when no file comes back, nobody is told to rebuild.
            if (! loader->isPieceOpen()
                || PieceDocuments::defineAsMainScore (juce::File (loader->getCurrentFolder()), file) == juce::File())
                break;
            sendChangeMessage();
            PieceDataManager::getInstance()->sendChangeMessage();
            break;
        // A menu dismissed without a choice answers 0, which matches no id and ends here.
        default:
            break;
    }
}
