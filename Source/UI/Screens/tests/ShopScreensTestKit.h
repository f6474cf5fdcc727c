/*
 * Sets up each test in layers: the base screen fixture first, then a fresh fake world, an empty
 * event list, the event listener, reset flags and the movies the screens use. Tests open and close
 * screens through helpers that also advance once, then compare plain text: requests to the systems
 * through Log, game events through Events. Teardown undoes the layers, with the base fixture last.
 */
#pragma once

// The shop and reward screens on the shipped canvas with recording movies,
// the recording fake of the systems behind them, a heard list of game events
// and, where a test needs them, translated texts.

#include "ScreenTestKit.h"
#include "ShopScreensFake.h"

#include "GameEvents.h"
#include "GameFlags.h"
#include "TranslationWriter.h"

#include <filesystem>
#include <fstream>

namespace shoptest {

using screentest::Value;

inline std::vector<std::string>& Events()
{
    // Lives as long as the program, so events from one test would show in the next if SetUp did
    // not clear it.
    static std::vector<std::string> events;
    return events;
}

inline void HearEvent(int32_t id, GameEventValue* const* values, int32_t count)
{
    // Id 12 with the string a, the number 3 and true becomes 12,"a",3,true. A value of another
    // type adds nothing, not even a comma.
    std::string text = std::to_string(id);
    for (int32_t i = 0; i < count; ++i) {
        if (auto* s = dynamic_cast<GameEventString*>(values[i]))
            text += ",\"" + std::string(s->value.CStr()) + "\"";
        else if (auto* n = dynamic_cast<GameEventInt*>(values[i]))
            text += "," + std::to_string(n->value);
        else if (auto* b = dynamic_cast<GameEventBool*>(values[i]))
            text += b->value ? ",true" : ",false";
    }
    Events().push_back(text);
}

class ShopScreensTest : public screentest::ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        shopfake::Install();
        Events().clear();
        static const GameEvents::Listener kListeners[1] = {{HearEvent, nullptr, false}};
        GameEvents::SetListeners(kListeners);
        GameFlags::Reset();
        Movie("shop/coins_shop.gfx", {"CreateMenu", "PurchaseClose"});
        Movie("common/popup_special.gfx", {"UpdateTime"});
        Movie("common/popup_photo.gfx", {"ConfirmUpload"});
        Movie("screens/scr_levelup.gfx", {});
        Movie("belt_progress/belt_progress.gfx", {"CreateMenu"});
        Movie("screens/scr_map.gfx", {});
        Movie("quest/sleep.gfx", {});
    }
    void TearDown() override
    {
        // Listeners go first, so events raised during the rest of the teardown are no longer
        // recorded.
        GameEvents::SetListeners({});
        shopfake::Uninstall();
        GameFlags::Reset();
        ScreensTest::TearDown();
    }
    // Loads the texts ({"TXT_A": "text", ...}) as the translator's database.
    void Texts(const std::map<std::string, std::string>& texts)
    {
        // Keys and texts go in unescaped, so a quote or backslash has to be passed already escaped
        // for JSON.
        std::string json = "{\"columns\":[\"US ENGLISH\"],\"texts\":{";
        bool first = true;
        for (const auto& [key, text] : texts) {
            json += (first ? "" : ",") + ("\"" + key + "\":{\"US ENGLISH\":\"" + text + "\"}");
            first = false;
        }
        json += "}}";
        std::string database;
        std::vector<std::string> problems;
        ASSERT_TRUE(translationwriter::WriteDatabase(json, &database, &problems));
        const std::filesystem::path dir = std::filesystem::path(m_dir.Str()) / "Media/Translations";
        std::filesystem::create_directories(dir);
        // The stream is a temporary that closes at the end of this statement, so the database is
        // fully written before the translator opens it.
        std::ofstream(dir / "shop.db", std::ios::binary) << database;
        ASSERT_NE(TavTranslator::Create("Media/Translations/shop.db", 10), nullptr);
    }
    void Open(const char* screenId)
    {
        ASSERT_TRUE(UICanvas::LoadScreen(screenId));
        Advance();
    }
    void Close(const char* screenId)
    {
        UICanvas::UnloadScreen(screenId);
        Advance();
    }
    std::vector<std::string>& Log() { return shopfake::Get().calls; }
};

} // namespace shoptest
