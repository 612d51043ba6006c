// quintara-encode IN OUT --mode N
//
// Stores an audio file in one of the stored-sample modes of a piece's "Audio Files"
// (see audio/StoredSampleFormat.h) as 32-bit integer PCM WAV. Set the piece's
// "EncryptionType" to the same mode. Integer sources come back exactly when the player
// decodes them; floating-point sources are first converted to 32-bit integers.

#include <juce_core/juce_core.h>

#include "audio/StoredAudioEncoder.h"
#include "core/CommandLineArguments.h"

#include <iostream>

int main (int argc, char* argv[])
{
    const CommandLineArguments commandLine (argc, argv);
    const auto& args = commandLine.getCheckedArguments();
    if (! commandLine.getRefused().isEmpty())
    {
        std::cerr << "quintara-encode: " << commandLine.getRefused().joinIntoString ("; ") << std::endl;
        return 2;
    }

    if (args.size() != 4 || args[2] != "--mode")
    {
        std::cerr << "usage: quintara-encode IN OUT --mode N   (N = 1, 2, 3 or 4)" << std::endl;
        return 2;
    }

    const int mode = args[3].getIntValue();
    if (! args[3].containsOnly ("0123456789") || mode < 1 || mode > 4)
    {
        std::cerr << "quintara-encode: the mode must be 1, 2, 3 or 4" << std::endl;
        return 2;
    }

    const auto output = CommandLineArguments::absolutePath (args[1]);
    const auto error = StoredAudioEncoder::encode (CommandLineArguments::absolutePath (args[0]), output, mode);
    if (error.isNotEmpty())
    {
        std::cerr << "quintara-encode: " << error << std::endl;
        return 1;
    }

    std::cout << "stored " << args[0] << " in mode " << mode << " as " << output.getFullPathName() << std::endl;
    return 0;
}
