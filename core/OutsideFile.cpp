/*
 * Loads a file into memory through a single descriptor: fstat judges the very file that is then
 * read, so a path that comes to name another file in between changes nothing. read() hands back a
 * Problem, and the block holds bytes only when that is none. describe() words the Problem for
 * messages.
 */
#include "core/OutsideFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool OutsideFile::isRegularFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info {};
    return path.isNotEmpty() && ::stat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

OutsideFile::Problem OutsideFile::read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
{
    data.reset();

    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return Problem::missing;

    // Non-blocking, so that opening a FIFO in the file's place cannot stall the reader.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Problem::missing : Problem::unreadable;

    auto problem = Problem::none;
    struct stat info {};

    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        // A failing fstat is reported the same way as a wrong type.
        problem = Problem::notRegular;
    }
    else if ((juce::uint64) info.st_size > maxBytes)
    {
        problem = Problem::tooLarge;
    }
    else
    {
        // One byte more than fstat gave shows a file that grew meanwhile.
        const auto expected = (size_t) info.st_size;
        // With a size of 100 the loop asks for 101 bytes: 100 and then 0 is the normal end, while
        // a 101st byte makes the file unreadable.
        data.setSize (expected + 1);
        size_t total = 0;

        while (total < data.getSize())
        {
            const auto got = ::read (fd, static_cast<char*> (data.getData()) + total, data.getSize() - total);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
            {
                problem = Problem::unreadable;
                break;
            }
            if (got == 0)
                break;
            total += (size_t) got;
        }

        // Cuts off the spare byte; a file that became shorter meanwhile is kept at the length that
        // was read.
        data.setSize (total);
        if (problem == Problem::none && total > expected)
            problem = Problem::unreadable;
    }

    ::close (fd);
    if (problem != Problem::none)
        data.reset();
    return problem;
}

juce::String OutsideFile::describe (Problem problem, size_t maxBytes)
{
    switch (problem)
    {
        case Problem::none: return {};
        case Problem::missing: return "no such file";
        case Problem::notRegular: return "not a regular file";
        case Problem::tooLarge: return "larger than " + juce::String ((juce::int64) maxBytes) + " bytes";
        case Problem::unreadable: return "cannot be read";
    }
    return {};
}
