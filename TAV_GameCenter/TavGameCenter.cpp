/*
 * Puts GameKit behind records and events that the game polls: kit callbacks write a state number
 * into the caller's record or append to an event queue. One Module holds the shared state.
 * Initialise detects what the system supports and attaches the observers, Authenticate signs in,
 * and the achievement calls are refused until authenticationState is 4. In the records, 4 means
 * running, 5 done, 3 failed, 1 a login view is ready and 2 a partly loaded list. The records
 * belong to the caller, so late callbacks are held off by ForgetRequest and by the generation
 * number.
 */
#include "TavGameCenter.h"

#include "GameKit.h"
#include "TavAssert.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <set>

namespace {

using platform::gamecenter::GameKit;

void Copy(TavStringT& out, const std::string& text)
{
    out.AssignCString(text.c_str());
}

void CopyChallenge(TavGameCenterChallenge& out, const platform::gamecenter::Challenge& in)
{
    Copy(out.receivingPlayer, in.receivingPlayerID);
    Copy(out.issuingPlayer, in.issuingPlayerID);
    Copy(out.message, in.message);
    Copy(out.issueDate, in.issueDate);
    Copy(out.completionDate, in.completionDate);
    out.state = in.state;
}

// Turns the kit's challenge callbacks into queued events. The kit is given a raw pointer to it, so
// the Module owns it and must detach it before freeing it.
class ChallengeEvents final : public platform::gamecenter::ChallengeDelegate
{
public:
    void LocalPlayerDidReceiveChallenge(const platform::gamecenter::Challenge& challenge) override
    {
        Queue(TavGameCenterEvent::kChallengeReceived, challenge);
    }
    void LocalPlayerDidCompleteChallenge(const platform::gamecenter::Challenge& challenge) override
    {
        Queue(TavGameCenterEvent::kChallengeCompletedLocally, challenge);
    }
    void RemotePlayerDidCompleteChallenge(const platform::gamecenter::Challenge& challenge) override
    {
        Queue(TavGameCenterEvent::kChallengeCompletedRemotely, challenge);
    }

private:
    static void Queue(int32_t type, const platform::gamecenter::Challenge& in)
    {
        // A local is enough, since AddNewEvent copies the challenge into the event.
        TavGameCenterChallenge challenge;
        CopyChallenge(challenge, in);
        TavGameCenter::AddNewEvent(type, 4, &challenge);
    }
};

struct Module {
    // Set by DetectSupport; entry 0 is the condition for the other three. IsSupported numbers them
    // from 1.
    bool flags[4] = {};
    bool started = false;
    // 0 before any answer, 2 not signed in, 4 signed in.
    int32_t authenticationState = 0;
    TavGameCenterAuthRequest* pendingAuthentication = nullptr;
    // The view from the latest handler call, kept until the game asks to present it; null when the
    // kit offered none.
    std::shared_ptr<platform::gamecenter::LoginView> loginView;
    // Stays set after a load has ended, so whether a load is running is told by the list's own
    // state.
    TavGameCenterAchievementList* pendingList = nullptr;
    // Report records whose report runs.
    std::set<const TavGameCenterRequest*> reports;
    // Kept when the player signs out, so that the next sign-in can be compared with it.
    TavStringT playerId;
    TavStringT alias;
    uint8_t underage = 0;
    std::deque<TavGameCenterEvent> events;
    std::unique_ptr<ChallengeEvents> challenges;
    // Bumped at shut-down: outcomes of an earlier start are dropped.
    uint64_t generation = 0;
};

Module& M()
{
    static Module module;
    return module;
}

GameKit& Kit()
{
    return platform::gamecenter::DefaultGameKit();
}

bool AtLeast(const std::string& version, const char* literal)
{
    return TavGameCenter::CompareVersions(version.c_str(), literal) >= 0;
}

// Flags are cleared first so that a repeated start keeps nothing from the last one. With a local
// player class, version "5.1" sets entries 0 and 3 and leaves 1 and 2 false.
void DetectSupport()
{
    Module& m = M();
    for (bool& flag : m.flags)
        flag = false;
    const std::string version = Kit().SystemVersion();
    m.flags[0] = Kit().HasLocalPlayerClass() && AtLeast(version, "4.1");
    if (!m.flags[0])
        return;
    m.flags[1] = Kit().HasChallengeClass() && AtLeast(version, "6.0");
    m.flags[2] = AtLeast(version, "6.0");
    m.flags[3] = AtLeast(version, "5.0");
}

void RefreshLocalPlayer()
{
    Copy(M().playerId, Kit().PlayerID());
    Copy(M().alias, Kit().Alias());
    M().underage = Kit().IsUnderage() ? 1 : 0;
}

void FillRequest(TavGameCenterAuthRequest& request)
{
    request.playerId = M().playerId;
    request.alias = M().alias;
    request.underage = M().underage;
}

// Runs when the kit reports a change of sign-in. A sign-in that a waiting record asked for is
// answered in that record and queues no event; any other sign-in becomes an event.
void OnAuthenticationChanged()
{
    Module& m = M();
    if (!Kit().IsAuthenticated()) {
        m.authenticationState = 2;
        // Only a request still running fails here. One in state 1 has its login view ready and
        // goes on waiting for the player.
        if (m.pendingAuthentication && m.pendingAuthentication->GetState() == 4)
            m.pendingAuthentication->SetState(3);
        return;
    }
    // Must be read before RefreshLocalPlayer overwrites it.
    const std::string previous = m.playerId.CStr();
    RefreshLocalPlayer();
    m.authenticationState = 4;
    // The first sign-in has no previous id and so is not a change: "" to "A" is a plain sign-in,
    // "A" to "B" is another player.
    const bool changed = !previous.empty() && previous != m.playerId.CStr();
    // A request whose login view is up is answered by this sign-in as well.
    TavGameCenterAuthRequest* pending = m.pendingAuthentication;
    if (pending && (pending->GetState() == 4 || pending->GetState() == 1)) {
        FillRequest(*pending);
        pending->SetState(5);
        m.pendingAuthentication = nullptr;
        return;
    }
    TavGameCenter::AddNewEvent(changed ? TavGameCenterEvent::kSignedInAsAnotherPlayer : TavGameCenterEvent::kSignedIn,
                               4, nullptr);
}

void CacheAchievements(TavGameCenterAchievementList& list,
                       const std::vector<platform::gamecenter::Achievement>& achievements)
{
    list.count = static_cast<int32_t>(achievements.size());
    if (list.count < 1)
        return;
    list.entries.clear();
    list.entries.reserve(achievements.size());
    for (const platform::gamecenter::Achievement& in : achievements) {
        TavGameCenterAchievement entry;
        Copy(entry.identifier, in.identifier);
        entry.hidden = in.hidden ? 1 : 0;
        entry.percentComplete = static_cast<float>(in.percentComplete);
        list.entries.push_back(entry);
    }
}

} // namespace

TavGameCenterRequest::~TavGameCenterRequest()
{
    // Callbacks hold the record's plain address, so it must be withdrawn before the memory goes.
    TavGameCenter::ForgetRequest(this);
}

// Gives 0 both for an unknown identifier and for an achievement without progress. Lengths are
// compared first, so memcmp stays inside both strings.
float TavGameCenterAchievementList::FindAchievement(const TavGameCenterAchievementList& list,
                                                    const TavStringT& identifier)
{
    for (const TavGameCenterAchievement& entry : list.entries)
        if (entry.identifier.GetLength() == identifier.GetLength() &&
            std::memcmp(entry.identifier.CStr(), identifier.CStr(), identifier.GetLength()) == 0)
            return entry.percentComplete;
    return 0.0f;
}

// Compares number by number, not as text, so "10.0" is above "9.3". A missing part counts as 0,
// which makes "6" equal to "6.0".
int32_t TavGameCenter::CompareVersions(const char* a, const char* b)
{
    // Reads one number and moves p past it and its dot. At the end of the string it returns 0 and
    // stays there, which lets the shorter version be padded with zeros.
    const auto component = [](const char*& p) {
        long value = 0;
        while (*p >= '0' && *p <= '9') {
            // Stops the value growing beyond seven digits, so a long run of digits cannot
            // overflow; the remaining digits are still skipped.
            if (value < 1000000)
                value = value * 10 + (*p - '0');
            ++p;
        }
        // Text that is not a number ends the version.
        if (*p == '.')
            ++p;
        else if (*p)
            p += std::strlen(p);
        return value;
    };
    while (*a || *b) {
        const long partA = component(a);
        const long partB = component(b);
        if (partA != partB)
            return partA < partB ? -1 : 1;
    }
    return 0;
}

int32_t TavGameCenter::Initialise()
{
    DetectSupport();
    Module& m = M();
    if (!m.flags[0])
        return 0;
    Kit().SetAuthenticationObserver(&OnAuthenticationChanged);
    m.playerId.Clear();
    m.alias.Clear();
    m.underage = 0;
    if (m.flags[1]) {
        m.challenges = std::make_unique<ChallengeEvents>();
        Kit().SetChallengeDelegate(m.challenges.get());
    }
    m.started = true;
    return 1;
}

void TavGameCenter::Deinitialise()
{
    Module& m = M();
    if (!m.flags[0])
        return;
    Kit().SetAuthenticationObserver(nullptr);
    // Both observers are detached before the delegate object is freed below, as the kit would
    // otherwise keep a dangling pointer.
    Kit().SetChallengeDelegate(nullptr);
    m.challenges.reset();
    m.playerId.Clear();
    m.alias.Clear();
    m.events.clear();
    m.authenticationState = 0;
    m.pendingAuthentication = nullptr;
    m.pendingList = nullptr;
    m.reports.clear();
    m.loginView.reset();
    m.started = false;
    // Callbacks already handed to the kit carry the old number and return without touching
    // anything.
    ++m.generation;
}

bool TavGameCenter::IsSupported(int32_t index)
{
    if (index < 1 || index > 4)
        TAV_FATAL("TavGameCenter::IsSupported: no support flag %d", index);
    return M().flags[index - 1];
}

int32_t TavGameCenter::GetAuthenticationState()
{
    return M().authenticationState;
}

// Tracks one request, the latest passed. A player already signed in is answered before returning;
// otherwise the outcome comes later through the handler, the completion or
// OnAuthenticationChanged.
void TavGameCenter::Authenticate(TavGameCenterAuthRequest& request)
{
    Module& m = M();
    m.pendingAuthentication = &request;
    request.SetState(4);
    // Only the leading number counts: "6.1.3" reads as 6.1.
    const float version = std::strtof(Kit().SystemVersion().c_str(), nullptr);
    if (Kit().IsAuthenticated()) {
        RefreshLocalPlayer();
        FillRequest(request);
        request.SetState(5);
        m.pendingAuthentication = nullptr;
        m.authenticationState = 4;
        return;
    }
    const uint64_t generation = m.generation;
    if (version >= 6.0f) {
        // The handler is installed once. A later request can only report what it left behind: 1
        // when a login view is held, else 3.
        if (Kit().HasAuthenticateHandler()) {
            request.SetState(m.loginView ? 1 : 3);
            return;
        }
        Kit().SetAuthenticateHandler(
            [generation](std::shared_ptr<platform::gamecenter::LoginView> view, int32_t) {
                Module& state = M();
                if (generation != state.generation)
                    return;
                // Stored even when null, so PresentViewController does not show a view the kit has
                // withdrawn.
                state.loginView = view;
                if (view && state.pendingAuthentication)
                    state.pendingAuthentication->SetState(1);
            });
        return;
    }
    // Handles failure only; success is left to OnAuthenticationChanged, which also fills in the
    // player.
    Kit().AuthenticateWithCompletion([generation](int32_t error) {
        Module& state = M();
        if (generation != state.generation || !error || !state.pendingAuthentication)
            return;
        state.pendingAuthentication->SetState(3);
        state.pendingAuthentication = nullptr;
    });
}

void TavGameCenter::PresentViewController()
{
    if (M().loginView)
        Kit().PresentLoginView(M().loginView);
}

void TavGameCenter::ShowGameCenterView()
{
    Kit().ShowGameCenterView();
}

int32_t TavGameCenter::LoadAchievements(TavGameCenterAchievementList& list)
{
    Module& m = M();
    // A refused call returns 0 and leaves the list passed in untouched.
    if ((m.pendingList && m.pendingList->GetState() == 4) || m.authenticationState != 4)
        return 0;
    m.pendingList = &list;
    list.entries.clear();
    list.count = 0;
    list.SetState(4);
    const uint64_t generation = m.generation;
    Kit().LoadAchievements(
        [generation, target = &list](const std::vector<platform::gamecenter::Achievement>& achievements,
                                     int32_t error) {
            Module& state = M();
            // A destroyed list has been cleared from pendingList, so this comparison must come
            // before target is used.
            if (generation != state.generation || state.pendingList != target)
                return;
            // Cached even on an error, since the kit may deliver part of the list: three entries
            // with an error end in state 2, none with an error in state 3.
            CacheAchievements(*target, achievements);
            if (!error)
                target->SetState(5);
            else
                target->SetState(achievements.empty() ? 3 : 2);
        });
    return 1;
}

// Loads the held achievements first and reports only an improvement. A return of 1 means the work
// was started; the outcome is in the record's state.
int32_t TavGameCenter::ReportAchievement(TavGameCenterAchievementRequest& request, const TavStringT& identifier,
                                         float percent)
{
    Module& m = M();
    if (m.authenticationState != 4)
        return 0;
    request.SetState(4);
    request.identifier = identifier;
    request.percent = percent;
    // Must come before the load, because `alive` looks for the record in this set.
    m.reports.insert(&request);
    platform::gamecenter::Achievement achievement;
    achievement.identifier = identifier.CStr();
    achievement.percentComplete = percent;
    const bool banner = m.flags[3];
    const uint64_t generation = m.generation;
    TavGameCenterAchievementRequest* target = &request;
    // Compares the address without following it, so it may be asked about a record that no longer
    // exists.
    const auto alive = [generation, target] {
        return generation == M().generation && M().reports.count(target) != 0;
    };
    const auto end = [target](int32_t state) {
        target->SetState(state);
        M().reports.erase(target);
    };
    Kit().LoadAchievements([alive, end, achievement, banner](
                               const std::vector<platform::gamecenter::Achievement>& held, int32_t error) {
        if (!alive())
            return;
        if (error) {
            end(3);
            return;
        }
        for (const platform::gamecenter::Achievement& known : held)
            if (known.identifier == achievement.identifier && known.percentComplete >= achievement.percentComplete) {
                end(3);
                return;
            }
        Kit().ReportAchievement(achievement, banner, [alive, end](int32_t reportError) {
            // Asked again, as the record may have been destroyed or the module shut down while the
            // report ran.
            if (alive())
                end(reportError ? 3 : 5);
        });
    });
    return 1;
}

// Hands out the oldest event first; with none waiting it returns 0 and leaves `out` as it was.
int32_t TavGameCenter::GetNextEvent(TavGameCenterEvent& out)
{
    if (M().events.empty())
        return 0;
    out = M().events.front();
    M().events.pop_front();
    return 1;
}

void TavGameCenter::AddNewEvent(int32_t type, int32_t status, const TavGameCenterChallenge* challenge)
{
    if (type < 1 || type > 5)
        TAV_FATAL("TavGameCenter::AddNewEvent: no event type %d", type);
    TavGameCenterEvent event;
    // Only types 3 to 5 carry a challenge; one passed with a sign-in event is ignored.
    if (type >= 3 && challenge)
        event.challenge = *challenge;
    // The player at the time of queueing, so an event read after a change of player still names
    // the earlier one.
    event.playerId = M().playerId;
    event.alias = M().alias;
    event.type = type;
    event.status = status;
    M().events.push_back(event);
}

// Called from the base destructor, when the derived part is already gone, so the pointer may only
// be compared. A record that was never started is simply not found.
void TavGameCenter::ForgetRequest(const TavGameCenterRequest* request)
{
    Module& m = M();
    if (m.pendingAuthentication == request)
        m.pendingAuthentication = nullptr;
    if (m.pendingList == request)
        m.pendingList = nullptr;
    m.reports.erase(request);
}
