#include "TavSvcsCommon.h"
#include "TavSvcsProfileRequests.h"

#include "TavDictionary.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace profile_requests_tests {
namespace {

namespace R = TavSvcsProfileRequests;

constexpr const char* kKey = "profile-key";

R::Common MakeCommon()
{
    R::Common common;
    common.coreId.AssignCString("core&id=1");
    common.protocolVersion.AssignCString("1");
    common.productName.AssignCString("Tumbo");
    common.productVersion.AssignCString("1.0");
    common.servicesKey.AssignCString(kKey);
    common.playerId.AssignCString("p 1");
    common.clientUtc = 1700000000;
    common.lastChangeset = 57;
    return common;
}

std::string Inflate(const std::vector<uint8_t>& bytes)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, 31), Z_OK);
    std::string out;
    char buffer[4096];
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    EXPECT_EQ(result, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string Hash(const std::string& memberText)
{
    TavStringT hash;
    TavSvcsCommon::ComputeReplyHash(memberText.c_str(), static_cast<uint32_t>(memberText.size()), TavStringT(kKey),
                                    hash);
    return hash.CStr();
}

struct Reports {
    std::vector<std::string> lines;
    R::Reporter Reporter()
    {
        R::Reporter reporter;
        reporter.report = [](void* context, const char* message, const char* detail) {
            static_cast<Reports*>(context)->lines.push_back(std::string(message) + ": " + detail);
        };
        reporter.context = this;
        return reporter;
    }
};

TEST(ProfileRequestBodyTest, CommonQueryEncodesEveryValueAndNeedsURLAndCoreId)
{
    TavStringT body;
    ASSERT_TRUE(R::BuildListBody(MakeCommon(), TavStringT("http://h"), 2, body));
    const std::string text = body.CStr();
    EXPECT_EQ(text.rfind("qmCoreId=core%26id%3D1&protocolVersion=1&productName=Tumbo&productVersion=1.0"
                         "&clientUtc=1700000000&utcOffset=",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("&latestChangeset=57&playerId=p%201"), std::string::npos) << text;
    EXPECT_TRUE(EndsWith(text, "&profileRequest=list&listLimit=2")) << text;
    // A crafted core id adds no field.
    EXPECT_EQ(text.find("&id="), std::string::npos);
    TavStringT untouched("kept");
    EXPECT_FALSE(R::BuildListBody(MakeCommon(), TavStringT(""), 2, untouched));
    R::Common noCore = MakeCommon();
    noCore.coreId.Clear();
    EXPECT_FALSE(R::BuildListBody(noCore, TavStringT("http://h"), 2, untouched));
    EXPECT_STREQ(untouched.CStr(), "kept");
}

TEST(ProfileRequestBodyTest, GetSendsTheEncodedIdListAndChangesNeedAnId)
{
    TavStringT body;
    const int64_t ids[] = {17, 42};
    ASSERT_TRUE(R::BuildGetBody(MakeCommon(), TavStringT("http://h"), ids, 2, body));
    EXPECT_TRUE(EndsWith(body.CStr(), "&profileRequest=get&profileIds=%5B17%2C42%5D")) << body.CStr();
    int64_t many[33] = {};
    EXPECT_FALSE(R::BuildGetBody(MakeCommon(), TavStringT("http://h"), many, 33, body));
    EXPECT_FALSE(R::BuildGetBody(MakeCommon(), TavStringT("http://h"), many, 0, body));
    ASSERT_TRUE(R::BuildGetChangesBody(MakeCommon(), TavStringT("http://h"), 9, body));
    EXPECT_TRUE(EndsWith(body.CStr(), "&profileRequest=getChanges&profileId=9"));
    EXPECT_FALSE(R::BuildGetChangesBody(MakeCommon(), TavStringT("http://h"), -1, body));
}

TEST(ProfileRequestBodyTest, UpdateIsOneGzipStreamEndingWithA1EvenForATinyProfile)
{
    for (const char* data : {R"({"id":5,"gamedata":{"coins":100}})", "{\"id\":1234567890123}"}) {
        TavStringT body;
        ASSERT_TRUE(R::BuildUpdateBody(MakeCommon(), TavStringT("http://h"), "dev 1", TavStringT(data), body));
        std::vector<uint8_t> gz;
        ASSERT_TRUE(R::GzipBody(body, gz));
        const std::string inflated = Inflate(gz);
        EXPECT_EQ(inflated, body.CStr());
        EXPECT_TRUE(EndsWith(inflated, "&a=1"));
        EXPECT_NE(inflated.find("&deviceId=dev%201&profileRequest=update&profileData=%7B"), std::string::npos);
    }
    // Only the body is compressed: a 20-byte text, smaller than any gzip
    // stream of it.
    std::vector<uint8_t> gz;
    ASSERT_TRUE(R::GzipBody(TavStringT("01234567890123456789"), gz));
    EXPECT_EQ(Inflate(gz), "01234567890123456789");
}

TEST(ProfileReplyTest, ListReplyChecksTheHashAndEveryProfile)
{
    const std::string profiles =
        R"([{"id":5,"username":"a","revision":{"version":3,"timestamp":100,"device":"d"},"gamedataVersion":2,)"
        R"("gamedata":{"coins":1},"pendingChanges":[]}])";
    const std::string good =
        R"({"responseCode":0,"profiles":)" + profiles + R"(,"securityHash":")" + Hash(profiles) + R"("})";
    std::vector<R::ListedProfile> listed;
    Reports reports;
    ASSERT_EQ(R::ParseListReply(good.c_str(), good.size(), TavStringT(kKey), listed, reports.Reporter()), R::kDone);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].entry.id, 5);
    EXPECT_EQ(listed[0].entry.revisionVersion, 3);
    EXPECT_STREQ(listed[0].gamedata.CStr(), R"({"coins":1})");
    EXPECT_EQ(listed[0].gamedataVersion, 2);
    EXPECT_TRUE(reports.lines.empty());

    struct Case {
        const char* name;
        std::string body;
        bool reported;
    };
    const Case cases[] = {
        {"not JSON", "{\"responseCode\":0,", true},
        {"no code", R"({"profiles":[]})", true},
        {"other code", R"({"responseCode":7})", false},
        {"bad hash", R"({"responseCode":0,"profiles":)" + profiles + R"(,"securityHash":"00"})", true},
        {"no hash", R"({"responseCode":0,"profiles":)" + profiles + "}", true},
        {"no gamedata", R"({"responseCode":0,"profiles":[{"id":5,"username":"a","revision":{"version":3,)"
                        R"("timestamp":100,"device":"d"}}],"securityHash":")" +
                            Hash(R"([{"id":5,"username":"a","revision":{"version":3,"timestamp":100,"device":"d"}}])") +
                            R"("})",
         true},
        {"wrong types", R"({"responseCode":"0","profiles":{}})", true},
    };
    for (const Case& c : cases) {
        Reports caseReports;
        EXPECT_EQ(R::ParseListReply(c.body.c_str(), c.body.size(), TavStringT(kKey), listed, caseReports.Reporter()),
                  R::kFailed)
            << c.name;
        EXPECT_EQ(!caseReports.lines.empty(), c.reported) << c.name;
        EXPECT_TRUE(listed.empty()) << c.name;
    }
}

TEST(ProfileReplyTest, ConflictReplyNeedsAValidHashOverProfileData)
{
    const std::string data =
        R"({"id":5,"username":"a","revision":{"version":9,"timestamp":100,"device":"d"},"gamedata":{"coins":7}})";
    TavDictionary gamedata(nullptr, kTavDictionaryObject);
    TavDictionary pending(nullptr, kTavDictionaryArray);
    TavSvcsProfileEntry head;
    int32_t code = 0;
    bool hasPending = false;
    Reports reports;
    const std::string signedReply =
        R"({"responseCode":510,"profileData":)" + data + R"(,"securityHash":")" + Hash(data) + R"("})";
    ASSERT_EQ(R::ParseUpdateReply(signedReply.c_str(), signedReply.size(), TavStringT(kKey), &code, head, gamedata,
                                  pending, &hasPending, reports.Reporter()),
              R::kDone);
    EXPECT_EQ(code, 510);
    EXPECT_EQ(head.revisionVersion, 9);
    TavStringT text;
    gamedata.WriteToString(&text, gamedata.GetRoot(), 1);
    EXPECT_STREQ(text.CStr(), R"({"coins":7})");

    TavDictionary untouched(nullptr, kTavDictionaryObject);
    for (const std::string& body : {R"({"responseCode":510,"profileData":)" + data + "}",
                                    R"({"responseCode":510,"profileData":)" + data + R"(,"securityHash":"x"})"}) {
        EXPECT_EQ(R::ParseUpdateReply(body.c_str(), body.size(), TavStringT(kKey), &code, head, untouched, pending,
                                      &hasPending, reports.Reporter()),
                  R::kFailed);
        EXPECT_TRUE(untouched.IsEmpty());
    }
    const std::string incompatible = R"({"responseCode":514})";
    EXPECT_EQ(R::ParseUpdateReply(incompatible.c_str(), incompatible.size(), TavStringT(kKey), &code, head, gamedata,
                                  pending, &hasPending, reports.Reporter()),
              R::kDone);
    EXPECT_EQ(code, 514);
    reports.lines.clear();
    const std::string other = R"({"responseCode":512})";
    EXPECT_EQ(R::ParseUpdateReply(other.c_str(), other.size(), TavStringT(kKey), &code, head, gamedata, pending,
                                  &hasPending, reports.Reporter()),
              R::kFailed);
    EXPECT_TRUE(reports.lines.empty());
}

TEST(ProfileReplyTest, ChangesReplyWithABadHashStillTakesThePollFrequency)
{
    TavDictionary changesets(nullptr, kTavDictionaryArray);
    bool hasFrequency = false;
    int32_t frequency = 0;
    Reports reports;
    const std::string bad = R"({"responseCode":0,"pendingChangesets":[{"id":1}],"securityHash":"no","pollFrequency":45})";
    EXPECT_EQ(R::ParseChangesReply(bad.c_str(), bad.size(), TavStringT(kKey), changesets, &hasFrequency, &frequency,
                                   reports.Reporter()),
              R::kFailed);
    EXPECT_TRUE(hasFrequency);
    EXPECT_EQ(frequency, 45);
    EXPECT_TRUE(changesets.IsEmpty());
    const std::string array = R"([{"id":1}])";
    const std::string good =
        R"({"responseCode":0,"pendingChangesets":)" + array + R"(,"securityHash":")" + Hash(array) + R"("})";
    EXPECT_EQ(R::ParseChangesReply(good.c_str(), good.size(), TavStringT(kKey), changesets, &hasFrequency, &frequency,
                                   reports.Reporter()),
              R::kDone);
    EXPECT_FALSE(hasFrequency);
    EXPECT_FALSE(changesets.IsEmpty());
}

TEST(ProfileReplyTest, GetReplyPutsEachResultAtItsRequestedPosition)
{
    const int64_t ids[] = {17, 42};
    TavDictionary first(nullptr, kTavDictionaryObject);
    TavDictionary second(nullptr, kTavDictionaryObject);
    TavDictionary* results[] = {&first, &second};
    Reports reports;
    const std::string array = R"([{"id":42,"gamedata":{"b":2}},{"id":17,"gamedata":{"a":1}}])";
    const std::string good = R"({"responseCode":0,"results":)" + array + R"(,"securityHash":")" + Hash(array) + R"("})";
    ASSERT_EQ(R::ParseGetReply(good.c_str(), good.size(), TavStringT(kKey), ids, 2, results, reports.Reporter()),
              R::kDone);
    TavStringT text;
    first.WriteToString(&text, first.GetRoot(), 1);
    EXPECT_STREQ(text.CStr(), R"({"a":1})");
    const std::string stranger = R"([{"id":42,"gamedata":{}},{"id":99,"gamedata":{}}])";
    const std::string bad =
        R"({"responseCode":0,"results":)" + stranger + R"(,"securityHash":")" + Hash(stranger) + R"("})";
    EXPECT_EQ(R::ParseGetReply(bad.c_str(), bad.size(), TavStringT(kKey), ids, 2, results, reports.Reporter()),
              R::kFailed);
}

} // namespace
} // namespace profile_requests_tests
