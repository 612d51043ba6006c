// The settings files ("settings.xml", "appDatas.xml", "store.xml", "mixer.xml", "practice.xml", "audio.xml") as a damaged
// or hand-edited file could hold them, read as start-up reads them.

#include "localisation/AudioOutputState.h"
#include "localisation/SettingsFiles.h"
#include "localisation/StoreAddress.h"
#include "pieces/PracticeSettings.h"
#include "FuzzScratch.h"

#include <cstdlib>

// The same bytes go into each of the five files, so one input reaches every reader below. The
// values read are dropped: a run fails only by a crash.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Runs once per process and before the first settings path is asked for, so that the files
    // written below land in the scratch folder.
    static const bool configured = [] {
        ::setenv ("XDG_CONFIG_HOME", fuzzScratchFolder().getFullPathName().toRawUTF8(), 1);
        ::unsetenv (StoreAddress::environmentVariable);
        return true;
    }();
    juce::ignoreUnused (configured);

    for (const char* name : { "settings.xml", "store.xml", "mixer.xml", "practice.xml", "audio.xml" })
        writeFuzzInput (SettingsFiles::file (name), data, size);

    SettingsFiles::readValue (SettingsFiles::file ("settings.xml"), "LANGUAGE");
    SettingsFiles::readValue (SettingsFiles::file ("settings.xml"), "TUTORIAL_LEVEL");
    SettingsFiles::readValue (SettingsFiles::file ("mixer.xml"), "ONLY_PIECE_INSTRUMENTS");
    StoreAddress::storeBaseAddress();
    PracticeSettings::load().toXml();
    // A state that load accepts is saved again, which runs the writing side too; the next input
    // overwrites the file.
    if (const auto state = AudioOutputState::load())
        AudioOutputState::save (*state);
    return 0;
}
