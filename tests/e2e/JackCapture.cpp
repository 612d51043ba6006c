// Records what a JACK client plays: a client of its own with two input ports, in_1 and
// in_2, whose process callback copies every period into memory allocated before the
// client is activated. On SIGINT or SIGTERM it leaves the graph and writes what it
// recorded as a stereo 32-bit float WAV. It registers for the server's xrun
// notifications and prints each one with the recorded frame it came at, and the highest
// DSP load the server reported while it ran.
//
//     quintara-jack-capture CLIENT_NAME OUT.wav [MAX_SECONDS]
//
// The server is the one libjack finds (JACK_DEFAULT_SERVER). "ready" is printed once the
// ports can be connected to. Exit status 1 when the server went away or the recording
// ran out of room.

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
constexpr int maxXrunsKept = 256;

jack_port_t* ports[2] = {};
std::vector<float> recording; // interleaved, allocated before activation
size_t capacityFrames = 0;
std::atomic<size_t> recordedFrames { 0 };
std::atomic<uint64_t> overflowFrames { 0 };
std::atomic<int> xruns { 0 };
size_t xrunFrames[maxXrunsKept] = {};
std::atomic<bool> serverGone { false };
jack_client_t* client = nullptr;
/** How far into its period the process callback started at the latest, in frames: a
    callback that starts late tells of a thread that waited for a processor. */
std::atomic<jack_nframes_t> latestStart { 0 };
volatile std::sig_atomic_t stopRequested = 0;

int process (jack_nframes_t frames, void*)
{
    const auto start = jack_frames_since_cycle_start (client);
    if (start > latestStart.load (std::memory_order_relaxed))
        latestStart.store (start, std::memory_order_relaxed);
    const auto* left = static_cast<const float*> (jack_port_get_buffer (ports[0], frames));
    const auto* right = static_cast<const float*> (jack_port_get_buffer (ports[1], frames));
    const size_t done = recordedFrames.load (std::memory_order_relaxed);
    const size_t room = capacityFrames - done;
    const size_t n = std::min ((size_t) frames, room);
    float* out = recording.data() + 2 * done;
    for (size_t i = 0; i < n; ++i)
    {
        out[2 * i] = left[i];
        out[2 * i + 1] = right[i];
    }
    if (n < frames)
        overflowFrames.fetch_add (frames - n, std::memory_order_relaxed);
    recordedFrames.store (done + n, std::memory_order_release);
    return 0;
}

int xrun (void*)
{
    const int index = xruns.fetch_add (1);
    if (index < maxXrunsKept)
        xrunFrames[index] = recordedFrames.load (std::memory_order_acquire);
    return 0;
}

void shutdown (void*)
{
    serverGone.store (true);
}

void stop (int)
{
    stopRequested = 1;
}

void put32 (std::FILE* file, uint32_t value)
{
    const unsigned char bytes[4] = { (unsigned char) value, (unsigned char) (value >> 8), (unsigned char) (value >> 16),
                                     (unsigned char) (value >> 24) };
    std::fwrite (bytes, 1, 4, file);
}

void put16 (std::FILE* file, uint16_t value)
{
    const unsigned char bytes[2] = { (unsigned char) value, (unsigned char) (value >> 8) };
    std::fwrite (bytes, 1, 2, file);
}

/** A stereo 32-bit float WAV (format 3); false when it could not be written whole. */
bool writeWav (const char* path, const float* samples, size_t frames, uint32_t rate)
{
    std::FILE* file = std::fopen (path, "wb");
    if (file == nullptr)
        return false;
    const uint64_t dataBytes = (uint64_t) frames * 2 * sizeof (float);
    if (dataBytes > 0xffffffffu - 36)
    {
        std::fclose (file);
        return false;
    }
    std::fwrite ("RIFF", 1, 4, file);
    put32 (file, (uint32_t) (36 + dataBytes));
    std::fwrite ("WAVEfmt ", 1, 8, file);
    put32 (file, 16);
    put16 (file, 3);
    put16 (file, 2);
    put32 (file, rate);
    put32 (file, rate * 2 * sizeof (float));
    put16 (file, 2 * sizeof (float));
    put16 (file, 32);
    std::fwrite ("data", 1, 4, file);
    put32 (file, (uint32_t) dataBytes);
    // The machine is little-endian, as the format is.
    const bool written = std::fwrite (samples, sizeof (float), frames * 2, file) == frames * 2;
    return std::fclose (file) == 0 && written;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3 || argc > 4)
    {
        std::fprintf (stderr, "usage: quintara-jack-capture CLIENT_NAME OUT.wav [MAX_SECONDS]\n");
        return 2;
    }
    const char* name = argv[1];
    const char* output = argv[2];
    const double maxSeconds = argc == 4 ? std::atof (argv[3]) : 120.0;
    if (! (maxSeconds > 0.0 && maxSeconds <= 3600.0))
    {
        std::fprintf (stderr, "quintara-jack-capture: MAX_SECONDS must be from 0 to 3600, not %s\n", argv[3]);
        return 2;
    }

    jack_status_t status {};
    client = jack_client_open (name, (jack_options_t) (JackNoStartServer | JackUseExactName), &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "quintara-jack-capture: cannot open the JACK client \"%s\" (status 0x%x)%s\n", name,
                      (unsigned) status, (status & JackServerFailed) ? ": no JACK server answers" : "");
        return 1;
    }

    const auto rate = jack_get_sample_rate (client);
    capacityFrames = (size_t) (maxSeconds * rate);
    recording.assign (2 * capacityFrames, 0.0f);
    ports[0] = jack_port_register (client, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    ports[1] = jack_port_register (client, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (ports[0] == nullptr || ports[1] == nullptr)
    {
        std::fprintf (stderr, "quintara-jack-capture: cannot register the input ports\n");
        jack_client_close (client);
        return 1;
    }
    jack_set_process_callback (client, process, nullptr);
    jack_set_xrun_callback (client, xrun, nullptr);
    jack_on_shutdown (client, shutdown, nullptr);

    std::signal (SIGINT, stop);
    std::signal (SIGTERM, stop);
    if (jack_activate (client) != 0)
    {
        std::fprintf (stderr, "quintara-jack-capture: cannot activate the client\n");
        jack_client_close (client);
        return 1;
    }
    std::printf ("ready: %s:in_1 %s:in_2, %u Hz, %u frames per period, room for %.1f s\n", jack_get_client_name (client),
                 jack_get_client_name (client), (unsigned) rate, (unsigned) jack_get_buffer_size (client), maxSeconds);
    std::fflush (stdout);

    float busiest = 0.0f;
    while (stopRequested == 0 && ! serverGone.load())
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (50));
        busiest = std::max (busiest, jack_cpu_load (client));
    }
    if (! serverGone.load())
        jack_deactivate (client);
    jack_client_close (client);

    const size_t frames = recordedFrames.load (std::memory_order_acquire);
    const bool written = writeWav (output, recording.data(), frames, rate);
    std::printf ("captured %zu frames (%.3f s) at %u Hz into %s\n", frames, (double) frames / rate, (unsigned) rate, output);
    const int xrunCount = xruns.load();
    std::printf ("xruns: %d\n", xrunCount);
    for (int i = 0; i < std::min (xrunCount, maxXrunsKept); ++i)
        std::printf ("xrun at frame %zu\n", xrunFrames[i]);
    std::printf ("server DSP load: at most %.2f %%; the process callback started at most %u frames into its period\n",
                 (double) busiest, (unsigned) latestStart.load());
    std::fflush (stdout);

    int result = 0;
    if (! written)
    {
        std::fprintf (stderr, "quintara-jack-capture: cannot write %s\n", output);
        result = 1;
    }
    if (overflowFrames.load() > 0)
    {
        std::fprintf (stderr, "quintara-jack-capture: out of room: %llu frames were not recorded\n",
                      (unsigned long long) overflowFrames.load());
        result = 1;
    }
    if (serverGone.load())
    {
        std::fprintf (stderr, "quintara-jack-capture: the JACK server went away\n");
        result = 1;
    }
    return result;
}
