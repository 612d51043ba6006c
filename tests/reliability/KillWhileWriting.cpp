// Kills the player's real writing code with SIGKILL at random moments, and runs it on a
// full disk, then checks what a fresh start finds.
//
//     quintara-kill-harness [--seed N] [--trials N] [--full-disk-trials N] [--jobs N] [PATH...]
//
// Every path runs in a world of its own (HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and TMPDIR in
// a scratch folder), in a process of its own, at most --jobs at a time. For each trial the
// path's process starts this program again as a child that performs one write (the same
// functions the player calls) from the current state towards the other one, and kills it
// at a moment drawn uniformly over the write's measured duration. Then, as the player
// does when it starts, it settles what an interrupted write left (StartupSettling) and
// compares every file and folder of the world with the state before the write and the
// state the write was to make: a file must be one or the other, never empty, truncated
// or missing, and nothing else may be left. A path marked whole must be one state or
// the other as a whole (a piece is the old one or the new one, not a mix).
//
// With a full disk the child runs under a file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored,
// so a write past it fails with EFBIG): the limit lies inside the largest file the write
// makes, or in the last 16 kB of one of its files, where streams keep bytes in a buffer.
// The write must report its failure and leave the state exactly as it was.
//
// Exit status 0 when nothing was found; the figures and every fault found are printed.

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include "audio/InstrumentMapper.h"
#include "bookmarks/Bookmark.h"
#include "bookmarks/BookmarksManager.h"
#include "bookmarks/CurrentBookmarkList.h"
#include "localisation/SettingsFiles.h"
#include "pieces/GlobalPieceLoader.h"
#include "pieces/InterruptedWrites.h"
#include "pieces/LibraryPaths.h"
#include "pieces/PackageInstaller.h"
#include "pieces/PieceDataManager.h"
#include "pieces/StereoImport.h"
#include "pieces/ui/drawer/DocumentCopier.h"
#include "store/PieceDownloader.h"
#include "store/StoreClient.h"
#include "transport/InstrumentPlayer.h"
#include "../store/StoreTestServer.h"
#include "../support/GeneratedPiece.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

//==============================================================================
// The world of one path: everything the player reads and writes lies in it.
struct World
{
    juce::File root;

    juce::File home() const { return root.getChildFile ("home"); }
    juce::File config() const { return root.getChildFile ("config"); }
    juce::File data() const { return root.getChildFile ("data"); }
    juce::File temp() const { return root.getChildFile ("tmp"); }
    /** What comes from outside the player: packages, recordings, documents. */
    juce::File outside() const { return root.getChildFile ("outside"); }
    juce::File log() const { return root.getChildFile ("child.log"); }

    /** Points this process's HOME, XDG folders and TMPDIR into the world. */
    void enter() const
    {
        for (const auto& folder : { home(), config(), data(), temp(), outside() })
            folder.createDirectory();
        ::setenv ("HOME", home().getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", config().getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", data().getFullPathName().toRawUTF8(), 1);
        ::setenv ("TMPDIR", temp().getFullPathName().toRawUTF8(), 1);
        ::unsetenv ("XDG_DOCUMENTS_DIR");
    }
};

//==============================================================================
// What is on disk: every file, folder and link under the world's player folders.
struct Entry
{
    char type = '?'; // 'f' file, 'd' folder, 'l' link, 'o' other
    std::uintmax_t size = 0;
    std::string digest;
    /** A file's bytes, to put it back; not compared. */
    std::shared_ptr<const std::string> bytes;

    bool operator== (const Entry& other) const { return type == other.type && size == other.size && digest == other.digest; }
    bool operator!= (const Entry& other) const { return ! operator== (other); }
};

using Snapshot = std::map<std::string, Entry>;

std::shared_ptr<const std::string> contentOf (const fs::path& path)
{
    std::ifstream in (path, std::ios::binary);
    return std::make_shared<const std::string> ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
}

Snapshot snapshot (const World& world)
{
    Snapshot result;
    for (const auto& top : { world.home(), world.config(), world.data(), world.temp() })
    {
        const fs::path base (world.root.getFullPathName().toStdString());
        const fs::path start (top.getFullPathName().toStdString());
        std::error_code error;
        for (fs::recursive_directory_iterator it (start, fs::directory_options::none, error), end; it != end; it.increment (error))
        {
            const auto status = it->symlink_status();
            Entry entry;
            if (fs::is_symlink (status))
            {
                entry.type = 'l';
                entry.digest = fs::read_symlink (it->path(), error).string();
            }
            else if (fs::is_directory (status))
                entry.type = 'd';
            else if (fs::is_regular_file (status))
            {
                entry.type = 'f';
                entry.bytes = contentOf (it->path());
                entry.size = entry.bytes->size();
                entry.digest = juce::MD5 (entry.bytes->data(), entry.bytes->size()).toHexString().toStdString();
            }
            else
                entry.type = 'o';
            result[fs::relative (it->path(), base).string()] = entry;
        }
    }
    return result;
}

/** Puts the world back in a state: what is not in it goes, what differs is written again. */
bool restore (const World& world, const Snapshot& state)
{
    const fs::path base (world.root.getFullPathName().toStdString());
    const auto now = snapshot (world);
    std::vector<std::string> extra;
    for (const auto& [path, entry] : now)
        if (state.count (path) == 0 || state.at (path).type != entry.type)
            extra.push_back (path);
    // Deepest first.
    std::sort (extra.begin(), extra.end(), [] (const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::error_code error;
    for (const auto& path : extra)
        fs::remove_all (base / path, error);

    for (const auto& [path, entry] : state) // parents before their children
    {
        const auto n = now.find (path);
        if (n != now.end() && n->second == entry)
            continue;
        if (entry.type == 'd')
            fs::create_directories (base / path, error);
        else if (entry.type == 'l')
            fs::create_symlink (entry.digest, base / path, error);
        else if (entry.type == 'f' && entry.bytes != nullptr)
            std::ofstream (base / path, std::ios::binary | std::ios::trunc) << *entry.bytes;
    }
    return snapshot (world) == state;
}

//==============================================================================
// A fault seen after a trial.
struct Finding
{
    std::string kind, path, detail;
};

std::string describe (const Entry& entry)
{
    switch (entry.type)
    {
        case 'f': return "a file of " + std::to_string (entry.size) + " bytes";
        case 'd': return "a folder";
        case 'l': return "a link to " + entry.digest;
        default: return "a special file";
    }
}

/** Compares what is on disk with the state before the write and the state it was to
    make. Each entry must be one of the two; with whole, the tree as a whole too. */
std::vector<Finding> compare (const Snapshot& now, const Snapshot& before, const Snapshot& after, bool whole)
{
    std::vector<Finding> findings;
    std::map<std::string, bool> paths;
    for (const auto* state : { &now, &before, &after })
        for (const auto& [path, entry] : *state)
            paths[path] = true;

    std::vector<std::string> asBefore, asAfter;
    for (const auto& [path, unused] : paths)
    {
        const auto n = now.find (path), b = before.find (path), a = after.find (path);
        const bool inNow = n != now.end(), inBefore = b != before.end(), inAfter = a != after.end();
        const bool matchesBefore = inNow ? (inBefore && n->second == b->second) : ! inBefore;
        const bool matchesAfter = inNow ? (inAfter && n->second == a->second) : ! inAfter;
        if (matchesBefore != matchesAfter)
            (matchesBefore ? asBefore : asAfter).push_back (path);
        if (matchesBefore || matchesAfter)
            continue;

        if (! inNow)
        {
            findings.push_back ({ "missing", path, "was " + describe ((inBefore ? b : a)->second) });
            continue;
        }
        if (! inBefore && ! inAfter)
        {
            findings.push_back ({ "leftover", path, describe (n->second) });
            continue;
        }
        const auto& expected = (inAfter ? a : b)->second;
        const auto& found = n->second;
        if (found.type == 'f' && expected.type == 'f' && found.size == 0)
            findings.push_back ({ "empty", path, "0 bytes instead of " + std::to_string (expected.size) });
        else if (found.type == 'f' && expected.type == 'f' && found.size < expected.size)
            findings.push_back ({ "truncated", path, std::to_string (found.size) + " bytes instead of " + std::to_string (expected.size) });
        else
            findings.push_back ({ "altered", path, describe (found) + ", neither the old nor the new content" });
    }

    if (whole && findings.empty() && ! asBefore.empty() && ! asAfter.empty())
        findings.push_back ({ "mixed", asAfter.front(),
                              "part of the new state (" + std::to_string (asAfter.size()) + " entries) beside part of the old one ("
                                  + std::to_string (asBefore.size()) + " entries, e.g. " + asBefore.front() + ")" });
    return findings;
}

//==============================================================================
// The text that a write puts in a file: deterministic, different for each target.
juce::String variantText (int target, int words)
{
    static const char* vocabulary[] = { "allegro", "adagio", "bar", "bowing", "breath", "cue", "divisi", "dolce", "forte",
                                        "legato", "piano", "rubato", "sforzando", "tacet", "tutti", "unison", "vibrato" };
    juce::Random random (1000 + target);
    juce::String text;
    for (int i = 0; i < words + target * 37; ++i)
        text << vocabulary[random.nextInt ((int) std::size (vocabulary))] << (i % 12 == 11 ? "\n" : " ");
    return text;
}

juce::MemoryBlock randomBytes (size_t size, juce::int64 seed)
{
    juce::MemoryBlock block (size);
    juce::Random random (seed);
    random.fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

/** A package: a ZIP (stored, not compressed) of PIECE.qnt/ with its metadata, one stem of
    stemBytes and a few small documents, all of them different for each variant. */
juce::File makePackage (const juce::File& folder, const juce::String& fileName, const juce::String& pieceName, int variant,
                        int stemBytes)
{
    juce::ZipFile::Builder builder;
    const auto root = pieceName + ".qnt/";
    const auto now = juce::Time (2024, 0, 1, 12, 0);
    const auto metadata = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PIECE_DATA><GLOBAL><VERSION value=\"" + juce::String (variant)
                          + "\"/></GLOBAL><INSTALL><ComposerFolder value=\"Bach\"/><IsUserFile value=\"0\"/></INSTALL></PIECE_DATA>\n";
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (metadata.toRawUTF8(), metadata.getNumBytesAsUTF8()), true), 0,
                      root + "QuinMeta.qntb", now);
    builder.addEntry (new juce::MemoryInputStream (randomBytes ((size_t) stemBytes, 77 + variant), true), 0,
                      root + "Audio Files/001_flute.wav", now);
    for (int i = 0; i < 6; ++i)
        builder.addEntry (new juce::MemoryInputStream (randomBytes ((size_t) (3000 + 1700 * i + 500 * variant), 1000 * variant + i), true),
                          0, root + "Resources/NativeExtra/note" + juce::String (i) + ".txt", now);
    folder.createDirectory();
    const auto package = folder.getChildFile (fileName);
    package.deleteFile();
    juce::FileOutputStream out (package);
    builder.writeToStream (out, nullptr);
    return package;
}

//==============================================================================
// One way of writing that a user's data goes through. The child side runs in the killed
// process; the parent side only prepares what comes from outside.
struct WritePath
{
    virtual ~WritePath() = default;

    const char* name = "";
    const char* what = "";
    /** Writes go from state 0 to 1 and back; otherwise every write starts from the first
        state, which the harness restores after each trial, and goes to the target's. */
    bool twoWay = true;
    /** One-way paths: how many different writes there are (targets 1..variants). */
    int variants = 1;
    /** The tree must be the old or the new state as a whole. */
    bool whole = false;

    /** Parent, once: files from outside, servers. */
    virtual void prepareOutside (const World&) {}
    /** Child, once, not killed: the first state. */
    virtual bool setUp (const World&, juce::String& detail) = 0;
    /** Child, before the write and outside the time measured. */
    virtual void prepare (const World&, int /*target*/) {}
    /** Child: the write itself. */
    virtual bool write (const World&, int target, juce::String& detail) = 0;
};

//------------------------------------------------------------------------------
// A store piece with three stems, open in the player; a bookmark of it with copies in two
// lists, and a second bookmark that is never written. The write is the menu bar's
// overwrite: BookmarksManager::saveBookmark, then the copies brought in line.
struct BookmarkPath : WritePath
{
    BookmarkPath()
    {
        name = "bookmark";
        what = "save a bookmark and its list copies (BookmarksManager::saveBookmark)";
    }

    const PieceId id { false, "Test", "Test_Bookmarked_Piece" };

    void openPiece()
    {
        InstrumentMapper::getInstance();
        auto* player = InstrumentPlayer::getInstance();
        player->getEngine().setOfflineRendering (true);
        player->prepare (512, 44100.0);
        GlobalPieceLoader::getInstance()->setEngine (&player->getEngine());
        BookmarksManager::getInstance();
        GlobalPieceLoader::getInstance()->openPiece (id);
    }

    juce::File bookmarkFile (const juce::String& suffix) const
    {
        for (const auto& file : GlobalPieceLoader::getInstance()->bookmarkFolder().findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, false, "*_" + suffix))
            return file;
        return {};
    }

    bool setUp (const World&, juce::String& detail) override
    {
        const auto folder = LibraryPaths::pieceFolder (id);
        for (const char* stem : { "033_horn.wav", "071_piano.wav", "073_reduction.wav" })
            GeneratedPiece::writeSimplePiece (folder, 22050, juce::String (stem).upToLastOccurrenceOf (".", false, false));
        folder.getChildFile ("QuinMeta.qntb").replaceWithText ("<PIECE_DATA><GLOBAL/></PIECE_DATA>");
        openPiece();

        auto* manager = BookmarksManager::getInstance();
        const auto folderOfBookmarks = GlobalPieceLoader::getInstance()->bookmarkFolder();
        CurrentBookmarkList lists;
        lists.createNamedList ("Etudes", false);
        lists.createNamedList ("Concert", false);
        lists.readListNames();
        for (const char* name : { "Etude", "Other" })
        {
            auto bookmark = Bookmark::fromFile (BookmarksManager::newBookmarkFile (folderOfBookmarks, name), id);
            bookmark.description = variantText (0, 300);
            if (! manager->saveBookmark (bookmark))
            {
                detail = "the first save failed";
                return false;
            }
            for (int list = 0; list < 2; ++list)
                if (const auto why = lists.addToList (list, bookmark); why.isNotEmpty())
                {
                    detail = why;
                    return false;
                }
        }
        return true;
    }

    void prepare (const World&, int) override { openPiece(); }

    bool write (const World&, int target, juce::String& detail) override
    {
        auto bookmark = Bookmark::fromFile (bookmarkFile ("Etude.qntb"), id);
        bookmark.description = variantText (target, 300);
        const bool saved = BookmarksManager::getInstance()->saveBookmark (bookmark);
        if (! saved)
            detail = "saveBookmark returned false";
        return saved;
    }
};

//------------------------------------------------------------------------------
// A user piece open in the player (metadata only), with a stage that lays its instruments
// out in one of two ways and the drawer's text of the piece; the write is the drawer's
// save of the piece's data (GlobalPieceLoader::saveCurrentPieceData).
struct MetadataPath : WritePath, PieceDataManager::GridPositions
{
    MetadataPath()
    {
        name = "metadata";
        what = "save piece metadata and stage positions (GlobalPieceLoader::saveCurrentPieceData)";
    }

    const PieceId id { true, "Meta", "Meta_Piece" };
    int layout = 0;
    juce::String userText;

    void applyPositions (const juce::XmlElement&) override {}
    void applyStandardSeating() override {}
    std::unique_ptr<juce::XmlElement> createPositionsXml() override
    {
        auto positions = std::make_unique<juce::XmlElement> ("POSITIONS_INSTRUMENTS_GRID");
        for (int code = 1; code <= 120; ++code)
        {
            auto* entry = positions->createNewChildElement ("INSTRUMENT");
            entry->setAttribute ("code", "INSTRUMENT_" + juce::String (code).paddedLeft ('0', 3));
            entry->setAttribute ("pos", juce::String ((code * (3 + layout)) % 26) + " " + juce::String ((code / 26 + layout) % 15));
            entry->setAttribute ("hide", (code + layout) % 9 == 0 ? "1" : "0");
        }
        return positions;
    }

    void openPiece()
    {
        auto* store = PieceDataManager::getInstance();
        store->registerStringValue ("PIECE_DESCRIPTION_USER_TOP", &userText);
        store->setGridPositions (this);
        GlobalPieceLoader::getInstance()->openPiece (id);
    }

    bool setUp (const World& world, juce::String& detail) override
    {
        const auto folder = LibraryPaths::pieceFolder (id);
        GeneratedPiece::writeSimplePiece (folder, 4410);
        // A piece that stores its stage: only such a piece has its stage written back.
        folder.getChildFile ("QuinMeta.qntb").replaceWithText ("<PIECE_DATA><GLOBAL/><POSITIONS_INSTRUMENTS_GRID/></PIECE_DATA>");
        prepare (world, 0);
        return write (world, 0, detail);
    }

    void prepare (const World&, int) override { openPiece(); }

    bool write (const World&, int target, juce::String& detail) override
    {
        layout = target;
        userText = variantText (target, 400);
        const bool saved = GlobalPieceLoader::getInstance()->saveCurrentPieceData();
        if (! saved)
            detail = "saveCurrentPieceData returned false";
        return saved;
    }
};

//------------------------------------------------------------------------------
// The language and the welcome level, written as the settings manager writes them.
struct SettingsPath : WritePath
{
    SettingsPath()
    {
        name = "settings";
        what = "write the settings (SettingsFiles::writeValue of settings.xml and appDatas.xml)";
    }

    bool setUp (const World& world, juce::String& detail) override { return write (world, 0, detail); }

    bool write (const World&, int target, juce::String& detail) override
    {
        const bool language = SettingsFiles::writeValue (SettingsFiles::file ("settings.xml"), "SETTINGS", "LANGUAGE", target);
        const bool level = SettingsFiles::writeValue (SettingsFiles::file ("appDatas.xml"), "DATAS", "TUTORIAL_LEVEL", 1 + 2 * target);
        if (! language || ! level)
            detail = juce::String ("writeValue returned false for ") + (language ? "appDatas.xml" : "settings.xml");
        return language && level;
    }
};

//------------------------------------------------------------------------------
// A piece installed from one package, with the user's bookmark and document in it, is
// replaced by the other package (PackageInstaller::install, the user agreeing).
struct InstallerPath : WritePath
{
    InstallerPath()
    {
        name = "install";
        what = "install a package over an installed one (PackageInstaller::install)";
        whole = true;
    }

    static juce::File package (const World& world, int target)
    {
        return world.outside().getChildFile ("Bach_Suite_Kill-" + juce::String (target) + ".qnt");
    }

    void prepareOutside (const World& world) override
    {
        for (int target : { 0, 1 })
            makePackage (world.outside(), package (world, target).getFileName(), "Bach_Suite_Kill", target, 600000 + 3000 * target);
    }

    bool setUp (const World& world, juce::String& detail) override
    {
        if (! write (world, 0, detail))
            return false;
        const auto piece = LibraryPaths::pieceFolder ({ false, "Bach", "Bach_Suite_Kill" });
        piece.getChildFile ("Bookmarks").createDirectory();
        piece.getChildFile ("Bookmarks/00000000000000000000000000000001_mine.qntb").replaceWithText (variantText (5, 200));
        piece.getChildFile ("Resources/User").createDirectory();
        piece.getChildFile ("Resources/User/my notes.txt").replaceWithText (variantText (6, 500));
        return true;
    }

    bool write (const World& world, int target, juce::String& detail) override
    {
        PackageInstaller::Options options;
        options.confirmReplace = [] (const PieceId&) { return true; };
        const auto result = PackageInstaller::install (package (world, target), options);
        if (! result.ok)
            detail = result.title + " " + result.detail;
        return result.ok;
    }
};

//------------------------------------------------------------------------------
// A stereo recording becomes a new piece of the user library, under a composer that has a
// piece already (target 1) or under a new one (target 2).
struct ImportPath : WritePath
{
    ImportPath()
    {
        name = "import";
        what = "import a stereo recording (StereoImport::build)";
        twoWay = false;
        variants = 2;
        whole = true;
    }

    StereoImport::Request request;
    juce::String why;

    static juce::File recording (const World& world) { return world.outside().getChildFile ("Evening Take.wav"); }
    static juce::String composer (int target) { return target == 1 ? "Existing" : "Fresh"; }

    void prepareOutside (const World& world) override
    {
        // 2 MB and 9 kB: two chunks of the copy, and a tail that a stream keeps in its buffer.
        GeneratedPiece::writeWav (recording (world), 526512, [] (int channel, juce::int64 frame) {
            return (float) std::sin ((double) frame * (channel == 0 ? 0.031 : 0.047)) * 0.3f;
        }, 2, 16, 44100.0);
    }

    bool setUp (const World&, juce::String&) override
    {
        GeneratedPiece::writeSimplePiece (LibraryPaths::pieceFolder ({ true, "Existing", "Earlier Take" }), 4410, "audio", true);
        // The data folder's scratch area, which stays once something has used it.
        return LibraryPaths::dataFolder().getChildFile ("temp").createDirectory().wasOk();
    }

    void prepare (const World& world, int target) override { why = StereoImport::prepare (recording (world), composer (target), request); }

    bool write (const World&, int, juce::String& detail) override
    {
        if (why.isNotEmpty())
        {
            detail = why;
            return false;
        }
        const auto result = StereoImport::build (request, {});
        detail = result.error;
        return result.succeeded();
    }
};

//------------------------------------------------------------------------------
// A document dropped on the drawer is copied into the open piece's user documents by the
// drawer's copier (DocumentCopier, which checks it and calls PieceDocuments::copyIntoFolder
// on its worker thread).
struct DrawerPath : WritePath
{
    DrawerPath()
    {
        name = "drawer";
        what = "copy a drawer document (DocumentCopier, PieceDocuments::copyIntoFolder)";
        twoWay = false;
        whole = true;
    }

    const PieceId id { true, "Drawer", "Drawer Piece" };

    static juce::File document (const World& world) { return world.outside().getChildFile ("Full Score.pdf"); }

    void prepareOutside (const World& world) override
    {
        // One chunk of the copy and a tail that a stream keeps in its buffer.
        auto bytes = randomBytes ((1 << 20) + 9000, 4242);
        std::memcpy (bytes.getData(), "%PDF-1.7\n", 9);
        document (world).replaceWithData (bytes.getData(), bytes.getSize());
    }

    bool setUp (const World&, juce::String&) override
    {
        const auto folder = LibraryPaths::pieceFolder (id);
        GeneratedPiece::writeSimplePiece (folder, 4410, "001_a", true);
        folder.getChildFile ("Resources/User").createDirectory();
        folder.getChildFile ("Resources/User/first.txt").replaceWithText (variantText (3, 100));
        return true;
    }

    bool write (const World& world, int, juce::String& detail) override
    {
        const auto folder = LibraryPaths::pieceFolder (id);
        std::optional<DocumentCopier::Outcome> outcome;
        DocumentCopier copier ([&outcome] (const DocumentCopier::Outcome& o) { outcome = o; });
        copier.add (document (world), folder, folder.getChildFile ("Resources/User"));
        while (! outcome.has_value())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        if (outcome->copy == juce::File())
            detail = "no copy (refusal " + juce::String ((int) outcome->refusal) + ")";
        return outcome->copy != juce::File();
    }
};

//------------------------------------------------------------------------------
// The store's download: a piece bought in the store is fetched from the test server into
// a temporary file and installed over the installed one (PieceDownloader).
struct DownloadPath : WritePath
{
    DownloadPath()
    {
        name = "download";
        what = "download and install a store package (PieceDownloader)";
        whole = true;
    }

    static juce::File package (const World& world, int target)
    {
        return world.outside().getChildFile ("Bach_Suite_Store-" + juce::String (target) + ".qnt");
    }

    void prepareOutside (const World& world) override
    {
        auto& store = StoreTestServer::shared();
        store.useAsStore();
        store.setAccounts ({ { "ada@example.org", "pw" } });
        store.setConfig ("{}");
        for (int target : { 0, 1 })
            store.putPackage ("kill" + juce::String (target),
                              makePackage (world.outside(), package (world, target).getFileName(), "Bach_Suite_Store", target,
                                           1060000 + 2000 * target));
    }

    bool setUp (const World& world, juce::String& detail) override
    {
        prepare (world, 0);
        if (! write (world, 0, detail))
            return false;
        const auto piece = LibraryPaths::pieceFolder ({ false, "Bach", "Bach_Suite_Store" });
        piece.getChildFile ("Bookmarks").createDirectory();
        piece.getChildFile ("Bookmarks/00000000000000000000000000000002_mine.qntb").replaceWithText (variantText (7, 200));
        return true;
    }

    bool loggedIn = false;

    void prepare (const World&, int) override
    {
        loggedIn = StoreClient::login ("ada@example.org", "pw") == StoreClient::loggedIn;
    }

    bool write (const World& world, int target, juce::String& detail) override
    {
        if (! loggedIn)
        {
            detail = "the store refused the login";
            return false;
        }
        PieceDownloader downloader;
        downloader.setDownload (StoreClient::packageAddress ("kill" + juce::String (target)), package (world, target).getSize());
        downloader.start();
        downloader.waitForThreadToExit (-1);
        if (! downloader.hasSucceeded())
            detail = "outcome " + juce::String ((int) downloader.getOutcome()) + ": " + downloader.failureMessage();
        return downloader.hasSucceeded();
    }
};

std::vector<std::unique_ptr<WritePath>> makePaths()
{
    // The longest first, so that it runs beside the others.
    std::vector<std::unique_ptr<WritePath>> paths;
    paths.push_back (std::make_unique<DownloadPath>());
    paths.push_back (std::make_unique<BookmarkPath>());
    paths.push_back (std::make_unique<InstallerPath>());
    paths.push_back (std::make_unique<ImportPath>());
    paths.push_back (std::make_unique<DrawerPath>());
    paths.push_back (std::make_unique<MetadataPath>());
    paths.push_back (std::make_unique<SettingsPath>());
    return paths;
}

constexpr const char* skippedPaths = "export a practice mix: not built yet, skipped";

//==============================================================================
// The child: one write, reported on file descriptor 3.
void tell (const juce::String& line)
{
    const auto text = (line + "\n").toStdString();
    [[maybe_unused]] const auto written = ::write (3, text.data(), text.size());
}

int runChild (WritePath& path, const World& world, const juce::String& operation, int target, std::int64_t sizeLimit)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::String detail;
    if (operation == "setup")
    {
        const bool ok = path.setUp (world, detail);
        tell ("done " + juce::String (ok ? 1 : 0) + " 0 " + detail);
    }
    else
    {
        path.prepare (world, target);
        if (sizeLimit >= 0)
        {
            // A full disk: a write past the limit fails with EFBIG instead of killing.
            std::signal (SIGXFSZ, SIG_IGN);
            const rlimit limit { (rlim_t) sizeLimit, (rlim_t) sizeLimit };
            ::setrlimit (RLIMIT_FSIZE, &limit);
        }
        tell ("ready");
        const auto start = Clock::now();
        const bool ok = path.write (world, target, detail);
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds> (Clock::now() - start).count();
        tell ("done " + juce::String (ok ? 1 : 0) + " " + juce::String ((juce::int64) micros) + " " + detail.replaceCharacters ("\r\n", "  "));
    }
    // Waits for the parent to let it go (or to kill it); nothing runs at exit.
    char byte;
    while (::read (0, &byte, 1) > 0) {}
    std::_Exit (0);
}

//==============================================================================
// The parent's side of one child.
struct ChildRun
{
    bool ready = false, done = false, ok = false, killed = false;
    std::int64_t micros = 0;
    juce::String detail;
    int status = 0;

    bool crashed() const { return ! killed && ! (WIFEXITED (status) && WEXITSTATUS (status) == 0); }
};

class Child
{
public:
    Child (const juce::File& self, const World& world, const WritePath& path, const juce::String& operation, int target,
           std::int64_t sizeLimit)
    {
        int toChild[2], fromChild[2];
        if (::pipe2 (toChild, O_CLOEXEC) != 0 || ::pipe2 (fromChild, O_CLOEXEC) != 0)
            return;
        const int log = ::open (world.log().getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

        std::vector<std::string> arguments { self.getFullPathName().toStdString(), "--child", path.name,
                                             world.root.getFullPathName().toStdString(), operation.toStdString(),
                                             std::to_string (target), std::to_string (sizeLimit) };
        std::vector<char*> argv;
        for (auto& argument : arguments)
            argv.push_back (argument.data());
        argv.push_back (nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2 (&actions, log, 1);
        posix_spawn_file_actions_adddup2 (&actions, log, 2);
        posix_spawn_file_actions_adddup2 (&actions, fromChild[1], 3);
        if (::posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);

        ::close (toChild[0]);
        ::close (fromChild[1]);
        ::close (log);
        input = toChild[1];
        output = fromChild[0];
    }

    ~Child()
    {
        if (input >= 0)
            ::close (input);
        if (output >= 0)
            ::close (output);
        if (pid > 0 && ! reaped)
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, nullptr, 0);
        }
    }

    bool started() const { return pid > 0; }

    /** Reads the child's lines until it says ready (or done), or closes its end. */
    void waitFor (const char* word, int timeoutMs = 120000)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds (timeoutMs);
        while (! (std::strcmp (word, "ready") == 0 ? (run.ready || run.done) : run.done))
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
            if (left <= 0)
                return;
            pollfd descriptor { output, POLLIN, 0 };
            if (::poll (&descriptor, 1, (int) left) <= 0)
                continue;
            char chunk[4096];
            const auto got = ::read (output, chunk, sizeof (chunk));
            if (got <= 0)
                return;
            pending.append (chunk, (size_t) got);
            for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
            {
                parse (pending.substr (0, end));
                pending.erase (0, end + 1);
            }
        }
    }

    void kill()
    {
        ::kill (pid, SIGKILL);
        run.killed = true;
        finish();
    }

    /** Lets the child go and waits for it. */
    void finish()
    {
        if (input >= 0)
            ::close (input);
        input = -1;
        if (! reaped)
            ::waitpid (pid, &run.status, 0);
        reaped = true;
    }

    ChildRun run;

private:
    void parse (const std::string& line)
    {
        if (line == "ready")
            run.ready = true;
        else if (line.rfind ("done ", 0) == 0)
        {
            std::istringstream in (line.substr (5));
            int ok = 0;
            in >> ok >> run.micros;
            std::string rest;
            std::getline (in, rest);
            run.done = true;
            run.ok = ok == 1;
            run.detail = juce::String (rest).trim();
        }
    }

    pid_t pid = -1;
    int input = -1, output = -1;
    bool reaped = false;
    std::string pending;
};

//==============================================================================
// What the player does when it starts, before anything reads the library.
void freshStart()
{
    PackageInstaller::settleInterruptedInstallations();
    InterruptedWrites::settle();
    PieceDownloader::removeLeftovers();
}

struct Tally
{
    int trials = 0, oldState = 0, newState = 0;
    /** Some files old, others new, each of them whole. */
    int eachFileWhole = 0;
    std::map<std::string, int> kinds;
    std::vector<std::string> examples;

    void add (const std::vector<Finding>& findings, const std::string& trial)
    {
        std::map<std::string, bool> seen;
        for (const auto& finding : findings)
        {
            if (! seen[finding.kind])
                ++kinds[finding.kind];
            seen[finding.kind] = true;
            if (examples.size() < 12)
                examples.push_back (trial + ": " + finding.kind + " " + finding.path + " (" + finding.detail + ")");
        }
    }

    int faults() const
    {
        int n = 0;
        for (const auto& [kind, count] : kinds)
            n += count;
        return n;
    }
};

std::int64_t median (std::vector<std::int64_t> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

/** Runs one path's trials in this process (its own world) and prints what it found;
    returns the number of faulty trials. */
int runPath (WritePath& path, const juce::File& self, std::uint64_t seed, int trials, int fullDiskTrials)
{
    World world { juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("quintara-kill-" + juce::String (path.name) + "-" + juce::String::toHexString (juce::Random().nextInt64())) };
    for (const auto& folder : { world.root, world.outside() })
        folder.createDirectory();
    std::mt19937_64 random (seed);
    std::ostringstream out;
    out << "path " << path.name << ": " << path.what << "\n  seed " << seed << ", world " << world.root.getFullPathName() << "\n";
    int faulty = 0;

    auto fail = [&] (const std::string& why) {
        out << "  FAULT " << why << "\n  (the child's output is in " << world.log().getFullPathName() << ")\n";
        std::cout << out.str() << std::flush;
        return 1000000;
    };

    // What comes from outside (a server included) is made before the world is entered.
    path.prepareOutside (world);
    world.enter();
    const auto start = Clock::now();
    {
        Child setup (self, world, path, "setup", 0, -1);
        setup.waitFor ("done");
        setup.finish();
        if (! setup.run.done || ! setup.run.ok)
            return fail ("the set-up failed: " + setup.run.detail.toStdString());
    }
    freshStart();

    // The states, and how long one write takes (the median of six writes that are not
    // interrupted): two-way paths go 1, 0, 1, 0..., the others write each target in turn
    // from the first state.
    std::map<int, Snapshot> states;
    states[0] = snapshot (world);
    std::vector<std::int64_t> durations;
    for (int round = 0; round < 6; ++round)
    {
        const int target = path.twoWay ? 1 - round % 2 : 1 + round % path.variants;
        Child calibration (self, world, path, "write", target, -1);
        calibration.waitFor ("done");
        calibration.finish();
        if (! calibration.run.done || ! calibration.run.ok)
            return fail ("a write that was not interrupted failed: " + calibration.run.detail.toStdString());
        freshStart();
        const auto state = snapshot (world);
        if (states.count (target) != 0 && states[target] != state)
        {
            for (const auto& finding : compare (state, states[target], states[target], true))
                out << "    " << finding.kind << " " << finding.path << " (" << finding.detail << ")\n";
            return fail ("the same write made two different states: the harness cannot judge this path");
        }
        states[target] = state;
        durations.push_back (calibration.run.micros);
        if (! path.twoWay && ! restore (world, states[0]))
            return fail ("the first state cannot be restored after a write");
    }
    int current = 0;
    const auto window = median (durations);
    out << "  one write takes " << window / 1000.0 << " ms (median of " << durations.size() << "); kills drawn uniformly over it\n";

    // Brings a path back to one of its states after a trial that left something else (what
    // was wrong has been counted).
    auto recover = [&] (int target) { return restore (world, states[path.twoWay ? target : 0]); };

    // Kills.
    Tally kills;
    for (int trial = 0; trial < trials; ++trial)
    {
        const int target = path.twoWay ? 1 - current : 1 + trial % path.variants;
        const auto& before = states[path.twoWay ? current : 0];
        const auto& after = states[target];
        const auto delay = std::uniform_int_distribution<std::int64_t> (0, window) (random);

        Child child (self, world, path, "write", target, -1);
        child.waitFor ("ready");
        if (! child.run.ready)
            return fail ("trial " + std::to_string (trial) + ": the child did not start its write");
        std::this_thread::sleep_for (std::chrono::microseconds (delay));
        child.kill();
        freshStart();
        const auto now = snapshot (world);
        auto findings = compare (now, before, after, path.whole);
        if (child.run.done && ! child.run.ok)
            findings.push_back ({ "failed", "", "the write failed by itself: " + child.run.detail.toStdString() });
        ++kills.trials;
        const std::string label = "kill trial " + std::to_string (trial) + " after " + std::to_string (delay) + " us";
        kills.add (findings, label);
        if (now == after)
            ++kills.newState;
        else if (now == before)
            ++kills.oldState;
        else if (findings.empty())
            ++kills.eachFileWhole;
        if (! findings.empty())
            ++faulty;

        if (path.twoWay)
        {
            if (now == after)
                current = target;
            else if (now != before)
            {
                if (! recover (1 - current))
                    return fail (label + ": the path cannot be brought back to a known state");
                current = 1 - current;
            }
        }
        else if (! restore (world, states[0]))
            return fail (label + ": the first state cannot be restored");
    }

    // A full disk.
    Tally full;
    for (int trial = 0; trial < fullDiskTrials; ++trial)
    {
        const int target = path.twoWay ? 1 - current : 1 + trial % path.variants;
        const auto& before = states[path.twoWay ? current : 0];
        const auto& after = states[target];

        // The files this write makes or changes, and a limit inside one of them.
        std::vector<std::uintmax_t> sizes;
        for (const auto& [file, entry] : after)
            if (entry.type == 'f' && entry.size > 0 && (before.count (file) == 0 || before.at (file) != entry))
                sizes.push_back (entry.size);
        if (sizes.empty())
            return fail ("the write changes no file");
        // Anywhere in the largest file, or in its last 16 kB, which a stream may hold in
        // its buffer until it is flushed.
        const auto largest = (std::int64_t) *std::max_element (sizes.begin(), sizes.end());
        const auto limit = trial % 2 == 0 ? std::uniform_int_distribution<std::int64_t> (0, largest - 1) (random)
                                          : largest - std::uniform_int_distribution<std::int64_t> (1, std::min<std::int64_t> (largest, 16384)) (random);

        Child child (self, world, path, "write", target, limit);
        child.waitFor ("done");
        child.finish();
        freshStart();
        const auto now = snapshot (world);
        std::vector<Finding> findings;
        const std::string label = "full-disk trial " + std::to_string (trial) + " with files limited to " + std::to_string (limit) + " bytes";
        if (child.run.crashed() || ! child.run.done)
            findings.push_back ({ "crashed", "", "the write ended without a report, status " + std::to_string (child.run.status) });
        else if (child.run.ok)
            findings.push_back ({ "claimed success", "", "the write reported success on a full disk" });
        for (auto& finding : compare (now, before, before, true))
            findings.push_back (finding);
        ++full.trials;
        full.add (findings, label);
        if (now == before)
            ++full.oldState;
        if (! findings.empty())
            ++faulty;

        if (now != before)
        {
            if (path.twoWay && now == after)
                current = target;
            else if (! recover (path.twoWay ? current : 0))
                return fail (label + ": the path cannot be brought back to a known state");
        }
    }

    const auto seconds = std::chrono::duration<double> (Clock::now() - start).count();
    out << "  " << kills.trials << " kill trials: " << kills.oldState << " left the old state, " << kills.newState
        << " the new one, " << kills.eachFileWhole
        << " some files old and others new (each whole), " << kills.faults() << " faulty\n";
    out << "  " << full.trials << " full-disk trials: " << full.oldState << " kept the old state, " << full.faults() << " faulty\n";
    for (const auto* tally : { &kills, &full })
    {
        for (const auto& [kind, count] : tally->kinds)
            out << "  FAULT " << kind << " in " << count << " " << (tally == &kills ? "kill" : "full-disk") << " trials\n";
        for (const auto& example : tally->examples)
            out << "    " << example << "\n";
    }
    out << "  " << seconds << " s\n";
    std::cout << out.str() << std::flush;
    if (faulty == 0)
        world.root.deleteRecursively();
    return faulty;
}

//==============================================================================
struct Options
{
    std::uint64_t seed = 0;
    bool seedGiven = false;
    int trials = 200, fullDiskTrials = 40, jobs = 2;
    std::vector<std::string> paths;
};

std::uint64_t pathSeed (std::uint64_t seed, const std::string& name)
{
    return seed ^ (std::uint64_t) juce::String (name).hashCode64();
}

int runAll (const juce::File& self, const Options& options)
{
    auto paths = makePaths();
    std::vector<WritePath*> chosen;
    for (auto& path : paths)
        if (options.paths.empty() || std::find (options.paths.begin(), options.paths.end(), path.get()->name) != options.paths.end())
            chosen.push_back (path.get());
    if (chosen.empty())
    {
        std::cerr << "no such path; the paths are:";
        for (auto& path : paths)
            std::cerr << " " << path->name;
        std::cerr << "\n";
        return 2;
    }

    std::cout << "quintara-kill-harness: seed " << options.seed << ", " << options.trials << " kill trials and "
              << options.fullDiskTrials << " full-disk trials per path, " << options.jobs << " at a time\n"
              << "  (" << skippedPaths << ")\n"
              << std::flush;

    // One process per path, each in its world; their reports are printed as they end.
    struct Running
    {
        pid_t pid;
        std::string name;
    };
    std::vector<Running> running;
    std::map<std::string, int> results;
    size_t next = 0;
    const auto start = Clock::now();
    while (next < chosen.size() || ! running.empty())
    {
        while (next < chosen.size() && (int) running.size() < std::max (1, options.jobs))
        {
            const std::string name = chosen[next++]->name;
            std::vector<std::string> arguments { self.getFullPathName().toStdString(), "--path", name, "--seed",
                                                 std::to_string (pathSeed (options.seed, name)), "--trials",
                                                 std::to_string (options.trials), "--full-disk-trials",
                                                 std::to_string (options.fullDiskTrials) };
            std::vector<char*> argv;
            for (auto& argument : arguments)
                argv.push_back (argument.data());
            argv.push_back (nullptr);
            pid_t pid = -1;
            if (::posix_spawn (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            {
                results[name] = -1;
                continue;
            }
            running.push_back ({ pid, name });
        }
        int status = 0;
        const pid_t ended = ::wait (&status);
        for (auto it = running.begin(); it != running.end(); ++it)
            if (it->pid == ended)
            {
                results[it->name] = WIFEXITED (status) ? WEXITSTATUS (status) : -1;
                running.erase (it);
                break;
            }
    }

    int failed = 0;
    std::cout << "summary (" << std::chrono::duration<double> (Clock::now() - start).count() << " s):\n";
    for (auto* path : chosen)
    {
        const auto result = results[path->name];
        std::cout << "  " << path->name << ": " << (result == 0 ? "no fault" : result == 1 ? "FAULTS FOUND" : "DID NOT RUN") << "\n";
        failed += result != 0 ? 1 : 0;
    }
    return failed == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    if (argc == 7 && std::strcmp (argv[1], "--child") == 0)
    {
        auto paths = makePaths();
        for (auto& path : paths)
            if (std::strcmp (path->name, argv[2]) == 0)
            {
                const World world { juce::File (juce::String (argv[3])) };
                world.enter();
                return runChild (*path, world, argv[4], std::atoi (argv[5]), std::atoll (argv[6]));
            }
        return 2;
    }

    Options options;
    std::string single;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        auto value = [&] { return i + 1 < argc ? std::string (argv[++i]) : std::string(); };
        if (argument == "--seed")
        {
            options.seed = std::stoull (value());
            options.seedGiven = true;
        }
        else if (argument == "--trials")
            options.trials = std::stoi (value());
        else if (argument == "--full-disk-trials")
            options.fullDiskTrials = std::stoi (value());
        else if (argument == "--jobs")
            options.jobs = std::stoi (value());
        else if (argument == "--path")
            single = value();
        else if (! argument.empty() && argument[0] != '-')
            options.paths.push_back (argument);
        else
        {
            std::cerr << "usage: quintara-kill-harness [--seed N] [--trials N] [--full-disk-trials N] [--jobs N] [PATH...]\n";
            return 2;
        }
    }
    if (! options.seedGiven)
        options.seed = std::random_device()() ^ ((std::uint64_t) std::random_device()() << 32);

    if (! single.empty())
    {
        juce::ScopedJuceInitialiser_GUI juce;
        for (auto& path : makePaths())
            if (single == path->name)
                return runPath (*path, self, options.seed, options.trials, options.fullDiskTrials) == 0 ? 0 : 1;
        return 2;
    }
    return runAll (self, options);
}
