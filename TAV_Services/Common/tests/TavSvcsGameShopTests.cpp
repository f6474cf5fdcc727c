// The shop catalogue service without a server: the catalogue it loads, the
// request body, the reply check and the accessors.

#include "TavSvcsGameShop.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavSvcsCommon.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives the shop service in a temporary folder, with no server behind it. The ShopTest fixture
// points the documents directory there, initialises the common service and then the shop with one
// key, and writes a small default catalogue. Tests load that file or a stored cache through
// LoadData, or pass a signed reply to CheckReply, and then read the result back through the
// accessors and from disk. The service keeps its state between calls, so TearDown undoes what
// SetUp and the tests set.
constexpr const char* kSecret = "shop-secret";

// Hook is a free function with no fixture to write to, so its lines gather in this global. SetUp
// clears it, and the refusal test also clears it before each case.
std::vector<std::string> g_reports;
void Hook(int32_t severity, const char* message, const char* detail)
{
    // Joins the three parts into one line so that a test can compare a whole report at once.
    // Severity 0, "Failed security check" and its detail become "0 Failed security check: Could
    // not update metadata - Bad hash".
    g_reports.push_back(std::to_string(severity) + " " + message + ": " + detail);
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    // An ofstream does not create folders, and a new temporary folder has no "bundle" yet. Without
    // this the write would fail silently and LoadData would find no default catalogue.
    std::filesystem::create_directories(path.parent_path());
    // Truncating matters because several tests write the default path more than once, and a
    // shorter text must not keep the tail of a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Splits a request body at each '&' and then at the first '='. Values stay percent-encoded, and a
// repeated key keeps its last value. "bucket=b&x" gives "b" for bucket and an empty value for x.
std::map<std::string, std::string> Fields(const std::string& body)
{
    std::map<std::string, std::string> fields;
    std::stringstream in(body);
    std::string pair;
    while (std::getline(in, pair, '&')) {
        const size_t equals = pair.find('=');
        fields[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
    }
    return fields;
}

// Uses the same key that SetUp gives the service, so a hash made here is the one CheckReply
// computes for the same bytes.
std::string Hash(const std::string& text)
{
    TavStringT hash;
    TavSvcsCommon::ComputeReplyHash(text.c_str(), static_cast<uint32_t>(text.size()), TavStringT(kSecret), hash);
    return hash.CStr();
}

// Builds a reply whose hash covers only the shop text, spliced in byte for byte. The response code
// and the extra members lie outside the hash. A non-empty extra must begin with its own comma,
// because it is placed directly after the hash member.
std::string SignedReply(const std::string& shopText, const std::string& extra = ",\"shopVersion\":\"v7\"")
{
    return "{\"responseCode\":0,\"shop\":" + shopText + ",\"securityHash\":\"" + Hash(shopText) + "\"" + extra + "}";
}

class ShopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reports.clear();
        // Has to come before any load or store: "DOCUMENTS:Data/Game" then resolves inside the
        // temporary folder, which is where CacheFile and VersionFile look.
        TavFile::SetDocumentsDirectory(m_folder.Str().c_str());
        TavSvcsCommon::Initialise(TavStringT(kSecret), TavStringT("Tumbo"));
        // The product name and the folder give the cache its path, Data/Game/Shop/Tumbo.shop. The
        // last argument is the key the tests must repeat when they save or load that file
        // themselves.
        TavSvcsGameShop::Initialise(TavStringT(kSecret), TavStringT("Tumbo"), TavStringT("DOCUMENTS:Data/Game"),
                                    TavStringT("storage"));
        TavSvcsGameShop::SetReportHook(Hook);
        TavSvcsCommon::GetProductVersion(m_appVersion);
        // One category tells this catalogue apart from the two-category caches, and the fraction
        // in 1.9 lets the request test see truncation.
        WriteFile(DefaultPath(), R"({"categories":[{"identifier":"c1"}],"updatetime":1.9})");
    }
    void TearDown() override
    {
        // The report hook and the language override belong to the service and not to the fixture,
        // so they are cleared here or they would reach the next test. The shop is shut down before
        // the common service it was initialised after.
        TavSvcsGameShop::Reset();
        TavSvcsGameShop::SetReportHook(nullptr);
        TavSvcsGameShop::SetLanguageForTests(nullptr);
        TavSvcsGameShop::Disconnect();
        TavSvcsGameShop::Shutdown();
        TavSvcsCommon::Deinitialise();
    }

    std::string DefaultPath() const { return (m_folder.Path() / "bundle/shop.json").string(); }
    std::filesystem::path CacheFile() const { return m_folder.Path() / "Data/Game/Shop/Tumbo.shop"; }
    std::filesystem::path VersionFile() const { return m_folder.Path() / "Data/Game/Shop/Tumbo.shop.ver"; }

    // Passes the reply as bytes with a length and keeps the version for the test to read. In these
    // tests 5 means accepted and stored, 4 means already current and 3 means refused.
    int32_t Check(const std::string& reply, TavDictionary& pending, bool write = true)
    {
        TavStringT version;
        bool hasVersion = false;
        const int32_t result = TavSvcsGameShop::CheckReply(reply.data(), static_cast<int32_t>(reply.size()), pending,
                                                           &version, &hasVersion, write);
        // The flag decides whether a version came. An absent one is recorded as "(none)", so it
        // cannot be confused with an empty text.
        m_replyVersion = hasVersion ? version.CStr() : "(none)";
        return result;
    }

    tavtest::TempDir m_folder;
    TavStringT m_appVersion;
    std::string m_replyVersion;
};

TEST_F(ShopTest, WithoutACacheTheDefaultCatalogueLoadsWithTheApplicationVersion)
{
    ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    // No version file exists yet, so the shop id is built from "0-" and the application version.
    EXPECT_EQ(std::string(TavSvcsGameShop::GetCurrentShopId()), std::string("0-") + m_appVersion.CStr());
    EXPECT_EQ(TavSvcsGameShop::GetCategoryCount({TavSvcsGameShop::GetCatalogue()}), 1);
}

TEST_F(ShopTest, ACacheOfAnotherApplicationVersionIsIgnoredAndOneOfThisVersionIsUsed)
{
    // Two categories against the default's one: the category count alone shows which of the two
    // catalogues was loaded.
    const std::string other = R"({"categories":[{"identifier":"cached"},{"identifier":"x"}],"appVersion":"other"})";
    ASSERT_TRUE(TavSvcsCommon::StorageDataSave("DOCUMENTS:Data/Game/Shop/Tumbo.shop", other.data(),
                                               static_cast<uint32_t>(other.size()), TavStringT("storage")));
    ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    EXPECT_EQ(TavSvcsGameShop::GetCategoryCount({TavSvcsGameShop::GetCatalogue()}), 1);

    const std::string same = std::string(R"({"categories":[{"identifier":"cached"},{"identifier":"x"}],"appVersion":")") +
                             m_appVersion.CStr() + "\"}";
    // Saved over the first cache at the same path. Only the "appVersion" value now differs in
    // kind, so that value is what makes LoadData take the cache.
    ASSERT_TRUE(TavSvcsCommon::StorageDataSave("DOCUMENTS:Data/Game/Shop/Tumbo.shop", same.data(),
                                               static_cast<uint32_t>(same.size()), TavStringT("storage")));
    // The shop version is stored in a file of its own, beside the cache. With it present, the shop
    // id is "v3" and no longer the "0-" form.
    const std::string version = R"({"shopVersion":"v3"})";
    ASSERT_TRUE(TavSvcsCommon::StorageDataSave("DOCUMENTS:Data/Game/Shop/Tumbo.shop.ver", version.data(),
                                               static_cast<uint32_t>(version.size()), TavStringT("storage")));
    ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    EXPECT_EQ(TavSvcsGameShop::GetCategoryCount({TavSvcsGameShop::GetCatalogue()}), 2);
    EXPECT_STREQ(TavSvcsGameShop::GetCurrentShopId(), "v3");
}

TEST_F(ShopTest, AMissingOrEmptyDefaultLeavesTheServiceUnloaded)
{
    // Three ways to have no usable default and no cache either: no file, an object with nothing in
    // it, and JSON cut off inside an array. Each returns 0.
    EXPECT_EQ(TavSvcsGameShop::LoadData((m_folder.Path() / "nothing.json").string().c_str()), 0);
    WriteFile(DefaultPath(), "{}");
    EXPECT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 0);
    WriteFile(DefaultPath(), "{\"categories\":[");
    EXPECT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 0);
}

TEST_F(ShopTest, TheRequestCarriesTheTruncatedUpdateTimeAndEndsWithTheShopRequest)
{
    TavStringT body;
    // Fails here because neither Connect nor LoadData has run. The same call succeeds once both
    // have.
    EXPECT_FALSE(TavSvcsGameShop::BuildRequest(body));
    TavSvcsGameShop::Connect("http://127.0.0.1:1/game", "core/1", "b");
    ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    ASSERT_TRUE(TavSvcsGameShop::BuildRequest(body));
    const std::string text = body.CStr();
    // rfind with position 0 can match only at the start, so this is a prefix check. The slash in
    // "core/1" must arrive as %2F.
    EXPECT_EQ(text.rfind("protocolVersion=1&qmCoreId=core%2F1&bucket=b&productName=Tumbo&productVersion=", 0), 0u);
    // 16 is the length of "&shopRequest=all", so the field must be the very last thing in the
    // body.
    EXPECT_EQ(text.substr(text.size() - 16), "&shopRequest=all");
    auto fields = Fields(text);
    EXPECT_EQ(fields["lastUpdate"], "1");
    EXPECT_EQ(fields["securityHash"].size(), 40u);
    const std::vector<std::string> order = {"protocolVersion", "qmCoreId", "bucket", "productName", "productVersion",
                                            "clientUtc", "utcOffset", "securityHash", "dlc", "lastUpdate",
                                            "shopRequest"};
    // Each search starts where the previous key was found, so a key that appears only earlier in
    // the body is not found and the order check fails.
    size_t at = 0;
    for (const std::string& key : order) {
        const size_t found = text.find(key + "=", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }

    // A catalogue with no update time sends 0. Loading again replaces the earlier catalogue, so
    // the 1 from before does not linger.
    WriteFile(DefaultPath(), R"({"categories":[{"identifier":"c1"}]})");
    ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    ASSERT_TRUE(TavSvcsGameShop::BuildRequest(body));
    EXPECT_EQ(Fields(body.CStr())["lastUpdate"], "0");
    // 4294967297 is 2^32 + 1. The value sent is 1, so a time too large for 32 bits wraps to its
    // low bits and is not clamped to a maximum.
    WriteFile(DefaultPath(), R"({"categories":[{"identifier":"c1"}],"updatetime":4294967297})");
    ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    ASSERT_TRUE(TavSvcsGameShop::BuildRequest(body));
    EXPECT_EQ(Fields(body.CStr())["lastUpdate"], "1");
}

TEST_F(ShopTest, AReplyHashedOverItsReceivedBytesIsAcceptedAndStored)
{
    ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    // Escapes the client would write differently: the hash is over the bytes
    // as they came.
    const std::string shop = R"({"categories":[{"identifier":"a\/b","name":{"en-us":"caf\u00e9"}}],"updatetime":2.50})";
    // Receives the parsed shop. The accessors below read it through a handle on its root, without
    // it having become the current catalogue.
    TavDictionary pending(nullptr, kTavDictionaryObject);
    ASSERT_EQ(Check(SignedReply(shop), pending), 5);
    EXPECT_EQ(m_replyVersion, "v7");
    const TavSvcsShopHandle category = TavSvcsGameShop::GetCategory({pending.GetRoot()}, 0);
    EXPECT_STREQ(TavSvcsGameShop::GetCategoryIdentifier(category)->CStr(), "a/b");
    EXPECT_STREQ(TavSvcsGameShop::GetLocalizedName(category)->CStr(), "caf\xc3\xa9");
    ASSERT_TRUE(std::filesystem::exists(CacheFile()));
    ASSERT_TRUE(std::filesystem::exists(VersionFile()));

    // The cache holds the catalogue with this version's "appVersion" at the
    // end and is what the next start loads.
    void* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(TavSvcsCommon::StorageDataLoad("DOCUMENTS:Data/Game/Shop/Tumbo.shop", &data, &size,
                                               TavStringT("storage")));
    // Copied into a string first, because the loaded buffer has to be given back through
    // StorageDataFree and must not be read after that.
    const std::string cached(static_cast<const char*>(data), size);
    TavSvcsCommon::StorageDataFree(data);
    // The closing brace is part of the searched text, which pins "appVersion" as the last member
    // of the stored object.
    EXPECT_NE(cached.find(std::string("\"appVersion\":\"") + m_appVersion.CStr() + "\"}"), std::string::npos);
    ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    EXPECT_STREQ(TavSvcsGameShop::GetCurrentShopId(), "v7");

    // The compact rewrite is also accepted.
    const std::string compact = R"({"categories":[{"identifier":"z"}]})";
    EXPECT_EQ(Check(SignedReply(compact), pending), 5);
}

TEST_F(ShopTest, RefusedRepliesLeaveTheCacheAndReport)
{
    const std::string shop = R"({"categories":[{"identifier":"a"}],"updatetime":3})";
    std::string changed = SignedReply(shop);
    // Finds the quoted identifier and overwrites the letter inside it. The reply keeps its length
    // and is still valid JSON, so only the hash comparison can refuse it.
    changed[changed.find("\"a\"") + 1] = 'b';
    // A null report means the reply must be turned down without any report at all.
    struct Case {
        const char* name;
        std::string reply;
        int32_t result;
        const char* report;
    };
    // The rows also fix the order of the checks. The array shop carries a wrong hash, yet the
    // report names the shop node, so its type is looked at first. The empty shop is correctly
    // signed and is refused for being empty. An array root is well-formed JSON but is reported as
    // invalid, since the root must be an object.
    const std::vector<Case> cases = {
        {"one changed character", changed, 3, "0 Failed security check: Could not update metadata - Bad hash"},
        {"not JSON", "{\"responseCode\":0,", 3, "0 Unexpected server response: Invalid JSON"},
        {"no code", "{\"shop\":{}}", 3, "0 Unexpected server response: Invalid/missing JSON node: \"responseCode\""},
        {"code as text", "{\"responseCode\":\"0\"}", 3,
         "0 Unexpected server response: Invalid/missing JSON node: \"responseCode\""},
        {"current", "{\"responseCode\":606}", 4, nullptr},
        {"other code", "{\"responseCode\":5}", 3, nullptr},
        {"shop as array", "{\"responseCode\":0,\"shop\":[1],\"securityHash\":\"x\"}", 3,
         "0 Unexpected server response: Invalid/missing JSON node: \"shop\""},
        {"no hash", "{\"responseCode\":0,\"shop\":{\"a\":1}}", 3,
         "0 Unexpected server response: Could not find \"securityHash\" JSON node"},
        {"empty shop", SignedReply("{}"), 3, "0 Unexpected server response: Empty \"shop\" JSON node"},
        {"array root", "[1,2]", 3, "0 Unexpected server response: Invalid JSON"},
    };
    for (const Case& test : cases) {
        g_reports.clear();
        TavDictionary pending(nullptr, kTavDictionaryObject);
        EXPECT_EQ(Check(test.reply, pending), test.result) << test.name;
        // Checked after every case, so a file left behind is blamed on the reply that wrote it.
        EXPECT_FALSE(std::filesystem::exists(CacheFile())) << test.name;
        EXPECT_FALSE(std::filesystem::exists(VersionFile())) << test.name;
        if (test.report) {
            ASSERT_EQ(g_reports.size(), 1u) << test.name;
            EXPECT_EQ(g_reports[0], test.report) << test.name;
        } else {
            EXPECT_TRUE(g_reports.empty()) << test.name;
        }
    }
}

TEST_F(ShopTest, AReplyWithoutAVersionReplacesTheCacheAndKeepsTheVersionFile)
{
    TavDictionary pending(nullptr, kTavDictionaryObject);
    // An empty category list is accepted, unlike the shop "{}" above: the shop object only has to
    // have a member.
    ASSERT_EQ(Check(SignedReply(R"({"categories":[]})", ""), pending), 5);
    EXPECT_EQ(m_replyVersion, "(none)");
    EXPECT_TRUE(std::filesystem::exists(CacheFile()));
    EXPECT_FALSE(std::filesystem::exists(VersionFile()));
    // The missing version is reported with severity 1, while the refusals above use 0, and the
    // reply still counts as accepted.
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0], "1 Unexpected server response: Could not find \"shopVersion\" JSON node");
}

TEST_F(ShopTest, TakingANewCatalogueOutsideItsStateChangesNothing)
{
    ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    // The pointer itself is compared afterwards, so even swapping in an equal copy of the
    // catalogue would fail the test.
    const TavDictionaryEntry* before = TavSvcsGameShop::GetCatalogue();
    EXPECT_EQ(TavSvcsGameShop::TakeNewCatalogue(), 0);
    EXPECT_EQ(TavSvcsGameShop::GetCatalogue(), before);
}

// The accessors over one catalogue, as a table of reads.
TEST_F(ShopTest, AccessorsReadTheCatalogueAsTheGameExpects)
{
    // The first category holds the names, flags and prices. The others exist for odd values:
    // "attributes" as an array where an object is expected, and four more forms of
    // "display_order".
    WriteFile(DefaultPath(), R"({"categories":[
      {"identifier":"c0","name":{"en-us":"Hats","zh":"ZH","fr":"Chapeaux"},"description":{"de":"nur"},
       "attributes":{"tab":"1"},"display_order":" -7",
       "items":[{"identifier":"i0","name":{"en-us":"Cap"},"attributes":["x"],"flags":{"new":true,"old":false},
                 "prices":[{"currency":{"soft":{"full":"100","reduced":"80"},"hard":{"full":5}},
                            "attributes":{"Quantity":"3"}}]}]},
      {"identifier":"c1","attributes":["tab"],"display_order":3.9},
      {"identifier":"c2","display_order":"12abc"},
      {"identifier":"c3","display_order":"abc"},
      {"identifier":"c4","display_order":-4294967295}]})");
    ASSERT_EQ(TavSvcsGameShop::LoadData(DefaultPath().c_str()), 1);
    using namespace TavSvcsGameShop;
    const TavSvcsShopHandle root{GetCatalogue()};
    const TavSvcsShopHandle c0 = GetCategory(root, 0);
    const TavSvcsShopHandle item = GetCategoryItem(c0, 0);
    const TavSvcsShopHandle price = GetItemPrice(item, 0);
    // Turns a null result into "(null)" so that it can be compared and printed. Building a
    // std::string from a null pointer would be undefined.
    auto text = [](const TavStringT* value) { return value ? std::string(value->CStr()) : std::string("(null)"); };

    struct Language {
        const char* device;
        const char* name;
    };
    // "zh-Hant" and "zh-hans" both find "zh", and "FR" finds "fr", so region and letter case do
    // not matter. "pt" and "ja" have no entry and fall back to "en-us".
    for (const Language& test : std::vector<Language>{{"pt", "Hats"}, {"zh-Hant", "ZH"}, {"zh-hans", "ZH"},
                                                       {"FR", "Chapeaux"}, {"ja", "Hats"}}) {
        SetLanguageForTests(test.device);
        EXPECT_EQ(text(GetLocalizedName(c0)), test.name) << test.device;
    }
    SetLanguageForTests("fr");
    EXPECT_EQ(text(GetCategoryDescription(c0)), "(null)"); // neither "fr" nor "en-us"

    // Text is read as far as it is a number: " -7" gives -7, "12abc" gives 12 and "abc" gives 0.
    // The number 3.9 loses its fraction, and -4294967295, which is 1 - 2^32, wraps to 1.
    const int32_t orders[] = {-7, 3, 12, 0, 1};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(GetDisplayOrder(GetCategory(root, i)), orders[i]) << i;
    EXPECT_EQ(GetDisplayOrder(GetCategoryItem(c0, 0)), 0);

    EXPECT_EQ(text(GetCategoryAttribute(c0, TavStringT("tab"))), "1");
    EXPECT_EQ(text(GetCategoryAttribute(GetCategory(root, 1), TavStringT("tab"))), "(null)");
    EXPECT_EQ(text(GetItemAttribute(item, TavStringT("x"))), "(null)");
    EXPECT_EQ(text(GetPriceAttribute(price, TavStringT("Quantity"))), "3");
    // The last argument picks the price: 1 reads "reduced", while 2 and 0 both read "full".
    EXPECT_EQ(text(GetPriceValue(price, TavStringT("soft"), 1)), "80");
    EXPECT_EQ(text(GetPriceValue(price, TavStringT("soft"), 2)), "100");
    EXPECT_EQ(text(GetPriceValue(price, TavStringT("soft"), 0)), "100");
    // The hard price is the number 5 and not a text, so it reads as null, just as the missing
    // currency "gold" does.
    EXPECT_EQ(text(GetPriceValue(price, TavStringT("hard"), 2)), "(null)");
    EXPECT_EQ(text(GetPriceValue(price, TavStringT("gold"), 2)), "(null)");
    bool flag = false;
    EXPECT_EQ(GetItemFlag(item, TavStringT("new"), &flag), 1);
    EXPECT_TRUE(flag);
    EXPECT_EQ(GetItemFlag(item, TavStringT("old"), &flag), 1);
    EXPECT_FALSE(flag);
    // Set to true first to show that a missing flag leaves the caller's variable alone. The return
    // value tells found from not found, and the flag carries the value.
    flag = true;
    EXPECT_EQ(GetItemFlag(item, TavStringT("gone"), &flag), 0);
    EXPECT_TRUE(flag);

    EXPECT_EQ(GetCategoryCount(root), 5);
    // Valid indexes run from 0 to 4 here. One past the end and a negative index both give an
    // invalid handle, which can be passed on to the other accessors.
    EXPECT_FALSE(IsValid(GetCategory(root, 5)));
    EXPECT_FALSE(IsValid(GetCategory(root, -1)));
    EXPECT_EQ(GetCategoryItemCount(c0), 1);
    EXPECT_FALSE(IsValid(GetCategoryItem(c0, 1)));
    EXPECT_EQ(GetItemPriceCount(item), 1);
    EXPECT_FALSE(IsPriceValid(GetItemPrice(item, 1)));
    EXPECT_EQ(text(GetItemIdentifier(item)), "i0");

    // An invalid handle answers null, 0 or false everywhere.
    const TavSvcsShopHandle none;
    EXPECT_EQ(GetCategoryCount(none), 0);
    EXPECT_EQ(GetCategoryIdentifier(none), nullptr);
    EXPECT_EQ(GetItemName(none), nullptr);
    EXPECT_EQ(GetDisplayOrder(none), 0);
    EXPECT_EQ(GetPriceValue(none, TavStringT("soft"), 1), nullptr);
    EXPECT_EQ(GetItemFlag(none, TavStringT("new"), &flag), 0);
}

} // namespace
