#pragma once

/** The process-wide objects of playback, deleted in the one order that is safe: the
    piece loader, the bar map, the piece information and the metadata store, then the
    catalogue whose nodes the tracks hang on. Whatever owns a playback engine (the player,
    a tool) deletes it first, so that no track outlives its instrument. Message thread,
    with the audio device already closed. */
class EngineObjects
{
public:
    static void deleteAll();
};
