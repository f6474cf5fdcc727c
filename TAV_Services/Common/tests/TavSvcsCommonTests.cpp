/*
 * Tests the shared service helpers: hashes, request fields, storage files, gzip and error reports.
 * Hashes and gzip streams are checked against OpenSSL and zlib, so the code under test is not its
 * own reference. The storage tests compare raw file bytes as well as what a load returns. The
 * report tests share module-wide state, which their fixture sets up before and takes down after
 * each test.
 */
#include "TavSvcsCommon.h"

#include "TavString.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <regex>
#include <thread>
#include <vector>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Gives two lowercase digits per byte with the leading zero kept, so 0x0a becomes "0a" and a
// 20-byte SHA-1 becomes 40 characters.
std::string Hex(const unsigned char* bytes, size_t count)
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

std::string OpenSslHex(const std::string& text, const EVP_MD* type)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest sets length to the digest's real size, 20 for SHA-1 or 16 for MD5; the rest of
    // the buffer stays unset and must not reach Hex.
    EXPECT_EQ(EVP_Digest(text.data(), text.size(), digest, &length, type, nullptr), 1);
    return Hex(digest, length);
}

std::string OpenSslSha1Hex(const std::string& text)
{
    return OpenSslHex(text, EVP_sha1());
}

std::string OpenSslMd5Hex(const std::string& text)
{
    return OpenSslHex(text, EVP_md5());
}

// Binary mode matters because the plain marker is itself a newline byte. A file that can't be
// opened reads as an empty string, not as an error.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file, and the stream closes on return, so a load right after it sees the
// complete bytes.
void WriteAll(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST(TavSvcsCommonHashes, ReplyHashIsSha1OfKeyThenHexMd5OfData)
{
    // Covers empty data, a key with spaces, and 1002 bytes that end in a two-byte UTF-8 character,
    // so the size has to count bytes.
    const std::string cases[][2] = {
        {"{\"a\":1}", "services-key"},
        {"", "k"},
        {std::string(1000, 'x') + "\xc3\xa9", "another key with spaces"},
    };
    for (const auto& [data, key] : cases) {
        TavStringT out;
        TavSvcsCommon::ComputeReplyHash(data.data(), static_cast<uint32_t>(data.size()), TavStringT(key.c_str()), out);
        EXPECT_EQ(std::string(out.CStr()), OpenSslSha1Hex(key + OpenSslMd5Hex(data))) << data.substr(0, 20);
        // The reversed order (hex MD5 first) must not match.
        EXPECT_NE(std::string(out.CStr()), OpenSslSha1Hex(OpenSslMd5Hex(data) + key));
    }
}

TEST(TavSvcsCommonHashes, SecurityHashJoinsCoreIdProductAndKey)
{
    TavStringT out;
    TavSvcsCommon::ComputeSecurityHash(TavStringT("core-17"), TavStringT("Tumbo"), TavStringT("k3y"), out);
    EXPECT_EQ(std::string(out.CStr()), OpenSslSha1Hex("core-17Tumbok3y"));
    // An empty core id simply adds nothing, as the parts are joined without separators. The same
    // out is passed again, so the new hash must replace the old one; appending would give 80
    // characters.
    TavSvcsCommon::ComputeSecurityHash(TavStringT(""), TavStringT("Tumbo"), TavStringT("k3y"), out);
    EXPECT_EQ(std::string(out.CStr()), OpenSslSha1Hex("Tumbok3y"));
    EXPECT_EQ(out.GetLength(), 40u);
}

TEST(TavSvcsCommonRequests, UtcOffsetRoundsToTheNearestQuarterHourTiesUp)
{
    // A quarter hour is 900 s, so 450 s is a tie and goes up to +0.25 while 449 s goes down. Up
    // means towards positive: -450 s gives zero, and -451 s is the first to give -0.25. Zero is
    // written with a plus sign, also when it comes from a negative offset.
    const struct {
        int32_t seconds;
        const char* text;
    } cases[] = {
        {-12600, "-3.50"}, {450, "+0.25"}, {449, "+0.00"}, {-450, "+0.00"}, {-451, "-0.25"},
        {3600, "+1.00"},   {20700, "+5.75"}, {0, "+0.00"}, {-43200, "-12.00"}, {50400, "+14.00"},
    };
    for (const auto& c : cases) {
        TavStringT text;
        TavSvcsCommon::FormatUtcOffset(TavSvcsCommon::UtcOffsetHours(c.seconds), text);
        EXPECT_STREQ(text.CStr(), c.text) << c.seconds << " s";
    }
}

TEST(TavSvcsCommonRequests, LanguageCodes)
{
    // Case is ignored, but the whole code has to match: "fr" is known, "fr-ca" is not and falls
    // back to "en-us". The two Chinese script codes map to "zh", yet plain "zh" as a device code
    // falls back too. "zh-hantx" rules out a match by prefix, and null counts as unknown.
    const struct {
        const char* device;
        const char* code;
    } cases[] = {
        {"EN-GB", "en-gb"}, {"en-gb", "en-gb"}, {"pt", "en-us"},     {"zh-Hant", "zh"}, {"ZH-HANS", "zh"},
        {"en", "en-us"},    {"En-Us", "en-us"}, {"FR", "fr"},        {"ja", "ja"},      {"ko", "ko"},
        {"en-", "en-us"},   {"e", "en-us"},     {"fr-ca", "en-us"},  {"", "en-us"},     {nullptr, "en-us"},
        {"zh", "en-us"},    {"de", "de"},       {"zh-hantx", "en-us"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(TavSvcsCommon::LanguageCodeFor(c.device), c.code) << (c.device ? c.device : "(null)");
}

// GoogleTest builds a new fixture object for each test, so each one has its own dir and files
// don't carry over.
class TavSvcsCommonStorage : public ::testing::Test {
protected:
    tavtest::TempDir dir;
    std::string Path(const char* name) const { return (dir.Path() / name).string(); }

    // Loads and keeps the text; false when refused.
    bool Load(const std::string& path, const char* key, std::string* outText, uint32_t* outSize)
    {
        // Both outputs start with values a refused load must not leave behind. Had they started as
        // null and 0, the checks on the refused path would pass even if the load never touched
        // them.
        void* data = reinterpret_cast<void*>(1);
        uint32_t size = 99;
        const bool ok = TavSvcsCommon::StorageDataLoad(path.c_str(), &data, &size, TavStringT(key));
        *outSize = size;
        outText->clear();
        if (ok) {
            EXPECT_EQ(static_cast<const char*>(data)[size], '\0') << "the text ends with a NUL";
            outText->assign(static_cast<const char*>(data), size);
        } else {
            EXPECT_EQ(data, nullptr);
            EXPECT_EQ(size, 0u);
        }
        // Runs on both paths, so a refused load hands null to the free function. The text was
        // copied into outText before this, so it outlives the buffer.
        TavSvcsCommon::StorageDataFree(data);
        return ok;
    }
};

// The 10 in the name is decimal, the byte 0x0a. The 12 characters of text make a 13-byte file, and
// a key given on reading makes no difference to a plain file.
TEST_F(TavSvcsCommonStorage, PlainFilesStartWith10AndReadWithAnyKey)
{
    const std::string text = "{\"users\":{}}";
    const std::string path = Path("plain.dat");
    ASSERT_TRUE(TavSvcsCommon::StorageDataSave(path.c_str(), text.data(), static_cast<uint32_t>(text.size()),
                                               TavStringT("")));
    EXPECT_EQ(ReadAll(path), std::string(1, '\x0a') + text);
    for (const char* key : {"", "some key"}) {
        std::string read;
        uint32_t size = 0;
        ASSERT_TRUE(Load(path, key, &read, &size)) << key;
        EXPECT_EQ(read, text);
        EXPECT_EQ(size, text.size());
    }
}

TEST_F(TavSvcsCommonStorage, KeyedFilesStartWith20AndNeedTheKey)
{
    const std::string text = "{\"secret\":\"value\"}";
    const std::string path = Path("keyed.dat");
    ASSERT_TRUE(TavSvcsCommon::StorageDataSave(path.c_str(), text.data(), static_cast<uint32_t>(text.size()),
                                               TavStringT("storage-key")));
    const std::string bytes = ReadAll(path);
    // The transform keeps the length: 18 characters of text give 19 bytes with the marker.
    ASSERT_EQ(bytes.size(), text.size() + 1);
    EXPECT_EQ(bytes[0], '\x14');
    EXPECT_EQ(bytes.find("secret"), std::string::npos) << "the content is transformed";

    std::string read;
    uint32_t size = 0;
    ASSERT_TRUE(Load(path, "storage-key", &read, &size));
    EXPECT_EQ(read, text);
    EXPECT_FALSE(Load(path, "", &read, &size)) << "refused without a key";
    // A load with the wrong key still returns true, so success does not show that the key was
    // right. Callers have to judge the content themselves.
    ASSERT_TRUE(Load(path, "another-key", &read, &size)) << "a wrong key reads bytes, not the text";
    EXPECT_NE(read, text);
    EXPECT_EQ(ReadAll(path), bytes) << "reading changes nothing";
}

TEST_F(TavSvcsCommonStorage, MarkerOnlyReadsEmptyAndOtherFilesAreRefused)
{
    // The marker decides first: 10 is read without a key, 20 needs one, and any other first byte
    // is refused, as is a file with no bytes. The accepted rows hold the marker alone, so the
    // expected text is empty and the size 0 in all rows.
    const struct {
        const char* name;
        std::string bytes;
        const char* key;
        bool ok;
    } cases[] = {
        {"marker 10 only", std::string(1, '\x0a'), "", true},
        {"marker 20 only, with a key", std::string(1, '\x14'), "k", true},
        {"marker 20 only, no key", std::string(1, '\x14'), "", false},
        {"empty file", "", "", false},
        {"unknown marker", "\x0b{}", "", false},
        {"text without a marker", "{}", "k", false},
    };
    for (const auto& c : cases) {
        const std::string path = Path("case.dat");
        WriteAll(path, c.bytes);
        // These start out non-empty so that the checks below show that Load and the service really
        // reset them.
        std::string read = "x";
        uint32_t size = 7;
        EXPECT_EQ(Load(path, c.key, &read, &size), c.ok) << c.name;
        EXPECT_EQ(read, "") << c.name;
        EXPECT_EQ(size, 0u) << c.name;
    }
    std::string read;
    uint32_t size = 0;
    EXPECT_FALSE(Load(Path("missing.dat"), "", &read, &size));
}

// With nothing to transform, a keyed save still writes its marker. The table above shows that such
// a file loads as empty text when a key is given.
TEST_F(TavSvcsCommonStorage, EmptyDataWithAKeyIsTheMarkerAlone)
{
    const std::string path = Path("empty.dat");
    ASSERT_TRUE(TavSvcsCommon::StorageDataSave(path.c_str(), "", 0, TavStringT("k")));
    EXPECT_EQ(ReadAll(path), std::string(1, '\x14'));
}

std::string Inflate(const std::vector<uint8_t>& gz)
{
    z_stream stream{};
    // In zlib, 31 means the largest window, 15, plus 16 for a gzip wrapper, so a raw or
    // zlib-wrapped stream is rejected.
    EXPECT_EQ(inflateInit2(&stream, 31), Z_OK);
    // The output room is fixed at 1 MiB. A longer result would not reach the end of the stream and
    // would come back as the failure text below.
    std::string out(1 << 20, '\0');
    stream.next_in = const_cast<Bytef*>(gz.data());
    stream.avail_in = static_cast<uInt>(gz.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // With Z_FINISH, Z_STREAM_END means that the whole stream was read and its trailer matched; a
    // cut-off stream gives another result.
    const int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : "(not a complete stream)";
}

TEST(TavSvcsCommonGzip, CompressesWholeBodiesAndRefusesASmallBuffer)
{
    std::string body;
    for (int i = 0; i < 2000; ++i)
        body += "{\"event\":" + std::to_string(i * 7919 % 1000) + "},";
    for (const std::string& input : {body, std::string()}) {
        std::vector<uint8_t> out(body.size() + 64);
        // Starts as true so that a successful call has to clear it; the small-buffer case further
        // down starts as false for the opposite reason.
        bool failed = true;
        const uint32_t written = TavSvcsCommon::GzipCompress(out.data(), static_cast<uint32_t>(out.size()), input.data(),
                                                             static_cast<uint32_t>(input.size()), &failed);
        EXPECT_FALSE(failed);
        // Empty input must still give a complete gzip stream. The assert also keeps the two header
        // reads below inside the vector.
        ASSERT_GT(written, 2u);
        out.resize(written);
        EXPECT_EQ(out[0], 0x1f) << "a gzip wrapper";
        EXPECT_EQ(out[1], 0x8b);
        EXPECT_EQ(Inflate(out), input);
    }
    std::vector<uint8_t> small(64);
    bool failed = false;
    TavSvcsCommon::GzipCompress(small.data(), static_cast<uint32_t>(small.size()), body.data(),
                                static_cast<uint32_t>(body.size()), &failed);
    EXPECT_TRUE(failed) << "a stream that does not fit is a failure";
    // The failure flag is optional: with null the same overflow must simply return.
    TavSvcsCommon::GzipCompress(small.data(), static_cast<uint32_t>(small.size()), body.data(),
                                static_cast<uint32_t>(body.size()), nullptr);
}

// The space in the product name is deliberate: it must show up encoded in a request body but raw
// in the hash input.
class TavSvcsCommonReport : public ::testing::Test {
protected:
    void SetUp() override { TavSvcsCommon::Initialise(TavStringT("services-key"), TavStringT("Tum bo")); }
    void TearDown() override { TavSvcsCommon::Deinitialise(); }
};

TEST_F(TavSvcsCommonReport, NothingIsBuiltOrSentWithoutACoreIdOrLoggingURL)
{
    TavStringT out("kept");
    EXPECT_FALSE(TavSvcsCommon::BuildCommonQuery(out));
    EXPECT_STREQ(out.CStr(), "kept");
    TavSvcsCommon::SetSessionIds("http://127.0.0.1:9/log", nullptr);
    EXPECT_FALSE(TavSvcsCommon::ReportError(TavSvcsCommon::kSeverityError, "Portal", 1, "m", "d"));
    // The null URL has to clear the one set above. If that one were kept, both parts would be
    // present and the report would be built.
    TavSvcsCommon::SetSessionIds(nullptr, "core");
    EXPECT_FALSE(TavSvcsCommon::BuildErrorReport(0, "Portal", 1, "m", "d", out));
    EXPECT_STREQ(out.CStr(), "kept");
}

TEST_F(TavSvcsCommonReport, TheErrorReportBodyHasItsFieldsInOrderEncoded)
{
    TavSvcsCommon::SetSessionIds("https://logs.example/log", "core+1/\xc3\xa9");
    TavStringT body;
    ASSERT_TRUE(TavSvcsCommon::BuildErrorReport(TavSvcsCommon::kSeverityWarning, "Game Shop", -3, "Invalid JSON",
                                                "a&b=c\n", body));
    const std::string text = body.CStr();
    // The hash is taken over the raw values, before any percent-encoding: the plus sign, slash,
    // UTF-8 bytes and space go in as they are.
    const std::string hash = OpenSslSha1Hex("core+1/\xc3\xa9Tum boservices-key");
    // Fields that depend on the machine or the clock are matched by shape, the others by exact
    // text. regex_match needs the whole body to fit, so a moved, missing or extra field fails. A
    // space must be %20, not a plus sign, and hex digits are upper case.
    const std::regex form("qmCoreId=core%2B1%2F%C3%A9&productName=Tum%20bo&productVersion=[^&]*"
                          "&clientUtc=-?[0-9]+&utcOffset=[+-][0-9]+\\.[0-9]{2}&securityHash=" + hash +
                          "&deviceType=[^&]*&deviceOS=[^&]*&deviceOSVersion=[^&]*&deviceResolution=[0-9]+x[0-9]+"
                          "&errorSeverity=Warning&errorService=Game%20Shop&errorCode=-3"
                          "&errorMessage=Invalid%20JSON&errorDebug=a%26b%3Dc%0A");
    EXPECT_TRUE(std::regex_match(text, form)) << text;
}

TEST_F(TavSvcsCommonReport, ClocksAndTheBundleName)
{
    EXPECT_EQ(TavSvcsCommon::GetTime(TavSvcsCommon::kTimeServer), -1) << "no server time accepted";
    const int64_t device = TavSvcsCommon::GetTime(TavSvcsCommon::kTimeDevice);
    // Read after the device time, so it may be one tick later but never earlier; the two checks
    // below allow a difference of 0 or 1.
    const int64_t fallback = TavSvcsCommon::GetTime(TavSvcsCommon::kTimeServerOrDevice);
    EXPECT_LE(fallback - device, 1) << "the device clock stands in";
    EXPECT_GE(fallback, device);

    TavStringT name("x");
    TavSvcsCommon::GetDLCBundleName(name);
    EXPECT_STREQ(name.CStr(), "");
    // Setting the name on another thread shows that it is shared and not kept per thread. The join
    // comes before the read, so the result does not depend on timing.
    std::thread writer([] { TavSvcsCommon::SetDLCBundleName("bundle-7"); });
    writer.join();
    TavSvcsCommon::GetDLCBundleName(name);
    EXPECT_STREQ(name.CStr(), "bundle-7");
}

TEST(TavSvcsCommonDeathTest, AnUnknownClockKindStops)
{
    // The threadsafe style starts the test program afresh for the dying child instead of carrying
    // on from a plain fork, which is unreliable once a process has other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TavSvcsCommon::GetTime(4), "unknown clock kind 4");
}

} // namespace
