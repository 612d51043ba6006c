/*
 * Opens first and asks afterwards: open() settles type and size on the descriptor itself and hands
 * it to the new object, whose destructor closes it. From then on the object keeps its own position
 * and reads with pread, so moving about needs no seek. The size is fixed when the file is opened,
 * and isExhausted() measures against it.
 */
#include "core/RegularFileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<RegularFileStream> RegularFileStream::open (const juce::File& file, Links links, juce::String& why)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
    {
        why = "there is no file";
        return nullptr;
    }

    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (links == Links::refuse)
        flags |= O_NOFOLLOW;
    const int fd = ::open (path.toRawUTF8(), flags);
    if (fd < 0)
    {
        why = errno == ELOOP ? juce::String ("it is a symbolic link")
            : errno == ENOENT ? juce::String ("it does not exist")
                              : "it cannot be opened (" + juce::String (std::strerror (errno)) + ")";
        return nullptr;
    }

    struct stat info {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        why = "it is not a regular file";
        return nullptr;
    }

    // Regular files ignore O_NONBLOCK; it is cleared all the same so reads mean what they say.
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    why.clear();
    return std::unique_ptr<RegularFileStream> (new RegularFileStream (fd, (juce::int64) info.st_size));
}

RegularFileStream::~RegularFileStream()
{
    ::close (fd);
}

int RegularFileStream::read (void* destination, int maxBytes)
{
    if (maxBytes <= 0)
        return 0;
    for (;;)
    {
        const auto got = ::pread (fd, destination, (size_t) maxBytes, (off_t) position);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return 0; // an error reads as the end: the callers check the sizes they expect
        // pread may give fewer bytes than were asked for; the position moves by what came.
        position += got;
        return (int) got;
    }
}

bool RegularFileStream::setPosition (juce::int64 newPosition)
{
    // A position past the end is accepted; a read there returns 0.
    if (newPosition < 0)
        return false;
    position = newPosition;
    return true;
}
