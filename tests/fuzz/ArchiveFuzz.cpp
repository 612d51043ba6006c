// A package or an exported bookmark list: the archive reader unpacks the bytes into a
// folder of its own, which must then hold only plain files and folders inside it.

#include "core/SafeArchive.h"
#include "FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto archive = fuzzScratchFolder().getChildFile ("input.qnt");
    const auto target = fuzzScratchFolder().getChildFile ("unpacked");
    writeFuzzInput (archive, data, size);
    target.deleteRecursively (false);

    const auto result = SafeArchive::extract (archive, target);
    if (! result && target.exists())
        __builtin_trap(); // a failed extraction leaves nothing behind

    for (const auto& entry : juce::RangedDirectoryIterator (target, true, "*", juce::File::findFilesAndDirectories))
        if (entry.getFile().isSymbolicLink() || ! entry.getFile().isAChildOf (target))
            __builtin_trap();

    target.deleteRecursively (false);
    return 0;
}
