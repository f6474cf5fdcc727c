/*
 * Gives the screen tests a fixture that runs the game's real canvas and screens over movies that
 * only write down what they are asked to do. SetUp builds the canvas from its shipped source,
 * files it and the recording movies in memory by path and brings up the profile. A test then calls
 * Start, which makes the screens and loads the canvas. After that, control goes both ways: game
 * code invokes movie functions, read back through Calls, and Call or Data reach the game's
 * callbacks as a movie would. The log is one string on the canvas's _root, shared by all clips, so
 * it keeps the order of calls across movies and grows until ClearCalls.
 */
#pragma once

// The screens run on the shipped canvas (content/UI/Canvas/canvas), with
// recording movies in place of their own: every function the game invokes on
// a movie appends "clip.Name(args);" to _root.calls, numbers written as
// 150i (integer) or 150 (number). Files live in memory; the profile and the
// canvas are made and released by the fixture.

#include "GameScreens.h"
#include "HudLink.h"
#include "ProfileManager.h"
#include "ShopScreensFake.h"
#include "UICanvas.h"

#include "StandInLog.h"
#include "TavFile.h"
#include "TavFlashManager.h"
#include "TavScaleformTestReset.h"
#include "TavScaleform.h"
#include "TavTranslator.h"
#include "TempDir.h"
#include "UiMovieTool.h"

#include "platform/flashui/Movie.h"
#include "platform/flashui/Testing.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace screentest {

using platform::flashui::Value;

// A file that can't be opened reads as an empty string, with no failure raised here.
inline std::string ReadContent(const std::string& name)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A movie whose listed functions record their calls; `extra` is more Lua.
inline std::string RecordingMovie(const std::vector<std::string>& functions, const std::string& extra = "")
{
    // Each name becomes a quoted entry with a trailing comma, which a Lua table allows; an empty
    // list gives an empty table and a movie that records nothing. Names go in unescaped, so they
    // must hold no quotes or backslashes.
    std::string names;
    for (const std::string& f : functions)
        names += "\"" + f + "\",";
    // A clip named xp_menu given SetXP(150, 0.5) adds "xp_menu.SetXP(150i,0.5);". Counting with
    // select('#') keeps nil arguments, written as "nil", where a table's length could drop them.
    // Floats go through %g, so they keep six significant digits. `extra` joins the same chunk
    // after the loop, so it can use fmt and replace a function the loop has just set.
    const std::string script =
        "local function fmt(v)\n"
        "  if type(v) == 'number' then\n"
        "    if math.type(v) == 'integer' then return tostring(v) .. 'i' end\n"
        "    return string.format('%g', v)\n"
        "  end\n"
        "  return tostring(v)\n"
        "end\n"
        "_root.fmt = fmt\n"
        "local function rec(name, ...)\n"
        "  local p = {}\n"
        "  for i = 1, select('#', ...) do p[#p + 1] = fmt((select(i, ...))) end\n"
        "  _root.calls = (_root.calls or '') .. self._name .. '.' .. name .. '(' .. table.concat(p, ',') .. ');'\n"
        "end\n"
        "for _, n in ipairs({" +
        names +
        "}) do\n"
        "  self[n] = function(...) rec(n, ...) end\n"
        "end\n" +
        extra;
    return platform::flashui::testing::MovieJson(R"({"type":"rect","name":"r","w":10,"h":10,"colour":"#FF000000"})",
                                                 script, "", {1024, 768, 30});
}

// Stock popups that note the unique flow events they queue, by name; their
// answer 1 loads the coin shop, and no outfit is restored.
class RecordingStock final : public ScreenPopup::Stock {
public:
    void RestoreUniform() override {}
    void ShopAnswer(int32_t result) override
    {
        if (result == 1)
            UICanvas::LoadScreen("scr_coinshop");
    }
    // Keeps only the name, copied, in the order queued; a name queued twice is listed twice, as
    // nothing here filters it.
    void QueueUnique(const char* name, const char*, const char*, const char*) override { queued.emplace_back(name); }
    std::vector<std::string> queued;
};

class ScreensTest : public ::testing::Test {
protected:
    // States() hands the loader pointers to m_log and m_files, so m_loader must stay declared
    // after them: it is then made last and destroyed first.
    ScreensTest() : m_loader(States()) {}
    void SetUp() override
    {
        // A fatal failure in SetUp skips the rest of it and the test body, but TearDown still
        // runs.
        ASSERT_TRUE(TavScaleformTestStart(m_dir.Str() + "/", &m_loader));
        standins::Reset();
        // The shop and reward screens are made with the recording fake.
        GameScreens::RegisterAll(m_screens, shopfake::Services());
        std::string canvas;
        std::vector<std::string> problems;
        ASSERT_TRUE(uimovie::BuildMovie(ReadContent("UI/Canvas/canvas.json"), ReadContent("UI/Canvas/canvas.lua"),
                                        "UI/Canvas/canvas.gfx", uimovie::Role::Canvas, &canvas, &problems));
        m_files.files["Media/UI/Canvas/canvas.swf"] = canvas;
        // These two load without a script, so what the game invokes on them leaves nothing in the
        // log.
        const std::string empty = platform::flashui::testing::MovieJson("", "", "", {1024, 768, 30});
        for (const char* file : {"screens/scr_home.gfx", "common/main_menu.gfx"})
            m_files.files[std::string("Media/UI/Canvas/") + file] = empty;
        Movie("common/currency.gfx", {"SetCurrency", "ShowMe", "HideMe"});
        Movie("common/camera.gfx", {"ShowMe", "HideMe", "HighlightCamera"});
        // UpdateHint takes one object, which fmt would write as an address that changes between
        // runs; its fields are written out instead, in a fixed order.
        Movie("common/ftue_hint.gfx", {"ShowMe", "HideMe"},
              "self.UpdateHint = function(o)\n"
              "  _root.calls = (_root.calls or '') .. 'ftue_hint.UpdateHint(' .. fmt(o.posX) .. ',' .. fmt(o.posY)"
              " .. ',' .. fmt(o.targetX) .. ',' .. fmt(o.targetY) .. ');'\n"
              "end\n");
        Movie("common/star_progress.gfx", {"CreateStar"});
        // GainOpen is spelled out field by field too; one that is absent shows as, say,
        // "gIcon=nil".
        Movie("common/generator_collect.gfx", {"CollectOpen", "CollectClose", "CollectUpdate"},
              "self.GainOpen = function(o)\n"
              "  local p = {}\n"
              "  for _, k in ipairs({'gPosX','gPosY','gPrize','gType','gIcon','gParticles','gReward'}) do\n"
              "    p[#p + 1] = k .. '=' .. fmt(o[k])\n"
              "  end\n"
              "  _root.calls = (_root.calls or '') .. 'generator_collect.GainOpen(' .. table.concat(p, ',') .. ');'\n"
              "end\n");
        Movie("common/settings.gfx", {"CreateMenu"});
        Movie("common/xp_menu.gfx", {"SetXP", "SessionEnd", "ShowMe", "HideMe", "TutorialPass", "DamageShow",
                                     "DamageFlash", "DamageHide", "ShowBoost", "UpdateBoost", "HideBoost"});
        Movie("quest/quests.gfx", {"UpdateTasks", "ShowMe", "HideMe", "ShowQuests", "ClearNotification", "HideIntro"});
        // The three functions passed to members() are also in the list above, and the later
        // definition wins. Fields follow the order of keys and absent ones are left out: {cShopID
        // = 7} gives "inventory.OpenCleanupConfirmation(cShopID=7i);".
        Movie("common/inventory.gfx",
              {"InventoryHighlight", "ShowMe", "HideMe", "UpdateTutorialData", "CreateItems", "InventoryAllClose",
               "SpecialPurchaseCancelled", "UpdatePurchaseData", "PlaceItemEnable", "PlaceItemDisable",
               "PlaceItemRotationEnable", "PlaceItemRotationDisable", "PlacementAction", "InventoryPlaceOpen",
               "InventoryPlaceUpdate", "InventoryPlaceTimerShow", "InventoryPlaceTimerHide",
               "InventoryInteractiveOpen", "EndInteractiveModeFn", "OpenCleanupConfirmation", "UpdateSingleItem",
               "RefreshCurrentCategory", "ShowRepairNotification", "CloseLargePopup"},
              "local function members(name, keys)\n"
              "  self[name] = function(o)\n"
              "    local p = {}\n"
              "    for _, k in ipairs(keys) do\n"
              "      if o[k] ~= nil then p[#p + 1] = k .. '=' .. fmt(o[k]) end\n"
              "    end\n"
              "    _root.calls = (_root.calls or '') .. 'inventory.' .. name .. '(' .. table.concat(p, ',') .. ');'\n"
              "  end\n"
              "end\n"
              "members('OpenCleanupConfirmation', {'cShopID', 'cTitle'})\n"
              "members('UpdatePurchaseData', {'itemPrice1', 'itemPriceTime1', 'itemPrice2', 'itemPriceTime2'})\n"
              "members('InventoryPlaceOpen', {'itemSessionYieldExp', 'itemSessionYieldCoins', 'isConsumable',"
              " 'hasInstructions', 'noButtons'})\n");
        Movie("screens/scr_customisation.gfx", {"UpdateName"});
        Movie("common/popup.gfx", {"HideMe"});
        Movie("screens/scr_credits.gfx", {});
        Movie("screens/scr_legal.gfx", {});
        // No screen exists yet when SetUp ends, so a test can still change the services or replace
        // a movie before Start.
        ProfileManager::Initialise();
    }
    void TearDown() override
    {
        // The canvas goes first, then the screens and their classes, and only then the movies left
        // over.
        UICanvas::Shutdown();
        UICanvas::DestroyScreens();
        UICanvas::ClearScreenClasses();
        UICanvas::SetDisableInputObserver(nullptr);
        HudLink::Install(nullptr);
        ProfileManager::Deinitialise();
        // Takes the head afresh each time, since Destroy ends the entry just read; the loop relies
        // on Destroy taking it off the list.
        while (auto* n = TavScaleformMovie::GetList().GetHead())
            TavScaleformMovie::Destroy(n->item);
        while (auto* n = TavScaleform::GetList().GetHead())
            TavScaleform::Destroy(n->item);
        // The loader belongs to the fixture, which is destroyed after TearDown, so the global
        // pointer to it must go now.
        TavScaleform::SetLoader(nullptr);
        TavScaleformMovie::SetScreenSize(0, 0);
        TavTranslator::Deinitialise();
        TavFile::ShutdownFileSystem();
        standins::Reset();
    }
    platform::flashui::LoaderStates States()
    {
        platform::flashui::LoaderStates s;
        s.log = &m_log;
        s.fileOpener = &m_files;
        s.scriptLimits.processorSeconds = 30;
        return s;
    }
    // Filing a path again replaces its movie, so a test can give one other functions before it is
    // loaded.
    void Movie(const std::string& file, const std::vector<std::string>& functions, const std::string& extra = "")
    {
        m_files.files["Media/UI/Canvas/" + file] = RecordingMovie(functions, extra);
    }
    // The screens made, the canvas up with its sub-screens loaded.
    void Start()
    {
        UICanvas::CreateScreens();
        UICanvas::Initialise();
        // A failure here leaves Start only; the calling test carries on.
        ASSERT_NE(UICanvas::GetCanvasMovie(), nullptr);
        // Lets the sub-screens load, then drops what they recorded meanwhile, so a test sees only
        // the calls it causes.
        Advance();
        ClearCalls();
    }
    // The default is 4 steps of 1/30 s, about 0.13 s of game time.
    void Advance(int frames = 4)
    {
        for (int i = 0; i < frames; ++i)
            UICanvas::Update(1.0f / 30.0f);
    }
    // Needs a successful Start, as no pointer on the way is checked; the reference ends with the
    // canvas.
    platform::flashui::Movie& Canvas() { return *UICanvas::GetCanvasMovie()->GetInstance()->GetKitMovie(); }
    // Reading doesn't clear the log. A variable not yet set reads as empty, the same as no calls.
    std::string Calls()
    {
        Value calls;
        return Canvas().GetVariable("_root.calls", &calls) ? calls.GetString() : std::string();
    }
    void ClearCalls() { Canvas().SetVariable("_root.calls", Value(""), false); }
    // The sub-screen goes for good, and comes back.
    void Deactivate(const char* clip, const char* file)
    {
        // Unlike Reload, this neither advances nor clears, so calls recorded during the unload
        // stay in the log.
        const Value args[] = {Value(clip), Value(file)};
        EXPECT_TRUE(Canvas().Invoke("_root.UnloadSubScreen", args));
    }
    void Reload(const char* clip, const char* file)
    {
        const Value args[] = {Value(clip), Value(file)};
        EXPECT_TRUE(Canvas().Invoke("_root.LoadSubScreen", args));
        Advance();
        ClearCalls();
    }
    Value Call(const char* clip, const char* name, std::span<const Value> args = {})
    {
        return platform::flashui::testing::CallCodeObj(Canvas(), clip, name, args);
    }
    // The canvas's object of a screen class, as the game reaches it; a
    // class the canvas has not made fails the test.
    template <typename T>
    static T& Find()
    {
        T* screen = UICanvas::FindScreen<T>();
        if (!screen)
            ADD_FAILURE() << "no " << T::kClassName;
        return *screen;
    }
    // What the screens are made with; filled before Start.
    GameScreens::Services& ScreenServices() { return m_screens.GetServices(); }
    // Turns the callback's answer into text, so a test can compare a whole object at once.
    std::string Data(const char* clip, const char* name = "GetData")
    {
        return platform::flashui::testing::Describe(Call(clip, name));
    }

    tavtest::TempDir m_dir;
    GameScreens::Screens m_screens;
    platform::flashui::testing::RecordingLog m_log;
    // Keyed by full path, such as "Media/UI/Canvas/common/popup.gfx"; Movie adds the folder
    // itself.
    platform::flashui::testing::MemoryFileOpener m_files;
    platform::flashui::Loader m_loader;
};

} // namespace screentest
