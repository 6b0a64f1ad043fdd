#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/clock.h"
#include "core/pause.h"
#include "core/random_ints.h"
#include "core/settings.h"
#include "scan/embedded_unit.h"
#include "scan/scan_sequence.h"
#include "scan/wifi/simulated_wifi.h"
#include "scan/wifi/wifi_backend.h"
#include "support/fake_form.h"
#include "support/file_bytes.h"
#include "support/recording_pause.h"
#include "support/temp_dir.h"

namespace survey::testing {

/// A scan in a fresh working folder with the embedded settings, a simulated unit answering on loopback
/// and a fake form.
class ScanFixture : public ::testing::Test {
protected:
    ScanFixture() : working_(dir_.path()), settings_(embeddedDefaultSettings()), random_(7) {}

    bool scan() {
        ScanServices services{settings_, wifi_, pause_, random_, clock_, out_, false};
        services.unit = unitLinkSetup(settings_, unit_.address());
        services.unitLink = &unitLink_;
        services.onWindowThread = onWindowThread_;
        return runProfileScan(state_, form_, services);
    }
    const std::filesystem::path& dir() const { return dir_.path(); }

    TempDir dir_;
    WorkingFolder working_;
    Settings settings_;
    SurveyState state_;
    FakeForm form_;
    SimulatedWifi wifi_;
    RecordingPause pause_;
    SystemRandomInts random_;
    SystemClock clock_;
    std::ostringstream out_;
    EmbeddedUnit unit_;
    UnitLinkState unitLink_;
    std::function<void(const std::function<void()>& work)> onWindowThread_; // empty: in place
};

} // namespace survey::testing
