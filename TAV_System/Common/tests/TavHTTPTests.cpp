/*
 * Checks the HTTP client from its pure helper functions up to whole transfers. The first tests
 * call the header parser, the body writers, the redirect rule and the result mapping directly. The
 * server tests start a loopback server with a handler, send requests to it and compare both the
 * response and what the server recorded. Asynchronous requests need repeated Update calls before
 * GetResponse hands over a result, which Poll does for them. The last tests replace the libcurl
 * file name to see how sending fails without the library, and test the lazy loader by itself.
 */
#include "TavHTTP.h"
#include "TavHTTPResponse.h"
#include "TavMD5.h"
#include "TavSHA1.h"
#include "TavString.h"
#include "internal/TavCurlLibrary.h"
#include "internal/TavHTTPInternal.h"
#include "TavHTTPThread.h"

#include "LazyLibrary.h"

#include "TavFileTestFixture.h"
#include "TavLoopbackServer.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <string>
#include <thread>

namespace {

// ---------------------------------------------------------------------------
// Pure pieces

TEST(TavHTTPStatusText, FixedTexts)
{
    // The text is no test for success: 201 is a valid HTTP status and still gives "Unknown". A
    // response carries -1 when its transfer failed, as the server tests below show.
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {200, "OK"},          {204, "No Content"},       {206, "Partial Content"},
        {304, "Not Modified"}, {403, "Forbidden"},       {407, "Proxy Authorization Required"},
        {414, "Request URI Too Long"}, {505, "HTTP Version Not Supported"},
        {-1, "Unknown: No internet connection perhaps"}, {201, "Unknown"}, {0, "Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(TavHTTP::GetStatusText(c.code), c.text) << c.code;
}

TEST(TavHTTPHeaderParser, LinesToSlots)
{
    // A value starts two characters after the colon and ends before the carriage return. Without a
    // carriage return the name still takes a slot but the value stays empty. Lines without a
    // colon, such as the status line and the blank line that ends the headers, take no slot.
    const struct {
        const char* line;
        int32_t count;
        const char* name;
        const char* value;
    } cases[] = {
        {"Content-Type: text/html\r\n", 1, "Content-Type", "text/html"},
        // The character after the colon is skipped as if it were the blank.
        {"X-Id:7\r\n", 1, "X-Id", ""},
        {"X-Long:  two\r\n", 1, "X-Long", " two"},
        {"X-NoCR: value", 1, "X-NoCR", ""},
        {"X-Empty:\r\n", 1, "X-Empty", ""},
        {"HTTP/1.1 200 OK\r\n", 0, nullptr, nullptr},
        {"\r\n", 0, nullptr, nullptr},
        {"no colon here\r\n", 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        // A new response for each case keeps the parsed header in slot 0.
        TavHTTPResponse response;
        TavHTTP::ParseHeaderLine(response.headers, &response.headerCount, c.line, std::strlen(c.line));
        // The count must hold before slot 0 is read, so a mismatch ends the test here.
        ASSERT_EQ(response.headerCount, c.count) << c.line;
        if (c.count) {
            EXPECT_STREQ(response.headers[0].name.CStr(), c.name);
            EXPECT_STREQ(response.headers[0].value.CStr(), c.value);
        }
    }
}

TEST(TavHTTPHeaderParser, StopsAtThirtyTwoHeaders)
{
    TavHTTPResponse response;
    // Forty headers are offered to 32 slots. X-0 to X-31 fill them, and the last eight are dropped
    // without overwriting a slot or raising the count.
    for (int i = 0; i < 40; ++i) {
        const std::string line = "X-" + std::to_string(i) + ": v\r\n";
        TavHTTP::ParseHeaderLine(response.headers, &response.headerCount, line.data(), line.size());
    }
    EXPECT_EQ(response.headerCount, 32);
    EXPECT_STREQ(response.headers[31].name.CStr(), "X-31");
}

// The writers refuse data while the client is not initialised, so these tests start it first even
// though they send nothing.
class TavHTTPWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TavHTTP::Initialise(), 1); }
    void TearDown() override { TavHTTP::Shutdown(); }
};

TEST_F(TavHTTPWriterTest, UserBufferDropsPiecesThatDoNotFit)
{
    // With 100 bytes of room, the 80 byte piece fits. The 30 byte piece would reach 110 and is
    // dropped whole, not cut. The 10 byte piece then brings the total to 90, directly after the
    // first.
    char buffer[100];
    TavHTTPResponse response;
    response.SetUserBuffer(buffer, sizeof(buffer));
    std::string pieces[3] = {std::string(80, 'a'), std::string(30, 'b'), std::string(10, 'c')};
    // The writer reports the full length even for the dropped piece, because libcurl ends a
    // transfer when a write callback returns less than it was given. The loss shows in
    // GetBodyFitted instead.
    for (std::string& piece : pieces)
        EXPECT_EQ(TavHTTPInternal::UserBufferWriter(piece.data(), 1, piece.size(), &response), piece.size());
    EXPECT_EQ(response.GetSize(), 90);
    EXPECT_EQ(response.GetBodyFitted(), 0);
    EXPECT_EQ(std::string(buffer, 90), std::string(80, 'a') + std::string(10, 'c'));
}

TEST_F(TavHTTPWriterTest, GrowingBodyDoublesAndEndsWithZero)
{
    // The capacity changes when a piece no longer fits, and then becomes twice the size needed at
    // that moment. This keeps the number of reallocations low for a body that arrives in many
    // pieces.
    TavHTTPResponse response;
    std::string first(10, 'x');
    EXPECT_EQ(TavHTTPInternal::GrowingWriter(first.data(), 1, 10, &response), 10u);
    EXPECT_EQ(response.bodyCapacity, 20); // 2 x (0 + 10)
    std::string second(5, 'y');
    TavHTTPInternal::GrowingWriter(second.data(), 1, 5, &response);
    EXPECT_EQ(response.bodyCapacity, 20); // still fits
    std::string third(10, 'z');
    TavHTTPInternal::GrowingWriter(third.data(), 1, 10, &response);
    EXPECT_EQ(response.bodyCapacity, 50); // 2 x (15 + 10)
    EXPECT_EQ(response.GetSize(), 25);
    // The closing zero lies just past the 25 counted bytes, so GetData can be used as a C string
    // although GetSize leaves the zero out.
    EXPECT_EQ(response.GetData()[25], 0);
    EXPECT_EQ(std::string(response.GetData()), first + second + third);
}

TEST_F(TavHTTPWriterTest, GrowingBodyRefusesMoreThanTheBound)
{
    // The fixture has started the client with default settings. It is stopped and started again to
    // apply the small bound, and the fixture's TearDown then ends this second start.
    TavHTTP::Shutdown();
    TavHTTPSettings settings;
    settings.maxBodySize = 16;
    ASSERT_EQ(TavHTTP::Initialise(settings), 1);
    TavHTTPResponse response;
    std::string piece(10, 'x');
    // The first 10 bytes are within the bound of 16. A second 10 would make 20, so that piece is
    // refused whole and the body stays at 10 bytes.
    EXPECT_EQ(TavHTTPInternal::GrowingWriter(piece.data(), 1, 10, &response), 10u);
    EXPECT_EQ(TavHTTPInternal::GrowingWriter(piece.data(), 1, 10, &response), 0u); // stops the transfer
    EXPECT_EQ(response.GetSize(), 10);
}

TEST(TavHTTPWriter, WritersStopWhenNotInitialised)
{
    TavHTTPResponse response;
    // A return of 0 for a piece that is not empty tells libcurl that the write failed, which ends
    // the transfer.
    char piece[4] = {1, 2, 3, 4};
    EXPECT_EQ(TavHTTPInternal::GrowingWriter(piece, 1, 4, &response), 0u);
}

TEST(TavHTTPRedirectRule, NeverDowngradesNorMovesABody)
{
    // Three rules meet here: https may not lead to http, the target must be http or https, and a
    // request that keeps its body must stay on the same host. Scheme and host are compared without
    // regard to case, and a different port still counts as the same host. The host must match in
    // full: a.example.evil merely begins like a.example and is refused. An address that cannot be
    // parsed allows nothing.
    const struct {
        const char* from;
        const char* to;
        int32_t keepsBody;
        int32_t allowed;
    } cases[] = {
        {"https://a.example/x", "http://a.example/y", 0, 0},
        {"HTTPS://a.example/x", "Http://a.example/y", 0, 0},
        {"https://a.example/x", "https://b.example/y", 0, 1},
        {"https://a.example/x", "https://A.EXAMPLE:8443/y", 1, 1},
        {"https://a.example/x", "https://b.example/y", 1, 0},
        {"http://a.example/x", "https://a.example/y", 1, 1},
        {"http://a.example/x", "http://a.example/y", 0, 1},
        {"http://a.example/x", "ftp://a.example/y", 0, 0},
        {"http://a.example/x", "file:///etc/passwd", 0, 0},
        {"http://user@a.example/x", "http://a.example.evil/y", 1, 0},
        {"not a url", "http://a.example/", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavHTTP::IsRedirectAllowed(c.from, c.to, c.keepsBody), c.allowed) << c.from << " -> " << c.to;
}

TEST(TavHTTPDownloadResult, Mapping)
{
    // The HTTP status decides when the transfer code is 0, otherwise the libcurl code does. Result
    // 2 is the general failure for codes without a result of their own, such as 201, 404 or a
    // transfer code of 23. Result 7 has two sources, status 403 and transfer code 9.
    const struct {
        int32_t transfer;
        int32_t status;
        int32_t result;
    } cases[] = {
        {0, 200, 1}, {0, 204, 1}, {0, 206, 1}, {0, 201, 2}, {0, 404, 2}, {0, 304, 3}, {0, 403, 7},
        {28, -1, 4}, {5, -1, 5},  {6, -1, 5},  {7, -1, 6},  {9, -1, 7},  {33, -1, 8}, {61, -1, 9},
        {42, -1, 10}, {23, -1, 2}, {35, -1, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TavHTTP::MapDownloadResult(c.transfer, c.status), c.result) << c.transfer << "/" << c.status;
}

// ---------------------------------------------------------------------------
// Against a loopback server

std::string HTTPPattern(size_t size)
{
    // A repeatable text whose letters follow no short cycle, so that a lost, repeated or shifted
    // piece of a body shows up in a comparison. A fixed start value gives the same text on each
    // call, and a shorter text is the beginning of a longer one.
    std::string text(size, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition. The letter comes from the upper half
        // because the low bits of such a generator repeat quickly. The first step gives 54236 in
        // the upper half, which is 26 x 2086 with remainder 0, so the text begins with 'a'.
        x = x * 1103515245u + 12345u;
        text[i] = static_cast<char>('a' + (x >> 16) % 26);
    }
    return text;
}

std::string Md5Hex(const std::string& bytes)
{
    TavStringT text;
    TavMD5::ComputeHexString(text, bytes.data(), bytes.size());
    return text.CStr();
}

std::string HTTPSha1Hex(const std::string& bytes)
{
    // A SHA-1 digest has 20 bytes, so its text takes 40 hex digits and a closing zero.
    char hex[41];
    TavSHA1::ComputeHex(hex, bytes.data(), bytes.size());
    return hex;
}

// Builds on the file system fixture because downloads are saved to "DOCUMENTS:" paths. A test
// calls Serve with its handler before it asks for a Url, which reads m_server without a check.
class TavHTTPServerTest : public TavFileSystemFixture {
protected:
    void SetUp() override
    {
        TavFileSystemFixture::SetUp();
        TavHTTPSettings settings;
        // These four values appear in the user agent, which SynchronousGetCarriesHeadersBothWays
        // checks.
        settings.bundleName = "Tumbo";
        settings.bundleVersion = "1.2";
        settings.systemName = "Linux";
        settings.systemVersion = "6.1";
        ASSERT_EQ(TavHTTP::Initialise(settings), 1);
    }
    void TearDown() override
    {
        // The pointer is still null if a test ended before it called Serve. Stop may also come a
        // second time here, since UnreachableHostIsDoneWithAnError stops the server itself.
        if (m_server)
            m_server->Stop();
        // The client is shut down while the file system still runs, because its downloads write
        // through it. The base TearDown therefore comes last.
        TavHTTP::Shutdown();
        m_server.reset();
        TavFileSystemFixture::TearDown();
    }

    void Serve(tavtest::HttpHandler handler) { m_server = std::make_unique<tavtest::LoopbackServer>(std::move(handler)); }
    std::string Url(const std::string& path = "/") { return m_server->Url(path); }

    // Frames until the request is no longer pending (bounded).
    static int32_t Poll(int32_t id, TavHTTPResponse& response)
    {
        // Allows at least 8 seconds, 4000 rounds of 2 ms. A request that hangs then returns as
        // pending and fails the caller's check instead of blocking the whole run.
        for (int i = 0; i < 4000; ++i) {
            TavHTTP::Update();
            const int32_t result = TavHTTP::GetResponse(id, response);
            if (result != TavHTTP::kResponsePending)
                return result;
            ::usleep(2000);
        }
        return TavHTTP::kResponsePending;
    }

    // Empty until Serve is called. The fixture owns the server and destroys it in TearDown after
    // the client has stopped.
    std::unique_ptr<tavtest::LoopbackServer> m_server;
};

TEST_F(TavHTTPServerTest, SynchronousGetCarriesHeadersBothWays)
{
    // The reply repeats a request header in its body, so one exchange proves that headers travel
    // in both directions.
    Serve([](const tavtest::HttpRequest& request) {
        tavtest::HttpReply reply;
        reply.body = "hello " + request.Header("x-game");
        reply.headers = {{"X-Answer", "42"}, {"Content-Type", "text/plain"}};
        return reply;
    });
    TavStringT header("X-Game: tumbo");
    // One header line and a limit of 30 seconds. The last argument is the redirect flag, which is
    // off here.
    TavHTTPRequestOptions options(&header, 1, 30, nullptr, 0, 0);
    TavHTTPResponse response;
    ASSERT_EQ(TavHTTP::SendRequest(Url("/path?q=1").c_str(), nullptr, 0, &options, response, nullptr), 1);
    EXPECT_EQ(response.GetStatusCode(), 200);
    EXPECT_EQ(std::string(response.GetData(), static_cast<size_t>(response.GetSize())), "hello tumbo");
    EXPECT_STREQ(response.FindHeader("X-Answer"), "42");
    // The server sent this name as "Content-Type", so the lookup has to ignore case.
    EXPECT_STREQ(response.FindHeader("content-type"), "text/plain");

    const auto requests = m_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/path?q=1");
    // The test set no such header: the client offers gzip by itself.
    EXPECT_NE(requests[0].Header("accept-encoding").find("gzip"), std::string::npos);
    // A search that may match just at position 0 is a test for a prefix. The libcurl version that
    // follows depends on the machine and is left open.
    EXPECT_EQ(requests[0].Header("user-agent").rfind("Tumbo/1.2 TavHTTP/libcurl/", 0), 0u);
    EXPECT_NE(requests[0].Header("user-agent").find(" Linux/6.1"), std::string::npos);
    EXPECT_EQ(requests[0].Header("user-agent"), TavHTTP::GetUserAgent());
}

TEST_F(TavHTTPServerTest, SynchronousPostSendsTheBody)
{
    Serve([](const tavtest::HttpRequest& request) {
        tavtest::HttpReply reply;
        reply.status = 201;
        reply.body = request.method + ":" + request.body;
        return reply;
    });
    const char form[] = "a=1&b=two";
    TavHTTPResponse response;
    // The length 9 leaves out the closing zero of the array, which must not be sent. The return
    // value 1 means that the transfer completed, whatever the status, so the status is checked
    // separately.
    ASSERT_EQ(TavHTTP::SendRequest(Url().c_str(), form, 9, nullptr, response, nullptr), 1);
    EXPECT_EQ(response.GetStatusCode(), 201);
    EXPECT_STREQ(response.GetData(), "POST:a=1&b=two");
}

TEST_F(TavHTTPServerTest, AsynchronousGetOfAMegabyte)
{
    // 1 << 20 is 1048576 bytes, far more than libcurl passes to a write callback at once, so the
    // body is put together from many pieces.
    const std::string big = HTTPPattern(1 << 20);
    Serve([&big](const tavtest::HttpRequest&) {
        tavtest::HttpReply reply;
        reply.body = big;
        return reply;
    });
    const int32_t id = TavHTTP::GetAsync(Url("/big").c_str(), nullptr, 0);
    ASSERT_GE(id, 0);
    TavHTTPResponse response;
    ASSERT_EQ(Poll(id, response), TavHTTP::kResponseDone);
    EXPECT_EQ(response.GetStatusCode(), 200);
    EXPECT_EQ(response.GetTransferResult(), 0);
    ASSERT_EQ(response.GetSize(), 1 << 20);
    // Read the zero past the end only after the size has been confirmed, hence the ASSERT before
    // it.
    EXPECT_EQ(response.GetData()[1 << 20], 0);
    EXPECT_TRUE(std::memcmp(response.GetData(), big.data(), big.size()) == 0);
    // Collected: the id is free again.
    EXPECT_EQ(TavHTTP::GetResponse(id, response), TavHTTP::kResponseUnknown);
}

TEST_F(TavHTTPServerTest, AsynchronousPostAndEmptyPostAsGet)
{
    Serve([](const tavtest::HttpRequest& request) {
        tavtest::HttpReply reply;
        reply.body = request.method + ":" + request.body;
        return reply;
    });
    // Two requests are under way at once and are collected one after the other into the same
    // response, which must hold nothing of the first when the second arrives.
    const int32_t post = TavHTTP::PostAsync(Url().c_str(), "x=1", 3, nullptr, 0);
    // A length of 0 turns the POST into a GET, and the text behind the pointer is not sent.
    const int32_t empty = TavHTTP::PostAsync(Url().c_str(), "ignored", 0, nullptr, 0);
    TavHTTPResponse response;
    ASSERT_EQ(Poll(post, response), TavHTTP::kResponseDone);
    EXPECT_STREQ(response.GetData(), "POST:x=1");
    ASSERT_EQ(Poll(empty, response), TavHTTP::kResponseDone);
    EXPECT_STREQ(response.GetData(), "GET:");
}

TEST_F(TavHTTPServerTest, GzipBodiesAreInflated)
{
    const std::string text = HTTPPattern(5000) + "end";
    Serve([&text](const tavtest::HttpRequest& request) {
        tavtest::HttpReply reply;
        // This reply claims to be gzip like the other one, but its body is plain text, so decoding
        // it has to fail.
        if (request.path == "/bad") {
            reply.body = "this is not gzip at all";
        } else {
            reply.body = tavtest::Gzip(text);
        }
        reply.headers = {{"Content-Encoding", "gzip"}};
        return reply;
    });
    TavHTTPResponse response;
    ASSERT_EQ(TavHTTP::SendRequest(Url("/good").c_str(), nullptr, 0, nullptr, response, nullptr), 1);
    EXPECT_EQ(std::string(response.GetData(), static_cast<size_t>(response.GetSize())), text);

    // The response still holds the good answer from before. After the failure it must show the
    // transfer code 61 and the status -1 instead of the earlier 200.
    EXPECT_EQ(TavHTTP::SendRequest(Url("/bad").c_str(), nullptr, 0, nullptr, response, nullptr), 0);
    EXPECT_EQ(response.GetTransferResult(), 61);
    EXPECT_EQ(response.GetStatusCode(), -1);
    // The same failure seen through a download, where code 61 has a result of its own.
    EXPECT_EQ(TavHTTP::GetAndSaveToFile(Url("/bad").c_str(), "DOCUMENTS:bad.bin", 0, 30, nullptr, nullptr, "",
                                        nullptr),
              TavHTTP::kBadContentEncoding);
}

TEST_F(TavHTTPServerTest, ManyResponseHeadersKeepTheFirstThirtyTwo)
{
    Serve([](const tavtest::HttpRequest&) {
        tavtest::HttpReply reply;
        // The 32 slots fill in order of arrival. The test relies on these being the first headers
        // of the reply, since one header ahead of them would push X-H31 out.
        for (int i = 0; i < 60; ++i)
            reply.headers.emplace_back("X-H" + std::to_string(i), std::to_string(i));
        reply.body = "ok";
        return reply;
    });
    TavHTTPResponse response;
    ASSERT_EQ(TavHTTP::SendRequest(Url().c_str(), nullptr, 0, nullptr, response, nullptr), 1);
    EXPECT_EQ(response.GetHeaderCount(), 32);
    EXPECT_STREQ(response.FindHeader("X-H31"), "31");
    EXPECT_EQ(response.FindHeader("X-H32"), nullptr);
    // Dropped headers do not end the transfer, and the body still arrives complete.
    EXPECT_STREQ(response.GetData(), "ok");
}

TEST_F(TavHTTPServerTest, DownloadStatusMapping)
{
    Serve([](const tavtest::HttpRequest& request) {
        tavtest::HttpReply reply;
        // The path names the status to send: for "/404" the slash is skipped and the rest is read
        // as 404.
        reply.status = std::atoi(request.path.c_str() + 1);
        reply.body = "body";
        return reply;
    });
    const struct {
        int status;
        int32_t result;
    } cases[] = {{200, 1}, {206, 1}, {201, 2}, {403, 7}, {404, 2}};
    for (const auto& c : cases) {
        // Set to zero for each case, so a digest left over from the case before cannot pass for a
        // new one.
        char md5[33] = {};
        TavStringT sha1;
        const int32_t result = TavHTTP::GetAndSaveToFile(Url("/" + std::to_string(c.status)).c_str(),
                                                         "DOCUMENTS:status.bin", 0, 30, nullptr, md5, "", &sha1);
        EXPECT_EQ(result, c.result) << c.status;
        // Digests are handed out for a download that succeeded. In the other cases both outputs
        // must stay empty, although the server sent a body there too.
        if (result == 1) {
            EXPECT_EQ(std::string(md5), Md5Hex("body"));
            EXPECT_EQ(std::string(sha1.CStr()), HTTPSha1Hex("body"));
        } else {
            EXPECT_EQ(md5[0], 0) << c.status;
            EXPECT_TRUE(sha1.IsEmpty()) << c.status;
        }
    }
}

TEST_F(TavHTTPServerTest, ConditionalDownload)
{
    Serve([](const tavtest::HttpRequest& request) {
        tavtest::HttpReply reply;
        // Plays a server whose file is unchanged since this exact date. The texts are compared as
        // they are, which also proves that the client passes the caller's date on unaltered.
        if (request.Header("if-modified-since") == "Sat, 01 Jan 2022 00:00:00 GMT") {
            reply.status = 304;
        } else {
            reply.body = "fresh";
            reply.headers = {{"Last-Modified", "Sun, 02 Jan 2022 00:00:00 GMT"}};
        }
        return reply;
    });
    TavStringT date;
    EXPECT_EQ(TavHTTP::GetAndSaveToFileIfModified(Url().c_str(), "DOCUMENTS:c.bin", 30,
                                                  "Sat, 01 Jan 2022 00:00:00 GMT", &date, nullptr, nullptr, "",
                                                  nullptr),
              TavHTTP::kNotModified);
    // A 304 brings no new date and no body. The file did not exist before, and nothing may have
    // been written to it.
    EXPECT_TRUE(date.IsEmpty());
    EXPECT_EQ(ReadDisk("docs/c.bin"), "");

    char md5[33] = {};
    // An older date gets the full reply. Its Last-Modified text comes back in date, ready to be
    // passed in with the next conditional request.
    EXPECT_EQ(TavHTTP::GetAndSaveToFileIfModified(Url().c_str(), "DOCUMENTS:c.bin", 30,
                                                  "Fri, 31 Dec 2021 00:00:00 GMT", &date, nullptr, md5, "", nullptr),
              TavHTTP::kDownloaded);
    EXPECT_STREQ(date.CStr(), "Sun, 02 Jan 2022 00:00:00 GMT");
    EXPECT_EQ(ReadDisk("docs/c.bin"), "fresh");
    EXPECT_EQ(std::string(md5), Md5Hex("fresh"));
}

TEST_F(TavHTTPServerTest, ResumedDownloadDigestsTheWholeFile)
{
    const std::string whole = HTTPPattern(300000);
    Serve([&whole](const tavtest::HttpRequest& request) {
        tavtest::HttpReply reply;
        const std::string range = request.Header("range");
        // For "bytes=100000-" the number starts after six characters, and the reply holds
        // everything from that offset. Its Content-Range is then "bytes 100000-299999/300000",
        // because the last position is inclusive.
        if (range.rfind("bytes=", 0) == 0) {
            const size_t from = std::strtoul(range.c_str() + 6, nullptr, 10);
            reply.status = 206;
            reply.body = whole.substr(from);
            reply.headers = {{"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                   std::to_string(whole.size() - 1) + "/" +
                                                   std::to_string(whole.size())}};
        } else {
            reply.body = whole;
        }
        return reply;
    });
    // The first third of the file is already on disk, so the client has to ask for the bytes from
    // 100000 on.
    WriteDisk("docs/dlc.pak", whole.substr(0, 100000));
    char md5[33] = {};
    // The text starts filled to show that the SHA-1 is appended to it instead of replacing it.
    TavStringT sha1("prefix:");
    ASSERT_EQ(TavHTTP::GetAndSaveToFile(Url("/dlc.pak").c_str(), "DOCUMENTS:dlc.pak", 1, 30, nullptr, md5, "salt",
                                        &sha1),
              TavHTTP::kDownloaded);
    EXPECT_EQ(m_server->Requests().at(0).Header("range"), "bytes=100000-");
    EXPECT_EQ(ReadDisk("docs/dlc.pak"), whole);
    // The digest covers all 300000 bytes, so the 100000 already on disk must be hashed before the
    // received ones.
    EXPECT_EQ(std::string(md5), Md5Hex(whole));
    // The salt goes into the SHA-1 ahead of the file's bytes. The MD5 above is taken without it.
    EXPECT_EQ(std::string(sha1.CStr()), "prefix:" + HTTPSha1Hex("salt" + whole));

    // Without the resume flag the file starts again from nothing.
    char md5Again[33] = {};
    ASSERT_EQ(TavHTTP::GetAndSaveToFile(Url("/dlc.pak").c_str(), "DOCUMENTS:dlc.pak", 0, 30, nullptr, md5Again, "",
                                        nullptr),
              TavHTTP::kDownloaded);
    EXPECT_EQ(std::string(md5Again), Md5Hex(whole));
    EXPECT_EQ(ReadDisk("docs/dlc.pak"), whole);
}

TEST_F(TavHTTPServerTest, StalledServerTimesOut)
{
    Serve([](const tavtest::HttpRequest&) {
        tavtest::HttpReply reply;
        reply.stall = true;
        return reply;
    });
    // The third argument limits the request to one second, so that the stalled server ends it
    // quickly.
    TavHTTPRequestOptions options(nullptr, 0, 1, nullptr, 0, 0);
    TavHTTPResponse response;
    EXPECT_EQ(TavHTTP::SendRequest(Url().c_str(), nullptr, 0, &options, response, nullptr), 0);
    // Code 28 is libcurl's timeout. No status arrived, so the status code is -1, and the download
    // below reports the same event as kTimedOut.
    EXPECT_EQ(response.GetTransferResult(), 28);
    EXPECT_EQ(response.GetStatusCode(), -1);
    EXPECT_EQ(TavHTTP::GetAndSaveToFile(Url().c_str(), "DOCUMENTS:t.bin", 0, 1, nullptr, nullptr, "", nullptr),
              TavHTTP::kTimedOut);
}

TEST_F(TavHTTPServerTest, CancelledDownloadIsAborted)
{
    Serve([](const tavtest::HttpRequest&) {
        tavtest::HttpReply reply;
        reply.body = std::string(1000, 'q');
        // Ten of 1000 bytes are sent and then the server waits, which keeps the download under way
        // until it is cancelled.
        reply.stallAfterBytes = 10;
        return reply;
    });
    TavHTTPTransferToken token;
    char md5[33] = {};
    int32_t result = 0;
    // The download blocks its caller, so it runs on a second thread while this one cancels it. Its
    // variables are read again after the join, which makes a lock unnecessary.
    std::thread worker([&] {
        result = TavHTTP::GetAndSaveToFile(Url().c_str(), "DOCUMENTS:x.bin", 0, 30, &token, md5, "", nullptr);
    });
    ASSERT_TRUE(m_server->WaitForRequests(1));
    // A request seen by the server need not show in the token yet. This waits up to about 5
    // seconds for it, so that the cancel meets a running transfer.
    for (int i = 0; i < 5000 && !token.IsTransferring(); ++i)
        ::usleep(1000);
    token.Cancel();
    worker.join();
    EXPECT_EQ(result, TavHTTP::kAborted);
    // A cancelled download gives no digest, and the token no longer reports a transfer.
    EXPECT_EQ(md5[0], 0);
    EXPECT_EQ(token.IsTransferring(), 0);
}

TEST_F(TavHTTPServerTest, ThirtyThirdRequestIsRefused)
{
    Serve([](const tavtest::HttpRequest&) {
        tavtest::HttpReply reply;
        reply.body = "x";
        return reply;
    });
    int32_t ids[32];
    // Ids are given out from 0 upwards. None is collected in this loop, so after 32 requests each
    // id is taken.
    for (int32_t i = 0; i < 32; ++i) {
        ids[i] = TavHTTP::GetAsync(Url().c_str(), nullptr, 0);
        EXPECT_EQ(ids[i], i);
    }
    // With no id free both kinds of request return -1 at once instead of waiting for one.
    EXPECT_EQ(TavHTTP::GetAsync(Url().c_str(), nullptr, 0), -1);
    EXPECT_EQ(TavHTTP::PostAsync(Url().c_str(), "a", 1, nullptr, 0), -1);
    TavHTTPResponse response;
    // Collecting the response frees id 7. It is then the one free id, so the next request must
    // receive it.
    ASSERT_EQ(Poll(ids[7], response), TavHTTP::kResponseDone);
    EXPECT_EQ(TavHTTP::GetAsync(Url().c_str(), nullptr, 0), 7);
    // Entry 7 now stands for the newer request, which has the same id, so the loop collects all 32
    // that are still open.
    for (int32_t i = 0; i < 32; ++i)
        EXPECT_EQ(Poll(ids[i], response), TavHTTP::kResponseDone) << i;
}

TEST_F(TavHTTPServerTest, ReleasedBeforeTheNextFrameNeverStarts)
{
    Serve([](const tavtest::HttpRequest&) { return tavtest::HttpReply(); });
    const int32_t id = TavHTTP::GetAsync(Url().c_str(), nullptr, 0);
    ASSERT_GE(id, 0);
    // No Update has run since the request was queued, so it has not been started and can be
    // withdrawn without reaching the server.
    TavHTTP::ReleaseRequest(id);
    TavHTTPResponse response;
    EXPECT_EQ(TavHTTP::GetResponse(id, response), TavHTTP::kResponseUnknown);
    // The freed id serves the next request, which does run.
    const int32_t next = TavHTTP::GetAsync(Url("/next").c_str(), nullptr, 0);
    ASSERT_EQ(Poll(next, response), TavHTTP::kResponseDone);
    const auto requests = m_server->Requests();
    // One recorded request, with the path of the second, proves that the released one was not
    // sent.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/next");
}

TEST_F(TavHTTPServerTest, ReleaseWhenFinishedIsNeverReported)
{
    Serve([](const tavtest::HttpRequest&) {
        tavtest::HttpReply reply;
        reply.body = "gone";
        return reply;
    });
    // The last argument asks for the request to be released as soon as it finishes, for callers
    // who do not want the answer.
    const int32_t id = TavHTTP::GetAsync(Url().c_str(), nullptr, 1);
    ASSERT_GE(id, 0);
    TavHTTPResponse response;
    EXPECT_EQ(TavHTTP::GetResponse(id, response), TavHTTP::kResponsePending);
    // The id goes from pending straight to unknown. The body "gone" cannot be fetched, and the
    // count below shows that the request was sent all the same.
    EXPECT_EQ(Poll(id, response), TavHTTP::kResponseUnknown);
    EXPECT_EQ(m_server->RequestCount(), 1u);
}

TEST_F(TavHTTPServerTest, UnreachableHostIsDoneWithAnError)
{
    Serve([](const tavtest::HttpRequest&) { return tavtest::HttpReply(); });
    // The address is taken while the server runs, so it names a port that was in use a moment ago.
    const std::string url = Url();
    m_server->Stop(); // nothing listens on the port any more
    const int32_t id = TavHTTP::GetAsync(url.c_str(), nullptr, 0);
    TavHTTPResponse response;
    // A failed connection still counts as done. The caller has to look at the transfer result,
    // here 7, to tell it from an answer.
    ASSERT_EQ(Poll(id, response), TavHTTP::kResponseDone);
    EXPECT_EQ(response.GetStatusCode(), -1);
    EXPECT_EQ(response.GetTransferResult(), 7);
    EXPECT_EQ(TavHTTP::GetAndSaveToFile(url.c_str(), "DOCUMENTS:u.bin", 0, 30, nullptr, nullptr, "", nullptr),
              TavHTTP::kNoConnection);
}

TEST_F(TavHTTPServerTest, RedirectsFollowedOnlyWhereAllowed)
{
    // The handler needs the port for its second redirect, but the port is known only once the
    // server runs. The handler therefore refers to this variable, which is filled in before the
    // first request.
    int port = 0;
    Serve([&port](const tavtest::HttpRequest& request) {
        tavtest::HttpReply reply;
        if (request.path == "/moved") {
            reply.status = 302;
            reply.headers = {{"Location", "/target"}};
        } else if (request.path == "/elsewhere") {
            // Another host name for the same loopback server.
            reply.status = 302;
            reply.headers = {{"Location", "http://localhost:" + std::to_string(port) + "/target"}};
        } else {
            // The target repeats method, path and body, so the test can see what the client sent
            // after the redirect.
            reply.body = request.method + " " + request.path + " " + request.body;
        }
        return reply;
    });
    port = m_server->Port();
    // The last argument turns on the following of redirects.
    TavHTTPRequestOptions follow(nullptr, 0, 30, nullptr, 0, 1);
    TavHTTPResponse response;

    // Same host: followed once, the POST kept with its body.
    ASSERT_EQ(TavHTTP::SendRequest(Url("/moved").c_str(), "k=v", 3, &follow, response, nullptr), 1);
    EXPECT_EQ(response.GetStatusCode(), 200);
    EXPECT_STREQ(response.GetData(), "POST /target k=v");

    // Another host: the body is not re-sent; the 302 is the answer.
    ASSERT_EQ(TavHTTP::SendRequest(Url("/elsewhere").c_str(), "k=v", 3, &follow, response, nullptr), 1);
    EXPECT_EQ(response.GetStatusCode(), 302);
    // Two requests for "/moved" and its target, and one for "/elsewhere". A fourth would mean that
    // the body had gone to the other host.
    EXPECT_EQ(m_server->RequestCount(), 3u);

    // Asynchronous GET follows to another host (no body to leak).
    const int32_t id = TavHTTP::GetAsync(Url("/elsewhere").c_str(), &follow, 0);
    ASSERT_EQ(Poll(id, response), TavHTTP::kResponseDone);
    EXPECT_EQ(response.GetStatusCode(), 200);
    // The blank at the end stands before an empty body.
    EXPECT_STREQ(response.GetData(), "GET /target ");

    // Without the flag nothing is followed.
    ASSERT_EQ(TavHTTP::SendRequest(Url("/moved").c_str(), nullptr, 0, nullptr, response, nullptr), 1);
    EXPECT_EQ(response.GetStatusCode(), 302);
}

TEST_F(TavHTTPServerTest, UnfinishedDownloadKeepsThePreviousFile)
{
    const std::string whole = HTTPPattern(200000);
    Serve([&whole](const tavtest::HttpRequest& request) {
        tavtest::HttpReply reply;
        reply.body = whole;
        // Stops after 70000 of the 200000 bytes, so part of the new file has been received when
        // the one second limit ends the download.
        if (request.path == "/cut")
            reply.stallAfterBytes = 70000;
        else if (request.path == "/missing")
            reply.status = 404;
        else if (request.path == "/refused")
            reply.status = 500;
        return reply;
    });
    const struct {
        const char* path;
        int32_t result;
    } cases[] = {{"/cut", TavHTTP::kTimedOut}, {"/missing", TavHTTP::kDownloadFailed},
                 {"/refused", TavHTTP::kDownloadFailed}};
    for (const auto& c : cases) {
        // Each case begins with the earlier contents in place, so a case that spoiled the file
        // cannot hide behind the next.
        WriteDisk("docs/game.pak", "previous");
        EXPECT_EQ(TavHTTP::GetAndSaveToFile(Url(c.path).c_str(), "DOCUMENTS:game.pak", 0, 1, nullptr, nullptr, "",
                                            nullptr),
                  c.result)
            << c.path;
        EXPECT_EQ(ReadDisk("docs/game.pak"), "previous") << c.path;
        // No temporary file is left beside it.
        const auto entries = std::distance(std::filesystem::directory_iterator(Disk("docs")),
                                           std::filesystem::directory_iterator());
        // The one entry is game.pak itself.
        EXPECT_EQ(entries, 1) << c.path;
    }
    // A complete download replaces it.
    EXPECT_EQ(TavHTTP::GetAndSaveToFile(Url("/whole").c_str(), "DOCUMENTS:game.pak", 0, 30, nullptr, nullptr, "",
                                        nullptr),
              TavHTTP::kDownloaded);
    EXPECT_EQ(ReadDisk("docs/game.pak"), whole);
}

TEST_F(TavHTTPServerTest, DownloadWhoseWritesFailIsAFailure)
{
    // Well above the 65536 byte limit set below, so writing must fail before the file is complete.
    const std::string whole = HTTPPattern(400000);
    Serve([&whole](const tavtest::HttpRequest&) {
        tavtest::HttpReply reply;
        reply.body = whole;
        return reply;
    });
    // The earlier file is written here, before the limit applies.
    WriteDisk("docs/keep.bin", "previous");
    // In a child process: the file-size limit makes every write past 64 KiB
    // fail, as a full disk would.
    const std::string url = Url();
    auto download = [&url] {
        // A write past the limit raises this signal, which would end the process by default. When
        // it is ignored, the write returns an error that the download can handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // The hard limit is lowered as well, and an ordinary process cannot raise it again. This
        // is why the download runs in a child process.
        limit.rlim_cur = 65536;
        limit.rlim_max = 65536;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        char md5[33] = {};
        TavStringT sha1;
        const int32_t result =
            TavHTTP::GetAndSaveToFile(url.c_str(), "DOCUMENTS:keep.bin", 0, 30, nullptr, md5, "", &sha1);
        const bool noDigest = md5[0] == 0 && sha1.IsEmpty();
        // The exit code carries both findings: the result times ten, plus one if no digest was
        // given. _Exit leaves at once, without running destructors or exit handlers in the child.
        std::_Exit(result * 10 + (noDigest ? 1 : 0));
    };
    // 21 stands for result 2, the general failure, together with two empty digests.
    EXPECT_EXIT(download(),
        ::testing::ExitedWithCode(21), "");
    // The earlier file stays as it was.
    EXPECT_EQ(ReadDisk("docs/keep.bin"), "previous");
}

// libcurl is opened on first use, not linked. Where it cannot be opened (here
// a file name that does not exist), every way of sending fails as a set-up
// failure, nothing reaches the server and the log says why, once.
class TavHTTPWithoutCurlTest : public TavHTTPServerTest {
protected:
    void SetUp() override
    {
        // The name has to be in place before the base SetUp starts the client.
        TavHTTPInternal::SetCurlLibraryName("libtav-no-such-curl.so.4");
        // Capturing starts before anything can try the library. googletest allows one capture of a
        // stream at a time, so each test of this fixture has to end it by fetching the text.
        testing::internal::CaptureStderr(); // the failed open's line
        TavHTTPServerTest::SetUp();
    }
    void TearDown() override
    {
        TavHTTPServerTest::TearDown();
        // The name is changed back after the client has stopped, so that later tests do not look
        // for the file that does not exist.
        TavHTTPInternal::SetCurlLibraryName(nullptr);
    }
};

// The HTTP thread opens libcurl for its first queued request, not as it
// begins: a run that sends nothing never loads it. The missing library's
// error shows whether an open was tried.
TEST_F(TavHTTPWithoutCurlTest, TheThreadOpensLibcurlOnlyForAQueuedRequest)
{
    // Nothing queued: no thread was started, and a stop after the start
    // finds libcurl unopened.
    EXPECT_EQ(TavHTTPThread::IsStarted(), 0);
    TavHTTP::Shutdown();
    EXPECT_EQ(TavHTTPInternal::CurlOpenError(), nullptr) << "libcurl was opened with nothing to send";

    TavHTTPSettings settings;
    // The client was shut down above for the first check, so it needs a new start before it can
    // queue a request.
    ASSERT_EQ(TavHTTP::Initialise(settings), 1);
    Serve([](const tavtest::HttpRequest&) { return tavtest::HttpReply(); });
    EXPECT_EQ(TavHTTPThread::IsStarted(), 0);
    // Queueing starts the thread, but the open error must still be empty right after it. The
    // attempt comes later, during the frames that Poll runs.
    const int32_t id = TavHTTP::GetAsync(Url().c_str(), nullptr, 0);
    ASSERT_GE(id, 0);
    EXPECT_EQ(TavHTTPThread::IsStarted(), 1) << "the first queued request starts the thread";
    EXPECT_EQ(TavHTTPInternal::CurlOpenError(), nullptr) << "queueing opened libcurl on the caller's thread";
    TavHTTPResponse response;
    // The missing library does not leave the request pending: it finishes like other failed
    // transfers, with the reason in the transfer result.
    ASSERT_EQ(Poll(id, response), TavHTTP::kResponseDone);
    EXPECT_EQ(response.GetTransferResult(), CURLE_FAILED_INIT);
    EXPECT_NE(TavHTTPInternal::CurlOpenError(), nullptr);
    // Collecting the response has already freed the id, so releasing it once more must do no harm.
    TavHTTP::ReleaseRequest(id);
    EXPECT_TRUE(m_server->Requests().empty());
    // The text is not needed here, but fetching it ends the capture that SetUp began.
    testing::internal::GetCapturedStderr();
}

TEST_F(TavHTTPWithoutCurlTest, EveryRequestFailsAndSaysWhy)
{
    Serve([](const tavtest::HttpRequest&) { return tavtest::HttpReply(); });
    const std::string url = Url();
    TavStringT header("X-Game: tumbo");
    TavHTTPRequestOptions options(&header, 1, 30, nullptr, 0, 0);

    TavHTTPResponse sent;
    // The blocking call fails at once and gives the reason as a code and as a text.
    EXPECT_EQ(TavHTTP::SendRequest(url.c_str(), "body", 4, &options, sent, nullptr), 0);
    EXPECT_EQ(sent.GetTransferResult(), CURLE_FAILED_INIT);
    EXPECT_STREQ(sent.GetCurlErrorText(), "libcurl could not be loaded");

    const int32_t id = TavHTTP::GetAsync(url.c_str(), &options, 0);
    ASSERT_GE(id, 0);
    TavHTTPResponse queued;
    ASSERT_EQ(Poll(id, queued), TavHTTP::kResponseDone);
    EXPECT_EQ(queued.GetStatusCode(), -1);
    EXPECT_EQ(queued.GetTransferResult(), CURLE_FAILED_INIT);
    TavHTTP::ReleaseRequest(id);

    // A download has no result of its own for a missing library and reports the general failure.
    EXPECT_EQ(TavHTTP::GetAndSaveToFile(url.c_str(), "DOCUMENTS:u.bin", 0, 30, nullptr, nullptr, "", nullptr),
              TavHTTP::kDownloadFailed);
    EXPECT_TRUE(m_server->Requests().empty());
    // The user agent contains the libcurl version, so without the library it stays empty.
    EXPECT_STREQ(TavHTTP::GetUserAgent(), "");

    const std::string log = testing::internal::GetCapturedStderr();
    // The line is compared up to the file name, because the rest is the system's own wording.
    const std::string line = "libcurl could not be loaded (libtav-no-such-curl.so.4";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // Searches again from one character past the first match. Three requests failed, yet the line
    // may appear once.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged more than once: " << log;
}


// The loader the HTTP client opens libcurl through: a library that lacks one
// of the table's functions is not taken as open, and says which function.
struct MathTable {
    // The functions a loader is to fill in. They start as null, and the second has a name that the
    // library does not contain.
    double (*cosine)(double) = nullptr;
    double (*missing)(double) = nullptr;
};

bool ResolveMath(platform::libraries::LazyLibrary& library, void* table)
{
    auto& t = *static_cast<MathTable*>(table);
    // The search stops at the first function that is not found. "cos" is found and stored before
    // the second lookup fails, so a filled pointer alone does not mean that the library counts as
    // open.
    return library.Find("cos", t.cosine) && library.Find("tav_no_such_function", t.missing);
}

bool ResolveCosine(platform::libraries::LazyLibrary& library, void* table)
{
    // Looks up one function and leaves the other pointer null, so the same library can count as
    // complete.
    return library.Find("cos", static_cast<MathTable*>(table)->cosine);
}

TEST(LazyLibraryTest, ALibraryLackingAFunctionStaysClosedAndSaysWhichOne)
{
    MathTable table;
    // The loader gets a short name and a text for its log line, the file to open, and the table it
    // passes on to ResolveMath. The constructor itself opens nothing.
    platform::libraries::LazyLibrary library("libm", "libm.so.6", "no maths", &table, ResolveMath);
    // Opened reports the present state without trying to open, whereas Open makes the attempt.
    EXPECT_EQ(library.Opened(), nullptr);
    EXPECT_EQ(library.OpenError(), nullptr) << "not tried yet";
    testing::internal::CaptureStderr();
    EXPECT_EQ(library.Open(), nullptr);
    // The failure is remembered: the second call returns null as well and adds no line to the log.
    EXPECT_EQ(library.Open(), nullptr) << "a second use answers the same";
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(library.Opened(), nullptr);
    ASSERT_NE(library.OpenError(), nullptr);
    EXPECT_NE(std::string(library.OpenError()).find("libm.so.6 has no tav_no_such_function"), std::string::npos)
        << library.OpenError();
    const std::string line = "libm could not be loaded (libm.so.6 has no tav_no_such_function); no maths";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << "logged more than once: " << log;

    // A library with every function of its table opens.
    MathTable complete;
    // The same library file with a second loader and its own table. The earlier failure belongs to
    // the first loader and does not affect this one.
    platform::libraries::LazyLibrary cosine("libm", "libm.so.6", "no maths", &complete, ResolveCosine);
    // Success is reported by returning the address of the table that was passed in.
    ASSERT_EQ(cosine.Open(), &complete);
    EXPECT_EQ(cosine.Opened(), &complete);
    EXPECT_EQ(cosine.OpenError(), nullptr);
    // Calling through the pointer shows that it leads to the real function, since the cosine of 0
    // is 1.
    EXPECT_DOUBLE_EQ(complete.cosine(0.0), 1.0);
}

} // namespace
