/*
 * Plays the Game Center kit inside the process: sign-in, achievements and on-screen boxes are
 * driven by one shared settings record. Replacing that record resets the sandbox, which forgets
 * its sign-in and callbacks and reads the achievements file again. Requests answer through steps
 * on the main queue, and a step queued before a reset is dropped. A completed sign-in is told to
 * the observer; accepted reports are merged into a list in memory and, where the file may be
 * written, saved as a whole. The two parsers check their text completely before they change the
 * caller's value.
 */
#include "GameKitSandbox.h"

#include "Alerts.h"
#include "MainQueue.h"
#include "PrivateFile.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace platform::gamecenter {

namespace {

using nlohmann::json;

// Inclusive: Load still reads a file of exactly 262144 bytes.
constexpr size_t kMaxFileBytes = 256 * 1024;

SandboxSettings g_settings;

// Tests byte by byte, so a space, a slash, a quote or a non-ASCII letter fails, and so does empty
// text. The limit is inclusive: with 64, an id of 64 bytes passes.
bool IsPlain(const std::string& text, size_t limit)
{
    if (text.empty() || text.size() > limit)
        return false;
    for (const char c : text)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-' || c == ':'))
            return false;
    return true;
}

// Queued steps and button actions hold a bare `this`, which relies on the one instance being the
// static in TheSandbox. No lock guards the members.
class Sandbox final : public GameKit
{
public:
    // An empty player id makes the sandbox act as a system without a local player: sign-in then
    // fails, with kErrorCommunications through the handler and kErrorCancelled through the
    // completion.
    bool HasLocalPlayerClass() const override { return !g_settings.playerID.empty(); }
    bool HasChallengeClass() const override { return HasLocalPlayerClass(); }
    std::string SystemVersion() const override { return g_settings.version; }

    bool IsAuthenticated() const override { return m_authenticated; }
    std::string PlayerID() const override { return m_authenticated ? g_settings.playerID : std::string(); }
    std::string Alias() const override { return m_authenticated ? g_settings.alias : std::string(); }
    bool IsUnderage() const override { return m_authenticated && g_settings.underage; }
    bool HasAuthenticateHandler() const override { return static_cast<bool>(m_handler); }

    void SetAuthenticateHandler(std::function<void(std::shared_ptr<LoginView>, int32_t)> handler) override
    {
        m_handler = std::move(handler);
        // The step uses m_handler as it stands when it runs, not the one passed in, so a handler
        // cleared before then is not called.
        Later([this] {
            if (!m_handler)
                return;
            if (!HasLocalPlayerClass()) {
                m_handler(nullptr, kErrorCommunications);
                return;
            }
            if (m_authenticated) {
                m_handler(nullptr, 0);
                return;
            }
            switch (g_settings.signIn) {
            case SandboxSignIn::Auto:
                // Signing in first means the observer has run and IsAuthenticated is true by the
                // time the handler hears of success.
                SignIn();
                m_handler(nullptr, 0);
                break;
            case SandboxSignIn::View: {
                auto view = std::make_shared<LoginView>();
                view->title = "Sign in to Game Center as " + g_settings.alias + "?";
                // Nobody is signed in yet: the handler passes the view to PresentLoginView, and
                // Answer completes the sign-in.
                m_handler(view, 0);
                break;
            }
            case SandboxSignIn::Refuse:
                m_handler(nullptr, kErrorCancelled);
                break;
            }
        });
    }

    void AuthenticateWithCompletion(std::function<void(int32_t)> completion) override
    {
        Later([this, completion = std::move(completion)] {
            // This path has no view to offer, so View signs in at once just as Auto does.
            const bool refuse = !HasLocalPlayerClass() || g_settings.signIn == SandboxSignIn::Refuse;
            if (!refuse && !m_authenticated)
                SignIn();
            if (completion)
                completion(refuse ? kErrorCancelled : 0);
        });
    }

    void SetAuthenticationObserver(std::function<void()> observer) override { m_observer = std::move(observer); }

    void PresentLoginView(const std::shared_ptr<LoginView>& view) override
    {
        if (!view)
            return;
        // Only one box is up at a time. The old one must be dismissed before m_box is overwritten,
        // which frees its screen.
        CloseBox();
        m_box = std::make_unique<shell::TextScreen>();
        m_box->text = view->title;
        m_box->background = {0.1f, 0.2f, 0.1f, 1.0f};
        shell::Button yes;
        yes.title = "Sign In";
        yes.action = [this] { Answer(true); };
        shell::Button no;
        no.title = "Cancel";
        no.action = [this] { Answer(false); };
        m_box->buttons = {yes, no};
        m_box->closable = false;
        m_loginBox = true;
        // The screen is handed over as a raw pointer; m_box keeps it alive until CloseBox.
        shell::PresentTextScreen(m_box.get());
    }

    void ShowGameCenterView() override
    {
        CloseBox();
        m_box = std::make_unique<shell::TextScreen>();
        std::string text = "Game Center: " + (m_authenticated ? g_settings.alias : std::string("not signed in"));
        for (const Achievement& achievement : m_achievements) {
            char line[64];
            // 41.5 becomes " 41.50%". Percents in the list lie within 0 to 100, so the buffer is
            // ample.
            std::snprintf(line, sizeof line, " %.2f%%", achievement.percentComplete);
            text += "\n" + achievement.identifier + line;
        }
        m_box->text = text;
        shell::Button done;
        done.title = "Done";
        done.action = [this] { CloseBox(); };
        m_box->buttons = {done};
        m_box->closable = false;
        m_loginBox = false;
        shell::PresentTextScreen(m_box.get());
    }

    void LoadAchievements(std::function<void(const std::vector<Achievement>&, int32_t)> done) override
    {
        // The callback gets the sandbox's own list by reference; copy what must outlast the call,
        // since a later report or reset changes it.
        Later([this, done = std::move(done)] {
            if (!done)
                return;
            if (!m_authenticated)
                done({}, kErrorNotAuthenticated);
            else
                done(m_achievements, 0);
        });
    }

    void ReportAchievement(const Achievement& achievement, bool, std::function<void(int32_t)> done) override
    {
        // The achievement is captured by value because the caller's object may be gone when the
        // step runs. Whether the player is signed in is also judged then, not at the call.
        Later([this, achievement, done = std::move(done)] {
            // A NaN or an infinity has to be refused before Store, whose clamp would turn it into
            // a plausible 0 or 100.
            int32_t error = 0;
            if (!m_authenticated)
                error = kErrorNotAuthenticated;
            else if (!IsPlain(achievement.identifier, 200) || !std::isfinite(achievement.percentComplete))
                error = kErrorCommunications;
            else
                Store(achievement);
            if (done)
                done(error);
        });
    }

    void SetChallengeDelegate(ChallengeDelegate* delegate) override { m_challenges = delegate; }

    // CloseBox leaves m_loginBox as it was, so the flag means something only while m_box is set.
    std::string AskedText() const { return m_box && m_loginBox ? m_box->text : std::string(); }

    // Answers the login box as its buttons do; false when none is up, and the achievements view
    // does not count. A sign-in is told through the observer alone, a cancel through the handler.
    bool Answer(bool signIn)
    {
        if (!m_box || !m_loginBox)
            return false;
        // Closed before anyone is told, so a box presented by the observer or the handler stays
        // up.
        CloseBox();
        if (signIn) {
            SignIn();
        } else if (m_handler) {
            m_handler(nullptr, kErrorCancelled);
        }
        return true;
    }

    void Reset()
    {
        CloseBox();
        m_authenticated = false;
        m_handler = nullptr;
        m_observer = nullptr;
        m_challenges = nullptr;
        // Load leaves the list alone when the file is absent or rejected, so the old entries must
        // go first.
        m_achievements.clear();
        m_fileWritable = false;
        // Disowns the steps still in the queue, which would otherwise answer with the new
        // settings.
        ++m_generation;
        Load();
    }

private:
    // Queues a step tagged with the current generation. A step queued at generation 3 does nothing
    // if a reset has made it 4 by the time it runs.
    void Later(std::function<void()> step)
    {
        const uint64_t generation = m_generation;
        shell::MainQueue::Async([this, generation, step = std::move(step)] {
            if (generation == m_generation)
                step();
        });
    }

    void SignIn()
    {
        // Set before the observer is called, so that it can already read the player's id and
        // alias.
        m_authenticated = true;
        if (m_observer)
            m_observer();
    }

    void CloseBox()
    {
        if (m_box)
            shell::DismissTextScreen(m_box.get());
        m_box.reset();
    }

    void Load()
    {
        const std::string& path = g_settings.achievementsFile;
        m_fileWritable = !path.empty();
        struct stat info {};
        // With a path set but no file there yet, the list stays empty and m_fileWritable stays
        // true, so the first Store can create the file.
        if (!m_fileWritable || ::stat(path.c_str(), &info) != 0)
            return;
        std::string error = path + " is open to other users or too large";
        bool loaded = false;
        // No permission bit for group or others may be set: mode 0600 passes, 0640 leaves 040 and
        // fails.
        if ((info.st_mode & 077) == 0 && info.st_size >= 0 && static_cast<size_t>(info.st_size) <= kMaxFileBytes) {
            std::ifstream file(path, std::ios::binary);
            std::ostringstream text;
            text << file.rdbuf();
            loaded = file && ParseAchievementsFile(text.str(), m_achievements, &error);
        }
        if (!loaded) {
            std::fprintf(stderr, "game center sandbox: %s; the file is kept and nothing is stored this run\n",
                         error.c_str());
            // Keeps Store from replacing a file that was not taken in with a list that lacks its
            // entries.
            m_fileWritable = false;
        }
    }

    void Store(const Achievement& achievement)
    {
        // Clamps to the range the file parser accepts: 130 becomes 100, -5 becomes 0.
        const double percent = std::fmin(100.0, std::fmax(0.0, achievement.percentComplete));
        bool found = false;
        for (Achievement& known : m_achievements)
            if (known.identifier == achievement.identifier) {
                // Progress never goes back: with 40 stored, a report of 25 leaves 40. The known
                // entry also keeps its own hidden flag.
                known.percentComplete = std::fmax(known.percentComplete, percent);
                found = true;
            }
        if (!found) {
            Achievement added = achievement;
            added.percentComplete = percent;
            m_achievements.push_back(added);
        }
        // A failed write is only logged: the progress stays in memory, and the next Store tries
        // the whole list again.
        if (m_fileWritable && !shell::ReplacePrivateFile(g_settings.achievementsFile, WriteAchievementsFile(m_achievements)))
            std::fprintf(stderr, "game center sandbox: cannot write %s\n", g_settings.achievementsFile.c_str());
    }

    bool m_authenticated = false;
    std::function<void(std::shared_ptr<LoginView>, int32_t)> m_handler;
    std::function<void()> m_observer;
    ChallengeDelegate* m_challenges = nullptr;
    std::vector<Achievement> m_achievements;
    std::unique_ptr<shell::TextScreen> m_box;
    bool m_loginBox = false;
    bool m_fileWritable = false;
    uint64_t m_generation = 0;
};

// Built on first use without reading any file; Load runs only through Reset.
Sandbox& TheSandbox()
{
    static Sandbox sandbox;
    return sandbox;
}

GameKit* g_kit = nullptr;

} // namespace

GameKit& DefaultGameKit()
{
    return g_kit ? *g_kit : TheSandbox();
}

void SetGameKit(GameKit* kit)
{
    g_kit = kit;
}

void SetSandboxSettings(const SandboxSettings& settings)
{
    g_settings = settings;
    // Must follow the assignment, because Load takes the file's path from g_settings.
    TheSandbox().Reset();
}

const SandboxSettings& GetSandboxSettings()
{
    return g_settings;
}

void ResetSandboxForTesting()
{
    g_settings = SandboxSettings();
    TheSandbox().Reset();
}

std::string SandboxAskedText()
{
    return TheSandbox().AskedText();
}

bool SandboxAnswerAsked(bool signIn)
{
    return TheSandbox().Answer(signIn);
}

// Overlays the "gameCenter" object on the settings already in `out`: absent keys keep their
// values, and without that object the call succeeds and changes nothing.
bool ParseSandboxSettings(const std::string& text, SandboxSettings& out, std::string* error)
{
    const auto fail = [error](const std::string& why) {
        if (error)
            *error = "online settings: " + why;
        return false;
    };
    // With exceptions off, malformed text comes back as a discarded value, which the next check
    // catches.
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object())
        return fail("not a JSON object");
    const auto gc = root.find("gameCenter");
    if (gc == root.end())
        return true;
    if (!gc->is_object())
        return fail("\"gameCenter\" is not an object");
    // Work goes on in a copy, so a failure halfway leaves `out` as it was.
    SandboxSettings settings = out;
    if (const auto player = gc->find("player"); player != gc->end()) {
        if (!player->is_object() || !player->contains("id") || !(*player)["id"].is_string())
            return fail("\"gameCenter\": \"player\" needs an \"id\"");
        settings.playerID = (*player)["id"].get<std::string>();
        if (!IsPlain(settings.playerID, 64))
            return fail("\"gameCenter\": the player id is not plain");
        // A new player without an alias shows the id, not the alias held before.
        settings.alias = settings.playerID;
        if (const auto alias = player->find("alias"); alias != player->end()) {
            if (!alias->is_string() || alias->get<std::string>().size() > 100)
                return fail("\"gameCenter\": the alias is not a short text");
            settings.alias = alias->get<std::string>();
        }
        if (const auto underage = player->find("underage"); underage != player->end()) {
            if (!underage->is_boolean())
                return fail("\"gameCenter\": \"underage\" is not true or false");
            settings.underage = underage->get<bool>();
        }
    }
    if (const auto version = gc->find("version"); version != gc->end()) {
        if (!version->is_string() || version->get<std::string>().empty() || version->get<std::string>().size() > 16 ||
            version->get<std::string>().find_first_not_of("0123456789.") != std::string::npos)
            return fail("\"gameCenter\": \"version\" is not a version text");
        settings.version = version->get<std::string>();
    }
    if (const auto signIn = gc->find("signIn"); signIn != gc->end()) {
        // A value that is not text becomes an empty string, matches no mode and ends in the last
        // branch.
        const std::string value = signIn->is_string() ? signIn->get<std::string>() : std::string();
        if (value == "auto")
            settings.signIn = SandboxSignIn::Auto;
        else if (value == "view")
            settings.signIn = SandboxSignIn::View;
        else if (value == "refuse")
            settings.signIn = SandboxSignIn::Refuse;
        else
            return fail("\"gameCenter\": \"signIn\" is none of auto, view, refuse");
    }
    if (const auto file = gc->find("achievementsFile"); file != gc->end()) {
        if (!file->is_string())
            return fail("\"gameCenter\": \"achievementsFile\" is not a text");
        settings.achievementsFile = file->get<std::string>();
    }
    out = settings;
    return true;
}

// All or nothing: one bad entry refuses the whole file and leaves `out` untouched.
bool ParseAchievementsFile(const std::string& text, std::vector<Achievement>& out, std::string* error)
{
    const auto fail = [error](const std::string& why) {
        if (error)
            *error = "achievements file: " + why;
        return false;
    };
    const json root = json::parse(text, nullptr, false);
    if (root.is_discarded() || !root.is_object() || !root.contains("achievements") ||
        !root["achievements"].is_array())
        return fail("no \"achievements\" array");
    std::vector<Achievement> achievements;
    for (const json& entry : root["achievements"]) {
        if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string() || !entry.contains("percent") ||
            !entry["percent"].is_number())
            return fail("an achievement lacks its \"id\" or \"percent\"");
        Achievement achievement;
        achievement.identifier = entry["id"].get<std::string>();
        achievement.percentComplete = entry["percent"].get<double>();
        // The negated comparisons also turn away a NaN, which a plain `< 0.0 || > 100.0` would let
        // through.
        if (!IsPlain(achievement.identifier, 200) || !(achievement.percentComplete >= 0.0) ||
            !(achievement.percentComplete <= 100.0))
            return fail("an achievement is not valid");
        if (entry.contains("hidden")) {
            if (!entry["hidden"].is_boolean())
                return fail("\"hidden\" is not true or false");
            achievement.hidden = entry["hidden"].get<bool>();
        }
        // Store looks entries up by identifier and counts on there being one for each.
        for (const Achievement& known : achievements)
            if (known.identifier == achievement.identifier)
                return fail("\"" + achievement.identifier + "\" is listed twice");
        achievements.push_back(achievement);
    }
    out = std::move(achievements);
    return true;
}

// Writes the form ParseAchievementsFile reads; an empty list gives an empty "achievements" array,
// which parses again.
std::string WriteAchievementsFile(const std::vector<Achievement>& achievements)
{
    json list = json::array();
    for (const Achievement& achievement : achievements)
        list.push_back(
            {{"id", achievement.identifier}, {"percent", achievement.percentComplete}, {"hidden", achievement.hidden}});
    return json{{"achievements", list}}.dump();
}

} // namespace platform::gamecenter
