#pragma once

// A kit with recording bridges and movies written as JSON in the test.
#include "platform/flashui/Movie.h"
#include "platform/flashui/Testing.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::flashui {

struct Kit {
    testing::RecordingLog log;
    testing::MemoryFileOpener files;
    testing::TgaImageHandler tga;
    Loader loader;
    // `urls` (kept by the caller) resolves the movies' names; the kit's
    // default when null.
    explicit Kit(int64_t budget = 2'000'000, UrlBuilder* urls = nullptr) : loader(States(budget, urls)) {}
    LoaderStates States(int64_t budget, UrlBuilder* urls)
    {
        LoaderStates s;
        s.log = &log;
        s.fileOpener = &files;
        s.urlBuilder = urls;
        s.imageHandlers = {&tga};
        s.scriptLimits.instructionBudget = budget;
        // Sanitized builds on a busy machine run scripts many times slower
        // than a release build: the instruction budget bounds these tests,
        // the time bound has its own tests.
        s.scriptLimits.processorSeconds = 30;
        return s;
    }
    // A movie with the given root children and script; stage 200x100 at 10 fps.
    static std::string Json(const std::string& children, const std::string& script = "",
                            const std::string& extra = "")
    {
        return testing::MovieJson(children, script, extra);
    }
    Ref<Movie> Make(const std::string& json, const std::string& path = "Media/UI/test.gfx")
    {
        std::string error;
        Ref<MovieDef> def = loader.CreateMovieDefFromBytes(json, path, &error);
        EXPECT_TRUE(def) << error;
        if (!def)
            return Ref<Movie>();
        return def->CreateInstance();
    }
    bool LoggedError() const { return log.Count(LogLevel::Error) > 0; }
};

inline Value Get(Movie& m, std::string_view path)
{
    Value v;
    m.GetVariable(path, &v);
    return v;
}

}  // namespace platform::flashui
