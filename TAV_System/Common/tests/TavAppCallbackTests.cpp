#include "TavAppCallback.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> g_calls;
const TavAppCallbackData* g_lastData = nullptr;

void First(int32_t event, const TavAppCallbackData* data)
{
    g_calls.push_back("1:" + std::to_string(event));
    g_lastData = data;
}
void Second(int32_t event, const TavAppCallbackData*)
{
    g_calls.push_back("2:" + std::to_string(event));
}
void Third(int32_t event, const TavAppCallbackData*)
{
    g_calls.push_back("3:" + std::to_string(event));
}
void Zero(int32_t event, const TavAppCallbackData*)
{
    g_calls.push_back("0:" + std::to_string(event));
}

class TavAppCallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        g_lastData = nullptr;
    }
    void TearDown() override
    {
        for (int32_t event = 0; event < kTavAppEventCount; ++event)
            for (auto function : {&First, &Second, &Third, &Zero})
                TavAppCallback::Remove(event, function);
        TavAppCallback::ResetHooks();
    }
};

TEST_F(TavAppCallbackTest, PriorityListsAreCalledOneTwoThree)
{
    TavAppCallback::Add(kTavAppEventEnteringForeground, &Third, 3);
    TavAppCallback::Add(kTavAppEventEnteringForeground, &First, 1);
    TavAppCallback::Add(kTavAppEventEnteringForeground, &Second, 2);
    TavAppCallback::Call(kTavAppEventEnteringForeground, nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:2", "2:2", "3:2"}));
}

TEST_F(TavAppCallbackTest, ListZeroIsNeverCalled)
{
    TavAppCallback::Add(kTavAppEventBecameActive, &Zero, 0);
    EXPECT_EQ(TavAppCallback::GetCount(kTavAppEventBecameActive, 0), 1);
    TavAppCallback::Call(kTavAppEventBecameActive, nullptr);
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(TavAppCallbackTest, AddAnswersTheListsCountAndKeepsRegistrationOrder)
{
    EXPECT_EQ(TavAppCallback::Add(kTavAppEventResignActive, &Second, 2), 1);
    EXPECT_EQ(TavAppCallback::Add(kTavAppEventResignActive, &First, 2), 2);
    EXPECT_EQ(TavAppCallback::Add(kTavAppEventResignActive, &Second, 2), 3);  // twice: two nodes
    EXPECT_EQ(TavAppCallback::Add(kTavAppEventResignActive, &Third, 3), 1);
    TavAppCallback::Call(kTavAppEventResignActive, nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"2:0", "1:0", "2:0", "3:0"}));
}

TEST_F(TavAppCallbackTest, RemoveTakesEveryNodeOfTheFunction)
{
    TavAppCallback::Add(kTavAppEventEnteredBackground, &First, 2);
    TavAppCallback::Add(kTavAppEventEnteredBackground, &First, 3);
    TavAppCallback::Add(kTavAppEventEnteredBackground, &Second, 2);
    TavAppCallback::Remove(kTavAppEventEnteredBackground, &First);
    EXPECT_EQ(TavAppCallback::GetCount(kTavAppEventEnteredBackground, 2), 1);
    EXPECT_EQ(TavAppCallback::GetCount(kTavAppEventEnteredBackground, 3), 0);
    TavAppCallback::Remove(kTavAppEventEnteredBackground, &Third);  // never added: no change
    TavAppCallback::Call(kTavAppEventEnteredBackground, nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"2:1"}));
}

TEST_F(TavAppCallbackTest, EventsWithoutARaiserAreStillCalled)
{
    TavAppCallback::Add(7, &First, 2);
    TavAppCallback::Call(7, nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"1:7"}));
}

TEST_F(TavAppCallbackTest, DataReachesTheListenersWithTheFullTime)
{
    TavAppCallback::Add(kTavAppEventEnteredBackground, &First, 2);
    TavAppCallbackData data;
    data.timeMilliseconds = 1'700'000'000'123;
    data.time = static_cast<float>(data.timeMilliseconds);
    TavAppCallback::Call(kTavAppEventEnteredBackground, &data);
    ASSERT_EQ(g_lastData, &data);
    EXPECT_EQ(g_lastData->timeMilliseconds, 1'700'000'000'123);
    EXPECT_EQ(g_lastData->text, nullptr);
}

void AddsThird(int32_t event, const TavAppCallbackData*)
{
    g_calls.push_back("adder");
    TavAppCallback::Add(event, &Third, 3);
}

TEST_F(TavAppCallbackTest, AFunctionAddedDuringTheCallToALaterListIsReached)
{
    TavAppCallback::Add(kTavAppEventMemoryWarning, &AddsThird, 2);
    TavAppCallback::Call(kTavAppEventMemoryWarning, nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"adder", "3:6"}));
    TavAppCallback::Remove(kTavAppEventMemoryWarning, &AddsThird);
}

// A listener that keeps its own name and the URL it was handed.
class NamedListener final : public TavAppListener {
public:
    explicit NamedListener(std::string name) : m_name(std::move(name)) {}
    void OnAppEvent(int32_t event, const TavAppCallbackData* data) override
    {
        g_calls.push_back(m_name + ":" + std::to_string(event));
        if (data && data->text)
            m_lastText = data->text;
    }
    const std::string& LastText() const { return m_lastText; }

private:
    std::string m_name;
    std::string m_lastText;
};

TEST_F(TavAppCallbackTest, ListenersShareTheListsWithTheFunctionsAndGetTheirData)
{
    NamedListener photo("photo");
    NamedListener gems("gems");
    EXPECT_EQ(TavAppCallback::Add(kTavAppEventOpenUrl, &Second, 2), 1);
    EXPECT_EQ(TavAppCallback::AddListener(kTavAppEventOpenUrl, &photo, 2), 2);
    EXPECT_EQ(TavAppCallback::AddListener(kTavAppEventOpenUrl, &gems, 1), 1);
    EXPECT_EQ(TavAppCallback::Add(kTavAppEventOpenUrl, &Third, 3), 1);
    TavAppCallbackData data;
    data.text = "tumbo://photo";
    TavAppCallback::Call(kTavAppEventOpenUrl, &data);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"gems:5", "2:5", "photo:5", "3:5"}));
    EXPECT_EQ(photo.LastText(), "tumbo://photo");
    EXPECT_EQ(gems.LastText(), "tumbo://photo");
    TavAppCallback::RemoveListener(kTavAppEventOpenUrl, &photo);
    TavAppCallback::RemoveListener(kTavAppEventOpenUrl, &gems);
}

TEST_F(TavAppCallbackTest, RemovingAListenerLeavesTheOthersAndTheFunctions)
{
    NamedListener a("a");
    NamedListener b("b");
    TavAppCallback::AddListener(kTavAppEventBecameActive, &a, 2);
    TavAppCallback::AddListener(kTavAppEventBecameActive, &a, 3);
    TavAppCallback::AddListener(kTavAppEventBecameActive, &b, 2);
    TavAppCallback::Add(kTavAppEventBecameActive, &First, 2);
    // Neither a function's removal nor a null one takes a listener.
    TavAppCallback::Remove(kTavAppEventBecameActive, nullptr);
    TavAppCallback::Remove(kTavAppEventBecameActive, &Second);
    TavAppCallback::RemoveListener(kTavAppEventBecameActive, nullptr);
    EXPECT_EQ(TavAppCallback::GetCount(kTavAppEventBecameActive, 2), 3);
    TavAppCallback::RemoveListener(kTavAppEventBecameActive, &a);
    EXPECT_EQ(TavAppCallback::GetCount(kTavAppEventBecameActive, 2), 2);
    EXPECT_EQ(TavAppCallback::GetCount(kTavAppEventBecameActive, 3), 0);
    TavAppCallback::Call(kTavAppEventBecameActive, nullptr);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b:3", "1:3"}));
    TavAppCallback::RemoveListener(kTavAppEventBecameActive, &b);
    EXPECT_EQ(TavAppCallback::GetCount(kTavAppEventBecameActive, 2), 1);
}

int64_t g_hookSlot = -1;
int64_t Hook(int32_t slot, const TavAppHookData* data, int32_t zero)
{
    g_hookSlot = slot;
    return data ? int64_t(data->framebuffer) + zero : 99;
}

TEST_F(TavAppCallbackTest, HooksAnswerZeroWhenEmpty)
{
    for (int32_t slot = 0; slot < TavAppCallback::kHookCount; ++slot)
        EXPECT_EQ(TavAppCallback::CallHook(slot, nullptr), 0);
    TavAppCallback::SetHook(2, &Hook);
    TavAppHookData data;
    data.framebuffer = 5;
    EXPECT_EQ(TavAppCallback::CallHook(2, &data), 5);
    EXPECT_EQ(g_hookSlot, 2);
    EXPECT_EQ(TavAppCallback::CallHook(2, nullptr), 99);
    TavAppCallback::ResetHooks();
    EXPECT_EQ(TavAppCallback::CallHook(2, &data), 0);
    EXPECT_EQ(TavAppCallback::CallHook(6, &data), 0);
    EXPECT_EQ(TavAppCallback::CallHook(-1, &data), 0);
}

TEST(TavAppCallbackDeathTest, UnknownEventOrPriorityStops)
{
    EXPECT_DEATH(TavAppCallback::Add(13, &First, 2), "application event 13 does not exist");
    EXPECT_DEATH(TavAppCallback::Add(1, &First, 4), "priority 4 is outside 0-3");
    EXPECT_DEATH(TavAppCallback::AddListener(1, nullptr, 2), "a null listener");
}

int g_notified = 0;
void Notified(void* data)
{
    g_notified += *static_cast<int*>(data);
}

TEST(TavSystemNotifyTest, AddCallbackAnswersTheListsCount)
{
    const int32_t before = TavSystemNotify::GetCount(0);
    EXPECT_EQ(TavSystemNotify::AddCallback(0, &Notified), before + 1);
    EXPECT_EQ(TavSystemNotify::AddCallback(0, &Notified), before + 2);
    int three = 3;
    TavSystemNotify::Call(0, &three);
    EXPECT_EQ(g_notified, 6);
    TavSystemNotify::RemoveCallback(0, &Notified);
    EXPECT_EQ(TavSystemNotify::GetCount(0), before);
    EXPECT_DEATH(TavSystemNotify::AddCallback(1, &Notified), "system notification kind 1 does not exist");
}

}  // namespace
