/*
 * Runs the inside of the store window on the message thread: the catalogue table, the login panel
 * and a queue that downloads one piece at a time. Workers do the slow parts, and their results
 * come in through tick, which polls the catalogue and the login, and through
 * changeListenerCallback, which closes one download and starts the next. A click travels from
 * selectedRowsChanged and cellClicked to enqueueDownload and startNext. What a row shows is not
 * stored: statusOf works it out from the disk, currentId, the queue and the selection. Sorting
 * moves rows, so waiting downloads are held by catalogue id.
 */
#include "store/DownloadWindowContent.h"

#include "localisation/Captions.h"
#include "pieces/LibraryPaths.h"
#include "pieces/ui/QNTInstaller.h"
#include "resources/Resources.h"
#include "store/LookAndFeelDownload.h"
#include "store/ServerCommunication.h"

#include <algorithm>
#include <cmath>

namespace
{
// One column of the table header. The table hands the id back to paintCell and sortOrderChanged,
// so it must agree with the numbers CatalogueEntry and Catalogue work with; the place in the array
// only sets the order from left to right. A column that is not shown is still added, and the
// header's menu can bring it up.
struct Column
{
    int id;
    // Key for getCaption; nullptr gives the column an empty heading.
    const char* caption;
    int width;
    bool shown;
};

constexpr Column columns[] = {
    { 1, "HEADER_COMPOSER", 100, true },         { 2, "HEADER_PIECE", 200, true },
    { 3, "HEADER_INSTRUMENTATION_EXCERPT", 200, true }, { 4, "HEADER_PERIOD", 80, true },
    { 5, "HEADER_YEAR", 50, true },              { 6, "HEADER_MUSICAL_FORM", 120, true },
    { 7, "HEADER_SIZE", 70, true },              { 8, "HEADER_DURATION", 100, false },
    { 9, "HEADER_AUDIO_CHANNEL", 100, false },   { 10, "HEADER_SCORE_INFO", 100, false },
    { 11, nullptr, 110, true },                  { 12, "HEADER_RELEASED_ON", 100, false },
};
} // namespace

// Sets up the children, then the ignore list, and starts the timer last, so the first tick finds
// everything ready. An empty installer is replaced by the packageInstaller one. The fetcher may
// already be working while the rest is built, which is harmless because its rows reach the table
// only through tick.
DownloadWindowContent::DownloadWindowContent (PieceDownloader::Installer installer)
    : downloader (installer ? std::move (installer) : PieceDownloader::packageInstaller (QNTInstaller::closeBeforeReplacing))
{
    showWarning = [] (const juce::String& title, const juce::String& message) {
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message, "OK");
    };

    fetcher.start (currentLanguage());
    downloader.addChangeListener (this);

    auto& header = table.getHeader();
    for (const auto& column : columns)
    {
        int flags = juce::TableHeaderComponent::defaultFlags;
        // The status column can be neither resized nor sorted by, so a click on its heading does
        // not lead to sortOrderChanged.
        if (column.id == CatalogueEntry::statusColumn)
            flags = juce::TableHeaderComponent::notResizableOrSortable;
        // 30 is the narrowest a column can be dragged, and -1 sets no upper limit. Both flag sets
        // include "visible", which is why the visibility has to be set separately afterwards.
        header.addColumn (column.caption != nullptr ? getCaption (column.caption) : juce::String(), column.id, column.width, 30, -1, flags);
        header.setColumnVisible (column.id, column.shown);
    }
    table.setRowHeight (24);
    table.setColour (juce::ListBox::backgroundColourId, juce::Colour (LookAndFeelDownload::background));
    addAndMakeVisible (table);

    emailField.setText ("Email", false);
    passwordField.setPasswordCharacter ((juce::juce_wchar) 0x2022);
    passwordField.setText ("mango", false);
    addAndMakeVisible (emailField);
    addAndMakeVisible (passwordField);

    // The first flag keeps the button at the size resized gives it; the other two scale the images
    // to that size with their proportions kept.
    loginButton.setImages (false, true, true, getResourceImage ("DLLoginOff_png"), 1.0f, {}, getResourceImage ("DLLoginOver_png"), 1.0f, {},
                           getResourceImage ("DLLoginOn_png"), 1.0f, {});
    loginButton.setName ("login");
    loginButton.onClick = [this] { logIn(); };
    addAndMakeVisible (loginButton);
    loginLabel.setText (getCaption ("LOG_IN"), juce::dontSendNotification);
    loginLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (loginLabel);
    cancelLoginButton.setButtonText (getCaption ("CANCEL"));
    cancelLoginButton.onClick = [this] { cancelLogIn(); };
    addChildComponent (cancelLoginButton);

    // Both fields are filled together, and only when an email is stored; otherwise they keep the
    // texts set above. This does not log in: that takes a click.
    juce::String storedEmail, storedPassword;
    ServerCommunication::getInstance()->loadLogin (storedEmail, storedPassword);
    if (storedEmail.isNotEmpty())
    {
        emailField.setText (storedEmail, false);
        passwordField.setText (storedPassword, false);
    }

    // This changes only the texts. The button's "on" state follows in tick, once
    // ServerCommunication reports that it is logged in.
    signUpButton.onAccountCreated = [this] (const juce::String& email, const juce::String& password) { showLoggedIn (email, password); };
    addAndMakeVisible (signUpButton);

    closeButton.setImages (false, true, true, getResourceImage ("DLXOff_png"), 1.0f, {}, getResourceImage ("DLXOver_png"), 1.0f, {},
                           getResourceImage ("DLXOver_png"), 1.0f, {});
    // onClose is looked up at the click, so the owner may set it after construction.
    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    addAndMakeVisible (closeButton);

    connectingLabel.setText (getCaption ("CONNECTION_TO_SERVER"), juce::dontSendNotification);
    connectingLabel.setJustificationType (juce::Justification::centred);
    connectingLabel.setFont (juce::Font (20.0f));
    // The label lies over the whole window, so without this it would swallow the clicks meant for
    // the table and the login fields.
    connectingLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (connectingLabel);

    newPiecesLabel.setText (getCaption ("DOWNLOAD_NEW_FILES_AVAILABLE"), juce::dontSendNotification);
    newPiecesLabel.setJustificationType (juce::Justification::centred);
    newPiecesLabel.setFont (juce::Font (15.0f));
    newPiecesLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (newPiecesLabel);

    for (auto* label : { &librarySizeLabel, &installedSizeLabel })
    {
        label->setJustificationType (juce::Justification::centredLeft);
        label->setFont (juce::Font (13.0f));
        label->setColour (juce::Label::textColourId, juce::Colour (LookAndFeelDownload::text).withAlpha (0.4f));
        addAndMakeVisible (*label);
    }

    ignoreList.load();
    // Presses on the bare background pass through to the window behind, which is moved by
    // dragging, while the children still receive theirs.
    setInterceptsMouseClicks (false, true);
    // Setting the size calls resized, which gives the children their places.
    setSize (initialWidth, initialHeight);
    updateLoginLabelColour();
    startTimer (timerMs);
}

// Shuts down in an order that keeps late results out: the timer goes first, so tick takes nothing
// more, then the logins are told to stop. The list of pieces already looked at is written only
// here. Leaving the downloader's listeners before stopping it means that an aborted run cannot
// start the next piece in the queue.
DownloadWindowContent::~DownloadWindowContent()
{
    stopTimer();
    if (loginTask != nullptr)
        loginTask->cancel();
    for (auto& task : abandonedTasks)
        task->cancel();
    ignoreList.save();
    downloader.removeChangeListener (this);
    // The transfer is aborted; an installation under way finishes its safe step first.
    fetcher.signalThreadShouldExit();
    // The fetcher may be sleeping, so it is woken to see the exit flag. It is signalled before the
    // downloader is stopped and waited for after, so both wind down at the same time.
    fetcher.notify();
    downloader.stop();
    fetcher.waitForThreadToExit (-1);
}

//==============================================================================
void DownloadWindowContent::resized()
{
    // The login panel is measured from the right edge. At a width of 946 the email field starts at
    // 746 and the Cancel button runs from 676 to 741, five pixels short of it. The table starts
    // below the top 100 pixels and leaves 10 free at the bottom, so at a height of 800 it is 690
    // high.
    const int w = getWidth(), h = getHeight();
    table.setBounds (0, 100, w, h - 110);
    closeButton.setBounds (5, 5, 17, 17);
    emailField.setBounds (w - 200, 2, 120, 18);
    passwordField.setBounds (w - 200, 27, 120, 18);
    loginButton.setBounds (w - 55, -3, 35, 35);
    loginLabel.setBounds (loginButton.getX() - 20, loginButton.getBottom() - 5, loginButton.getWidth() + 40, 20);
    cancelLoginButton.setBounds (emailField.getX() - 70, 14, 65, 20);
    signUpButton.setBounds (w - 105, 65, 100, 20);
    newPiecesLabel.setBounds (0, 70, w, 20);
    librarySizeLabel.setBounds (0, 60, 230, 15);
    installedSizeLabel.setBounds (0, 75, 230, 15);
    connectingLabel.setBounds (0, 0, w, h);
}

// Draws nothing itself. A repaint is used to bring the two size lines up to date with the piece
// folders on disk.
void DownloadWindowContent::paint (juce::Graphics&)
{
    updateSizeLabels();
}

// Collects what the workers have finished, then refreshes the notices. Each result is taken once:
// the login because its task is dropped, the catalogue because catalogueTaken stays set.
void DownloadWindowContent::tick()
{
    // The result is read only after the worker is done, and the task is dropped before
    // finishLogIn, so that isLoggingIn is already false when a warning appears.
    // ServerCommunication learns the result before the panel shows it. A login that was given up
    // is no longer in loginTask, so its result is never taken.
    if (loginTask != nullptr && loginTask->isDone())
    {
        const int result = loginResult->load();
        loginTask.reset();
        ServerCommunication::getInstance()->takeLoginResult (result);
        finishLogIn (result);
    }
    abandonedTasks.erase (std::remove_if (abandonedTasks.begin(), abandonedTasks.end(), [] (const auto& task) { return task->isDone(); }),
                          abandonedTasks.end());
    if (! catalogueTaken && fetcher.isLoaded())
    {
        catalogueTaken = true;
        entries = fetcher.copyEntries();
        newPiecesFlag = fetcher.foundNewEntries();
        table.updateContent();
        // The header reports a new sort column only later, from the message loop, so the rows are
        // also sorted here at once.
        table.getHeader().setSortColumnId (1, true);
        sortOrderChanged (1, true);
        updateSizeLabels();
    }
    if (downloader.isThreadRunning())
        table.repaint();
    // When the worker ends without a catalogue, catalogueTaken stays false and the connecting
    // notice remains on show.
    if (! fetcher.isThreadRunning() && catalogueTaken)
        connectingLabel.setVisible (false);
    newPiecesLabel.setVisible (newPiecesFlag);
    // The opacity swings between 0.1 and 0.9, once in about 3.1 seconds (2 pi times 500 ms).
    if (connectingLabel.isVisible())
        connectingLabel.setAlpha ((float) (0.5 + 0.4 * std::sin ((double) juce::Time::getMillisecondCounter() / 500.0)));
    // Catches a login that did not come through finishLogIn, such as one made by creating an
    // account.
    if (! loginButton.getToggleState() && ServerCommunication::getInstance()->isLoggedIn())
        markConnected();
}

//==============================================================================
void DownloadWindowContent::showLoggedIn (const juce::String& email, const juce::String& password)
{
    emailField.setText (email, false);
    passwordField.setText (password, false);
    loginLabel.setText (getCaption ("DOWNLOAD_CONNECTED"), juce::dontSendNotification);
}

void DownloadWindowContent::markConnected()
{
    loginButton.setToggleState (true, juce::dontSendNotification);
    loginLabel.setText (getCaption ("DOWNLOAD_CONNECTED"), juce::dontSendNotification);
    updateLoginLabelColour();
}

void DownloadWindowContent::logIn()
{
    // One login at a time: a second click while the first is under way does nothing.
    if (loginTask != nullptr)
        return;

    auto* server = ServerCommunication::getInstance();
    // The texts are kept as they were sent, so finishLogIn stores the login that worked even if
    // the fields have been edited since.
    loginEmail = emailField.getText();
    loginPassword = passwordField.getText();
    // Each attempt gets a fresh result, which the worker shares; it stays valid however late that
    // worker ends. It starts as "cancelled", so a worker that stored nothing would bring up no
    // warning.
    loginResult = std::make_shared<std::atomic<int>> (StoreClient::cancelled);
    // The worker only exchanges pages: the logged-in state changes on this thread, in
    // tick, and only for the attempt the window still waits for.
    loginTask = std::make_unique<StoreTask> ("Login", [result = loginResult, email = loginEmail, password = loginPassword,
                                                       deadline = server->exchangeDeadlineMs] (const std::function<bool()>& shouldStop) {
        StoreClient::Exchange exchange;
        exchange.deadlineMs = deadline;
        exchange.shouldStop = shouldStop;
        result->store ((int) StoreClient::login (email, password, exchange));
    });
    loginButton.setEnabled (false);
    cancelLoginButton.setVisible (true);
    loginLabel.setText ("Logging in...", juce::dontSendNotification);
}

void DownloadWindowContent::cancelLogIn()
{
    if (loginTask == nullptr)
        return;
    // The worker may take a while to notice, so its task is parked in abandonedTasks until tick
    // finds it done. The move leaves loginTask empty, and a new login can start at once.
    loginTask->cancel();
    abandonedTasks.push_back (std::move (loginTask));
    showLoginState();
}

// Brings the panel back from "Logging in..." to rest. The text follows the button's toggle state,
// so giving up on a second login while connected shows the connected caption again.
void DownloadWindowContent::showLoginState()
{
    loginButton.setEnabled (true);
    cancelLoginButton.setVisible (false);
    loginLabel.setText (getCaption (loginButton.getToggleState() ? "DOWNLOAD_CONNECTED" : "LOG_IN"), juce::dontSendNotification);
    updateLoginLabelColour();
}

// Shows how an attempt ended. Only wrong login data turns the button off; a silent server, a
// cancelled attempt or a missing connection leaves it as it was. The login is stored only after
// the server has accepted it.
void DownloadWindowContent::finishLogIn (int result)
{
    auto* server = ServerCommunication::getInstance();
    switch (result)
    {
        case StoreClient::loggedIn:
            markConnected();
            showLoginState();
            server->storeLogin (loginEmail, loginPassword);
            break;
        case StoreClient::wrongLoginData:
            loginButton.setToggleState (false, juce::dontSendNotification);
            showLoginState();
            showWarning (getCaption ("DOWNLOAD_WRONG_LOGIN_DATA"), {});
            break;
        case StoreClient::serverStoppedAnswering:
            showLoginState();
            showWarning (StoreClient::stoppedAnsweringTitle, StoreClient::stoppedAnsweringMessage);
            break;
        case StoreClient::cancelled:
            showLoginState();
            break;
        default:
            showLoginState();
            showWarning (getCaption ("DOWNLOAD_NO_CONNECTION"), {});
            break;
    }
}

// Gives the label the colour of the button image in use, sampled at the middle of its width and a
// fifth of the way down: pixel (20, 8) of a 40 by 40 image. The alpha is set to full, so a
// translucent pixel does not fade the text.
void DownloadWindowContent::updateLoginLabelColour()
{
    const auto image = loginButton.getToggleState() ? loginButton.getDownImage()
                     : loginButton.isOver()         ? loginButton.getOverImage()
                                                    : loginButton.getNormalImage();
    if (image.isValid())
        loginLabel.setColour (juce::Label::textColourId, image.getPixelAt (image.getWidth() / 2, image.getHeight() / 5).withAlpha (1.0f));
}

//==============================================================================
bool DownloadWindowContent::isInstalled (const CatalogueEntry& entry) const
{
    const auto folder = LibraryPaths::pieceFolder (entry.pieceId);
    return folder != juce::File() && folder.isDirectory();
}

// New means not on disk, not yet looked at, and recent enough for Catalogue::isNewEntry. A row
// outside the list is not new.
bool DownloadWindowContent::isNewRow (int row) const
{
    if (row < 0 || row >= (int) entries.size())
        return false;
    const auto& entry = entries[(size_t) row];
    return ! isInstalled (entry) && ! ignoreList.contains (entry.pieceId) && Catalogue::isNewEntry (entry, juce::Time::currentTimeMillis());
}

// Stops at the first new row, since only the notice depends on it and each check looks at the
// disk.
void DownloadWindowContent::checkNewPieces()
{
    newPiecesFlag = false;
    for (int row = 0; row < (int) entries.size() && ! newPiecesFlag; ++row)
        newPiecesFlag = isNewRow (row);
}

int DownloadWindowContent::rowOf (const juce::String& id) const
{
    for (size_t row = 0; row < entries.size(); ++row)
        if (entries[row].id == id)
            return (int) row;
    return -1;
}

// The order of the tests decides: a folder on disk outranks the rest, and a piece that is
// downloading or waiting keeps that status even when its row is selected. The row must be valid,
// as it is not checked here. The position is written only for a waiting piece.
DownloadWindowContent::Status DownloadWindowContent::statusOf (int row, int* position) const
{
    const auto& entry = entries[(size_t) row];
    if (isInstalled (entry))
        return Status::installed;
    if (entry.id == currentId && downloader.isThreadRunning())
        return Status::downloading;
    if (const int index = queue.indexOf (entry.id); index >= 0)
    {
        if (position != nullptr)
            *position = index + 1;
        return Status::waiting;
    }
    if (table.isRowSelected (row))
        return Status::download;
    return isNewRow (row) ? Status::isNew : Status::notInstalled;
}

juce::String DownloadWindowContent::statusText (int row) const
{
    int position = 0;
    switch (statusOf (row, &position))
    {
        case Status::installed: return "installed";
        case Status::downloading: return downloader.hasInstallerStarted() ? "Installing..." : Catalogue::sizeText (downloader.getBytesReceived());
        case Status::waiting: return getCaption ("Waiting") + " (" + juce::String (position) + ")";
        case Status::download: return "Download";
        case Status::isNew: return getCaption ("DOWNLOAD_NEW_BOX");
        case Status::notInstalled: return "not installed";
    }
    return {};
}

//==============================================================================
int DownloadWindowContent::getNumRows()
{
    return (int) entries.size();
}

void DownloadWindowContent::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    g.fillAll (juce::Colour (selected ? LookAndFeelDownload::highlight : (row % 2 == 0 ? LookAndFeelDownload::evenRow : LookAndFeelDownload::oddRow)));
}

// Text columns draw the entry's text and a faint line at the right edge. The status column draws a
// dot, a progress bar, a word or the download button, according to statusOf.
void DownloadWindowContent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    if (row < 0 || row >= (int) entries.size())
        return;
    const auto& entry = entries[(size_t) row];
    const juce::Rectangle<int> cell (0, 0, width, height);

    if (columnId != CatalogueEntry::statusColumn)
    {
        g.setColour (juce::Colour (LookAndFeelDownload::text));
        g.setFont (juce::Font (13.0f));
        g.drawText (entry.columnText (columnId), cell.reduced (2, 0), juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (LookAndFeelDownload::text).withAlpha (0.2f));
        g.drawVerticalLine (width - 1, 0.0f, (float) height);
        return;
    }

    auto dot = [&] (juce::uint32 colour) {
        g.setColour (juce::Colour (colour));
        g.fillEllipse (cell.getCentre().toFloat().x - 3.0f, cell.getCentre().toFloat().y - 3.0f, 6.0f, 6.0f);
    };
    int position = 0;
    switch (statusOf (row, &position))
    {
        case Status::installed:
            dot (LookAndFeelDownload::installed);
            break;
        case Status::downloading:
        {
            // In a cell of 110 by 24 the bar is 106 by 20, and a progress share of 0.5 fills 53
            // pixels of it.
            const auto bar = cell.reduced (2).toFloat();
            g.setColour (juce::Colour (LookAndFeelDownload::band));
            g.fillRoundedRectangle (bar, 3.0f);
            g.setColour (juce::Colour (LookAndFeelDownload::progress));
            g.fillRoundedRectangle (bar.withWidth (bar.getWidth() * (float) Catalogue::progressShare (downloader.getBytesReceived(), entry.sizeBytes)), 3.0f);
            g.setColour (juce::Colour (LookAndFeelDownload::text));
            g.drawText (statusText (row), cell, juce::Justification::centred, true);
            break;
        }
        case Status::waiting:
        case Status::isNew:
            g.setColour (juce::Colour (LookAndFeelDownload::text));
            g.drawText (statusText (row), cell, juce::Justification::centred, true);
            break;
        case Status::download:
        {
            const bool loggedIn = ServerCommunication::getInstance()->isLoggedIn();
            const auto area = cell.reduced (16, 2);
            // The opacity set here applies to the image; the colour set after it brings its own
            // alpha for the text and the frame. Logged out, the button is dimmed and has no frame,
            // and a click on it leads to the warning in cellClicked.
            g.setOpacity (loggedIn ? 1.0f : 0.4f);
            g.drawImage (getResourceImage ("DLButtonOff_png"), area.toFloat());
            g.setColour (juce::Colour (LookAndFeelDownload::text).withAlpha (loggedIn ? 1.0f : 0.4f));
            g.drawText ("Download", area, juce::Justification::centred, true);
            if (loggedIn)
                g.drawRoundedRectangle (area.toFloat(), 3.0f, 1.0f);
            break;
        }
        case Status::notInstalled:
            dot (LookAndFeelDownload::notInstalled);
            break;
    }
}

void DownloadWindowContent::selectedRowsChanged (int row)
{
    // JUCE selects a row inside the mouse-down that lands on it and reports that same
    // press to cellClicked straight after. The row is remembered until the event is over,
    // so the press that selects a row is never taken for a click on its download button.
    rowSelectedByThisEvent = row;
    triggerAsyncUpdate();

    if (row < 0 || row >= (int) entries.size())
        return;
    // The row now offers its download button, and the piece no longer counts as new.
    if (statusOf (row) == Status::download)
    {
        downloadRow = row;
        ignoreList.add (entries[(size_t) row].pieceId);
        checkNewPieces();
    }
}

// Takes a click only on the status cell of the row that offers the download button. If a press
// selects row 3, rowSelectedByThisEvent is also 3 and the press is dropped; the next press on row
// 3 finds -1 there and goes through.
void DownloadWindowContent::cellClicked (int row, int columnId, const juce::MouseEvent&)
{
    if (columnId != CatalogueEntry::statusColumn || row != downloadRow || row == rowSelectedByThisEvent || row < 0
        || row >= (int) entries.size())
        return;
    if (! ServerCommunication::getInstance()->isLoggedIn())
    {
        showWarning (getCaption ("DOWNLOAD_POPUP_NOT_LOGGED_IN_H"), getCaption ("DOWNLOAD_POPUP_NOT_LOGGED_IN_B"));
        return;
    }
    enqueueDownload (entries[(size_t) row].id);
}

// Runs from the message loop once the mouse event that selected the row has been dealt with.
void DownloadWindowContent::handleAsyncUpdate()
{
    rowSelectedByThisEvent = -1;
}

// Sorts the rows while the selection stays with its piece, remembered by id because its row number
// changes.
void DownloadWindowContent::sortOrderChanged (int columnId, bool forwards)
{
    const auto selectedId = table.getSelectedRow() >= 0 && table.getSelectedRow() < (int) entries.size()
                                ? entries[(size_t) table.getSelectedRow()].id
                                : juce::String();
    // The stable sort keeps equal rows in their earlier order, so sorting by year and then by
    // composer leaves each composer's pieces in year order. Going backwards tests for "greater"
    // instead of negating "less", since equal rows must not count as before one another.
    std::stable_sort (entries.begin(), entries.end(), [columnId, forwards] (const CatalogueEntry& a, const CatalogueEntry& b) {
        const int order = Catalogue::compare (a, b, columnId);
        return forwards ? order < 0 : order > 0;
    });
    table.updateContent();
    // The selection and the download button follow their piece.
    const int row = rowOf (selectedId);
    if (selectedId.isNotEmpty())
        table.selectRow (row, false, true);
    downloadRow = row >= 0 && selectedId.isNotEmpty() ? row : -1;
    table.repaint();
}

//==============================================================================
bool DownloadWindowContent::enqueueDownload (const juce::String& id)
{
    // An unknown id gives row -1, which has to be ruled out before the entry is looked at.
    const int row = rowOf (id);
    if (row < 0 || isInstalled (entries[(size_t) row]) || id == currentId || queue.contains (id))
        return false;

    // An empty currentId means that nothing is under way, so the piece skips the queue.
    if (currentId.isEmpty())
        startNext (id);
    else
        queue.add (id);
    table.repaint();
    return true;
}

// The id must be in the catalogue, which enqueueDownload has checked. currentId marks the
// downloader as taken until changeListenerCallback clears it.
void DownloadWindowContent::startNext (const juce::String& id)
{
    const auto& entry = entries[(size_t) rowOf (id)];
    currentId = id;
    downloader.setDownload (entry.downloadAddress(), entry.sizeBytes);
    downloader.start();
}

void DownloadWindowContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (currentId.isEmpty())
        return;
    // The run is over once it has sent this; its thread may still be returning.
    downloader.waitForThreadToExit (-1);

    // A failed piece does not hold up the queue, and once currentId is cleared it can be asked for
    // again.
    if (! downloader.hasSucceeded())
        showWarning ("Something went wrong with the import.", downloader.failureMessage());

    // currentId must be empty before the loop, or enqueueDownload would put the piece back in the
    // queue instead of starting it. For the same reason each id leaves the queue first, as a
    // queued id is refused. With A, B and C waiting and A installed in the meantime, A is refused,
    // B starts and C stays queued.
    currentId.clear();
    while (! queue.isEmpty())
    {
        const auto next = queue[0];
        queue.remove (0);
        if (enqueueDownload (next))
            break;
    }
    updateSizeLabels();
    table.repaint();
}

// Adds up catalogue sizes in both lines: an installed piece counts with the size the catalogue
// gives, not with what its folder takes up on disk.
void DownloadWindowContent::updateSizeLabels()
{
    juce::int64 all = 0, installed = 0;
    for (const auto& entry : entries)
    {
        all += entry.sizeBytes;
        if (isInstalled (entry))
            installed += entry.sizeBytes;
    }
    librarySizeLabel.setText (getCaption ("QUINTARA_LIBRARY_SIZE") + Catalogue::sizeText (all), juce::dontSendNotification);
    installedSizeLabel.setText (getCaption ("USER_LIBRARY_SIZE") + Catalogue::sizeText (installed), juce::dontSendNotification);
}
