#pragma once

#include "audio/InstrumentMapper.h"
#include "views/ControllerWindowsContainer.h"
#include "views/MonitoringWindow.h"
#include "views/OrchestraWindow.h"
#include "TestTrack.h"

/** A fresh catalogue and fresh stage and mixer views for one test, with tracks on the
    instruments the test names; at the end the tracks go, then the views, then the
    catalogue (the order the player keeps at exit). */
class ScopedViews
{
public:
    explicit ScopedViews (std::initializer_list<const char*> presentCodes = {})
    {
        ControllerWindowsContainer::deleteInstance();
        InstrumentMapper::deleteInstance();
        auto* catalogue = InstrumentMapper::getInstance();
        for (auto* code : presentCodes)
            tracks.attach (*catalogue->findInstrument (code));
        catalogue->refreshPresence();
    }

    ~ScopedViews()
    {
        ControllerWindowsContainer::deleteInstance();
        tracks.reset();
        InstrumentMapper::deleteInstance();
        AudioController::clearAnySolo();
    }

    OrchestraWindow& stage() { return *OrchestraWindow::getInstance(); }
    MonitoringWindow& mixer() { return *MonitoringWindow::getInstance(); }
    AudioController& node (const char* code) { return *InstrumentMapper::getInstance()->findInstrument (code); }

    struct Tracks
    {
        std::unique_ptr<TestTrackList> list = std::make_unique<TestTrackList>();
        TestTrack& attach (AudioController& instrument) { return list->attach (instrument); }
        void reset() { list.reset(); }
    } tracks;
};
