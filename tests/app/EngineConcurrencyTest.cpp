/*
 * Stresses the player and its render chain from two threads for about two seconds. The device
 * thread renders without pause and counts blocks and non-finite samples, while the test's own
 * thread draws random commands and applies them to the same player, chain and instruments. The
 * running flag and the counters are shared as atomics, and the tracks are deleted only after the
 * device thread has been joined.
 */
#include <gtest/gtest.h>

#include "app/AudioRenderChain.h"
#include "audio/InstrumentMapper.h"
#include "transport/InstrumentPlayer.h"
#include "../support/GeneratedPiece.h"

#include <random>
#include <thread>

// A renderer thread runs the device chain while the message thread fires every command
// the user can give: play, pause, seeks, winding, volume, speed, mute, solo, the loop
// range and its switch, and loading the piece again. ThreadSanitizer must stay quiet and the output must stay finite.
TEST (EngineConcurrency, CommandsFiredAtARunningRenderer)
{
    constexpr int blockSize = 256;
    GeneratedPiece piece;
    for (const char* name : { "001_a.wav", "033_b.wav", "034_c.wav", "077_d.wav" })
        piece.addStem (name, 400 * blockSize, [] (int channel, juce::int64 frame) {
            return 0.2f * (float) std::sin (0.01 * (double) frame + channel);
        });
    // A second, shorter piece with a single stem, so that a reload can also change the number and
    // length of the tracks.
    GeneratedPiece other;
    other.addStem ("001_e.wav", 300 * blockSize, GeneratedPiece::constant (0.1f));

    auto* catalogue = InstrumentMapper::getInstance();
    InstrumentPlayer player;
    AudioRenderChain chain (player);
    chain.prepare (blockSize, 44100.0);
    player.loadFolder (piece.audioFolder());

    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, nonFinite { 0 };
    std::thread device ([&] {
        juce::AudioBuffer<float> block (2, blockSize);
        while (running.load())
        {
            chain.render (juce::AudioSourceChannelInfo (&block, 0, blockSize));
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (block.getSample (0, i)))
                    nonFinite.fetch_add (1);
            blocks.fetch_add (1);
        }
    });

    // The fixed seed gives the same stream of numbers in each run, though the timing against the
    // device thread differs.
    std::mt19937 random (99);
    auto* horn = catalogue->findInstrument ("033");
    auto* strings = catalogue->findInstrument ("077")->getParent()->getParent();
    const auto deadline = juce::Time::getMillisecondCounter() + 2000;
    int commands = 0;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        switch (random() % 14)
        {
            case 0: player.play(); break;
            case 1: player.pause(); break;
            // The range is 300 blocks, the length of the shorter piece, so a target lies inside
            // whichever piece is loaded.
            case 2: player.requestSeek ((juce::int64) (random() % (300 * blockSize)), random() % 2 == 0); break;
            // Cast to int before subtracting, since the generator's numbers are unsigned and would
            // wrap below zero; the results are -8, -4, 0, 4 and 8.
            case 3: player.setWind ((int) (random() % 5) * 4 - 8); break;
            case 4: player.updateFromTimer(); break;
            case 5: player.setTargetDb ((float) (random() % 60) - 40.0f); break;
            case 6: chain.setTempoPercent ((int) (random() % 67) - 33); break;
            case 7: chain.requestStretching ((int) (random() % 67) - 33); break;
            case 8: horn->setMute (random() % 2 == 0); break;
            case 9: strings->setSolo (random() % 3 == 0); break;
            case 10: horn->volume = (double) (random() % 20) - 10.0; break;
            case 11:
            {
                const double lower = (double) (random() % 50) / 100.0;
                player.getRangeSlider().setMinAndMaxValues (lower, lower + 0.3, juce::sendNotificationSync);
                break;
            }
            case 12: player.getRangeSlider().setEnabled (random() % 2 == 0); break;
            // Reached for one number in 14 and then loading one time in 20, so about once in 280
            // commands.
            default:
                if (random() % 20 == 0)
                    player.loadFolder (random() % 2 == 0 ? piece.audioFolder() : other.audioFolder());
                break;
        }
        ++commands;
        if (commands % 64 == 0)
            juce::Thread::sleep (1);
    }

    running = false;
    device.join();
    player.deleteTracks();

    // Guards against an empty pass: both threads must have done real work for the finite check to
    // mean anything.
    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (commands, 1000);
    EXPECT_EQ (nonFinite.load(), 0);
}
