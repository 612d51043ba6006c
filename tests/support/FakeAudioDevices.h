#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <chrono>
#include <thread>
#include <utility>

/** A device type for AudioDeviceManager tests that need outputs without a sound card:
    "Fake" with the named stereo outputs, each offering the given rates (44.1, 48 and
    96 kHz unless said) and buffers of 128, 256 and 512 frames. The devices open and
    report what they were opened with; they call for sound only when a test asks them to
    (Device::render). */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType (juce::StringArray outputNames, juce::Array<double> sampleRates = { 44100.0, 48000.0, 96000.0 })
        : juce::AudioIODeviceType ("Fake"), names (std::move (outputNames)), rates (std::move (sampleRates)) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? juce::StringArray() : names; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr || asInput ? -1 : names.indexOf (device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& outputName, const juce::String&) override
    {
        return names.contains (outputName) ? new Device (outputName, rates) : nullptr;
    }

    struct Device : juce::AudioIODevice
    {
        Device (const juce::String& name, juce::Array<double> sampleRates)
            : juce::AudioIODevice (name, "Fake"), rates (std::move (sampleRates)) {}

        juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
        juce::StringArray getInputChannelNames() override { return {}; }
        juce::Array<double> getAvailableSampleRates() override { return rates; }
        juce::Array<int> getAvailableBufferSizes() override { return { 128, 256, 512 }; }
        int getDefaultBufferSize() override { return 512; }

        juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int frames) override
        {
            activeOutputs = outputs;
            sampleRate = rate > 0.0 ? rate : 44100.0;
            bufferSize = frames > 0 ? frames : 512;
            opened = true;
            return {};
        }
        void close() override { opened = false; }
        bool isOpen() override { return opened; }
        void start (juce::AudioIODeviceCallback* newCallback) override
        {
            if (newCallback != nullptr)
                newCallback->audioDeviceAboutToStart (this);
            callback = newCallback;
        }
        void stop() override
        {
            if (auto* old = std::exchange (callback, nullptr))
                old->audioDeviceStopped();
        }
        bool isPlaying() override { return callback != nullptr; }
        juce::String getLastError() override { return {}; }
        int getCurrentBufferSizeSamples() override { return bufferSize; }
        double getCurrentSampleRate() override { return sampleRate; }
        int getCurrentBitDepth() override { return 32; }
        juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
        juce::BigInteger getActiveInputChannels() const override { return {}; }
        int getOutputLatencyInSamples() override { return 0; }
        int getInputLatencyInSamples() override { return 0; }

        /** Asks the started callback for blocks as the device's audio thread would (from
            the calling thread, paced at four times real time, so that the player's
            read-ahead keeps up); returns the loudest sample, or -1 when none is started. */
        float render (int blocks)
        {
            const auto pause = std::chrono::microseconds ((int) (250000.0 * bufferSize / sampleRate));
            if (callback == nullptr)
                return -1.0f;
            juce::AudioBuffer<float> buffer (2, bufferSize);
            float loudest = 0.0f;
            for (int i = 0; i < blocks; ++i)
            {
                callback->audioDeviceIOCallbackWithContext (nullptr, 0, buffer.getArrayOfWritePointers(), 2, bufferSize, {});
                loudest = juce::jmax (loudest, buffer.getMagnitude (0, bufferSize));
                std::this_thread::sleep_for (pause);
            }
            return loudest;
        }

        juce::AudioIODeviceCallback* callback = nullptr;
        juce::Array<double> rates;
        juce::BigInteger activeOutputs;
        double sampleRate = 44100.0;
        int bufferSize = 512;
        bool opened = false;
    };

private:
    juce::StringArray names;
    juce::Array<double> rates;
};
