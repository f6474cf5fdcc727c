// The canvas movies the game ships (content/UI/Canvas), built as the bundle
// builds them and run headless with the game's canvas and screens: a table
// over the contract rows (content/UI/Canvas/contracts.json).

#include "GameScreens.h"
#include "ImageHandlers/TavTGA_ImageFile.h"
#include "ShopScreensFake.h"

#include "ScreenInterface.h"
#include "ScreenPopup.h"
#include "SubScreen.h"
#include "SubScreenHint.h"
#include "UICanvas.h"

#include "StandInLog.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavFlashManager.h"
#include "TavScaleformTestReset.h"
#include "TavScaleform.h"
#include "TavTranslator.h"
#include "TempDir.h"
#include "UiImageTool.h"
#include "UiMovieTool.h"

#include "platform/flashui/Movie.h"
#include "platform/flashui/Testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

using platform::flashui::Value;

std::string ReadContent(const std::string& name)
{
    std::ifstream in(std::string(TAV_CONTENT_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// "UI/Canvas/common/popup" -> the movie file, as the bundle builds it.
std::string Build(const std::string& base, uimovie::Role role)
{
    std::string movie;
    std::vector<std::string> problems;
    EXPECT_TRUE(uimovie::BuildMovie(ReadContent(base + ".json"), ReadContent(base + ".lua"), base + ".gfx", role,
                                    &movie, &problems))
        << base << ": " << (problems.empty() ? "" : problems[0]);
    return movie;
}

// The canvas's pictures, drawn as the bundle draws them: the HUD's movies
// load theirs as they start.
void ServeCanvasImages(platform::flashui::testing::MemoryFileOpener& files)
{
    std::vector<std::string> problems;
    EXPECT_TRUE(uiimage::DrawFolder(std::string(TAV_CONTENT_DIR) + "/UI/Canvas/images", "Media/UI/Canvas/images/", &files.files, &problems))
        << (problems.empty() ? "" : problems[0]);
}

// The draws of one display of the movie.
size_t Draws(platform::flashui::Movie& movie)
{
    movie.Capture();
    return movie.GetDisplayHandle().items.size();
}

struct Row {
    std::string screen;
    std::string file;
    bool fullScreen = false;
    bool subScreen = false;
    bool dataOnLoad = true;
    std::string show;  // the invoke that shows a movie that starts hidden
    std::vector<std::string> callbacks;
    std::vector<std::string> invokes;
};

// Counts the data calls each movie makes: a listener behind the screens
// wraps the data callback they registered on the clip's code object.
std::map<std::string, int> g_dataCalls;

void CountingData(TavScaleformMovie*, Value* outResult, platform::flashui::Movie*, const Value& self,
                  const Value* args, uint32_t count)
{
    Value clip;
    if (self.GetMember("__clip", &clip))
        ++g_dataCalls[clip.GetString()];
    self.Invoke("__data", std::span<const Value>(args, count), outResult);
}

class DataCounter final : public TavFlashManagerListener {
public:
    int32_t IsMovieOfInterest(const TavStringT&) override { return 1; }
    int32_t IsScreenOfInterest(const TavStringT&) override { return 1; }
    void OnMovieLoaded(TavFlashManagerEvent& event) override
    {
        if (!event.movie || !event.clipPath)
            return;
        Value codeobj;
        if (!event.movie->GetKitMovie()->GetVariable(std::string(event.clipPath->CStr()) + ".codeobj", &codeobj))
            return;
        Value seen;
        if (codeobj.GetMember("__clip", &seen))
            return;
        for (const char* name : {"GetData", "GetCollectData"}) {
            Value function;
            if (codeobj.GetMember(name, &function) && function.IsFunction()) {
                codeobj.SetMember("__data", function);
                codeobj.SetMember("__clip", Value(std::string(event.clipPath->CStr())));
                TavScaleformMovie::RegisterFunction(event.movie, codeobj, name, CountingData);
            }
        }
    }
};

std::vector<std::string> Strings(const TavDictionaryEntry* array)
{
    std::vector<std::string> out;
    for (auto* e = array ? TavDictionaryEntry::GetEntryByIndex(array, 0) : nullptr; e;
         e = TavDictionaryEntry::GetNext(e)) {
        TavStringT s;
        if (TavDictionaryEntry::GetString(e, &s))
            out.emplace_back(s.CStr());
    }
    return out;
}

std::vector<Row> ContractRows()
{
    const std::string text = ReadContent("UI/Canvas/contracts.json");
    TavDictionary rows;
    EXPECT_EQ(rows.LoadFromString(text.data(), text.size(), nullptr), 1);
    std::vector<Row> out;
    const TavDictionaryEntry* movies = TavDictionaryEntry::GetEntry(rows.GetRoot(), "movies", 1);
    for (auto* m = movies ? TavDictionaryEntry::GetEntryByIndex(movies, 0) : nullptr; m;
         m = TavDictionaryEntry::GetNext(m)) {
        Row row;
        TavStringT s;
        if (TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(m, "screen", 1), &s))
            row.screen = s.CStr();
        if (TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(m, "file", 1), &s))
            row.file = s.CStr();
        if (const TavDictionaryEntry* f = TavDictionaryEntry::GetEntry(m, "fullScreen", 1))
            row.fullScreen = f->boolValue != 0;
        if (const TavDictionaryEntry* f = TavDictionaryEntry::GetEntry(m, "subScreen", 1))
            row.subScreen = f->boolValue != 0;
        if (const TavDictionaryEntry* f = TavDictionaryEntry::GetEntry(m, "dataOnLoad", 1))
            row.dataOnLoad = f->boolValue != 0;
        if (TavDictionaryEntry::GetString(TavDictionaryEntry::GetEntry(m, "show", 1), &s))
            row.show = s.CStr();
        row.callbacks = Strings(TavDictionaryEntry::GetEntry(m, "callbacks", 1));
        row.invokes = Strings(TavDictionaryEntry::GetEntry(m, "invokes", 1));
        out.push_back(row);
    }
    return out;
}

class ShippedMoviesTest : public ::testing::Test {
protected:
    ShippedMoviesTest() : m_loader(States()) {}
    void SetUp() override
    {
        ASSERT_TRUE(TavScaleformTestStart(m_dir.Str() + "/", &m_loader));
        standins::Reset();
        standins::SetRecording(true);
        // The shop and reward screens ask their game on load.
        shopfake::Install();
        GameScreens::RegisterAll(m_screens, shopfake::Services());
    }
    void TearDown() override
    {
        UICanvas::Shutdown();
        UICanvas::DestroyScreens();
        UICanvas::ClearScreenClasses();
        while (auto* n = TavScaleformMovie::GetList().GetHead())
            TavScaleformMovie::Destroy(n->item);
        while (auto* n = TavScaleform::GetList().GetHead())
            TavScaleform::Destroy(n->item);
        TavScaleform::SetLoader(nullptr);
        TavScaleformMovie::SetScreenSize(0, 0);
        TavTranslator::Deinitialise();
        TavFile::ShutdownFileSystem();
        shopfake::Uninstall();
        standins::Reset();
    }
    platform::flashui::LoaderStates States()
    {
        platform::flashui::LoaderStates s;
        s.log = &m_log;
        s.fileOpener = &m_files;
        s.urlBuilder = &m_urls;
        s.imageHandlers = {&TavTGA_ImageFile::Get()};
        s.scriptLimits.processorSeconds = 30;
        return s;
    }
    // Serves the canvas's pictures, the canvas and every screen of the
    // contract, each built from its shipped source.
    void ServeShippedMovies()
    {
        ServeCanvasImages(m_files);
        m_files.files["Media/UI/Canvas/canvas.swf"] = Build("UI/Canvas/canvas", uimovie::Role::Canvas);
        for (const Row& row : ContractRows()) {
            const std::string base = "UI/Canvas/" + row.file.substr(0, row.file.rfind('.'));
            m_files.files["Media/UI/Canvas/" + row.file] = Build(base, uimovie::Role::Screen);
        }
    }
    bool LoggedError() const
    {
        for (const auto& [level, text] : m_log.lines)
            if (level == platform::flashui::LogLevel::Error)
                return true;
        return false;
    }

    tavtest::TempDir m_dir;
    GameScreens::Screens m_screens;
    platform::flashui::testing::RecordingLog m_log;
    platform::flashui::testing::MemoryFileOpener m_files;
    platform::flashui::testing::FolderUrlBuilder m_urls;
    platform::flashui::Loader m_loader;
};

TEST_F(ShippedMoviesTest, EveryMovieOfTheContractLoadsShowsAsksItsDataAndTakesItsInvokes)
{
    const std::vector<Row> rows = ContractRows();
    ASSERT_FALSE(rows.empty());
    ServeShippedMovies();
    UICanvas::CreateScreens();
    DataCounter counter;
    TavFlashManager::AddListener(&counter);
    g_dataCalls.clear();
    UICanvas::Initialise();
    ASSERT_NE(UICanvas::GetCanvasMovie(), nullptr);
    platform::flashui::Movie& canvas = *UICanvas::GetCanvasMovie()->GetInstance()->GetKitMovie();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.screen);
        standins::Reset();
        standins::SetRecording(true);
        if (!canvas.GetVariable(row.screen, nullptr)) {
            if (row.subScreen) {
                const Value args[] = {Value(row.screen), Value(row.file)};
                EXPECT_TRUE(canvas.Invoke("_root.LoadSubScreen", args));
            } else {
                EXPECT_TRUE(UICanvas::LoadScreen(row.screen.c_str()));
            }
        }
        for (int i = 0; i < 4; ++i)
            UICanvas::Update(1.0f / 30.0f);
        Value clip;
        ASSERT_TRUE(canvas.GetVariable(row.screen, &clip));
        Value url;
        ASSERT_TRUE(clip.GetMember("_url", &url));
        EXPECT_EQ(url.GetString(), "Media/UI/Canvas/" + row.file);
        // Shown, through the screen object bound to its id or its movie.
        bool shown = false;
        for (const char* name : UICanvas::GetCreationOrder()) {
            TavFlashManagerListener* listener = UICanvas::GetScreenInstance(name);
            if (auto* screen = dynamic_cast<ScreenInterface*>(listener); screen && !row.subScreen &&
                                                                         row.screen == screen->GetScreenId().CStr())
                shown = screen->IsShown();
            if (auto* sub = dynamic_cast<SubScreen*>(listener);
                sub && row.subScreen &&
                TavFlashManager::MovieNamesMatch(TavStringT(("Media/UI/Canvas/" + row.file).c_str()),
                                                 sub->GetMoviePath()))
                shown = sub->IsShown();
        }
        EXPECT_TRUE(shown);
        EXPECT_EQ(UICanvas::IsFullScreenUIActive(), row.fullScreen);
        // Its data asked once, when it has a data callback and asks on load.
        const bool hasData = std::find(row.callbacks.begin(), row.callbacks.end(), "GetData") != row.callbacks.end() ||
                             std::find(row.callbacks.begin(), row.callbacks.end(), "GetCollectData") !=
                                 row.callbacks.end();
        EXPECT_EQ(g_dataCalls[row.screen], hasData && row.dataOnLoad ? 1 : 0);
        platform::flashui::testing::InvokeRecorder invokes;
        if (!row.show.empty()) {
            EXPECT_TRUE(invokes.Invoke(canvas, row.screen + "." + row.show)) << row.show;
            UICanvas::Update(1.0f / 30.0f);
        }
        // It draws something: the canvas draws more with it than without it.
        const size_t with = Draws(canvas);
        ASSERT_TRUE(clip.SetMember("_visible", Value(false)));
        EXPECT_GT(with, Draws(canvas));
        ASSERT_TRUE(clip.SetMember("_visible", Value(true)));
        // Every invoke of its row is there and runs without a script error.
        for (const std::string& name : row.invokes) {
            EXPECT_TRUE(invokes.Invoke(canvas, row.screen + "." + name)) << name;
            EXPECT_TRUE(invokes.Invoke(canvas, row.screen + ".codeobj." + name)) << name;
        }
        UICanvas::Update(1.0f / 30.0f);
        EXPECT_FALSE(LoggedError()) << (m_log.lines.empty() ? "" : m_log.lines.back().second);
        if (row.screen == "settings") {
            const Value args[] = {Value(row.screen), Value(row.file)};
            EXPECT_TRUE(canvas.Invoke("_root.UnloadSubScreen", args));
        } else if (!row.subScreen && row.screen != "scr_home") {
            EXPECT_TRUE(UICanvas::UnloadScreen(row.screen.c_str()));
        }
        UICanvas::Update(1.0f / 30.0f);
        EXPECT_FALSE(UICanvas::IsFullScreenUIActive());
    }
    TavFlashManager::RemoveListener(&counter);
}

TEST_F(ShippedMoviesTest, TheHintBubbleSitsOverItsAnchorOnAWideScreenAndKeepsInsideTheScreenAtItsEdges)
{
    // The canvas fits its 1024 x 768 stage to a 1136 x 640 screen (scaled
    // by 640 / 768 and centred): a hint's screen pixels must land where
    // they point, and its bubble (300 x 90 stage units, 30 above its
    // anchor) stay on screen.
    TavScaleformMovie::SetScreenSize(1136, 640);
    ServeShippedMovies();
    UICanvas::CreateScreens();
    UICanvas::Initialise();
    ASSERT_NE(UICanvas::GetCanvasMovie(), nullptr);
    platform::flashui::Movie& canvas = *UICanvas::GetCanvasMovie()->GetInstance()->GetKitMovie();
    for (int i = 0; i < 4; ++i)
        UICanvas::Update(1.0f / 30.0f);
    SubScreenHint* hint = UICanvas::FindScreen<SubScreenHint>();
    ASSERT_NE(hint, nullptr);
    // A tap prompt goes over its anchor (the hold prompts of objects that
    // rise over their anchor go beside it, below).
    hint->ShowHint(TavStringT("mc_tap"));
    // The bubble's back, in screen pixels: left, top, right, bottom.
    const auto bubble = [&canvas, hint](const float position[2]) {
        const float none[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        hint->UpdateHint(position, none);
        UICanvas::Update(1.0f / 30.0f);
        canvas.Capture();
        std::vector<float> box;
        for (const platform::flashui::DrawItem& item : canvas.GetDisplayHandle().items)
            if ((item.argb & 0x00FFFFFF) == 0x00FFF8D0 && item.type == platform::flashui::NodeType::Rect)
                box = {item.corners[0].x, item.corners[0].y, item.corners[2].x, item.corners[2].y};
        return box;
    };
    const float middle[2] = {568.0f, 320.0f};
    std::vector<float> box = bubble(middle);
    ASSERT_EQ(box.size(), 4u);
    // Over its anchor, clear of it (the anchor is the thing to touch).
    EXPECT_NEAR((box[0] + box[2]) / 2, 568.0f, 1.0f);
    EXPECT_NEAR(box[3], 320.0f - 25.0f, 1.0f);
    EXPECT_NEAR(box[2] - box[0], 250.0f, 1.0f);
    // Near the top it goes below the anchor instead.
    const float high[2] = {568.0f, 40.0f};
    box = bubble(high);
    ASSERT_EQ(box.size(), 4u);
    EXPECT_NEAR(box[1], 40.0f + 25.0f, 1.0f);
    const float corners[][2] = {{5.0f, 5.0f}, {1130.0f, 635.0f}, {1130.0f, 5.0f}, {5.0f, 635.0f}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(testing::Message() << corner[0] << ", " << corner[1]);
        box = bubble(corner);
        ASSERT_EQ(box.size(), 4u);
        EXPECT_GE(box[0], -0.5f);
        EXPECT_GE(box[1], -0.5f);
        EXPECT_LE(box[2], 1136.5f);
        EXPECT_LE(box[3], 640.5f);
    }
    // With the named object's box on screen the bubble stands clear of all
    // of it: above a tall dummy whose anchor is its middle; above a big
    // trampoline at the view's bottom edge, clear of the camera button in
    // the screen's bottom right corner (its stage box, 920, 664 to 1012,
    // 756, from 141 + 766.7, 553.3 on this screen); below an object reaching
    // up to the screen's top; beside one that fills the screen's height.
    struct Boxed {
        const char* what;
        float anchor[2];
        float box[4];  // left, top, right, bottom, screen pixels
    };
    const Boxed boxed[] = {
        {"a dummy", {568.0f, 380.0f}, {540.0f, 230.0f, 596.0f, 530.0f}},
        {"a trampoline at the bottom", {800.0f, 600.0f}, {640.0f, 540.0f, 960.0f, 640.0f}},
        {"an object up to the top", {568.0f, 150.0f}, {500.0f, 20.0f, 636.0f, 280.0f}},
        {"an object as high as the screen", {400.0f, 320.0f}, {340.0f, 0.0f, 460.0f, 640.0f}},
    };
    const float camera[4] = {141.0f + 920.0f * 640.0f / 768.0f, 664.0f * 640.0f / 768.0f, 1136.0f, 640.0f};
    for (const Boxed& b : boxed) {
        SCOPED_TRACE(b.what);
        hint->SetObjectBox(b.box);
        box = bubble(b.anchor);
        ASSERT_EQ(box.size(), 4u);
        const bool clear = box[2] <= b.box[0] || box[0] >= b.box[2] || box[3] <= b.box[1] || box[1] >= b.box[3];
        EXPECT_TRUE(clear) << box[0] << "," << box[1] << " to " << box[2] << "," << box[3];
        EXPECT_TRUE(box[2] <= camera[0] || box[3] <= camera[1]) << box[2] << "," << box[3];
        EXPECT_GE(box[0], -0.5f);
        EXPECT_GE(box[1], -0.5f);
        EXPECT_LE(box[2], 1136.5f);
        EXPECT_LE(box[3], 640.5f);
    }
    hint->SetObjectBox(nullptr);
    // The punch bag's hold prompt: its anchor is the stand's foot, under the
    // hanging bag, so the bubble goes beside it, level with it, on the side
    // with more room, and keeps inside the screen.
    hint->HideMe();
    hint->ShowHint(TavStringT("mc_hold_pulse"));
    const std::pair<float, bool> sides[] = {{300.0f, true}, {568.0f, true}, {840.0f, false}};
    for (const auto& [x, right] : sides) {
        SCOPED_TRACE(testing::Message() << "anchor at " << x);
        const float at[2] = {x, 320.0f};
        box = bubble(at);
        ASSERT_EQ(box.size(), 4u);
        if (right)
            EXPECT_GT(box[0], x + 40.0f);
        else
            EXPECT_LT(box[2], x - 40.0f);
        EXPECT_LT(box[1], 320.0f);
        EXPECT_GT(box[3], 320.0f);
        EXPECT_GE(box[0], -0.5f);
        EXPECT_LE(box[2], 1136.5f);
    }
    EXPECT_FALSE(LoggedError()) << (m_log.lines.empty() ? "" : m_log.lines.back().second);
}

TEST_F(ShippedMoviesTest, AModalScreensShadeCoversTheWholeScreenAndTakesTheTouchesBesideTheStage)
{
    // The canvas fits its 4:3 stage to the screen's height and centres it,
    // so on a wide screen the world shows in bands either side of the stage:
    // a modal screen's shade must darken those too and take their touches
    // (a shade the stage's size left them bright, the world under them
    // touchable while the screen was up).
    struct Size {
        int width, height;
    };
    const Size sizes[] = {{1136, 640}, {2436, 1125}, {1024, 768}};
    const char* const modal[] = {"scr_popup",      "scr_coinshop",      "scr_popup_special", "scr_popupphoto",
                                 "scr_levelup",    "scr_belt_progress", "scr_sleep",         "settings"};
    ServeShippedMovies();
    std::map<std::string, Row> rows;
    for (const Row& row : ContractRows())
        rows[row.screen] = row;
    UICanvas::CreateScreens();
    UICanvas::Initialise();
    ASSERT_NE(UICanvas::GetCanvasMovie(), nullptr);
    platform::flashui::Movie& canvas = *UICanvas::GetCanvasMovie()->GetInstance()->GetKitMovie();
    for (const char* screen : modal) {
        SCOPED_TRACE(screen);
        ASSERT_TRUE(rows.count(screen));
        const Row& row = rows[screen];
        if (row.subScreen) {
            const Value args[] = {Value(row.screen), Value(row.file)};
            EXPECT_TRUE(canvas.Invoke("_root.LoadSubScreen", args));
        } else {
            EXPECT_TRUE(UICanvas::LoadScreen(screen));
        }
        for (int i = 0; i < 4; ++i)
            UICanvas::Update(1.0f / 30.0f);
        for (const Size& size : sizes) {
            SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
            platform::flashui::Viewport viewport = canvas.GetViewport();
            viewport.width = viewport.bufferWidth = size.width;
            viewport.height = viewport.bufferHeight = size.height;
            canvas.SetViewport(viewport);
            UICanvas::Update(1.0f / 30.0f);
            canvas.Capture();
            // The largest see-through black rectangle drawn is the shade.
            float best = 0.0f;
            const platform::flashui::DrawItem* shade = nullptr;
            for (const platform::flashui::DrawItem& item : canvas.GetDisplayHandle().items) {
                if (item.type != platform::flashui::NodeType::Rect || (item.argb & 0x00FFFFFF) != 0 ||
                    (item.argb >> 24) == 0 || (item.argb >> 24) == 0xFF)
                    continue;
                const float area = (item.corners[2].x - item.corners[0].x) * (item.corners[2].y - item.corners[0].y);
                if (area > best) {
                    best = area;
                    shade = &item;
                }
            }
            ASSERT_NE(shade, nullptr);
            EXPECT_LE(shade->corners[0].x, 0.0f);
            EXPECT_LE(shade->corners[0].y, 0.0f);
            EXPECT_GE(shade->corners[2].x, static_cast<float>(size.width));
            EXPECT_GE(shade->corners[2].y, static_cast<float>(size.height));
            // A touch at the screen's left and right edges, beside the
            // stage on a wide screen, lands on the screen's movie.
            for (const float x : {2.0f, size.width - 2.0f})
                EXPECT_NE(canvas.HitTest(x, size.height / 2.0f, platform::flashui::HitTestType::Shapes), 0) << x;
        }
        if (row.subScreen) {
            const Value args[] = {Value(row.screen), Value(row.file)};
            EXPECT_TRUE(canvas.Invoke("_root.UnloadSubScreen", args));
        } else {
            EXPECT_TRUE(UICanvas::UnloadScreen(screen));
        }
        UICanvas::Update(1.0f / 30.0f);
    }
    EXPECT_FALSE(LoggedError()) << (m_log.lines.empty() ? "" : m_log.lines.back().second);
}

// A popup that pays gems or coins (the thanks for a social reward) shows the
// amount beside that currency's picture, the balance's gem or coin, where
// it showed a plain yellow square for either.
TEST_F(ShippedMoviesTest, APopupsIncentiveShowsBesideItsCurrencysPicture)
{
    ServeShippedMovies();
    UICanvas::CreateScreens();
    UICanvas::Initialise();
    ASSERT_NE(UICanvas::GetCanvasMovie(), nullptr);
    platform::flashui::Movie& canvas = *UICanvas::GetCanvasMovie()->GetInstance()->GetKitMovie();
    ScreenPopup* popup = UICanvas::FindScreen<ScreenPopup>();
    ASSERT_NE(popup, nullptr);
    struct Case {
        const char* currency;
        const char* picture;
    };
    const Case cases[] = {{"gems", "hud_gem.tga"}, {"coins", "hud_coin.tga"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currency);
        const std::vector<TavStringT> buttons = {TavStringT("TXT_OK")};
        ASSERT_NE(popup->ShowPopupDirect(TavStringT("TXT_THANKS"), TavStringT("TXT_THANKS_LIKE"), &buttons, nullptr,
                                         false, TavStringT(), 5, TavStringT(c.currency), false),
                  0);
        for (int i = 0; i < 4; ++i)
            UICanvas::Update(1.0f / 30.0f);
        canvas.Capture();
        const std::string amount = std::string("5 ") + c.currency;
        const platform::flashui::DrawItem* words = nullptr;
        for (const platform::flashui::DrawItem& item : canvas.GetDisplayHandle().items)
            if (item.type == platform::flashui::NodeType::Text && item.text == amount)
                words = &item;
        ASSERT_NE(words, nullptr) << "no \"" << amount << "\"";
        // What is drawn left of the words, on their line: the picture, loaded,
        // and no plain square.
        std::vector<std::string> pictures;
        int squares = 0;
        for (const platform::flashui::DrawItem& item : canvas.GetDisplayHandle().items) {
            const float midY = (item.corners[0].y + item.corners[2].y) / 2;
            if (item.corners[2].x > words->corners[0].x + 0.5f || item.corners[2].x < words->corners[0].x - 20.0f ||
                midY < words->corners[0].y || midY > words->corners[2].y)
                continue;
            if (item.type == platform::flashui::NodeType::Image && item.imageResource)
                pictures.push_back(item.image.substr(item.image.rfind('/') + 1));
            else if (item.type == platform::flashui::NodeType::Rect)
                ++squares;
        }
        EXPECT_EQ(pictures, std::vector<std::string>{c.picture});
        EXPECT_EQ(squares, 0);
        popup->ButtonClicked(1);
        for (int i = 0; i < 2; ++i)
            UICanvas::Update(1.0f / 30.0f);
    }
    EXPECT_FALSE(LoggedError()) << (m_log.lines.empty() ? "" : m_log.lines.back().second);
}

TEST(IconMap, EveryEntryNamesAnImageOfTheCanvas)
{
    const std::string text = ReadContent("Media/UI/IconForFlash.json");
    TavDictionary icons;
    ASSERT_EQ(icons.LoadFromString(text.data(), text.size(), nullptr), 1);
    int entries = 0;
    for (auto* e = TavDictionaryEntry::GetEntryByIndex(icons.GetRoot(), 0); e; e = TavDictionaryEntry::GetNext(e)) {
        TavStringT path;
        ASSERT_TRUE(TavDictionaryEntry::GetString(e, &path)) << e->name.CStr();
        // Drawn into the bundle's canvas folder from its description.
        const std::string image = std::string(TAV_CONTENT_DIR) + "/UI/Canvas/" + path.CStr() + ".image.json";
        EXPECT_TRUE(std::filesystem::exists(image)) << e->name.CStr() << " -> " << path.CStr();
        ++entries;
    }
    EXPECT_GT(entries, 0);
}

} // namespace
