#pragma once

#include "audio/AudioController.h"

#include <vector>

/** Stands in for an instrument track: a leaf node that answers for its instrument's
    switches, writes no state and reports a fixed meter. */
class TestTrack : public AudioController
{
public:
    TestTrack() : AudioController ({}, 0)
    {
        ownsChildren = false;
        trackNode = true;
        presence = true;
    }

    ~TestTrack() override
    {
        if (auto* instrument = getParent())
            instrument->detachTrack();
    }

    float computeLevel() override { return meter; }
    bool isSaveable() const override { return false; }
    bool isSolo() const override { return getParent() != nullptr && getParent()->isSolo(); }
    bool isMute() const override { return getParent() != nullptr && getParent()->isMute(); }

    float meter = 0.0f;

protected:
    const AudioController& switchOwner() const noexcept override
    {
        if (auto* instrument = getParent())
            return *instrument;
        return *this;
    }
};

/** The tracks of a test: deleted before the catalogue nodes they hang on. */
class TestTrackList
{
public:
    TestTrackList() { AudioController::refreshAnySolo(); }

    ~TestTrackList()
    {
        tracks.clear();
        AudioController::refreshAnySolo();
    }

    TestTrack& attach (AudioController& instrument)
    {
        tracks.push_back (std::make_unique<TestTrack>());
        instrument.attachTrack (tracks.back().get());
        return *tracks.back();
    }

    bool hasSoloedTrack() const { return AudioController::hasSoloedTrack(); }

    std::vector<std::unique_ptr<TestTrack>> tracks;
};
