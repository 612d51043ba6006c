#pragma once

/** libjack writes its messages to standard error unless told otherwise, and the device
    manager's first look for JACK devices, made whether or not a JACK server runs, gives a
    dozen lines saying that none runs ("Cannot connect to server socket", "jack server is
    not running or cannot be started", ...). The device list already says so.

    quieten() hands libjack a message function that drops them. It loads the same libjack
    the device manager loads (one library per process), so it holds for the device scan;
    JUCE installs its own message function when it opens a JACK client. Without libjack
    there is nothing to quieten. Message thread, before the device manager starts. */
class JackMessages
{
public:
    /** True when libjack was found and told. */
    static bool quieten();
};
