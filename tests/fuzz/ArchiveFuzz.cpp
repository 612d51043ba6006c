// A package or an exported bookmark list: the archive reader unpacks the bytes into a
// folder of its own, which must then hold only plain files and folders inside it.

#include "core/FolderListing.h"
#include "core/SafeArchive.h"
#include "FuzzScratch.h"

#include <functional>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto archive = fuzzScratchFolder().getChildFile ("input.qnt");
    const auto target = fuzzScratchFolder().getChildFile ("unpacked");
    writeFuzzInput (archive, data, size);
    target.deleteRecursively (false);

    const auto result = SafeArchive::extract (archive, target);
    if (! result && target.exists())
        __builtin_trap(); // a failed extraction leaves nothing behind

    // What it wrote holds only plain files and folders inside the target, each named in
    // well-formed UTF-8 and never "~"-led (a name that JUCE would read as the home folder).
    std::function<void (const juce::File&)> check = [&] (const juce::File& folder) {
        FolderListing::Options everything;
        everything.links = everything.others = true;
        int notText = 0;
        for (const auto& entry : FolderListing::list (folder, everything, &notText))
        {
            if (entry.kind == FolderListing::Kind::link || entry.kind == FolderListing::Kind::other
                || entry.name.startsWithChar ('~') || ! entry.file.isAChildOf (target))
                __builtin_trap();
            if (entry.kind == FolderListing::Kind::folder)
                check (entry.file);
        }
        if (notText > 0)
            __builtin_trap();
    };
    if (result)
        check (target);

    target.deleteRecursively (false);
    return 0;
}
