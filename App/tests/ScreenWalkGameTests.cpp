// A walk through every screen the heads-up display reaches, in the whole
// program, headless, by touches alone: the screen is 1024 x 768 pixels, so
// the canvas's stage and the screen share their coordinates. Each screen and
// each popup a button of it opens is read as drawn (the canvas's captured
// display list): no text key and no unfilled placeholder shows. Each button
// it shows is tapped on a freshly opened screen: something the player can
// see changes (what the canvas draws, or the device's web view or mail
// sheet comes up). TUMBO_WALK_PNG_DIR=folder keeps a frame of each screen.

#include "CanvasGame.h"
#include "PngWriter.h"

#include "MailComposer.h"
#include "StoreSandbox.h"
#include "TavDateTime.h"
#include "TavHTMLViewer.h"
#include "UICanvas.h"

#include "platform/flashui/Movie.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::flashui::DisplayObject;
using platform::flashui::NodeType;

// A tappable node as the player sees it: its path from _root and the middle
// of what it draws, in screen pixels.
struct Tappable {
    std::string path;
    float x = 0.0f;
    float y = 0.0f;
};

bool HasHandler(const DisplayObject& node)
{
    for (const char* name : {"onRelease", "onPress"}) {
        platform::flashui::Value fn;
        if (node.Object::GetMember(name, &fn) && fn.IsFunction())
            return true;
    }
    return false;
}

// The stage box of what the node and its visible children draw; false when
// they draw nothing.
bool DrawnBox(const DisplayObject& node, double box[4])
{
    bool any = false;
    if (!node.visible || node.alpha <= 0.0)
        return false;
    if (node.GetType() != NodeType::Clip && node.w > 0 && node.h > 0) {
        const platform::flashui::Matrix2D m = node.WorldMatrix();
        for (const auto& [lx, ly] : {std::pair{0.0, 0.0}, std::pair{node.w, node.h}, std::pair{node.w, 0.0},
                                     std::pair{0.0, node.h}}) {
            double sx = 0, sy = 0;
            m.Apply(lx, ly, &sx, &sy);
            if (!any) {
                box[0] = box[2] = sx;
                box[1] = box[3] = sy;
                any = true;
            }
            box[0] = std::min(box[0], sx);
            box[1] = std::min(box[1], sy);
            box[2] = std::max(box[2], sx);
            box[3] = std::max(box[3], sy);
        }
    }
    for (const auto& child : node.Children()) {
        double inner[4];
        if (!DrawnBox(*child, inner))
            continue;
        if (!any) {
            std::copy(inner, inner + 4, box);
            any = true;
        }
        box[0] = std::min(box[0], inner[0]);
        box[1] = std::min(box[1], inner[1]);
        box[2] = std::max(box[2], inner[2]);
        box[3] = std::max(box[3], inner[3]);
    }
    return any;
}

// Every visible node under `node` that answers a press, outermost first (a
// button's own face does not count again), on the screen.
void CollectTappables(const DisplayObject& node, const std::string& path, std::vector<Tappable>& out)
{
    if (!node.visible || node.alpha <= 0.0)
        return;
    if (HasHandler(node)) {
        double box[4];
        if (DrawnBox(node, box)) {
            const float x = static_cast<float>((box[0] + box[2]) / 2), y = static_cast<float>((box[1] + box[3]) / 2);
            if (x >= 0 && y >= 0 && x < 1024 && y < 768)
                out.push_back({path, x, y});
        }
        return;
    }
    for (const auto& child : node.Children())
        CollectTappables(*child, path + "." + child->Name(), out);
}

const DisplayObject* Find(const DisplayObject& root, const std::string& path)
{
    const DisplayObject* node = &root;
    std::istringstream parts(path);
    std::string part;
    std::getline(parts, part, '.');  // "_root"
    while (node && std::getline(parts, part, '.'))
        node = node->FindChild(part);
    return node;
}

bool Shown(const DisplayObject& root, const std::string& path)
{
    for (const DisplayObject* node = Find(root, path); node; node = node->Parent())
        if (!node->visible)
            return false;
    return Find(root, path) != nullptr;
}

class WalkGame : public tavtest::CanvasGame {
public:
    // `chanceSecond` picks the returning player's start scene (see
    // HeadlessGameSettings).
    explicit WalkGame(int chanceSecond = tavtest::kQuickStart)
        : CanvasGame({.pixelWidth = 1024, .pixelHeight = 768, .chanceSecond = chanceSecond})
    {
        Start();
    }

    const DisplayObject& Root() { return Canvas()->Root(); }

    // What the canvas draws now, and the device's own sheets over it: the
    // texts, the boxes rounded to whole pixels and the pictures, in order.
    std::string Seen()
    {
        std::ostringstream seen;
        for (const platform::flashui::DrawItem& item : Canvas()->GetDisplayHandle().items) {
            seen << static_cast<int>(item.type) << ' ' << item.text << ' ' << item.image << ' ' << std::hex
                 << (item.argb & 0xFFFFFF) << std::dec;
            for (const auto& corner : item.corners)
                seen << ' ' << std::lround(corner.x) << ',' << std::lround(corner.y);
            seen << '\n';
        }
        seen << "web view " << TavHTMLViewer::IsOpen() << " mails " << platform::shell::Composers::Written().size()
             << " store box " << platform::store::SandboxAskedText();
        return seen.str();
    }

    // Every text drawn now that a player should never read: a text key or
    // a placeholder left unfilled.
    std::vector<std::string> Unreadable()
    {
        static const std::regex unreadable(R"(TXT_[A-Z0-9_]+|#\[[^\]]*\]|%\([^)]*\)|\{[A-Za-z_][A-Za-z0-9_]*\})");
        std::vector<std::string> found;
        for (const platform::flashui::DrawItem& item : Canvas()->GetDisplayHandle().items)
            if (std::regex_search(item.text, unreadable))
                found.push_back(item.text);
        return found;
    }

    void Shot(const std::string& name)
    {
        const char* folder = std::getenv("TUMBO_WALK_PNG_DIR");
        if (!folder)
            return;
        platform::gl::PixelImage image;
        std::string error;
        if (tavtest::ReadPicture(image))
            WritePng(std::string(folder) + "/" + name + ".png", image, error);
    }

    void TapAt(float x, float y)
    {
        StepUntilInputOpen();
        Tap(x, y);
    }

    // Runs frames until the canvas draws the same thing two frames running
    // (a movie loading on the file system's thread, a panel sliding in),
    // for at most a few seconds of the machine's time.
    void Settle()
    {
        Driver().Step(6);
        std::string before = Seen();
        for (int i = 0; i < 120; ++i) {
            Driver().Step(3);
            std::string now = Seen();
            if (now == before && UICanvas::GetInputDisableTime() <= 0)
                return;
            before = std::move(now);
        }
    }

    // Closes whatever is open over the play view, the topmost first, by its
    // own close (or answer) button. Empty when only the HUD is left, else
    // what stays open.
    std::string ReturnToTheView()
    {
        // Layers from the top down, each with the buttons that take it down.
        struct Layer {
            const char* path;
            std::vector<const char*> closes;
        };
        const std::vector<Layer> layers = {
            {"_root.scr_popup", {"btn_close", "btn1"}},
            {"_root.scr_popupphoto", {"panel.btn_close"}},
            {"_root.scr_credits", {"btn_close"}},
            {"_root.scr_legal", {"btn_close"}},
            {"_root.scr_coinshop", {"panel.btn_close"}},
            {"_root.scr_popup_special", {"panel.btn_close"}},
            {"_root.scr_customisation", {"btn_close"}},
            {"_root.settings", {"panel.btn_close"}},
            {"_root.inventory.cleanup", {"btn_no"}},
            {"_root.inventory.details", {"btn_close"}},
            {"_root.inventory.place", {"btn_cancel"}},
            {"_root.inventory.balloon", {"btn_done"}},
            {"_root.inventory.panel", {"btn_close"}},
            {"_root.quests.intro", {"btn_ok"}},
            {"_root.quests.panel", {"btn_close"}},
        };
        for (int round = 0; round < 16; ++round) {
            // The device's own sheets first: the web view's close, the
            // store's box answered as a buyer who changes their mind.
            if (TavHTMLViewer::IsOpen()) {
                if (auto* close = TavHTMLViewer::GetCloseButton())
                    close->Press();
                Settle();
                continue;
            }
            if (!platform::store::SandboxAskedText().empty()) {
                platform::store::SandboxAnswerAsked(false);
                Settle();
                continue;
            }
            const Layer* open = nullptr;
            for (const Layer& layer : layers)
                if (Shown(Root(), layer.path)) {
                    open = &layer;
                    break;
                }
            if (!open)
                return "";
            // What each layer says before it goes, popups the walk's taps
            // led to among them.
            EXPECT_EQ(Unreadable(), std::vector<std::string>{}) << open->path;
            bool tapped = false;
            for (const char* close : open->closes) {
                std::vector<Tappable> found;
                const std::string path = std::string(open->path) + "." + close;
                if (const DisplayObject* node = Find(Root(), path); node && Shown(Root(), path))
                    CollectTappables(*node, path, found);
                if (!found.empty()) {
                    TapAt(found.front().x, found.front().y);
                    Settle();
                    tapped = true;
                    break;
                }
            }
            if (!tapped)
                return std::string(open->path) + " shows no button that closes it";
        }
        return "still open after sixteen closes";
    }
};

// A screen of the walk: how a player opens it from the play view and the
// clip whose buttons are tried.
struct Screen {
    const char* name;
    std::function<void(WalkGame&)> open;
    const char* clip;
};

void TapHud(WalkGame& game, float x, float y)
{
    game.TapAt(x, y);
    game.Settle();
}

// Opens each screen, reads it, then taps each of its buttons on a freshly
// opened copy of it and reads what that leads to.
void Walk(WalkGame& game, const std::vector<Screen>& screens)
{
    for (const Screen& screen : screens) {
        SCOPED_TRACE(screen.name);
        screen.open(game);
        ASSERT_TRUE(Shown(game.Root(), screen.clip)) << screen.clip;
        EXPECT_EQ(game.Unreadable(), std::vector<std::string>{});
        game.Shot(screen.name);
        std::vector<Tappable> buttons;
        CollectTappables(*Find(game.Root(), screen.clip), screen.clip, buttons);
        EXPECT_FALSE(buttons.empty());
        ASSERT_EQ(game.ReturnToTheView(), "");
        for (const Tappable& listed : buttons) {
            SCOPED_TRACE(listed.path);
            screen.open(game);
            // Found again on the fresh screen, where it is now.
            std::vector<Tappable> now;
            if (const DisplayObject* node = Find(game.Root(), listed.path); node && Shown(game.Root(), listed.path))
                CollectTappables(*node, listed.path, now);
            ASSERT_FALSE(now.empty()) << "not shown when the screen opens again";
            // A tab already chosen has nothing to change.
            if (Shown(game.Root(), listed.path + ".selected")) {
                ASSERT_EQ(game.ReturnToTheView(), "");
                continue;
            }
            const std::string before = game.Seen();
            game.TapAt(now.front().x, now.front().y);
            game.Settle();
            game.Shot(std::string(screen.name) + listed.path);
            EXPECT_TRUE(game.Seen() != before)
                << "a tap at " << now.front().x << "," << now.front().y << " changed nothing a player sees";
            EXPECT_EQ(game.Unreadable(), std::vector<std::string>{});
            ASSERT_EQ(game.ReturnToTheView(), "");
        }
    }
}

void StartWalk(WalkGame& game)
{
    ASSERT_TRUE(game.StepUntilHas("_root.main_menu.btn_menu"));
    ASSERT_TRUE(game.StepUntilHas("_root.currency.bar.btn_plus"));
    ASSERT_TRUE(game.StepUntilHas("_root.camera"));
    game.Settle();
    ASSERT_EQ(game.ReturnToTheView(), "");
}

TEST(ScreenWalkGameTest, EveryScreenTheHudReachesReadsInWordsAndEachOfItsButtonsAnswers)
{
    // Its walk of the quests screen was written against the walk-on start:
    // with the Tumbo starting at its entry, the first task's help button is
    // gone by the time the screen opens again.
    WalkGame game(0);
    StartWalk(game);
    Walk(game, {
                   {"hud", [](WalkGame&) {}, "_root"},
                   {"settings", [](WalkGame& g) { TapHud(g, 966, 102); }, "_root.settings"},
                   {"quests", [](WalkGame& g) { TapHud(g, 966, 162); }, "_root.quests"},
                   {"shop", [](WalkGame& g) { TapHud(g, 966, 222); }, "_root.inventory"},
                   {"coinshop", [](WalkGame& g) { TapHud(g, 370, 102); }, "_root.scr_coinshop"},
                   {"photo", [](WalkGame& g) { TapHud(g, 966, 710); }, "_root.scr_popupphoto"},
               });
    // The settings' build line names the build it came from (the revision
    // the build wrote into the bundle, read at boot), not "Rev:UNKNOWN".
    TapHud(game, 966, 102);
    ASSERT_TRUE(game.StepUntilHas("_root.settings"));
    const std::string revision = TavGetRevision();
    ASSERT_FALSE(revision.empty());
    EXPECT_NE(revision, "UNKNOWN");
    EXPECT_NE(game.Text("_root.settings.panel.build.text").find("Rev:" + revision + " "), std::string::npos)
        << game.Text("_root.settings.panel.build.text");
}

// The shop's every tab: its cards, and the details or the place panel each
// card opens.
TEST(ScreenWalkGameTest, EveryCardOfEveryShopTabReadsInWordsAndAnswers)
{
    WalkGame game;
    StartWalk(game);
    TapHud(game, 966, 222);
    std::vector<std::string> tabs;
    for (int k = 1; k < 12; ++k) {
        const std::string tab = "_root.inventory.panel.tabs.cat" + std::to_string(k);
        if (Shown(game.Root(), tab))
            tabs.push_back(tab);
    }
    ASSERT_EQ(game.ReturnToTheView(), "");
    ASSERT_GE(tabs.size(), 5u);
    std::vector<Screen> screens;
    for (const std::string& tab : tabs) {
        const auto open = [tab](WalkGame& g) {
            TapHud(g, 966, 222);
            std::vector<Tappable> at;
            if (const DisplayObject* node = Find(g.Root(), tab))
                CollectTappables(*node, tab, at);
            ASSERT_FALSE(at.empty()) << tab;
            g.TapAt(at.front().x, at.front().y);
            g.Settle();
        };
        // A locked tab shows its category's details over the grid.
        open(game);
        const bool locked = Shown(game.Root(), "_root.inventory.details");
        ASSERT_EQ(game.ReturnToTheView(), "");
        screens.push_back({tab.c_str(), open, locked ? "_root.inventory.details" : "_root.inventory.panel.grid"});
    }
    Walk(game, screens);
}

} // namespace
