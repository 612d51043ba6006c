#include <gtest/gtest.h>

#include "audio/InstrumentMapper.h"
#include "audio/PlaybackEngine.h"
#include "audio/SeatPlacement.h"
#include "pieces/GlobalPieceLoader.h"
#include "../support/GeneratedPiece.h"
#include "../support/MixState.h"

#include <random>
#include <thread>

// A device thread runs the engine while the message thread fires every command the user
// can give: play, pause, seeks, winding, volume, speed, mute, solo, the loop range, its
// switch and its suspension, the count-in and the bar map it reads, the spotlight, seat
// placement and the seats it reads, pieces
// opened and closed through the loader, and the device
// released and prepared again at other rates and block sizes (the stems are at 44.1 and
// 48 kHz, so the resampler runs too). ThreadSanitizer must stay quiet and the output must
// stay finite and within ±1.
TEST (EngineConcurrency, CommandsFiredAtARunningRenderer)
{
    constexpr int blockSize = 256;
    GeneratedPiece piece;
    for (const char* name : { "001_a.wav", "033_b.wav", "034_c.wav" })
        piece.addStem (name, 400 * blockSize, [] (int channel, juce::int64 frame) {
            return 0.2f * (float) std::sin (0.01 * (double) frame + channel);
        });
    piece.addStem ("077_d.wav", 400 * blockSize, GeneratedPiece::constant (0.1f), 2, 16, 48000.0);
    GeneratedPiece other;
    other.addStem ("001_e.wav", 300 * blockSize, GeneratedPiece::constant (0.1f));

    auto* catalogue = InstrumentMapper::getInstance();
    PlaybackEngine engine;
    engine.prepare (blockSize, 44100.0);
    auto* loader = GlobalPieceLoader::getInstance();
    loader->setEngine (&engine);
    loader->openFolder (piece.folder().getFullPathName());
    ASSERT_EQ (engine.getNumTracks(), 4);

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, outOfRange { 0 };
    std::atomic<int> deviceRequest { 0 };
    std::thread device ([&] {
        std::mt19937 sizes (7);
        juce::AudioBuffer<float> block (2, 4 * blockSize);
        while (running.load())
        {
            // The device is stopped and started again, as a change of output would.
            if (const int request = deviceRequest.exchange (0); request != 0)
            {
                engine.release();
                engine.prepare (request % 2 == 0 ? 128 : 512, request % 2 == 0 ? 48000.0 : 44100.0);
            }

            const int n = 1 + (int) (sizes() % (unsigned) (4 * blockSize));
            engine.renderDeviceBlock (juce::AudioSourceChannelInfo (&block, 0, n));
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < n; ++i)
                {
                    const float s = block.getSample (channel, i);
                    if (! std::isfinite (s) || std::abs (s) > 1.0f)
                        outOfRange.fetch_add (1);
                }
            blocks.fetch_add (1);
        }
    });

    std::mt19937 random (99);
    auto* horn = catalogue->findInstrument ("033");
    auto* strings = catalogue->findInstrument ("077")->getParent()->getParent();
    const auto deadline = juce::Time::getMillisecondCounter() + 2500;
    int commands = 0, devices = 0, countsHeard = 0;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        switch (random() % 21)
        {
            case 0: engine.play(); break;
            case 1: engine.pause(); break;
            case 2: engine.requestSeek ((juce::int64) (random() % (300 * blockSize)), random() % 2 == 0, random() % 2 == 0); break;
            case 3: engine.setWind ((int) (random() % 5) * 4 - 8); break;
            case 4: engine.stopAtStart(); break;
            case 5: engine.setTargetDb ((float) (random() % 60) - 40.0f); break;
            case 6: engine.setTempoPercent ((int) (random() % 67) - 33); break;
            case 7: engine.requestStretching ((int) (random() % 67) - 33); break;
            case 8: horn->setMute (random() % 2 == 0); break;
            case 9: strings->setSolo (random() % 3 == 0); break;
            case 10: horn->volume = (double) (random() % 20) - 10.0; break;
            case 11:
            {
                const double lower = (double) (random() % 50) / 100.0;
                engine.setLoopRange (lower, lower + 0.3 + (double) (random() % 3) * 0.1);
                break;
            }
            case 12: engine.setLoopEnabled (random() % 2 == 0); break;
            case 13: engine.setLoopHeld (random() % 2 == 0); engine.suspendLoop(); break;
            case 14:
                if (random() % 40 == 0)
                {
                    deviceRequest = ++devices;
                    juce::Thread::sleep (2);
                }
                break;
            case 15:
                if (random() % 20 == 0)
                    loader->openFolder ((random() % 2 == 0 ? piece : other).folder().getFullPathName());
                break;
            case 16: engine.setCountInBeats ((int) (random() % 5)); break;
            case 17:
            {
                std::vector<juce::int64> starts;
                for (juce::int64 at = 0; at < 400 * blockSize; at += 20 * blockSize + (juce::int64) (random() % 5000))
                    starts.push_back (at);
                engine.setBarStarts (std::move (starts));
                countsHeard += engine.getCountInBeatHeard();
                break;
            }
            case 18:
                catalogue->getSpotlight().setDepthDecibels (-(float) (6 + random() % 25));
                catalogue->getSpotlight().toggle (random() % 2 == 0 ? horn : strings);
                break;
            case 19:
            {
                // Seat placement switched, and the instruments seated elsewhere, as a new
                // layout of the stage does.
                engine.setSeatPlacement (random() % 2 == 0);
                const int column = (int) (random() % 20), row = (int) (random() % 15);
                SeatPlacement::apply (SeatPlacement::place ({ { horn->getName(), { column, row, 1, 1 } },
                                                              { "INSTRUMENT_077", { 19 - column, 14 - row, 2, 1 } } }),
                                      *catalogue);
                break;
            }
            default:
                if (random() % 30 == 0)
                    loader->closePiece();
                break;
        }
        ++commands;
        if (commands % 64 == 0)
            juce::Thread::sleep (1);
    }

    running = false;
    device.join();
    loader->setEngine (nullptr);
    engine.deleteTracks();
    resetMixTree();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (commands, 1000);
    EXPECT_GT (devices, 0);
    EXPECT_EQ (outOfRange.load(), 0);
    juce::ignoreUnused (countsHeard); // read as the strip reads it, for the sanitizer
    catalogue->getSpotlight().clear();
    catalogue->getSpotlight().setDepthDecibels (-12.0f);
    SeatPlacement::apply ({}, *catalogue);
}
