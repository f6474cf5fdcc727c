/*
 * Turns a JSON description into sound bank files and JSON files in an output folder.
 * BuildFromDescription drives the work: each sample is either synthesised as Pcm and encoded to
 * WAV or Ogg Vorbis, or loaded from an input file and kept byte for byte. The resulting BankSample
 * values go to WriteBank, which lays out header, entry table and data in one buffer. Nothing is
 * shared between calls; data passes by value or reference. The first fault ends the build with
 * false and a message, and files written before it stay on disk.
 */
#include "AudioBankWriter.h"

#include "platform/audio/Formats.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>
#include <yajl/yajl_gen.h>
#include <yajl/yajl_tree.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace audiowriter {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Low byte first whatever the host's byte order, and bits above 16 are dropped. 0x1234 is stored
// as 34 12.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
// Writes exactly four bytes and no terminator, so the tag must have at least four characters.
void putTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}
// Overwrites bytes that already exist, so out must reach at least to at + 4. WriteBank uses it to
// fill entries it has reserved beforehand.
void set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Gives silence of the right length. Samples are interleaved, and the frame count is rounded
// before it is multiplied by the channels, so the buffer holds whole frames: 0.5 s at 48000 in
// stereo is 24000 frames and 48000 samples.
Pcm make(uint32_t rate, uint16_t channels, float seconds)
{
    Pcm p;
    p.rate = rate;
    p.channels = channels;
    p.samples.assign(static_cast<size_t>(std::lround(seconds * rate)) * channels, 0.0f);
    return p;
}

}  // namespace

Pcm Tone(float frequency, float seconds, float amplitude, uint32_t rate, uint16_t channels)
{
    Pcm p = make(rate, channels, seconds);
    for (uint32_t i = 0; i < p.Frames(); ++i) {
        // kTwoPi is a double, so the phase is worked out in double and stays precise for large i.
        // The result is narrowed to float last.
        const float s = amplitude * static_cast<float>(std::sin(kTwoPi * frequency * i / rate));
        for (uint16_t c = 0; c < channels; ++c)
            p.samples[i * channels + c] = s;
    }
    return p;
}

// The noise comes from a xorshift generator, so one seed gives the same burst each time. A zero
// state would stay zero for ever, which is why seed 0 becomes 1.
Pcm NoiseBurst(float seconds, float amplitude, uint32_t seed, uint32_t rate)
{
    Pcm p = make(rate, 1, seconds);
    uint32_t x = seed ? seed : 1;
    // 5 ms at each end, 240 samples at 48000. It keeps the burst from starting or stopping with a
    // click. Below a rate of 200 it is 0; both conditions below are then false and nothing is
    // divided by it.
    const uint32_t fade = rate / 200;
    const uint32_t n = p.Frames();
    for (uint32_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        float env = 1.0f;
        if (i < fade)
            env = static_cast<float>(i) / fade;
        // Taking the smaller value lets the two ramps meet in a burst shorter than two fades. The
        // last sample has n - i = 1, so it is scaled by 1/240 at 48000.
        if (n - i < fade)
            env = std::min(env, static_cast<float>(n - i) / fade);
        // The low 16 bits are mapped to -1 up to just under 1: 0 gives -1, 32768 gives 0 and 65535
        // gives about 0.99997.
        p.samples[i] = amplitude * env * (static_cast<float>(x % 65536) / 32768.0f - 1.0f);
    }
    return p;
}

Pcm Chirp(float f0, float f1, float seconds, float amplitude, uint32_t rate)
{
    Pcm p = make(rate, 1, seconds);
    for (uint32_t i = 0; i < p.Frames(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // This is the integral of a frequency that rises evenly from f0 to f1. Multiplying the
        // current frequency by t instead would overshoot: a sweep from 440 to 2000 would end at
        // 3560.
        const double phase = kTwoPi * (f0 * t + 0.5 * (f1 - f0) / seconds * t * t);
        p.samples[i] = amplitude * static_cast<float>(std::sin(phase));
    }
    return p;
}

Pcm Thud(float seconds, float amplitude, uint32_t rate)
{
    Pcm p = make(rate, 1, seconds);
    double phase = 0.0;
    for (uint32_t i = 0; i < p.Frames(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // The pitch drops from 120 Hz towards 40 Hz.
        const double f = 40.0 + 80.0 * std::exp(-t * 30.0);
        // The phase is summed sample by sample because the frequency changes all the time. Using f
        // * t directly would bend the pitch.
        phase += kTwoPi * f / rate;
        const double env = std::exp(-t * 12.0);
        // A short click over the first 2 ms, falling evenly from 0.3 to 0; at 48000 that is 96
        // samples. It is added outside the decay, so the sum can exceed amplitude, and EncodeWav
        // clamps what goes beyond full scale.
        const double click = i < rate / 500 ? 0.3 * (1.0 - static_cast<double>(i) / (rate / 500.0)) : 0.0;
        p.samples[i] = amplitude * static_cast<float>(env * std::sin(phase) + click);
    }
    return p;
}

std::vector<uint8_t> EncodeWav(const Pcm& pcm, int bits)
{
    const uint32_t bytesPerSample = static_cast<uint32_t>(bits / 8);
    const uint32_t dataSize = pcm.Frames() * pcm.channels * bytesPerSample;
    std::vector<uint8_t> out;
    putTag(out, "RIFF");
    // The RIFF size counts everything after its own field, which is 36 header bytes plus the data.
    // One second of mono 16 bit sound at 48000 has 96000 data bytes, so 96036 is stored.
    put32(out, 36 + dataSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    // Format 3 is IEEE float and 1 is integer PCM.
    put16(out, bits == 32 ? 3 : 1);
    put16(out, pcm.channels);
    put32(out, pcm.rate);
    put32(out, pcm.rate * pcm.channels * bytesPerSample);
    put16(out, pcm.channels * bytesPerSample);
    put16(out, static_cast<uint32_t>(bits));
    putTag(out, "data");
    put32(out, dataSize);
    for (float s : pcm.samples) {
        const float c = std::clamp(s, -1.0f, 1.0f);
        if (bits == 8) {
            // 8 bit WAV is unsigned with silence at 128. Full scale 1.0 would give 256, so the
            // result is clamped to 255.
            out.push_back(static_cast<uint8_t>(std::clamp(std::lround(c * 128.0f) + 128, 0L, 255L)));
        } else if (bits == 16) {
            // 1.0 scales to 32768, one more than int16_t can hold, and becomes 32767. -1.0 fits
            // exactly as -32768.
            put16(out, static_cast<uint16_t>(static_cast<int16_t>(std::clamp(std::lround(c * 32768.0f), -32768L, 32767L))));
        } else if (bits == 24) {
            const int32_t v = static_cast<int32_t>(std::clamp(std::lround(c * 8388608.0f), -8388608L, 8388607L));
            // Shifted as unsigned, so the three low bytes of the two's complement value come out
            // for negative samples as well.
            for (int i = 0; i < 3; ++i)
                out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        } else {
            uint32_t v;
            // Float samples are stored by bit pattern; memcpy reads it without breaking the
            // aliasing rules.
            std::memcpy(&v, &c, 4);
            put32(out, v);
        }
    }
    return out;
}

// Runs the usual libvorbis chain: samples to blocks, blocks to packets, packets to Ogg pages. An
// encoder setup that is refused, for instance for an unsupported rate or quality, gives an empty
// vector.
std::vector<uint8_t> EncodeOgg(const Pcm& pcm, float quality, uint32_t serial)
{
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, pcm.channels, static_cast<long>(pcm.rate), quality) != 0) {
        vorbis_info_clear(&vi);
        return out;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, static_cast<int>(serial));
    ogg_packet header, comment, code;
    // A Vorbis stream has to begin with these three packets in this order: identification,
    // comment, codebooks.
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    ogg_page page;
    auto emit = [&out](const ogg_page& pg) {
        out.insert(out.end(), pg.header, pg.header + pg.header_len);
        out.insert(out.end(), pg.body, pg.body + pg.body_len);
    };
    // Flushing forces the headers out even though they do not fill a page, because the audio must
    // begin on a fresh page.
    while (ogg_stream_flush(&os, &page))
        emit(page);
    const uint32_t frames = pcm.Frames();
    uint32_t at = 0;
    bool eos = false;
    while (!eos) {
        // Becomes 0 once all frames are handed over: 2500 frames go in as 1024, 1024, 452 and then
        // 0.
        const uint32_t n = std::min<uint32_t>(1024, frames - at);
        if (n == 0) {
            // Writing 0 samples tells the encoder that the input has ended, so that it releases
            // its last blocks and marks the final packet.
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            // libvorbis wants one array per channel, while Pcm is interleaved.
            for (uint32_t i = 0; i < n; ++i)
                for (uint16_t c = 0; c < pcm.channels; ++c)
                    buffer[c][i] = pcm.samples[(at + i) * pcm.channels + c];
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            at += n;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                // Gives a page once enough packets are gathered, so packets may stay in the stream
                // until a later turn.
                while (!eos && ogg_stream_pageout(&os, &page)) {
                    emit(page);
                    eos = ogg_page_eos(&page) != 0;
                }
            }
        }
        // After the end of input, anything still waiting in a part-filled page is flushed. Setting
        // eos by hand ends the loop even if no page carried the end mark.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &page)) {
                emit(page);
                eos = eos || ogg_page_eos(&page) != 0;
            }
            eos = true;
        }
    }
    // The info structure is cleared last because the encoder state refers to it.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// Channels, rate and frames come from the Pcm, not from the encoded bytes. Codec 0 stands for WAV
// data here and in SampleFromFile, and 1 for Ogg Vorbis.
BankSample WavSample(const std::string& name, const Pcm& pcm, int bits)
{
    BankSample s;
    s.name = name;
    s.codec = 0;
    s.bytes = EncodeWav(pcm, bits);
    s.channels = pcm.channels;
    s.rate = pcm.rate;
    s.frames = pcm.Frames();
    return s;
}

BankSample OggSample(const std::string& name, const Pcm& pcm, float quality)
{
    BankSample s;
    s.name = name;
    s.codec = 1;
    s.bytes = EncodeOgg(pcm, quality);
    s.channels = pcm.channels;
    s.rate = pcm.rate;
    s.frames = pcm.Frames();
    return s;
}

namespace {
// A read position over a borrowed buffer, which lets vorbisfile work without a real file. The
// vector must outlive the decoder, and at never passes its size.
struct Memory {
    const std::vector<uint8_t>* bytes;
    size_t at;
};
size_t memRead(void* ptr, size_t size, size_t count, void* source)
{
    auto* m = static_cast<Memory*>(source);
    // Counts whole items as fread does. With 10 bytes left and a size of 4 it reads 2 items, moves
    // on by 8 bytes and returns 2.
    const size_t n = std::min(size * count, m->bytes->size() - m->at) / size;
    std::memcpy(ptr, m->bytes->data() + m->at, n * size);
    m->at += n * size;
    return n;
}
int memSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* m = static_cast<Memory*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<int64_t>(m->at) : static_cast<int64_t>(m->bytes->size());
    // A target outside the buffer is refused and the position kept, which memRead needs for its
    // subtraction. The very end is allowed, as vorbisfile seeks there to find the length.
    if (base + offset < 0 || base + offset > static_cast<int64_t>(m->bytes->size()))
        return -1;
    m->at = static_cast<size_t>(base + offset);
    return 0;
}
long memTell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->at); }
}  // namespace

// Tells the format by the first four bytes, not by the file name. The decoders are used here just
// to read channels, rate and length. out is set on success alone, and error on failure.
bool SampleFromFile(const std::string& name, const std::vector<uint8_t>& bytes, BankSample* out, std::string* error)
{
    BankSample s;
    s.name = name;
    s.bytes = bytes;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        Memory m{&bytes, 0};
        OggVorbis_File vf;
        // The close callback is null because the buffer is not the decoder's to release.
        if (ov_open_callbacks(&m, &vf, nullptr, 0, ov_callbacks{memRead, memSeek, nullptr, memTell}) != 0) {
            *error = name + ": not a readable Ogg Vorbis stream";
            return false;
        }
        const vorbis_info* vi = ov_info(&vf, -1);
        const ogg_int64_t total = ov_pcm_total(&vf, -1);
        s.codec = 1;
        s.channels = static_cast<uint16_t>(vi ? vi->channels : 0);
        s.rate = vi ? static_cast<uint32_t>(vi->rate) : 0;
        // ov_pcm_total returns a negative value on failure. That becomes 0 frames, which the check
        // after both branches refuses.
        s.frames = total > 0 ? static_cast<uint32_t>(total) : 0;
        ov_clear(&vf);
    } else {
        platform::audio::WavInfo info;
        char message[160];
        if (platform::audio::ReadWav(bytes.data(), bytes.size(), bytes.size(), &info, message, sizeof message) !=
            platform::audio::Result::Ok) {
            *error = name + ": " + message;
            return false;
        }
        s.codec = 0;
        s.channels = info.channels;
        s.rate = info.rate;
        s.frames = info.frames;
    }
    if (s.channels < 1 || s.channels > 2 || s.frames == 0) {
        *error = name + ": needs 1 or 2 channels and at least one frame";
        return false;
    }
    *out = std::move(s);
    return true;
}

// The layout is a 16 byte header, one fixed-size entry for each sample, then the sample data.
// Offsets in the entries count from the start of the bank.
std::vector<uint8_t> WriteBank(const std::vector<BankSample>& samples)
{
    using namespace platform::audio;
    std::vector<uint8_t> out;
    putTag(out, "SBNK");
    put32(out, kBankVersion);
    put32(out, static_cast<uint32_t>(samples.size()));
    put32(out, 0);
    const size_t table = out.size();
    // The whole table is reserved before any data is added, so out.size() is already the offset of
    // the next sample. Zero filling also supplies the name terminators and the bytes not set
    // below.
    out.resize(table + samples.size() * kBankEntrySize, 0);
    for (size_t i = 0; i < samples.size(); ++i) {
        const BankSample& s = samples[i];
        const size_t e = table + i * kBankEntrySize;
        // Copies at most one byte less than the capacity, so the terminating zero survives. The
        // address is taken anew for each sample because the insert below can move the buffer.
        std::memcpy(&out[e], s.name.c_str(), std::min<size_t>(s.name.size(), kBankNameCapacity - 1));
        // Must be taken before the bytes are appended, while the size still marks their start.
        set32(out, e + 32, static_cast<uint32_t>(out.size()));
        set32(out, e + 36, static_cast<uint32_t>(s.bytes.size()));
        out[e + 40] = static_cast<uint8_t>(s.codec);
        out[e + 42] = static_cast<uint8_t>(s.channels);
        set32(out, e + 44, s.rate);
        set32(out, e + 48, s.frames);
        set32(out, e + 52, s.loopStart);
        // A loopEnd of 0 stands for the end of the sample, so the entry gets the frame count.
        set32(out, e + 56, s.loopEnd ? s.loopEnd : s.frames);
        out.insert(out.end(), s.bytes.begin(), s.bytes.end());
        // Padding keeps the next sample's offset a multiple of four and is not part of the stored
        // size. A 45 byte sample starting at such an offset is followed by 3 zero bytes.
        while (out.size() % 4)
            out.push_back(0);
    }
    return out;
}

// ---- Descriptions ------------------------------------------------------------

namespace {

// Gives null for an absent key, and also when object is null or not a JSON object, so lookups can
// be chained without a check in between.
yajl_val get(yajl_val object, const char* key)
{
    const char* path[] = {key, nullptr};
    return yajl_tree_get(object, path, yajl_t_any);
}
// A value of another type counts as absent, so "rate": "48000" as a string gives the fallback.
double number(yajl_val object, const char* key, double fallback)
{
    const yajl_val v = get(object, key);
    return v && YAJL_IS_NUMBER(v) ? YAJL_GET_DOUBLE(v) : fallback;
}
// An absent key and a value that is not a string both give an empty string, which callers treat as
// a missing name.
std::string text(yajl_val object, const char* key)
{
    const yajl_val v = get(object, key);
    return v && YAJL_IS_STRING(v) ? YAJL_GET_STRING(v) : std::string();
}

void generate(yajl_gen g, yajl_val v)
{
    if (YAJL_IS_STRING(v)) {
        yajl_gen_string(g, reinterpret_cast<const unsigned char*>(v->u.string), std::strlen(v->u.string));
    } else if (YAJL_IS_NUMBER(v)) {
        // Uses the number's text from the input, so 0.10 or a very long integer comes out
        // unchanged instead of passing through a double.
        yajl_gen_number(g, v->u.number.r, std::strlen(v->u.number.r));
    } else if (YAJL_IS_OBJECT(v)) {
        yajl_gen_map_open(g);
        for (size_t i = 0; i < v->u.object.len; ++i) {
            yajl_gen_string(g, reinterpret_cast<const unsigned char*>(v->u.object.keys[i]), std::strlen(v->u.object.keys[i]));
            generate(g, v->u.object.values[i]);
        }
        yajl_gen_map_close(g);
    } else if (YAJL_IS_ARRAY(v)) {
        yajl_gen_array_open(g);
        for (size_t i = 0; i < v->u.array.len; ++i)
            generate(g, v->u.array.values[i]);
        yajl_gen_array_close(g);
    } else if (YAJL_IS_TRUE(v) || YAJL_IS_FALSE(v)) {
        yajl_gen_bool(g, YAJL_IS_TRUE(v));
    } else {
        yajl_gen_null(g);
    }
}

// The name is joined to a folder, so separators, colons and ".." are refused to keep it from
// pointing elsewhere. A name like a..b is refused with them.
bool plainName(const std::string& name)
{
    return !name.empty() && name.find("..") == std::string::npos && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find(':') == std::string::npos;
}

bool writeFile(const std::filesystem::path& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

bool writeJson(const std::filesystem::path& path, yajl_val v)
{
    yajl_gen g = yajl_gen_alloc(nullptr);
    yajl_gen_config(g, yajl_gen_beautify, 1);
    generate(g, v);
    const unsigned char* buffer;
    size_t length;
    // The buffer belongs to the generator, so it has to be written before yajl_gen_free.
    yajl_gen_get_buf(g, &buffer, &length);
    const bool ok = writeFile(path, buffer, length);
    yajl_gen_free(g);
    return ok;
}

}  // namespace

bool BuildFromDescription(const std::string& description, const std::string& inDir, const std::string& outDir,
                          std::string* error)
{
    char message[256] = {};
    // The tree is null on a syntax error, with the reason in message. For valid JSON of another
    // type, such as an array, message stays empty.
    yajl_val root = yajl_tree_parse(description.c_str(), message, sizeof message);
    if (!root || !YAJL_IS_OBJECT(root)) {
        *error = std::string("description is not a JSON object: ") + message;
        yajl_tree_free(root);
        return false;
    }
    // Frees the tree on every return below. Values found by get point into it, so they last as
    // long as this guard.
    struct Free {
        yajl_val v;
        ~Free() { yajl_tree_free(v); }
    } freeRoot{root};
    std::filesystem::create_directories(outDir);
    const yajl_val banks = get(root, "banks");
    // An absent key or one that is not an array gives no turns and no error, so a description may
    // leave out any of the three lists.
    for (size_t b = 0; banks && YAJL_IS_ARRAY(banks) && b < banks->u.array.len; ++b) {
        const yajl_val bank = banks->u.array.values[b];
        const std::string bankName = text(bank, "name");
        if (!plainName(bankName)) {
            *error = "a bank needs a plain name";
            return false;
        }
        std::vector<BankSample> samples;
        const yajl_val list = get(bank, "samples");
        for (size_t i = 0; list && YAJL_IS_ARRAY(list) && i < list->u.array.len; ++i) {
            const yajl_val s = list->u.array.values[i];
            const std::string name = text(s, "name");
            // One byte of the field is kept for the terminator, so 31 bytes is the longest name.
            // Refusing longer ones here means WriteBank never has to cut a name.
            if (name.empty() || name.size() >= platform::audio::kBankNameCapacity) {
                *error = bankName + ": a sample needs a name under 32 bytes";
                return false;
            }
            // When a sample has both synth and file, synth wins and file is not looked at.
            if (const yajl_val synth = get(s, "synth")) {
                const std::string kind = text(synth, "kind");
                const float seconds = static_cast<float>(number(synth, "seconds", 0.5));
                const float amplitude = static_cast<float>(number(synth, "amplitude", 0.5));
                const auto rate = static_cast<uint32_t>(number(synth, "rate", 48000));
                const float frequency = static_cast<float>(number(synth, "frequency", 440));
                // Written as a negated range so that NaN is refused too. The limits also bound the
                // buffer: 600 s at 192000 is 115.2 million frames.
                if (!(seconds > 0.0f && seconds <= 600.0f) || rate < 8000 || rate > 192000) {
                    *error = name + ": seconds must be in (0, 600] and rate in 8000..192000";
                    return false;
                }
                Pcm pcm;
                if (kind == "tone")
                    pcm = Tone(frequency, seconds, amplitude, rate, static_cast<uint16_t>(number(synth, "channels", 1) == 2 ? 2 : 1));
                else if (kind == "noise")
                    pcm = NoiseBurst(seconds, amplitude, static_cast<uint32_t>(number(synth, "seed", 1)), rate);
                else if (kind == "chirp")
                    pcm = Chirp(frequency, static_cast<float>(number(synth, "to", 2000)), seconds, amplitude, rate);
                else if (kind == "thud")
                    pcm = Thud(seconds, amplitude, rate);
                else {
                    *error = name + ": synth kind is tone, noise, chirp or thud";
                    return false;
                }
                // A codec other than ogg, or none, gives WAV, and bits is read in that case alone.
                if (text(s, "codec") == "ogg")
                    samples.push_back(OggSample(name, pcm));
                else
                    samples.push_back(WavSample(name, pcm, static_cast<int>(number(s, "bits", 16))));
            } else {
                const std::string file = text(s, "file");
                if (!plainName(file)) {
                    *error = name + ": \"file\" must be a plain name inside the input folder";
                    return false;
                }
                std::ifstream in(std::filesystem::path(inDir) / file, std::ios::binary);
                if (!in) {
                    *error = name + ": cannot read " + file;
                    return false;
                }
                // The extra parentheses around the first iterator keep this from being parsed as a
                // function declaration.
                const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                BankSample sample;
                if (!SampleFromFile(name, bytes, &sample, error))
                    return false;
                samples.push_back(std::move(sample));
            }
        }
        // Reached once all samples of the bank are good, so a bad sample leaves no file for its
        // bank.
        const std::vector<uint8_t> data = WriteBank(samples);
        if (!writeFile(std::filesystem::path(outDir) / (bankName + ".fsb"), data.data(), data.size())) {
            *error = "cannot write " + bankName + ".fsb";
            return false;
        }
    }
    for (const char* key : {"projects", "files"}) {
        const yajl_val list = get(root, key);
        for (size_t i = 0; list && YAJL_IS_ARRAY(list) && i < list->u.array.len; ++i) {
            const yajl_val item = list->u.array.values[i];
            const std::string file = text(item, "file");
            // The first letter picks the content key: items in projects keep it under project,
            // those in files under json.
            const yajl_val body = get(item, key[0] == 'p' ? "project" : "json");
            if (!plainName(file) || !body) {
                *error = std::string(key) + ": each item has a plain \"file\" name and its content";
                return false;
            }
            // The content is written again from the parsed tree and indented, so spacing can
            // differ from the description while values and key order stay.
            if (!writeJson(std::filesystem::path(outDir) / file, body)) {
                *error = "cannot write " + file;
                return false;
            }
        }
    }
    return true;
}

}  // namespace audiowriter
