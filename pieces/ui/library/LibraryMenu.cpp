/*
 * Builds the library menu from the pieces on disk and carries out its choices: opening, deleting
 * and importing. buildLibraryMenu() fills the entry table as it makes the rows, and a later
 * answer, from the menu or from a row's delete button, is an id looked up in that table. Questions
 * to the user are answered in callbacks, so work continues there after the asking method has
 * returned. An import runs on the encoder, whose change message leads back to importFinished().
 */
#include "pieces/ui/library/LibraryMenu.h"

#include "audio/PlaybackEngine.h"
#include "core/DesktopLauncher.h"
#include "localisation/Captions.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/LibraryPaths.h"
#include "pieces/ui/library/MenuItemDeletable.h"
#include "pieces/ui/library/MenuItemQuintaraLib.h"
#include "pieces/ui/library/UserDialogs.h"

LibraryMenu::LibraryMenu() = default;

LibraryMenu::~LibraryMenu()
{
    // The encoder is made on demand, so there may be none to stop listening to.
    if (encoder != nullptr)
        encoder->removeChangeListener (this);
}

ThreadEncoding& LibraryMenu::getEncoder()
{
    if (encoder == nullptr)
    {
        encoder = std::make_unique<ThreadEncoding>();
        encoder->addChangeListener (this);
    }
    return *encoder;
}

juce::String LibraryMenu::pieceLabel (bool isUser, const juce::String& pieceName)
{
    if (isUser)
        return pieceName;
    const auto parts = LibraryPaths::splitPieceName (pieceName);
    return parts.title.isNotEmpty() ? parts.title + " " + parts.detail : pieceName;
}

juce::PopupMenu LibraryMenu::buildLibraryMenu()
{
    // Ids are positions in this table, so it must be empty before rows are added; ids of an
    // earlier menu no longer hold afterwards.
    entries.clear();

    juce::PopupMenu user;
    user.setLookAndFeel (lookAndFeel);
    user.addItem (importId, getCaption ("MENU_IMPORT_STEREO_AUDIO_FILE"));
    user.addSeparator();
    // The user's pieces are entered first: three of them take ids 1 to 3, and the store's pieces
    // start at 4.
    addLibraryItems (user, true);

    juce::PopupMenu menu;
    menu.setLookAndFeel (lookAndFeel);
    menu.addSubMenu (getCaption ("MENU_USER_LIBRARY"), user);
    menu.addSeparator();
    // This row acts through its own callback; its id, -1, would be ignored by
    // onLibraryMenuResult().
    menu.addCustomItem (storeId, std::make_unique<MenuItemQuintaraLib> ([this] {
                            juce::PopupMenu::dismissAllActiveMenus();
                            if (openStore)
                                openStore();
                        }),
                        nullptr, "store");
    menu.addSeparator();
    addLibraryItems (menu, false);
    return menu;
}

void LibraryMenu::addLibraryItems (juce::PopupMenu& menu, bool isUser)
{
    for (const auto& composer : LibraryPaths::listComposers (isUser))
    {
        const auto pieces = LibraryPaths::listPieces (isUser, composer);
        if (pieces.isEmpty())
            continue;

        juce::PopupMenu composerMenu;
        composerMenu.setLookAndFeel (lookAndFeel);
        for (const auto& piece : pieces)
        {
            // Ids run from 1 up to the import's: a library larger than that lists no more.
            if (entries.size() + 1 >= importId)
                break;
            // Added before the id is taken, so the new size is the 1-based id: the first piece
            // sits at index 0 and gets id 1.
            entries.add ({ isUser, composer, piece });
            const int id = entries.size();
            auto item = std::make_unique<MenuItemDeletable> (pieceLabel (isUser, piece), true, deleteAction, id);
            item->setIdealHeight (itemHeight);
            // The delete button's message carries the same id and arrives in
            // actionListenerCallback().
            item->addActionListener (this);
            composerMenu.addCustomItem (id, std::move (item), nullptr, pieceLabel (isUser, piece));
        }
        menu.addSubMenu (composer, composerMenu);
    }
}

void LibraryMenu::showMenu (juce::Component* targetComponent)
{
    auto options = juce::PopupMenu::Options();
    if (targetComponent != nullptr)
        options = options.withTargetComponent (targetComponent);
    // Built before the display test, so the entry table is refreshed even when no menu can be
    // shown.
    auto menu = buildLibraryMenu();
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return; // no screen to show it on
    menu.showMenuAsync (options, [this] (int result) { onLibraryMenuResult (result); });
}

void LibraryMenu::onLibraryMenuResult (int result)
{
    // Covers a dismissed menu, which answers 0, and the store row's negative id.
    if (result <= 0)
        return;
    if (result == importId)
    {
        importStereoFile();
        return;
    }
    // No piece is opened while the delete question is waiting, and an id beyond the table is
    // dropped before the lookup.
    if (confirmationOpen || result > entries.size())
        return;
    GlobalPieceLoader::getInstance()->openPiece (entries[result - 1]);
}

void LibraryMenu::actionListenerCallback (const juce::String& message)
{
    // A malformed message gives index -1, which confirmDeletePiece() turns away by its range test.
    const auto [command, index] = MenuItemDeletable::splitMessage (message);
    if (command == deleteAction)
        confirmDeletePiece (index);
}

void LibraryMenu::confirmDeletePiece (int id)
{
    // A click on the delete button leaves the menu open, so it is closed before the question
    // appears.
    juce::PopupMenu::dismissAllActiveMenus();
    if (id < 1 || id > entries.size() || confirmationOpen)
        return;

    // Copied, because another menu may rebuild the table before the user answers, and the same id
    // could then stand for a different piece.
    const auto entry = entries[id - 1];
    // Stays set until the answer comes, whichever it is; a second deletion asked for meanwhile is
    // ignored.
    confirmationOpen = true;
    UserDialogs::get().confirm (getCaption ("POPUP_WARNING_DELETE_STEREO_FILE") + " " + LibraryPaths::displayName (entry) + "?",
                                getCaption ("POPUP_WARNING_DELETE_STEREO_FILE_SECONDARY"), [this, entry] (int answer) {
                                    if (answer == 1)
                                        GlobalPieceLoader::getInstance()->deletePiece (entry);
                                    confirmationOpen = false;
                                });
}

void LibraryMenu::importStereoFile()
{
    UserDialogs::get().chooseFile (getCaption ("POPUP_IMPORT_STEREO_SELECT_FILE"), PlaybackEngine::audioFileWildcard,
                                   [this] (const juce::File& file) {
        // An empty file means that none was chosen, and the import ends before a composer is asked
        // for.
        if (file == juce::File())
            return;

        UserDialogs::get().choose (getCaption ("POPUP_IMPORT_STEREO_FILES_DEFINE_NAME"),
                                   getCaption ("POPUP_IMPORT_STEREO_FILES_DEFINE_NAME_SECONDARY"), "composer",
                                   LibraryPaths::listComposers (true), true,
                                   getCaption ("POPUP_IMPORT_STEREO_FILES_DEFINE_NAME_TEXT_FIELD_DEFAULT"),
                                   [this, file] (int answer, const juce::String& composer, int) {
            if (answer != 1)
                return;
            // One import at a time: while the encoder is running, the new choice is dropped.
            if (encoder != nullptr && encoder->isThreadRunning())
                return;
            // Prepared before the encoder is made: a refused import never makes its window.
            StereoImport::Request request;
            // prepare() fills the request and returns the text of a refusal, which is empty when
            // the import may go on.
            if (const auto refused = StereoImport::prepare (file, composer, request); refused.isNotEmpty())
            {
                UserDialogs::get().tell (juce::MessageBoxIconType::WarningIcon,
                                         getCaption ("POPUP_IMPORT_STEREO_FILES_DEFINE_NAME"), refused);
                return;
            }
            // The source is set before the launch, so the thread starts with this request.
            getEncoder().setStereoSource (std::move (request));
            getEncoder().launchThread();
        });
    });
}

void LibraryMenu::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (encoder != nullptr && source == encoder.get())
        importFinished (encoder->getPieceFolder(), encoder->getComposer());
}

void LibraryMenu::importFinished (const juce::File& folder, const juce::String& composer)
{
    // With no folder on disk there is no piece to open, so no success is announced either.
    if (! folder.isDirectory())
        return;

    // The piece is named after its folder without the extension: a folder "Song.abc" gives "Song".
    GlobalPieceLoader::getInstance()->openPiece ({ true, composer, folder.getFileNameWithoutExtension() });
    UserDialogs::get().okOrOther (getCaption ("POPUP_STEREO_FILE_IMPORT_SUCCESS"),
                                  getCaption ("POPUP_STEREO_FILE_IMPORT_SUCCESS_SHOW_IN_FINDER"), [folder] (int answer) {
        // The desktop has no "select this item": its file manager opens the composer's
        // folder, where the new piece stands.
        if (answer == 2)
            DesktopLauncher::openFolder (folder.getParentDirectory());
    });
}
