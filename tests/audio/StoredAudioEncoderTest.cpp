/*
 * Encodes a generated stem over an existing file twice, first under a file size limit and then
 * without one, and checks that only the second run replaces the old content.
 */
#include <gtest/gtest.h>

#include "audio/StoredAudioEncoder.h"
#include "../support/GeneratedPiece.h"
#include "../support/ScopedFileSizeLimit.h"

TEST (StoredAudioEncoder, AFullDiskReportsTheFailureAndKeepsTheOldFile)
{
    GeneratedPiece piece;
    const auto original = piece.addStem ("001_plain.wav", 44100, [] (int channel, juce::int64 frame) {
        return (float) std::sin (0.01 * (double) frame + channel) * 0.7f;
    });
    const auto folder = piece.folder().getChildFile ("stored");
    folder.createDirectory();
    const auto stored = folder.getChildFile ("001_plain.wav");
    stored.replaceWithText ("the recording stored before");

    {
        // The last buffer goes out short and the stream does not notice.
        ScopedFileSizeLimit full (352844 - 100);
        EXPECT_NE (StoredAudioEncoder::encode (original, stored, 3), "");
    }
    EXPECT_EQ (stored.loadFileAsString(), "the recording stored before");
    // A single child means the failed run left no partial file beside the old one.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

    EXPECT_EQ (StoredAudioEncoder::encode (original, stored, 3), "");
    // 44 header bytes plus 44100 frames of 2 channels at 4 bytes are 352844, so the limit above
    // falls 100 bytes short.
    EXPECT_EQ (stored.getSize(), 44 + 44100 * 2 * 4);
}
