/*
 * Checks how URLs become host names, how monitors are shared and counted, and how reachability
 * flags turn into a status. A fixed probe answers with g_flags, so a test changes the network by
 * writing that variable and then running the reachability callbacks. The last test stands outside
 * the fixture and works without the fixed probe.
 */
#include "TavReachability.h"

#include "Reachability.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <string>

namespace pd = platform::device;

namespace {

uint32_t g_flags = 0;
// Ignores the host, so every monitor sees the same flags.
bool FixedProbe(const std::string&, uint32_t* out)
{
    *out = g_flags;
    return true;
}

class TavReachabilityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Probe and flags are set before Initialise, so no monitor can be added while another
        // probe is in force.
        pd::SetReachabilityProbe(&FixedProbe);
        g_flags = pd::kReachabilityReachable;
        TavReachability::Initialise();
    }
    void TearDown() override
    {
        TavReachability::Shutdown();
        // Drops the fixed probe so that it cannot answer for LoopbackHostIsReachable.
        pd::SetReachabilityProbe(nullptr);
    }
};

TEST_F(TavReachabilityTest, HostNames)
{
    // The scheme is matched in either case and removed, the host is lowercased, the port stays and
    // the path goes. A URL without a scheme is cut at its first slash.
    const struct {
        const char* url;
        const char* host;
    } cases[] = {
        {"https://Time.Example.COM/clock/?time=1", "time.example.com"},
        {"http://127.0.0.1:8080/x", "127.0.0.1:8080"},
        {"HTTP://a.b", "a.b"},
        {"plain.host/path", "plain.host"},
    };
    for (const auto& c : cases) {
        TavStringT host;
        TavReachability::GetHostName(c.url, host);
        EXPECT_STREQ(host.CStr(), c.host) << c.url;
    }
    TavStringT host;
    // Long names are cut: 400 letters come back as 255.
    TavReachability::GetHostName(("http://" + std::string(400, 'a')).c_str(), host);
    EXPECT_EQ(host.GetLength(), 255u);
}

TEST_F(TavReachabilityTest, MonitorsAreSharedByHost)
{
    const int32_t a = TavReachability::AddHost("https://svc.example/one");
    // Differs from the first URL only in case and path, so it yields the same host and the same
    // id, 0.
    const int32_t b = TavReachability::AddHost("https://SVC.example/two");
    const int32_t c = TavReachability::AddHost("https://other.example/");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, a);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(TavReachability::GetMonitorCount(), 2);
    // Two AddHost calls need two removals. The first leaves the monitor answering; the second
    // drops the count from 2 to 1, and the id then reads as not reachable.
    TavReachability::RemoveHost(a);
    EXPECT_EQ(TavReachability::GetStatus(a), TavReachability::kReachableViaWiFi);
    TavReachability::RemoveHost(a);
    EXPECT_EQ(TavReachability::GetMonitorCount(), 1);
    EXPECT_EQ(TavReachability::GetStatus(a), TavReachability::kNotReachable);
    TavReachability::RemoveHost(99); // ignored
    EXPECT_EQ(TavReachability::GetStatus(-81), TavReachability::kNotReachable);
    // A blank inside the host gets no monitor.
    EXPECT_EQ(TavReachability::AddHost("http://bad host/"), TavReachability::kNoMonitor);
}

TEST_F(TavReachabilityTest, StatusRules)
{
    const uint32_t R = pd::kReachabilityReachable, W = pd::kReachabilityIsWWAN,
                   C = pd::kReachabilityConnectionRequired, T = pd::kReachabilityConnectionOnTraffic,
                   D = pd::kReachabilityConnectionOnDemand, I = pd::kReachabilityInterventionRequired,
                   L = pd::kReachabilityIsDirect;
    const struct {
        uint32_t flags;
        int32_t network;
        int32_t local;
    } cases[] = {
        {0, 1, 1},     {W, 1, 1},         {R, 2, 1},         {R | W, 3, 1},         {R | W | C, 3, 1},
        {R | C, 1, 1}, {R | C | T, 2, 1}, {R | C | D, 2, 1}, {R | C | D | I, 1, 1}, {R | L, 2, 2},
        {L, 1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TavReachabilityObjC::NetworkStatusForFlags(c.flags), c.network) << c.flags;
        EXPECT_EQ(TavReachabilityObjC::LocalWiFiStatusForFlags(c.flags), c.local) << c.flags;
    }
}

int32_t g_status = 0;
// Starts at -1 because the first monitor's id is 0, which would hide a callback that was not
// called.
int32_t g_id = -1;
void OnStatus(int32_t status, int32_t id)
{
    g_status = status;
    g_id = id;
}

TEST_F(TavReachabilityTest, ChangesReachTheCallback)
{
    const int32_t id = TavReachability::AddHost("http://svc.example/");
    TavReachability::SetStatusCallback(id, &OnStatus);
    // Writing the flags alone tells nobody; the callback comes from RunReachabilityCallbacks.
    g_flags = pd::kReachabilityReachable | pd::kReachabilityIsWWAN;
    pd::RunReachabilityCallbacks();
    EXPECT_EQ(g_status, 3);
    EXPECT_EQ(g_id, id);
    EXPECT_EQ(TavReachability::GetStatus(id), 3);
    g_flags = 0;
    pd::RunReachabilityCallbacks();
    EXPECT_EQ(g_status, 1);
}

TEST(TavReachabilityResolver, LoopbackHostIsReachable)
{
    TavReachability::Initialise();
    const int32_t id = TavReachability::AddHost("http://127.0.0.1:9/");
    EXPECT_EQ(TavReachability::GetStatus(id), TavReachability::kReachableViaWiFi);
    TavReachability::Shutdown();
}

} // namespace
