#pragma once

/** The open piece's own numbers in its metadata: the keyboard mutes that choose the
    default bookmark, the meters' reference level and the output gain factor. */
struct PieceValues
{
    int muteKeyboards1 = 0;
    int muteKeyboards2 = 0;
    float peak = -1.0f;       // below 0 counts as 1
    float volumeMult = 1.0f;  // multiplies the player's output gain

    /** The largest "VOLUME_MULT" a piece may ask for (+24 dB). */
    static constexpr float maxVolumeMult = 16.0f;
};
