/*
 * Runs the interaction list and the touch manager together and compares the exact order of
 * updates, ends, deletions and gesture calls. Probes and the gesture handler write to one shared
 * log, which several tests clear once their set-up is done. Fingers go into the touch manager
 * first; a probe copied from a finger then takes over its id, and a child made from a probe waits
 * in the pending queue until InteractionList::Update installs it. The touch manager owns the
 * records it is given and deletes them.
 */
#include "Interactions/InteractionList.h"

#include "Interactions/Interaction.h"
#include "TouchManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> g_log;

// An interaction that says what happens to it.
class Probe : public Interaction {
public:
    Probe(const ExtendedTouchEvent& touch, const char* name, const platform::physics::Actor* held = nullptr)
        : Interaction(touch), m_name(name), m_held(held)
    {
    }
    ~Probe() override { g_log.push_back(std::string(m_name) + " deleted"); }
    void Update(float) override { g_log.push_back(std::string(m_name) + " update"); }
    void End() override
    {
        // Logged on every call, so a second End on the same probe would show up in the compared
        // log.
        g_log.push_back(std::string(m_name) + " end");
        m_held = nullptr; // released
    }
    // Compares addresses only, so a test can pass a made-up actor; a null never matches a probe
    // that holds nothing.
    bool HoldsActor(const platform::physics::Actor* actor) override { return actor && actor == m_held; }
    void* GetTargetObject() override { return m_object; }
    void* GetTargetActor() override { return m_object; }

    void* m_object = nullptr;

private:
    // Not copied: the text must outlive the probe, as the string literals passed here do.
    const char* m_name;
    const platform::physics::Actor* m_held;
};

// Built from a parent: the constructor takes the parent as its touch.
struct Child : Probe {
    // Any id other than 1 or 2 is logged as child6, so a test with another parent id needs its own
    // name here.
    explicit Child(const ExtendedTouchEvent& parent) : Probe(parent, parent.touchId == 1 ? "child1" : parent.touchId == 2 ? "child2" : "child6") {}
};

// The returned pointer is good only until a record with the same id replaces the finger.
ExtendedTouchEvent* AddFinger(uintptr_t id, int32_t gesture)
{
    auto* touch = new ExtendedTouchEvent();
    touch->touchId = id;
    touch->gestureState = gesture;
    TouchManager::AddExtendedTouchEvent(touch);
    return touch;
}

// A handler that logs the gestures it is handed, with the permissions and
// the before-tap call a test sets; by default it logs the finger's id.
class LoggingHandler final : public InteractionList::GestureHandler {
public:
    void OnTap(ExtendedTouchEvent* touch) override { g_log.push_back(Named("tap", touch)); }
    void OnHold(ExtendedTouchEvent* touch) override { g_log.push_back(Named("hold", touch)); }
    bool TapAllowed() const override { return tapAllowed; }
    bool HoldAllowed() const override { return holdAllowed; }
    void BeforeTap() override
    {
        if (logBeforeTap)
            g_log.push_back("close");
    }

    bool withId = true;
    bool tapAllowed = true, holdAllowed = true;
    bool logBeforeTap = false;

private:
    std::string Named(const char* gesture, const ExtendedTouchEvent* touch) const
    {
        return withId ? std::string(gesture) + " " + std::to_string(touch->touchId) : std::string(gesture);
    }
};

// The probe carries the id of the finger it was copied from, so adding it drops that finger's
// record instead of making a second one.
Probe* Install(Probe* probe)
{
    TouchManager::AddExtendedTouchEvent(probe);
    return probe;
}

class InteractionListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log.clear();
        InteractionList::SetGestureHandler(&handler);
    }
    // Switching back on matters because the enabled state outlives a test. The handler is a member
    // of the fixture, so its address has to be taken back before the fixture is destroyed.
    void TearDown() override
    {
        InteractionList::SetEnabled(true);
        TouchManager::Deinitialise();
        InteractionList::SetGestureHandler(nullptr);
    }

    LoggingHandler handler;
};

// Interactions are updated before gestures are handed out. Finger 2 is undecided and finger 4 has
// become a probe, so neither is offered; finger 3's tap is gone by the second frame while finger
// 1's hold repeats.
TEST_F(InteractionListTest, HoldIsOfferedEveryFrameAndTapOnceAndInteractionsAreNotOffered)
{
    AddFinger(1, ExtendedTouchEvent::kGestureHold);
    AddFinger(2, ExtendedTouchEvent::kGestureUndecided);
    ExtendedTouchEvent* tap = AddFinger(3, ExtendedTouchEvent::kGestureTap);
    tap->phase = ExtendedTouchEvent::kPhaseEnded;
    Install(new Probe(*AddFinger(4, ExtendedTouchEvent::kGestureHold), "probe"));
    for (int frame = 0; frame < 2; ++frame) {
        InteractionList::Update(0.1f);
        TouchManager::Update(0.1f);
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"probe update", "hold 1", "tap 3", "probe update", "hold 1"}));
}

// A refused tap is kept, not dropped: it goes through on the third update, the first with
// tapAllowed set. BeforeTap is held back with it, so nothing closes for a tap that is not
// delivered.
TEST_F(InteractionListTest, GesturesWaitForTheirPermissionsAndATapClosesTheCollectScreenFirst)
{
    handler.withId = false;
    handler.tapAllowed = false;
    handler.holdAllowed = false;
    handler.logBeforeTap = true;
    AddFinger(1, ExtendedTouchEvent::kGestureHold);
    AddFinger(2, ExtendedTouchEvent::kGestureTap);
    InteractionList::Update(0.1f);
    EXPECT_TRUE(g_log.empty());
    handler.holdAllowed = true;
    InteractionList::Update(0.1f);
    handler.tapAllowed = true;
    InteractionList::Update(0.1f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"hold", "hold", "close", "tap"}));
}

TEST_F(InteractionListTest, PendingInteractionsAreInstalledInQueueOrderInPlaceOfTheirParents)
{
    Probe* a = Install(new Probe(*AddFinger(1, ExtendedTouchEvent::kGestureHold), "a"));
    Probe* b = Install(new Probe(*AddFinger(2, ExtendedTouchEvent::kGestureHold), "b"));
    // Queued in the reverse of the parents' order, so the log can tell queue order from the order
    // the parents were installed in.
    Child* fromB = Interaction::CreateFromParent<Child>(*b);
    Child* fromA = Interaction::CreateFromParent<Child>(*a);
    EXPECT_FALSE(a->IsActive());
    EXPECT_FALSE(b->IsActive());
    EXPECT_EQ(InteractionList::GetPendingCount(), 2u);
    g_log.clear();
    InteractionList::Update(0.1f);
    // The ended parents are not updated; the children run, then replace their
    // parents in the order they were queued.
    EXPECT_EQ(g_log, (std::vector<std::string>{"child2 update", "child1 update", "b deleted", "a deleted"}));
    EXPECT_EQ(InteractionList::GetPendingCount(), 0u);
    ASSERT_EQ(TouchManager::GetCount(), 2u);
    // fromB comes first although a was added before b: a replacement goes to the end, not into its
    // parent's slot.
    EXPECT_EQ(TouchManager::GetFirst(), fromB);
    EXPECT_EQ(TouchManager::Find(1), fromA);
}

TEST_F(InteractionListTest, SwitchingOffLeavesPlainRecordsWithoutEndAndDeletesPendingOnce)
{
    ExtendedTouchEvent* finger = AddFinger(5, ExtendedTouchEvent::kGestureHold);
    finger->holdTime = 0.7f;
    finger->currentPosition = Vector4(0.3f, 0.4f, 0.0f, 0.0f);
    Probe* running = Install(new Probe(*finger, "running"));
    Probe* other = Install(new Probe(*AddFinger(6, ExtendedTouchEvent::kGestureHold), "other"));
    Interaction::CreateFromParent<Child>(*other);
    g_log.clear();
    (void)running;
    // Deletes running and other, so their pointers are dead from here on.
    InteractionList::SetEnabled(false);
    // The pending one is deleted (once), the others replaced; no End.
    EXPECT_EQ(g_log, (std::vector<std::string>{"child6 deleted", "running deleted", "other deleted"}));
    EXPECT_EQ(InteractionList::GetActiveList().GetCount(), 0u);
    EXPECT_EQ(InteractionList::GetPendingCount(), 0u);
    ASSERT_EQ(TouchManager::GetCount(), 2u);
    const ExtendedTouchEvent* plain = TouchManager::Find(5);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<const Interaction*>(plain), nullptr);
    EXPECT_EQ(plain->holdTime, 0.7f);
    EXPECT_EQ(plain->currentPosition.y, 0.4f);
    EXPECT_EQ(plain->gestureState, ExtendedTouchEvent::kGestureHold);
    // Nothing runs while off: no dispatch, no installs.
    g_log.clear();
    InteractionList::Update(0.1f);
    EXPECT_TRUE(g_log.empty());
    // On again: the holds are offered again.
    InteractionList::SetEnabled(true);
    InteractionList::Update(0.1f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"hold 5", "hold 6"}));
}

TEST_F(InteractionListTest, EndedInteractionsStayQueryableAndAreEndedOnce)
{
    const auto* actor = reinterpret_cast<const platform::physics::Actor*>(0x1000);
    int object = 0;
    Probe* holder = Install(new Probe(*AddFinger(1, ExtendedTouchEvent::kGestureHold), "holder", actor));
    holder->m_object = &object;
    Probe* bystander = Install(new Probe(*AddFinger(2, ExtendedTouchEvent::kGestureHold), "bystander"));
    EXPECT_TRUE(InteractionList::IsActorHeld(actor));
    EXPECT_TRUE(InteractionList::IsObjectInteracted(&object));
    EXPECT_EQ(InteractionList::CountInteractionsOn(&object), 1);
    // Null matches the interactions whose answer is null.
    EXPECT_EQ(InteractionList::CountInteractionsOn(nullptr), 1);
    g_log.clear();
    // Two calls each, yet one end per probe: EndAll passes over holder, which has already ended.
    InteractionList::EndInteractionsWithObject(&object);
    InteractionList::EndInteractionsWithObject(&object);
    InteractionList::EndAll();
    InteractionList::EndAll();
    EXPECT_EQ(g_log, (std::vector<std::string>{"holder end", "bystander end"}));
    // The probe's End dropped the actor, so this is false even though the ended probe is still in
    // the list.
    EXPECT_FALSE(InteractionList::IsActorHeld(actor));
    EXPECT_EQ(InteractionList::GetActiveList().GetCount(), 2u);
    g_log.clear();
    InteractionList::Update(0.1f);
    EXPECT_TRUE(g_log.empty()); // ended: not updated, not offered
    (void)bystander;
}

// The parent already stopped when the child was made from it, so it gets no end here. The pending
// child is not in the touch manager yet, but it is ended as well and deleted before the installed
// records. Every end comes before the first deletion.
TEST_F(InteractionListTest, LeavingTheMainGameEndsEveryInteractionThenDeletesEveryRecord)
{
    Install(new Probe(*AddFinger(1, ExtendedTouchEvent::kGestureHold), "held"));
    Probe* parent = Install(new Probe(*AddFinger(2, ExtendedTouchEvent::kGestureHold), "parent"));
    Interaction::CreateFromParent<Child>(*parent);
    g_log.clear();
    TouchManager::Deinitialise();
    EXPECT_EQ(g_log, (std::vector<std::string>{"held end", "child2 end", "child2 deleted", "held deleted",
                                               "parent deleted"}));
    EXPECT_TRUE(TouchManager::IsEmpty());
    EXPECT_EQ(InteractionList::GetActiveList().GetCount(), 0u);
}

} // namespace
