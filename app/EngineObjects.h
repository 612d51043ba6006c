#pragma once

/** The process-wide objects of playback, deleted in the one order that is safe: the
    player (and with it every track) before the piece loader, the bar map, the piece
    information and the metadata store, and all of them before the catalogue whose nodes
    the tracks hang on. Message thread, with the audio device already closed. */
class EngineObjects
{
public:
    static void deleteAll();
};
