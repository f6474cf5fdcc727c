/*
 * Feeds damaged banks, WAV files and project texts to the audio readers and checks that each is
 * refused with BadData and a fitting message. The bank and WAV tests start from bytes that the
 * audiowriter helpers make, damage a fresh copy per case through a Corruption's function, then
 * look for the expected words in the error text. The WAV test first reads back good files at four
 * bit depths. The bank and project tests build a new Kit per case, so nothing left by one case can
 * hide or cause a failure in the next.
 */
#include "AudioTestKit.h"

#include "platform/audio/Formats.h"
#include "platform/audio/Testing.h"

#include <cstring>
#include <functional>

using namespace audiotest;
namespace aw = audiowriter;

namespace {

// Writes the low byte first: set32(b, 4, 2) leaves 02 00 00 00 at bytes 4 to 7. The caller must
// see to it that at + 3 lies inside the vector.
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads the little-endian data offset stored 32 bytes into a bank entry. The top byte is cast
// before its shift because a byte of 0x80 or more, promoted to int and shifted by 24, would reach
// the sign bit.
uint32_t ReadOffset(const std::vector<uint8_t>& b, size_t entry)
{
    return b[entry + 32] | b[entry + 33] << 8 | b[entry + 34] << 16 | static_cast<uint32_t>(b[entry + 35]) << 24;
}

struct Corruption {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> change;
    const char* message;  // a part of the expected error text
};

}  // namespace

TEST(AudioBank, LyingBanksAreRefusedWithAMessageAndLeaveNoBank)
{
    // Two samples, one per codec, so the cases can damage a WAV entry at e0 and an Ogg entry at
    // e1.
    const auto good = aw::WriteBank({aw::WavSample("a", aw::Tone(440.0f, 0.05f, 0.5f)),
                                     aw::OggSample("b", aw::Tone(440.0f, 0.05f, 0.5f))});
    const size_t e0 = kBankHeaderSize, e1 = kBankHeaderSize + kBankEntrySize;
    // The message tells which check refused the bank, so an edit must not trip an earlier one. The
    // frames case also sets the loop end to 7, as a loop end beyond the 7 claimed frames would be
    // reported as a loop error instead. A count of 1000 is refused for the bytes it would need,
    // 5000 for the limit itself. The size 0xfffffff0 would wrap a 32-bit sum: an offset of 144
    // plus that size gives 128, which looks as if it were inside the file.
    const Corruption cases[] = {
        {"truncated header", [](auto& b) { b.resize(10); }, "shorter than"},
        {"magic", [](auto& b) { b[0] = 'X'; }, "not an SBNK"},
        {"version", [](auto& b) { set32(b, 4, 2); }, "unknown version"},
        {"count past the end", [](auto& b) { set32(b, 8, 1000); }, "runs past the end"},
        {"count above limit", [](auto& b) { set32(b, 8, 5000); }, "at most"},
        {"unterminated name", [&](auto& b) { std::memset(&b[e0], 'n', 32); }, "unterminated"},
        {"offset into the table", [&](auto& b) { set32(b, e0 + 32, 20); }, "outside"},
        {"size past the end", [&](auto& b) { set32(b, e0 + 36, 0xfffffff0u); }, "outside"},
        {"codec", [&](auto& b) { b[e0 + 40] = 7; }, "unknown codec"},
        {"channels", [&](auto& b) { b[e0 + 42] = 3; }, "channels"},
        {"rate", [&](auto& b) { set32(b, e0 + 44, 100); }, "rate"},
        {"loop end past frames", [&](auto& b) { set32(b, e0 + 56, 0x7fffffff); }, "loop"},
        {"frames disagree with the WAV", [&](auto& b) { set32(b, e0 + 48, 7); set32(b, e0 + 56, 7); }, "disagrees"},
        {"duplicate name", [&](auto& b) { b[e1] = 'a'; }, "duplicate"},
        {"Ogg entry that is not Ogg", [&](auto& b) { b[ReadOffset(b, e1)] = 'X'; }, "not an Ogg"},
        {"truncated file", [](auto& b) { b.resize(b.size() - 100); }, "outside"},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.name);
        Kit kit;
        // A copy for each case, since the change edits in place and good must stay whole for the
        // next.
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        SoundHandle sound;
        // Zeroed so that strstr has a terminated string to search even if the call writes no
        // message.
        char error[200] = {};
        EXPECT_EQ(kit.system->CreateSound(bytes.data(), bytes.size(), &sound, error, sizeof error), Result::BadData);
        EXPECT_NE(std::strstr(error, c.message), nullptr) << error;
        EXPECT_TRUE(sound.IsNull());
    }
}

TEST(AudioWav, ReaderTakesEveryWrittenFormatAndRefusesLies)
{
    // Two channels, so that swapped or wrongly interleaved samples and a wrong frame size can show
    // up.
    const aw::Pcm pcm = aw::Tone(1000.0f, 0.01f, 0.5f, 44100, 2);
    for (int bits : {8, 16, 24, 32}) {
        SCOPED_TRACE(bits);
        const auto wav = aw::EncodeWav(pcm, bits);
        WavInfo info;
        char error[160] = {};
        // Asserted, not expected: the lines below index the file with info and size a vector from
        // it, which makes no sense after a failed read.
        ASSERT_EQ(ReadWav(wav.data(), wav.size(), wav.size(), &info, error, sizeof error), Result::Ok) << error;
        EXPECT_EQ(info.frames, pcm.Frames());
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.rate, 44100u);
        std::vector<float> out(info.frames * 2);
        ConvertWavFrames(info, wav.data() + info.dataOffset, info.frames, out.data());
        // Two quantisation steps of the format: 8 bits have steps of 1/128 and 16 bits of 1/32768.
        // The 24 and 32 bit files are held to the 16 bit tolerance.
        const float step = bits == 8 ? 1.0f / 64 : 1.0f / 16384;
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_NEAR(out[i], pcm.samples[i], step) << i;
    }
    const auto good = aw::EncodeWav(pcm, 16);
    // The offsets count on the plain 44-byte header: the fmt fields from byte 20, the data tag at
    // 36 and its size at 40. A 16-bit stereo frame takes 4 bytes, so a data size of 6 is one and a
    // half frames, and a block align of 3 contradicts the other fields. Cutting the file to 30
    // bytes leaves the RIFF size as it was, so that size now runs past the file.
    const Corruption cases[] = {
        {"RIFF", [](auto& b) { b[0] = 'X'; }, "not a RIFF"},
        {"RIFF size past the file", [](auto& b) { set32(b, 4, 0x7fffffff); }, "runs past the file"},
        {"format tag", [](auto& b) { b[20] = 2; }, "unsupported format"},
        {"bits", [](auto& b) { b[34] = 12; }, "unsupported format"},
        {"channels", [](auto& b) { b[22] = 6; }, "channels"},
        {"block align", [](auto& b) { b[32] = 3; }, "block align"},
        {"data size past the RIFF", [](auto& b) { set32(b, 40, 0x10000000); }, "runs past the RIFF"},
        {"partial frame", [](auto& b) { set32(b, 40, 6); }, "whole number"},
        {"no data chunk", [](auto& b) { std::memcpy(&b[36], "junk", 4); }, "no data chunk"},
        {"truncated", [](auto& b) { b.resize(30); }, "runs past the file"},
    };
    for (const Corruption& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        WavInfo info;
        char error[160] = {};
        EXPECT_EQ(ReadWav(bytes.data(), bytes.size(), bytes.size(), &info, error, sizeof error), Result::BadData);
        EXPECT_NE(std::strstr(error, c.message), nullptr) << error;
    }
}

TEST(AudioProject, MalformedProjectsAreRefusedAndAddNothing)
{
    struct Case {
        const char* name;
        const char* json;
        const char* message;
    };
    // Curve points must rise in their first number, so [1, 0] followed by [0, 1] is refused. 1e400
    // is too large for a double. The parent case names a category that is listed after its child.
    // The last case has a good category before the bad pitch, so a loader that added things as it
    // read would leave "fresh" behind.
    const Case cases[] = {
        {"not JSON", "{", "not JSON"},
        {"no name", R"({"banks": []})", "\"project\""},
        {"unknown category", R"({"project": "P", "banks": [{"name": "b"}],
            "events": [{"path": "e", "category": "nope", "sounds": [{"bank": "b", "sample": "s"}]}]})", "category"},
        {"unknown bank", R"({"project": "P", "events": [{"path": "e", "sounds": [{"bank": "b", "sample": "s"}]}]})",
         "bank"},
        {"no sounds", R"({"project": "P", "events": [{"path": "e", "sounds": []}]})", "1 to 16 sounds"},
        {"bad onLimit", R"({"project": "P", "banks": [{"name": "b"}],
            "events": [{"path": "e", "onLimit": "x", "sounds": [{"bank": "b", "sample": "s"}]}]})", "onLimit"},
        {"curve on unknown parameter", R"({"project": "P", "banks": [{"name": "b"}],
            "events": [{"path": "e", "sounds": [{"bank": "b", "sample": "s"}],
                        "curves": [{"param": "x", "points": [[0, 0]]}]}]})", "curve"},
        {"falling curve", R"({"project": "P", "banks": [{"name": "b"}],
            "events": [{"path": "e", "sounds": [{"bank": "b", "sample": "s"}],
                        "parameters": [{"name": "x"}], "curves": [{"param": "x", "points": [[1, 0], [0, 1]]}]}]})",
         "rise"},
        {"NaN-like volume", R"({"project": "P", "banks": [{"name": "b"}],
            "events": [{"path": "e", "volume": 1e400, "sounds": [{"bank": "b", "sample": "s"}]}]})", "volume"},
        {"category cycle", R"({"project": "P", "categories": [{"name": "a", "parent": "b"}, {"name": "b"}]})",
         "parent"},
        {"duplicate event", R"({"project": "P", "banks": [{"name": "b"}],
            "events": [{"path": "e", "sounds": [{"bank": "b", "sample": "s"}]},
                       {"path": "e", "sounds": [{"bank": "b", "sample": "s"}]}]})", "duplicate"},
        {"late bad event after new categories", R"({"project": "P", "banks": [{"name": "b"}],
            "categories": [{"name": "fresh"}],
            "events": [{"path": "e", "sounds": [{"bank": "b", "sample": "s"}], "pitch": 99}]})", "pitch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Kit kit;
        ProjectHandle p;
        char error[200] = {};
        EXPECT_EQ(kit.system->LoadProject(c.json, std::strlen(c.json), &p, error, sizeof error), Result::BadData);
        EXPECT_NE(std::strstr(error, c.message), nullptr) << error;
        int32_t categories = 0;
        kit.system->GetNumCategories(&categories);
        EXPECT_EQ(categories, 1) << "only master";
        // A newly made Kit gives the baseline: equal use means that the refused load gave back all
        // it took from the pool.
        EXPECT_EQ(platform::audio::testing::PoolBytesUsed(*kit.system), Kit().Used());
    }
}
