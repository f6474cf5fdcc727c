#pragma once

// A kit loader over movies written as JSON in the test, installed as the one
// every TavScaleform loads through; both global lists and the flash manager
// are empty again when the fixture goes.

#include "TavFlashManager.h"
#include "TavScaleform.h"
#include "TavScaleformTestReset.h"

#include "platform/flashui/Movie.h"
#include "platform/flashui/Testing.h"

#include <gtest/gtest.h>

#include <string>

namespace uikittest {

using namespace platform::flashui;

// A movie (stage 200x100 at 10 fps) with root children, a script and extra
// top-level members ("exports":[...],).
inline std::string MovieJson(const std::string& children, const std::string& script = "",
                             const std::string& extra = "")
{
    return platform::flashui::testing::MovieJson(children, script, extra);
}

class UiKitFixture : public ::testing::Test {
protected:
    UiKitFixture() : m_loader(States()) {}
    void SetUp() override
    {
        TavScaleform::SetLoader(&m_loader);
        TavScaleformMovie::SetScreenSize(320, 480);
    }
    void TearDown() override { TavScaleformTestReset(); }
    LoaderStates States()
    {
        LoaderStates s;
        s.log = &m_log;
        s.fileOpener = &m_files;
        s.scriptLimits.processorSeconds = 30;  // sanitized builds run scripts slowly
        return s;
    }
    void AddMovie(const std::string& path, const std::string& json) { m_files.files[path] = json; }

    platform::flashui::testing::RecordingLog m_log;
    platform::flashui::testing::MemoryFileOpener m_files;
    Loader m_loader;
};

} // namespace uikittest
