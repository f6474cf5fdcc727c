/*
 * Exercises the string class together with the pooled storage beneath it. A string holds units of
 * one, two or four bytes and records both a length in units and a count of characters. Its buffer
 * comes from a pool of block classes, with a cache in each thread for the smallest class, or is a
 * fixed array owned by the caller. Capacity leaves out two units, the terminator and a guard.
 * Tests that count used blocks flush the cache before taking a baseline, because cached blocks
 * still count as used.
 */
#include "TavFile.h"
#include "TavString.h"

#include "TavBlockAllocator.h"
#include "TavStringSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Compares by recorded length, so a wrong length or an embedded zero is caught, which EXPECT_STREQ
// on CStr would miss.
std::string StringBytes(const TavStringT& s) { return std::string(s.CStr(), s.GetLength()); }

} // namespace

// ---- Capacity ----

TEST(TavStringTests, DefaultStringHasNoBufferUntilAssigned)
{
    TavStringT s;
    EXPECT_EQ(s.GetWidth(), 1);
    EXPECT_EQ(s.GetMode(), TavStringT::kModeNoBuffer);
    EXPECT_EQ(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetCapacity(), 0u);
    // Without a buffer CStr still returns an empty text instead of null, so it can go straight to
    // C string functions.
    EXPECT_STREQ(s.CStr(), "");
    s.AssignCString("hi");
    EXPECT_EQ(s.GetMode(), TavStringT::kModePooled);
    EXPECT_NE(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetLength(), 2u);
    EXPECT_EQ(s.GetCapacity(), 18u); // the smallest block, 20 bytes
}

TEST(TavStringTests, CapacityFollowsTheBlockClasses)
{
    struct Case {
        uint32_t reserve;
        uint8_t width;
        uint32_t capacity;
    };
    // (n + 2) * width bytes, rounded up to a block of 20, 36, 72, ... bytes,
    // then divided back: capacity = block / width - 2.
    const Case cases[] = {{0, 1, 18},  {18, 1, 18},  {19, 1, 34},  {34, 1, 34},  {35, 1, 70},
                          {16, 1, 18}, {8, 2, 8},    {9, 2, 16},   {3, 4, 3},    {4, 4, 7},
                          {2054, 1, 2054}, {3000, 1, 3758}};
    // The row {9, 2, 16}: (9 + 2) * 2 = 22 bytes need the 36-byte block, and 36 / 2 - 2 = 16. The
    // row {35, 1, 70}: 37 bytes just miss the 36-byte block and get 72.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reserve);
        TavStringT s;
        if (c.width == 4) {
            // Converting a one-character string gives s its width of 4, or of 2 below, before
            // Reserve is called.
            TavStringT narrow("x");
            s.AssignFromUtf8(narrow, -1);
        } else if (c.width == 2) {
            TavStringT narrow("x");
            s.AssignUtf16FromUtf8(narrow);
        }
        // Reserve on a string of that width: a wide string starts with the
        // smallest block (capacity 8 for width 2, 3 for width 4).
        s.Reserve(c.reserve);
        EXPECT_EQ(s.GetWidth(), c.width);
        EXPECT_EQ(s.GetCapacity(), c.capacity);
    }
}

TEST(TavStringTests, EighteenCharactersFitTwentyBytesAndNineteenDoNot)
{
    TavStringT s;
    s.AssignCString("123456789012345678");
    EXPECT_EQ(s.GetCapacity(), 18u);
    EXPECT_EQ(TavStringSystem::GetDataAllocator()->GetBlockSize(s.GetBuffer()), 20u);
    s.AssignCString("1234567890123456789");
    EXPECT_EQ(s.GetCapacity(), 34u);
    EXPECT_EQ(TavStringSystem::GetDataAllocator()->GetBlockSize(s.GetBuffer()), 36u);
    // Terminator and guard unit.
    EXPECT_EQ(s.CStr()[19], 0);
    // The terminator follows the text, but the guard value 3 stands at capacity + 1, the last byte
    // of the 36-byte block.
    EXPECT_EQ(s.CStr()[35], 3);
}

TEST(TavStringTests, ReserveDropsTheTextOnlyWhenItNeedsANewBuffer)
{
    TavStringT s;
    s.Reserve(16);
    s.AssignCString("keep");
    const void* buffer = s.GetBuffer();
    // Reserve(16) already gave a capacity of 18, so a request for 10 changes nothing. Reserve(100)
    // below needs another block and does not copy the text across; ReserveAndKeep does.
    s.Reserve(10);
    EXPECT_EQ(s.GetBuffer(), buffer);
    EXPECT_STREQ(s.CStr(), "keep");
    s.Reserve(100);
    EXPECT_NE(s.GetBuffer(), nullptr);
    EXPECT_EQ(s.GetLength(), 0u);
    EXPECT_EQ(s.GetCharCount(), 0u);
    EXPECT_STREQ(s.CStr(), "");

    TavStringT k("kept text");
    k.ReserveAndKeep(5);
    EXPECT_STREQ(k.CStr(), "kept text");
    k.ReserveAndKeep(200);
    EXPECT_GE(k.GetCapacity(), 200u);
    EXPECT_STREQ(k.CStr(), "kept text");
    EXPECT_EQ(k.GetCharCount(), 9u);
}

TEST(TavStringTests, DestructionGivesTheBufferBack)
{
    TavMemoryBlockAllocator* data = TavStringSystem::GetDataAllocator();
    // These 16 characters take a block of the smallest class, so that class is already in use when
    // the baseline is read. The string lives to the end of the test and leaves the count steady.
    TavStringT warm("warm up the pool");
    // A block left in the cache would already be counted as used, and the next short string could
    // take it without raising the count by one.
    TavStringSystem::FlushThreadCache();
    const uint32_t used = data->GetCurrentPageUsed(0);
    const void* first = nullptr;
    {
        TavStringT s("short");
        first = s.GetBuffer();
        EXPECT_EQ(data->GetCurrentPageUsed(0), used + 1);
    }
    // The block waits in this thread's cache for the next short string...
    EXPECT_EQ(data->GetCurrentPageUsed(0), used + 1);
    {
        TavStringT again("again");
        EXPECT_EQ(again.GetBuffer(), first);
        EXPECT_EQ(again.GetCapacity(), 18u);
        EXPECT_EQ(data->GetCurrentPageUsed(0), used + 1);
    }
    // ...and goes back to the pool when the cache is flushed.
    TavStringSystem::FlushThreadCache();
    EXPECT_EQ(data->GetCurrentPageUsed(0), used);

    // Destroyed in place, without a scope's end, it gives its buffer back
    // too (what a destroyed string holds cannot be read: its life is over).
    alignas(TavStringT) unsigned char storage[sizeof(TavStringT)];
    // The raw storage never destroys what is built in it, so the explicit destructor call is the
    // only one and the buffer is given back once.
    auto* s = new (storage) TavStringT("x");
    EXPECT_EQ(data->GetCurrentPageUsed(0), used + 1);
    s->~TavStringT();
    TavStringSystem::FlushThreadCache();
    EXPECT_EQ(data->GetCurrentPageUsed(0), used);
}

namespace {

// The list is global because the hook is a plain function pointer and cannot carry state of its
// own.
std::vector<const void*> g_freed;
void RecordFree(const void* buffer) { g_freed.push_back(buffer); }

} // namespace

TEST(TavStringTests, TheFreeHookSeesEveryBufferGivenBackWhetherCachedOrPooled)
{
    g_freed.clear();
    // SetFreeHook returns the hook that was installed before, here none. The later call with null
    // must hand back RecordFree and ends the recording.
    ASSERT_EQ(TavStringSystem::SetFreeHook(RecordFree), nullptr);
    const void* shortBuffer = nullptr;
    const void* longBuffer = nullptr;
    {
        TavStringT small("short");                                    // smallest class: the thread's cache
        TavStringT large("a text long enough for a larger block class"); // straight to the pool
        shortBuffer = small.GetBuffer();
        longBuffer = large.GetBuffer();
    }
    uint32_t capacity = 0;
    void* raw = TavStringSystem::AllocateBuffer(4, 1, &capacity);
    // A buffer freed directly, without a string around it, is reported to the hook as well.
    TavStringSystem::FreeBuffer(raw);
    TavStringSystem::FreeBuffer(nullptr);
    EXPECT_EQ(TavStringSystem::SetFreeHook(nullptr), &RecordFree);
    TavStringT after("not recorded");
    // The hook is already removed, so whatever this string and the next one give back must not
    // appear in the list.
    after.Clear();
    {
        TavStringT gone("gone unseen");
    }
    // Destruction runs in reverse order of construction; null is not reported.
    EXPECT_EQ(g_freed, (std::vector<const void*>{longBuffer, shortBuffer, raw}));
}

TEST(TavStringTests, AThreadsCachedBlocksGoBackWhenItEnds)
{
    TavMemoryBlockAllocator* data = TavStringSystem::GetDataAllocator();
    TavStringT warm("warm up the pool");
    TavStringSystem::FlushThreadCache();
    const uint32_t used = data->GetCurrentPageUsed(0);
    uint32_t usedInThread = 0;
    std::thread worker([&] {
        // Made before the cache is first used, so destroyed after it closes
        // at the thread's exit: its block must still reach the pool.
        thread_local TavStringT early("early");
        {
            TavStringT a("a"), b("b"), c("c");
            TavStringT longer("more than twenty bytes of text"); // not cached
        }
        usedInThread = data->GetCurrentPageUsed(0);
    });
    // The worker's thread_local objects are destroyed before join returns, so the pool can be
    // checked right after it. Join also makes usedInThread readable here without a lock.
    worker.join();
    // The four blocks belong to early, a, b and c. The last three strings are already destroyed,
    // but their blocks wait in the worker's cache and still count as used; the longer text lies in
    // another class.
    EXPECT_EQ(usedInThread, used + 4);
    EXPECT_EQ(data->GetCurrentPageUsed(0), used);
}

TEST(TavStringTests, FixedBufferIsWrittenInPlaceAndNeverOverrun)
{
    char buffer[10 + 2];
    // With a known filling, the 3 found at buffer[11] can only have been written by
    // SetFixedBuffer.
    std::memset(buffer, 'z', sizeof(buffer));
    {
        TavStringT s;
        s.SetFixedBuffer(buffer, 10, 1);
        EXPECT_EQ(s.GetMode(), TavStringT::kModeFixed);
        EXPECT_EQ(buffer[11], 3);
        s.AssignCString("0123456789");
        EXPECT_EQ(s.GetBuffer(), buffer);
        EXPECT_STREQ(buffer, "0123456789");
        s.Reserve(50); // a fixed buffer is never replaced by Reserve
        EXPECT_EQ(s.GetBuffer(), buffer);
        // Growing past the capacity moves the text to the pool; the caller's
        // buffer is left as it was.
        s.AppendCString("ab");
        EXPECT_NE(s.GetBuffer(), static_cast<void*>(buffer));
        EXPECT_STREQ(s.CStr(), "0123456789ab");
        EXPECT_EQ(buffer[11], 3);
    }
    // The array belongs to the caller: neither the move to the pool nor the string's destruction
    // changed its text.
    EXPECT_STREQ(buffer, "0123456789");
}

TEST(TavStringTests, HeapRecordsComeFromThePool)
{
    void* memory = TavStringSystem::AllocateObject(sizeof(TavStringT));
    auto* s = new (memory) TavStringT("record");
    EXPECT_STREQ(s->CStr(), "record");
    // The text buffer and the record are separate blocks. The destructor gives back the first and
    // must run while the record still exists; FreeObject then releases the second.
    s->~TavStringT();
    TavStringSystem::FreeObject(memory);
    TavStringSystem::FreeObject(nullptr);
    TavStringSystem::FreeBuffer(nullptr);
    TavStringSystem::Lock();
    // The same thread takes the lock twice and then allocates while holding it, so the lock has to
    // be recursive, with one Unlock for each Lock.
    TavStringSystem::Lock();
    TavStringT inside("allocating under the held lock");
    TavStringSystem::Unlock();
    TavStringSystem::Unlock();
}

// ---- Assignment and counting ----

TEST(TavStringTests, CharacterCountsAreCodePoints)
{
    struct Case {
        const char* text;
        // Counts characters, not bytes: 4 takes the five bytes of "Caf\xC3\xA9" and stops before
        // the "!". With -1 the whole text is taken, and a count beyond the end stops at the
        // terminator.
        int32_t count;
        const char* expected;
        uint32_t characters;
    };
    const Case cases[] = {
        {"Caf\xC3\xA9", -1, "Caf\xC3\xA9", 4},
        {"Caf\xC3\xA9!", 4, "Caf\xC3\xA9", 4},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80x", 2, "\xE2\x82\xAC\xF0\x9F\x98\x80", 2},
        {"abc", 0, "", 0},
        {"abc", 10, "abc", 3},
        {nullptr, -1, "", 0},
    };
    for (const Case& c : cases) {
        TavStringT s;
        s.AssignCString(c.text, c.count);
        EXPECT_STREQ(s.CStr(), c.expected);
        EXPECT_EQ(s.GetCharCount(), c.characters);
    }
}

TEST(TavStringTests, AppendingRawBytesCountsCodePoints)
{
    // Two bytes, one character: the text stays recognisable as UTF-8.
    TavStringT s("x");
    s.AppendCString("\xC3\xA9");
    EXPECT_EQ(s.GetLength(), 3u);
    EXPECT_EQ(s.GetCharCount(), 2u);
    // The lead byte E2 raises the character count from two to three; the continuation bytes 82 and
    // AC add only to the length.
    s.AppendByte(0xE2);
    s.AppendByte(0x82);
    s.AppendByte(0xAC);
    EXPECT_EQ(s.GetCharCount(), 3u);
    s.AppendCodePoint(0x1F600);
    EXPECT_EQ(s.GetLength(), 10u);
    EXPECT_EQ(s.GetCharCount(), 4u);
    TavStringT t("-");
    t.AppendString(s);
    // The string is appended to itself. Its 11 bytes become 22, more than the 18 that the smallest
    // block holds, so the source text must survive the change of buffer.
    t.AppendString(t);
    EXPECT_EQ(StringBytes(t), "-x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80-x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(t.GetCharCount(), 10u);
}

TEST(TavStringTests, SubstringAndLeft)
{
    TavStringT source("Caf\xC3\xA9 au lait");
    struct Case {
        int32_t start;
        int32_t count;
        const char* expected;
    };
    // Start and count are bytes here: {3, 2} selects the two bytes of one accented letter, and "au
    // lait" starts at byte 6 although it is character 5. A negative start is taken as 0 with the
    // count unchanged, and a start past the end gives an empty string.
    const Case cases[] = {{0, 3, "Caf"},       {3, 2, "\xC3\xA9"}, {6, -1, "au lait"},
                          {6, 100, "au lait"}, {40, 2, ""},        {-3, 3, "Caf"}};
    for (const Case& c : cases) {
        TavStringT s;
        s.AssignSubstring(source, c.start, c.count);
        EXPECT_STREQ(s.CStr(), c.expected);
        EXPECT_EQ(s.GetCharCount(), TavStringT::CountUtf8Characters(c.expected, uint32_t(strlen(c.expected))));
    }
    TavStringT left;
    // AssignLeft counts characters, unlike AssignSubstring: 4 takes five bytes here, and -1 takes
    // the whole text.
    left.AssignLeft(source, 4);
    EXPECT_STREQ(left.CStr(), "Caf\xC3\xA9");
    left.AssignLeft(source, -1);
    EXPECT_STREQ(left.CStr(), "Caf\xC3\xA9 au lait");
    TavStringT ascii("abcdef");
    left.AssignLeft(ascii, 2);
    EXPECT_STREQ(left.CStr(), "ab");
    // A cut-off sequence at the end is not read past.
    TavStringT broken;
    broken.AssignCString("a\xE2\x82");
    // E2 announces three bytes but only two are left, so the copy has to stop at the recorded
    // length.
    left.AssignLeftUtf8(broken, 5);
    EXPECT_EQ(StringBytes(left), "a\xE2\x82");
    // Assigning from itself.
    left.AssignSubstring(left, 1, -1);
    EXPECT_EQ(StringBytes(left), "\xE2\x82");
}

// ---- UTF-16 and UTF-32 ----

TEST(TavStringTests, Utf16SurrogatePairsBecomeOneCodePoint)
{
    struct Case {
        std::vector<uint16_t> units;
        const char* expected;
        uint32_t characters;
    };
    // An unpaired surrogate becomes U+FFFD, the bytes EF BF BD, and an ordinary unit after it is
    // kept. A zero unit ends the text even when the count reaches further, as in the last row.
    const Case cases[] = {
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", 1},
        {{'a', 0xD83D, 0xDE00, 'b'}, "a\xF0\x9F\x98\x80" "b", 3},
        {{0xD83D}, "\xEF\xBF\xBD", 1},                     // lone high
        {{0xDE00, 'x'}, "\xEF\xBF\xBD" "x", 2},            // lone low
        {{0xD83D, 'x'}, "\xEF\xBF\xBD" "x", 2},            // high without its low
        {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD", 2}, // reversed pair
        {{0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}, "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", 5},
        {{'a', 0, 'b'}, "a", 1},
    };
    for (const Case& c : cases) {
        TavStringT s;
        // The vectors have no terminating zero in general, so the count has to be passed; -1 would
        // read past their end.
        s.AssignUtf16(c.units.data(), int32_t(c.units.size()));
        EXPECT_EQ(StringBytes(s), c.expected);
        EXPECT_EQ(s.GetCharCount(), c.characters);
    }
    // A count that splits a pair leaves a lone surrogate.
    const uint16_t pair[] = {0xD83D, 0xDE00, 0};
    TavStringT s;
    s.AssignUtf16(pair, 1);
    EXPECT_EQ(StringBytes(s), "\xEF\xBF\xBD");
    s.AssignUtf16(pair, -1);
    EXPECT_EQ(StringBytes(s), "\xF0\x9F\x98\x80");
}

TEST(TavStringTests, Utf16AndUtf32RoundTrips)
{
    const char* texts[] = {"", "plain", "Caf\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80 and \xF0\x90\x8D\x88",
                           "\xF4\x8F\xBF\xBF\xEF\xBF\xBF\xC2\x80"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TavStringT utf8(text);

        TavStringT wide32;
        wide32.AssignFromUtf8(utf8, -1);
        EXPECT_EQ(wide32.GetWidth(), 4);
        // Four-byte units hold one character each, so length and character count are equal. In
        // UTF-16 a surrogate pair takes two units, so only the character count is compared for
        // wide16 below.
        EXPECT_EQ(wide32.GetLength(), utf8.GetCharCount());
        TavStringT back32;
        back32.AssignUtf32(wide32.Data32(), int32_t(wide32.GetLength()));
        EXPECT_EQ(StringBytes(back32), text);
        EXPECT_EQ(back32.GetCharCount(), utf8.GetCharCount());

        TavStringT wide16;
        wide16.AssignUtf16FromUtf8(utf8);
        EXPECT_EQ(wide16.GetWidth(), 2);
        EXPECT_EQ(wide16.GetCharCount(), utf8.GetCharCount());
        TavStringT back16;
        back16.AssignUtf16(wide16.Data16(), int32_t(wide16.GetLength()));
        EXPECT_EQ(StringBytes(back16), text);
        EXPECT_EQ(back16.GetCharCount(), utf8.GetCharCount());

        // Appending wide text to a narrow string converts it.
        TavStringT joined;
        joined.AppendString(wide16);
        joined.AppendString(wide32);
        EXPECT_EQ(StringBytes(joined), std::string(text) + text);
    }
    TavStringT emoji("\xF0\x9F\x98\x80");
    TavStringT wide16;
    wide16.AssignUtf16FromUtf8(emoji);
    ASSERT_EQ(wide16.GetLength(), 2u);
    // 0x1F600 - 0x10000 = 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower ten,
    // 0x200, to 0xDC00.
    EXPECT_EQ(wide16.Data16()[0], 0xD83D);
    EXPECT_EQ(wide16.Data16()[1], 0xDE00);
    TavStringT wide32;
    wide32.AssignFromUtf8(emoji, -1);
    EXPECT_EQ(wide32.Data32()[0], 0x1F600u);

    // First characters only.
    TavStringT mixed("a\xC3\xA9\xE2\x82\xAC");
    // The count is in characters: two of them are the first three bytes of the source, and the
    // euro sign is left out.
    wide32.AssignFromUtf8(mixed, 2);
    EXPECT_EQ(wide32.GetLength(), 2u);
    EXPECT_EQ(wide32.Data32()[1], 0xE9u);
}

TEST(TavStringTests, Utf32OutsideTheCodeSpaceBecomesReplacement)
{
    // 0xD800 is a surrogate and 0x110000 lies just above the last code point, 0x10FFFF, so both
    // become U+FFFD. The zero ends the text because the count is -1.
    const uint32_t values[] = {0x41, 0xD800, 0x110000, 0x10FFFF, 0};
    TavStringT s;
    s.AssignUtf32(values, -1);
    EXPECT_EQ(StringBytes(s), "A\xEF\xBF\xBD\xEF\xBF\xBD\xF4\x8F\xBF\xBF");
    EXPECT_EQ(s.GetCharCount(), 4u);
}

TEST(TavStringTests, Utf8HelpersOnValidAndMalformedText)
{
    EXPECT_EQ(TavStringT::GetUtf8CharLength(0x41), 1u);
    EXPECT_EQ(TavStringT::GetUtf8CharLength(0xC3), 2u);
    EXPECT_EQ(TavStringT::GetUtf8CharLength(0xE2), 3u);
    EXPECT_EQ(TavStringT::GetUtf8CharLength(0xF0), 4u);
    // A continuation byte is no lead, yet its length is 1 rather than 0, so a loop that steps by
    // this value always moves on.
    EXPECT_EQ(TavStringT::GetUtf8CharLength(0x80), 1u);
    EXPECT_EQ(TavStringT::GetUtf8EncodedLength(0x7F), 1u);
    EXPECT_EQ(TavStringT::GetUtf8EncodedLength(0x80), 2u);
    EXPECT_EQ(TavStringT::GetUtf8EncodedLength(0xFFFF), 3u);
    EXPECT_EQ(TavStringT::GetUtf8EncodedLength(0x10000), 4u);

    struct Case {
        const char* text;
        uint32_t codePoint;
        int advance;
    };
    // In each malformed row the pointer still moves by at least one byte, so a decoding loop comes
    // to an end. For the cut-off E2 82 it stops on the terminator rather than stepping over it.
    const Case cases[] = {
        {"A", 0x41, 1},
        {"\xC3\xA9", 0xE9, 2},
        {"\xF0\x9F\x98\x80", 0x1F600, 4},
        {"\x80", 0xFFFD, 1},          // stray continuation
        {"\xE2\x82", 0xFFFD, 2},      // cut off by the terminator
        {"\xC0\xAF", 0xFFFD, 1},      // overlong lead
        {"\xED\xA0\x80", 0xFFFD, 3},  // encoded surrogate
        {"\xF8\x88\x80", 0xFFFD, 1},  // no such lead
    };
    for (const Case& c : cases) {
        uint32_t codePoint = 0;
        const char* next = TavStringT::DecodeUtf8(&codePoint, c.text);
        EXPECT_EQ(codePoint, c.codePoint) << c.text;
        EXPECT_EQ(next - c.text, c.advance) << c.text;
    }
    EXPECT_TRUE(TavStringT::IsValidUtf8("Caf\xC3\xA9", 5));
    EXPECT_FALSE(TavStringT::IsValidUtf8("Caf\xE9", 4));
    EXPECT_FALSE(TavStringT::IsValidUtf8("\xC3", 1));
}

// ---- Case and URLs ----

TEST(TavStringTests, ToLowerMapsAsciiAndLatin1Capitals)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // The Latin-1 capitals lie 0x20 below their small letters, so in UTF-8 only the second byte
    // changes, as from C3 80 to C3 A0, and the length stays the same. The multiplication sign sits
    // in the middle of that range and must be skipped.
    const Case cases[] = {
        {"HeLLo 123", "hello 123"},
        {"\xC3\x80" "BC", "\xC3\xA0" "bc"},                           // ÀBC -> àbc
        {"\xC3\x96\xC3\x97\xC3\x98\xC3\x9E", "\xC3\xB6\xC3\x97\xC3\xB8\xC3\xBE"}, // Ö× Ø Þ: × stays
        {"\xC4\xB0", "\xC4\xB0"},                                     // İ unchanged
        {"\xC3\x9F\xF0\x9F\x98\x80Z", "\xC3\x9F\xF0\x9F\x98\x80z"},
    };
    for (const Case& c : cases) {
        TavStringT s(c.text);
        s.ToLower();
        EXPECT_EQ(StringBytes(s), c.expected);
    }
    TavStringT wide;
    TavStringT source("\xC3\x80Q");
    wide.AssignFromUtf8(source, -1);
    wide.ToLower();
    // On a wide string the mapping works on the code point itself, from 0xC0 to 0xE0.
    EXPECT_EQ(wide.Data32()[0], 0xE0u);
    EXPECT_EQ(wide.Data32()[1], uint32_t('q'));
}

TEST(TavStringTests, UrlEncodeAndDecode)
{
    TavStringT source("a b/\xC3\xBC");
    TavStringT encoded;
    TavStringT::URLEncode(source, encoded);
    EXPECT_STREQ(encoded.CStr(), "a%20b%2F%C3%BC");
    // Each byte outside the kept set becomes a percent sign and two hex digits, so the result is
    // plain ASCII and its two counts agree.
    EXPECT_EQ(encoded.GetCharCount(), encoded.GetLength());
    TavStringT kept("AZaz09-._~");
    TavStringT::URLEncode(kept, encoded);
    EXPECT_STREQ(encoded.CStr(), "AZaz09-._~");

    struct Case {
        const char* text;
        const char* expected;
        uint32_t characters;
    };
    // An escape without two hex digits is copied as it stands. In "%%41" the first percent sign
    // stays and %41 becomes A; the result "%A" is not decoded again. The character count is that
    // of the decoded text, so %c3%a9 counts as one.
    const Case cases[] = {
        {"a%20b%2F%C3%BC", "a b/\xC3\xBC", 5},
        {"%c3%a9", "\xC3\xA9", 1},
        {"100%", "100%", 4},
        {"%", "%", 1},
        {"%4g", "%4g", 3},
        {"%%41", "%A", 2},
        {"a%2", "a%2", 3},
    };
    for (const Case& c : cases) {
        TavStringT in(c.text);
        TavStringT out;
        TavStringT::URLDecode(in, out);
        EXPECT_EQ(StringBytes(out), c.expected) << c.text;
        EXPECT_EQ(out.GetCharCount(), c.characters) << c.text;
    }
    // In place.
    TavStringT same("x%41");
    // Source and target are the same string. Decoding never makes text longer, as an escape of
    // three bytes becomes one, so the result fits in the existing buffer.
    TavStringT::URLDecode(same, same);
    EXPECT_STREQ(same.CStr(), "xA");
}

TEST(TavStringTests, FileUrlToPath)
{
    struct Case {
        const char* url;
        const char* path;
    };
    const Case cases[] = {
        {"file:///var/a%20b/./c", "var/a b/c"},
        {"file:///x/y/../z", "x/z"},
        {"file:///x\\y\\z.txt", "x/y/z.txt"},
        {"/abs/./path/", "/abs/path/"},
        {"../up", "up"},
        {"file:///caf%C3%A9", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        TavStringT s(c.url);
        s.FileURLToPath();
        EXPECT_STREQ(s.CStr(), c.path) << c.url;
        EXPECT_EQ(s.GetCharCount(), TavStringT::CountUtf8Characters(c.path, uint32_t(strlen(c.path))));
    }
}

TEST(TavStringTests, CharacterCountsAreLeadBytesAtEveryLengthAndOffset)
{
    // Lead bytes, continuation bytes and the bytes next to their bit patterns.
    const std::string text = "a\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x98\x80z\x7F\x80\xBF\xC0\xFF\x40\x3F end";
    // Tries each start with each possible length, including ranges that begin or end inside a
    // character. A counter that takes several bytes at a time would show mistakes at its block
    // edges here.
    for (size_t start = 0; start < text.size(); ++start) {
        for (size_t length = 0; start + length <= text.size(); ++length) {
            uint32_t expected = 0;
            for (size_t i = start; i < start + length; ++i) {
                const uint8_t byte = uint8_t(text[i]);
                // Bytes outside 0x80 to 0xBF count as characters, even C0 and FF, which never
                // occur in valid UTF-8.
                expected += (byte < 0x80 || byte > 0xBF) ? 1u : 0u;
            }
            EXPECT_EQ(TavStringT::CountUtf8Characters(text.data() + start, uint32_t(length)), expected)
                << start << "+" << length;
        }
    }
}

TEST(TavStringTests, FileUrlToPathHasNoComponentLimit)
{
    // 300 components, then 300 ".." pairs that each remove the one before:
    // every ".." must take its own component however deep the path is.
    std::string url = "file:///root/";
    std::string expected = "root/";
    for (int i = 0; i < 300; ++i) {
        url += "d" + std::to_string(i) + "/";
        expected += "d" + std::to_string(i) + "/";
    }
    for (int i = 0; i < 300; ++i)
        url += "x" + std::to_string(i) + "/../";
    url += "end";
    expected += "end";
    TavStringT s(url.c_str());
    s.FileURLToPath();
    EXPECT_EQ(std::string(s.CStr()), expected);
    // The engine's path normaliser agrees.
    std::string engine = url.substr(8);
    TavFile::NormalisePath(engine.data());
    EXPECT_STREQ(engine.c_str(), expected.c_str());
}

TEST(TavStringTests, LatinOneConversionLeavesUtf8Alone)
{
    // Single-byte text: every byte is one character and is not UTF-8.
    TavStringT latin;
    latin.AssignCString("caf\xE9");
    EXPECT_EQ(latin.GetCharCount(), latin.GetLength());
    TavStringT converted;
    converted.AssignConvertLatin1(latin, -1);
    // Five bytes now hold four characters: E9 became the pair C3 A9.
    EXPECT_EQ(StringBytes(converted), "caf\xC3\xA9");
    EXPECT_EQ(converted.GetCharCount(), 4u);

    // UTF-8 appended byte by byte stays as it is.
    TavStringT utf8;
    utf8.AppendCString("caf\xC3\xA9");
    converted.AssignConvertLatin1(utf8, -1);
    EXPECT_EQ(StringBytes(converted), "caf\xC3\xA9");

    // Even a record whose count was set equal to its length by its owner.
    char fixed[8];
    TavStringT record;
    record.SetFixedBuffer(fixed, 6, 1);
    record.AssignCString("\xC3\xA9");
    std::memcpy(fixed, "\xC3\xA9", 3);
    converted.AssignConvertLatin1(record, -1);
    EXPECT_EQ(StringBytes(converted), "\xC3\xA9");
}

TEST(TavStringTests, CopyMoveAndCompare)
{
    TavStringT a("alpha");
    TavStringT b(a);
    EXPECT_TRUE(a == b);
    // The copy has its own buffer, so changing or destroying one string leaves the other alone.
    EXPECT_NE(a.GetBuffer(), b.GetBuffer());
    TavStringT c(std::move(b));
    EXPECT_TRUE(c == "alpha");
    // The move handed the buffer to c and left b without one, so the block is given back only
    // once.
    EXPECT_EQ(b.GetBuffer(), nullptr);
    TavStringT d;
    d = c;
    const TavStringT& self = d; // assigning a string to itself keeps it
    d = self;
    EXPECT_TRUE(d == "alpha");
    EXPECT_FALSE(d == "alph");
    TavStringT wide;
    wide.AssignFromUtf8(a, -1);
    // The text is the same but the width differs, and equality does not convert between widths.
    EXPECT_FALSE(wide == a);
}

TEST(TavStringTests, ThreadsShareThePool)
{
    // Strings made, grown and destroyed on several threads at once; each
    // thread checks its own text, so a pool handing one block out twice
    // shows up as a wrong text.
    auto work = [](int thread, bool* ok) {
        for (int i = 0; i < 2000; ++i) {
            TavStringT s;
            s.Printf("thread %d item %d", thread, i);
            // The appended letters bring the lengths to between 15 and 57 characters, so the
            // threads compete for blocks of 20, 36 and 72 bytes and strings change class as they
            // grow.
            for (int k = 0; k < i % 40; ++k)
                s.AppendByte(uint8_t('a' + thread));
            char expected[128];
            const int n = snprintf(expected, sizeof(expected), "thread %d item %d", thread, i);
            // The comparison covers the formatted part; the appended letters are checked through
            // the length alone.
            if (std::memcmp(s.CStr(), expected, size_t(n)) != 0 || s.GetLength() != uint32_t(n + i % 40))
                *ok = false;
        }
    };
    // Each thread writes only to its own flag, and the flags are read after the joins, so they
    // need no lock.
    bool ok[4] = {true, true, true, true};
    std::thread threads[4];
    for (int t = 0; t < 4; ++t)
        threads[t] = std::thread(work, t, &ok[t]);
    for (auto& t : threads)
        t.join();
    for (bool b : ok)
        EXPECT_TRUE(b);
}
