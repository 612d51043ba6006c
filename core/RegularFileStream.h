#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** Reads a regular file that came from outside (a package, a piece folder given to the
    installer) through a descriptor checked after it was opened, so that what is read is
    what was checked. A FIFO, a device or a socket in the file's place is refused without
    blocking (it is opened non-blocking and checked with fstat), and a symbolic link is
    refused when links are not to be followed. Any thread; one reader per object.
*/
class RegularFileStream : public juce::InputStream
{
public:
    enum class Links
    {
        refuse, ///< the path's last name must not be a link (O_NOFOLLOW)
        follow  ///< a link the user chose is followed, but must lead to a regular file
    };

    /** The open file, or nullptr and why not. */
    static std::unique_ptr<RegularFileStream> open (const juce::File& file, Links links, juce::String& why);

    ~RegularFileStream() override;

    juce::int64 getTotalLength() override { return size; }
    bool isExhausted() override { return position >= size; }
    int read (void* destination, int maxBytes) override;
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override;

    /** The size fstat gave when the file was opened, in bytes. */
    juce::int64 getSizeWhenOpened() const noexcept { return size; }

private:
    RegularFileStream (int descriptor, juce::int64 sizeInBytes) : fd (descriptor), size (sizeInBytes) {}

    const int fd;
    const juce::int64 size;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (RegularFileStream)
};
