#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "store/CatalogueFetcher.h"
#include "store/IgnoreList.h"
#include "store/PieceDownloader.h"
#include "store/SignUpButton.h"
#include "store/StoreTask.h"

#include <functional>

/** Everything inside the store window: the catalogue table, the login panel, the
    "Create Account" button, the size lines and the new-pieces notice. Owns the catalogue
    worker, the downloader and the list of pieces already looked at.

    The catalogue worker fills its own list; the 100 ms timer copies it into the table
    once it is complete, so rows only change on the message thread. Downloads are queued
    by catalogue id, never by row, so sorting the table while pieces wait changes nothing
    of what is fetched; a piece already installed, queued or downloading is not queued
    again. A press on the status cell of a row that is not selected only selects it; its
    download button answers the next click. Logging in runs on a StoreTask, so the window
    stays responsive; its Cancel button gives up on it, and the 100 ms timer takes its
    result. Message thread.
*/
class DownloadWindowContent : public juce::Component,
                              public juce::TableListBoxModel,
                              private juce::ChangeListener,
                              private juce::Timer,
                              private juce::AsyncUpdater
{
public:
    /** Without an installer, packages are installed as QNTInstaller installs them. */
    explicit DownloadWindowContent (PieceDownloader::Installer installer = {});
    ~DownloadWindowContent() override;

    /** Puts the login into the fields and shows "Logged-In". */
    void showLoggedIn (const juce::String& email, const juce::String& password);
    /** Turns the login button on and shows "Logged-In". */
    void markConnected();

    /** Starts or queues the download of a catalogue id; false when it is not in the
        catalogue or is installed, queued or downloading already. */
    bool enqueueDownload (const juce::String& id);
    void updateSizeLabels();

    /** The login button's click: starts logging in with the two fields, unless a login
        is under way. */
    void logIn();
    /** The Cancel button's click: gives up on the login under way. */
    void cancelLogIn();
    bool isLoggingIn() const noexcept { return loginTask != nullptr; }

    /** One tick of the 100 ms timer. */
    void tick();

    //==============================================================================
    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void cellClicked (int row, int columnId, const juce::MouseEvent&) override;
    void sortOrderChanged (int columnId, bool forwards) override;
    void selectedRowsChanged (int lastRowSelected) override;

    void resized() override;
    void paint (juce::Graphics&) override;

    //==============================================================================
    enum class Status
    {
        installed,
        downloading,
        waiting,
        download,
        isNew,
        notInstalled
    };

    /** What the status cell of a row shows; with waiting, position is its 1-based place
        in the queue. */
    Status statusOf (int row, int* position = nullptr) const;
    juce::String statusText (int row) const;

    bool isInstalled (const CatalogueEntry& entry) const;
    bool isNewRow (int row) const;

    const std::vector<CatalogueEntry>& getEntries() const noexcept { return entries; }
    const juce::StringArray& getQueue() const noexcept { return queue; }
    const juce::String& getCurrentId() const noexcept { return currentId; }
    int getDownloadRow() const noexcept { return downloadRow; }
    bool hasNewPieces() const noexcept { return newPiecesFlag; }
    const IgnoreList& getIgnoreList() const noexcept { return ignoreList; }
    PieceDownloader& getDownloader() noexcept { return downloader; }

    juce::TableListBox table { {}, this };
    juce::TextEditor emailField, passwordField;
    juce::ImageButton loginButton, closeButton;
    juce::TextButton cancelLoginButton;
    juce::Label loginLabel, connectingLabel, newPiecesLabel, librarySizeLabel, installedSizeLabel;
    SignUpButton signUpButton;

    /** A warning box (title, message); replaceable so tests can read it. */
    std::function<void (const juce::String&, const juce::String&)> showWarning;
    /** Hides the window (the close button). */
    std::function<void()> onClose;

    static constexpr int initialWidth = 946;
    static constexpr int initialHeight = 800;
    static constexpr int timerMs = 100;

private:
    void timerCallback() override { tick(); }
    void handleAsyncUpdate() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void startNext (const juce::String& id);
    void checkNewPieces();
    int rowOf (const juce::String& id) const;
    void updateLoginLabelColour();
    void finishLogIn (int result);
    void showLoginState();

    CatalogueFetcher fetcher;
    PieceDownloader downloader;
    IgnoreList ignoreList;
    std::vector<CatalogueEntry> entries;
    bool catalogueTaken = false;
    bool newPiecesFlag = false;
    juce::String currentId;
    juce::StringArray queue;
    int downloadRow = -1;
    /** The row the event being handled selected, until that event is over; -1 otherwise. */
    int rowSelectedByThisEvent = -1;

    // Each login has its own result, so that one given up on may still end while the
    // next runs; given-up tasks are kept until their worker has returned.
    std::shared_ptr<std::atomic<int>> loginResult;
    juce::String loginEmail, loginPassword;
    std::unique_ptr<StoreTask> loginTask;
    std::vector<std::unique_ptr<StoreTask>> abandonedTasks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DownloadWindowContent)
};
