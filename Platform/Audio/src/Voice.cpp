// Voices: sources (memory or stream, WAV or Ogg Vorbis), linear resampling
// with pitch, gains with one-block ramps, and the block mixer.
#include "internal/Kit.h"
#include "internal/Util.h"

#include "VorbisLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

namespace platform::audio {

namespace {

// ---- Stream files ---------------------------------------------------------

bool readEntryBytes(EventSystem::Impl& kit, Voice& v, uint32_t at, void* out, uint32_t count, uint32_t* got)
{
    *got = 0;
    // Reading at or past the end of the entry succeeds with zero bytes, which lets callers tell
    // the end from a failure.
    if (at >= v.entry.size)
        return true;
    // The clamp keeps a read inside this sample: 300 bytes asked for at 900 in a 1000-byte entry
    // become 100. The subtraction cannot wrap, because at is below the size here.
    count = std::min(count, v.entry.size - at);
    if (v.memory) {
        std::memcpy(out, v.memory + at, count);
        *got = count;
        return true;
    }
    // fileBad is sticky. After one failed seek or read the real file position is unknown, so later
    // reads on this voice fail at once.
    if (!v.file || v.fileBad)
        return false;
    // filePosition counts from the start of the entry, not of the bank file. Back-to-back reads
    // match it and skip the seek.
    if (v.filePosition != at) {
        if (kit.files.seek(v.file, v.entry.offset + at, kit.files.user) != Result::Ok) {
            v.fileBad = true;
            return false;
        }
        v.filePosition = at;
    }
    uint32_t n = 0;
    const Result res = kit.files.read(v.file, out, count, &n, kit.files.user);
    // EndOfFile still delivers the n bytes that were read. A count above the request is treated as
    // a failure, since it would corrupt filePosition.
    if ((res != Result::Ok && res != Result::EndOfFile) || n > count) {
        v.fileBad = true;
        return false;
    }
    v.filePosition += n;
    *got = n;
    return true;
}

// Follows the fread contract that libvorbisfile expects: the result counts items, and 0 means end
// or failure.
size_t oggRead(void* ptr, size_t size, size_t count, void* source)
{
    auto* v = static_cast<Voice*>(source);
    EventSystem::Impl* kit = v->kit;
    if (!kit || size == 0)
        return 0;
    const uint64_t want = static_cast<uint64_t>(size) * count;
    uint32_t got = 0;
    // The cap of 1 MiB is applied in 64 bits, so the cast cannot cut off a large request. A short
    // read is fine, as the decoder asks again.
    if (!readEntryBytes(*kit, *v, v->readPosition, ptr, static_cast<uint32_t>(std::min<uint64_t>(want, 1u << 20)), &got))
        return 0;
    v->readPosition += got;
    return got / size;
}

// Follows the fseek contract. It only moves readPosition; the file itself is moved by the next
// readEntryBytes. Seeking exactly to the end is allowed, which libvorbisfile uses to find the
// stream's length.
int oggSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* v = static_cast<Voice*>(source);
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? v->readPosition : v->entry.size;
    const int64_t to = base + offset;
    if (to < 0 || to > v->entry.size)
        return -1;
    v->readPosition = static_cast<uint32_t>(to);
    return 0;
}

long oggTell(void* source) { return static_cast<long>(static_cast<Voice*>(source)->readPosition); }

// The index is written only on a match. StartVoice uses it to find the parsed WAV header that
// belongs to the entry.
const BankEntry* findEntry(const BankEntry* entries, uint32_t count, const char* sample, uint32_t* index)
{
    for (uint32_t i = 0; i < count; ++i)
        if (std::strcmp(entries[i].name, sample) == 0) {
            *index = i;
            return &entries[i];
        }
    return nullptr;
}

// Reads a stream bank's entry table once through the file callbacks.
StreamBank* streamBank(EventSystem::Impl& kit, const char* name)
{
    for (StreamBank& b : kit.streamBanks)
        if (b.used && std::strcmp(b.name, name) == 0)
            return &b;
    // The slot is only remembered here and stays unused until the whole table has parsed, so a
    // failed read can be tried again by a later call.
    StreamBank* slot = nullptr;
    for (StreamBank& b : kit.streamBanks)
        if (!b.used && !slot)
            slot = &b;
    if (!slot)
        return nullptr;
    char path[1024];
    // snprintf returns the length it wanted to write, so a result of at least the buffer size
    // means the path was cut off.
    if (std::snprintf(path, sizeof path, "%s%s.fsb", kit.mediaPath, name) >= static_cast<int>(sizeof path))
        return nullptr;
    void* file = nullptr;
    uint32_t size = 0;
    if (kit.files.open(path, &size, &file, kit.files.user) != Result::Ok || !file)
        return nullptr;
    StreamBank* result = nullptr;
    uint8_t header[kBankHeaderSize];
    uint32_t got = 0, count = 0;
    uint8_t* table = nullptr;
    char error[128];
    if (kit.files.read(file, header, sizeof header, &got, kit.files.user) == Result::Ok && got == sizeof header &&
        ReadU32(header + 8) <= kMaxBankEntries) {
        // The entry count comes from the file, so it was checked against kMaxBankEntries before it
        // sizes an allocation.
        const uint32_t tableBytes = kBankHeaderSize + ReadU32(header + 8) * kBankEntrySize;
        table = static_cast<uint8_t*>(kit.pool.Allocate(tableBytes));
        if (table && tableBytes <= size) {
            std::memcpy(table, header, sizeof header);
            uint32_t rest = 0;
            // A bank with no entries has nothing after its header. The read is skipped, and rest
            // == 0 still passes the check below.
            const Result r = tableBytes > kBankHeaderSize
                                 ? kit.files.read(file, table + kBankHeaderSize, tableBytes - kBankHeaderSize, &rest,
                                                  kit.files.user)
                                 : Result::Ok;
            if (r == Result::Ok && rest == tableBytes - kBankHeaderSize &&
                ReadBankHeader(table, tableBytes, &count, error, sizeof error) == Result::Ok) {
                // An empty bank still gets one element, so a null pointer here can only mean that
                // the pool is exhausted.
                BankEntry* entries = kit.pool.AllocateArray<BankEntry>(count ? count : 1);
                bool good = entries != nullptr;
                for (uint32_t i = 0; good && i < count; ++i)
                    good = ReadBankEntry(table, tableBytes, size, i, &entries[i], error, sizeof error) == Result::Ok;
                if (good) {
                    // From here on the cached-bank search finds this slot by name, and the table
                    // is not read again.
                    slot->used = true;
                    std::strcpy(slot->name, name);
                    slot->entries = entries;
                    slot->count = count;
                    result = slot;
                } else {
                    kit.pool.Free(entries);
                }
            }
        }
    }
    kit.pool.Free(table);
    // The handle served only the table. Each streaming voice opens its own, so voices on one bank
    // do not disturb each other's position.
    kit.files.close(file, kit.files.user);
    return result;
}

// ---- Decoding -------------------------------------------------------------

// Decodes up to kDecodeFrames frames into v.decoded; 0 at the end (or loop end).
int32_t decode(EventSystem::Impl& kit, Voice& v)
{
    // A looping voice stops at loopEnd and never plays the frames after it; a one-shot runs to the
    // end of the sample.
    const uint32_t limit = v.loop ? v.entry.loopEnd : v.entry.frames;
    if (v.sourceFrame >= limit)
        return 0;
    const uint32_t want = std::min<uint32_t>(kDecodeFrames, limit - v.sourceFrame);
    if (v.kind == SourceKind::MemoryWav) {
        // Widening to size_t before the multiplication keeps the byte offset from wrapping in 32
        // bits.
        const uint8_t* at = v.memory + v.wav.dataOffset + static_cast<size_t>(v.sourceFrame) * v.wav.bytesPerFrame;
        ConvertWavFrames(v.wav, at, want, v.decoded);
        v.sourceFrame += want;
        return static_cast<int32_t>(want);
    }
    if (v.kind == SourceKind::StreamWav) {
        // The raw buffer may hold fewer frames than wanted, so the request is cut to whole frames
        // that fit.
        const uint32_t frames = std::min<uint32_t>(want, kRawBytes / v.wav.bytesPerFrame);
        uint32_t got = 0;
        if (!readEntryBytes(kit, v, v.wav.dataOffset + v.sourceFrame * v.wav.bytesPerFrame, v.raw,
                            frames * v.wav.bytesPerFrame, &got))
            return 0;
        // A trailing partial frame is dropped and read again later. With 4-byte frames, 10 bytes
        // give 2 frames, and the next request starts at byte 8 because it is computed from
        // sourceFrame.
        const uint32_t n = got / v.wav.bytesPerFrame;
        ConvertWavFrames(v.wav, v.raw, n, v.decoded);
        v.sourceFrame += n;
        return static_cast<int32_t>(n);
    }
    // Ogg Vorbis: 16-bit little-endian signed, as ov_read gives it.
    if (!v.oggOpen)
        return 0;
    const int32_t channels = v.entry.channels;
    const uint32_t bytes = std::min<uint32_t>(want * channels * 2, kRawBytes);
    int bitstream = 0;
    // libvorbisfile is open (VorbisLibrary.h) while a voice's Ogg is.
    long got = platform::vorbis::Open()->read(v.ogg, reinterpret_cast<char*>(v.raw), static_cast<int>(bytes), 0, 2, 1,
                                              &bitstream);
    // ov_read returns 0 at the end and a negative value on an error; both count as no more data.
    // It may also return less than asked, so the frame count below comes from got.
    if (got <= 0)
        return 0;
    const uint32_t frames = static_cast<uint32_t>(got) / (channels * 2);
    for (uint32_t i = 0; i < frames * channels; ++i) {
        // The low byte comes first: bytes 0x00 0x40 make 16384, which scales to 0.5.
        const int16_t s = static_cast<int16_t>(v.raw[2 * i] | (v.raw[2 * i + 1] << 8));
        v.decoded[i] = static_cast<float>(s) * (1.0f / 32768.0f);
    }
    v.sourceFrame += frames;
    return static_cast<int32_t>(frames);
}

// Moves back to the loop start. For Ogg the decoder must seek to the same frame as sourceFrame, or
// decode would test its limit against the wrong position.
bool rewind(Voice& v)
{
    v.sourceFrame = v.entry.loopStart;
    if (v.kind == SourceKind::MemoryOgg || v.kind == SourceKind::StreamOgg)
        return v.oggOpen && platform::vorbis::Open()->pcmSeek(v.ogg, v.entry.loopStart) == 0;
    return true;
}

// The next source frame as a stereo pair; false at the end of a one-shot.
bool fetch(EventSystem::Impl& kit, Voice& v, float* out)
{
    if (v.decodedIndex >= v.decodedCount) {
        v.decodedCount = decode(kit, v);
        // Only one rewind is tried per refill. A loop that still yields nothing, because it is
        // empty or unreadable, ends the voice instead of spinning here forever.
        if (v.decodedCount == 0 && v.loop && rewind(v))
            v.decodedCount = decode(kit, v);
        v.decodedIndex = 0;
        if (v.decodedCount == 0)
            return false;
    }
    const float* f = v.decoded + v.decodedIndex * v.entry.channels;
    out[0] = f[0];
    // A mono frame is copied to both sides, so the mixer deals only with stereo pairs.
    out[1] = v.entry.channels == 2 ? f[1] : f[0];
    ++v.decodedIndex;
    return true;
}

// Can be called repeatedly, since each resource is marked closed once released. The decoder was
// opened without a close callback, so the file has to be closed separately here.
void closeSource(EventSystem::Impl& kit, Voice& v)
{
    if (v.oggOpen) {
        platform::vorbis::Open()->clear(v.ogg);
        v.oggOpen = false;
    }
    if (v.file) {
        kit.files.close(v.file, kit.files.user);
        v.file = nullptr;
    }
}

// ---- Gains ----------------------------------------------------------------

float categoryGain(const EventSystem::Impl& kit, int32_t c, bool* paused)
{
    // Multiplies volumes up the parent chain: 0.5 under a parent of 0.8 gives 0.4. A negative
    // category gives 1. paused is only ever raised, so the caller must initialise it.
    float g = 1.0f;
    // The guard ends the walk even if the parent links form a cycle.
    for (int32_t guard = 0; c >= 0 && guard < kMaxCategories; ++guard) {
        const Category& cat = kit.categories[c];
        g *= cat.muted ? 0.0f : cat.volume;
        *paused = *paused || cat.paused;
        c = cat.parent;
    }
    return g;
}

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Distance roll-off and equal-power pan from the nearest listener.
void spatialise(const EventSystem::Impl& kit, const EventDef& def, Vec3 position, float* left, float* right)
{
    // With no listeners set, listener 0 is still used.
    const int32_t n = std::max(1, kit.numListeners);
    int32_t nearest = 0;
    float best = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        const Vec3 d = sub(position, kit.listeners[i].position);
        const float d2 = dot(d, d);
        // Squared distances order the same way as real ones, so one square root after the loop is
        // enough. On a tie the lower index stays.
        if (i == 0 || d2 < best) {
            best = d2;
            nearest = i;
        }
    }
    const Listener& l = kit.listeners[nearest];
    const float distance = std::sqrt(best);
    float attenuation = 1.0f;
    // Gain is 1 up to minDistance and then falls as its ratio to the distance. With limits 2 and
    // 20, distance 10 gives 0.2, and anything from 20 on stays at 0.1 rather than fading to
    // silence.
    if (distance > def.minDistance)
        attenuation = def.minDistance / std::min(distance, def.maxDistance);
    float pan = 0.0f;
    // Forward (0, 0, -1) and up (0, 1, 0) give (1, 0, 0), the listener's right.
    Vec3 rightAxis = cross(l.forward, l.up);
    const float rightLength = std::sqrt(dot(rightAxis, rightAxis));
    // A sound on top of the listener, or forward and up being parallel, gives no direction. The
    // pan then stays centred and no division by zero occurs.
    if (distance > 1e-6f && rightLength > 1e-6f) {
        const Vec3 d = sub(position, l.position);
        // Dividing by both lengths leaves the cosine of the angle to the right axis. The clamp
        // removes rounding beyond 1.
        pan = std::clamp(dot(d, rightAxis) / (distance * rightLength), -1.0f, 1.0f);
    }
    // Maps pan -1..1 to an angle of 0..90 degrees. The centre gives about 0.707 on each side, so
    // the summed power is the same at every pan.
    const float angle = (pan + 1.0f) * 0.785398163f;
    *left = attenuation * std::cos(angle);
    *right = attenuation * std::sin(angle);
}

float instanceCurves(const EventDef& def, const Instance& inst, int32_t target, float start)
{
    float v = start;
    for (int32_t c = 0; c < def.numCurves; ++c)
        if (def.curves[c].target == target) {
            const float y = EvaluateCurve(def.curves[c], inst.parameters[def.curves[c].parameter]);
            // Gain curves (target 0) multiply and other targets add, so callers start from 1 and 0
            // respectively.
            v = target == 0 ? v * y : v + y;
        }
    return v;
}

using Target = VoiceTarget;

// Works out the gains and step that a voice should reach by the end of this block. It also
// advances the music envelope, so it must run exactly once per voice and block.
Target voiceTarget(EventSystem::Impl& kit, Voice& v, int32_t frames)
{
    Target t;
    float pitch = 0.0f;
    if (v.ownerKind == 0) {
        const Instance& inst = kit.instances[v.owner];
        const EventDef& def = kit.projects[inst.project]->events[inst.event];
        float gain = def.volume * inst.volume * instanceCurves(def, inst, 0, 1.0f);
        gain *= categoryGain(kit, def.category, &t.paused);
        t.paused = t.paused || inst.paused;
        pitch = def.pitch + inst.pitch + instanceCurves(def, inst, 1, 0.0f);
        if (def.is3d) {
            float l, r;
            spatialise(kit, def, inst.position, &l, &r);
            t.left = gain * l;
            t.right = gain * r;
        } else {
            t.left = t.right = gain;
        }
    } else if (v.ownerKind == 1) {
        // The owner packs two indices: 0x203 is prompt 2, layer 3.
        const Prompt& p = kit.prompts[v.owner >> 8];
        const CueDef& cue = kit.projects[p.project]->cues[p.cue];
        const LayerDef& layer = cue.layers[v.owner & 0xff];
        float gain = kit.musicMuted ? 0.0f : kit.musicVolume;
        // The floor at zero keeps a curve that dips below zero from inverting the signal.
        if (layer.curve.numPoints > 0)
            gain *= std::max(0.0f, EvaluateCurve(layer.curve, kit.musicParameters[p.project][layer.curve.parameter]));
        const int32_t music = FindCategory(kit, "music");
        // Without a category named "music", category 0 is used.
        gain *= categoryGain(kit, music >= 0 ? music : 0, &t.paused);
        t.paused = t.paused || kit.musicPaused;
        // Fades move linearly and stand still while paused. A block lasting 0.01 s in a 2 s fade
        // moves the envelope by 0.005; a fade time of zero jumps to the target in one block.
        if (!t.paused && v.envelope != v.envelopeTarget) {
            const float delta = v.envelopeSeconds > 0.0f
                                    ? static_cast<float>(frames) / (v.envelopeSeconds * kSampleRate)
                                    : 1.0f;
            v.envelope = v.envelope < v.envelopeTarget ? std::min(v.envelopeTarget, v.envelope + delta)
                                                       : std::max(v.envelopeTarget, v.envelope - delta);
            // A finished fade-out stops the voice; a layer that is merely silenced by its curve
            // keeps running.
            if (v.envelope == 0.0f && v.envelopeTarget == 0.0f)
                v.stopping = true;
        }
        t.left = t.right = gain * v.envelope;
    } else {
        const Bus& bus = kit.buses[v.owner];
        t.left = t.right = bus.muted ? 0.0f : bus.volume * v.volume;
    }
    // A stopping voice aims at silence, so runVoice ramps it down over this block and then ends
    // it, which avoids a click.
    if (v.stopping)
        t.left = t.right = 0.0f;
    // The step is in source frames per output frame, with pitch in octaves: a source at half of
    // kSampleRate, raised by one octave, steps by 1. The clamp limits pitch to between 1/16 and 16
    // times.
    t.step = static_cast<float>(v.entry.rate) / kSampleRate * std::exp2(std::clamp(pitch, -4.0f, 4.0f));
    return t;
}

// Ends a voice from inside the mixer. The owning instance is only flagged here, not changed
// further.
void endVoice(EventSystem::Impl& kit, Voice& v)
{
    v.ended = true;
    v.active = false;
    closeSource(kit, v);
    if (v.ownerKind == 0)
        kit.instances[v.owner].finishedPending = true;
}

// Renders (or, when mix is null, only advances) one voice for a block.
void runVoice(EventSystem::Impl& kit, Voice& v, const Target& t, float* mix, int32_t frames)
{
    // Interpolation needs two neighbouring frames, so both are loaded before the first output. A
    // source without any frames ends at once.
    if (!v.primed) {
        v.primed = true;
        v.fraction = 0.0;
        if (!fetch(kit, v, v.previous)) {
            endVoice(kit, v);
            return;
        }
        v.currentValid = fetch(kit, v, v.current);
    }
    const float l0 = v.gainLeft, r0 = v.gainRight;
    // Splits the gain change evenly over the block. Going from 0.2 to 0.6 in 4 frames uses 0.2,
    // 0.3, 0.4 and 0.5; the next block starts at 0.6.
    const float dl = (t.left - l0) / static_cast<float>(frames), dr = (t.right - r0) / static_cast<float>(frames);
    for (int32_t i = 0; i < frames; ++i) {
        if (mix) {
            const float f = static_cast<float>(v.fraction);
            const float s0 = v.previous[0] + (v.current[0] - v.previous[0]) * f;
            const float s1 = v.previous[1] + (v.current[1] - v.previous[1]) * f;
            mix[2 * i] += s0 * (l0 + dl * static_cast<float>(i));
            mix[2 * i + 1] += s1 * (r0 + dr * static_cast<float>(i));
        }
        // Advances even when nothing is mixed, so an unmixed voice keeps its place in time. A step
        // of 2.5 from 0 consumes two source frames and leaves a fraction of 0.5.
        v.fraction += t.step;
        while (v.fraction >= 1.0) {
            v.fraction -= 1.0;
            if (!v.currentValid) {
                endVoice(kit, v);
                return;
            }
            v.previous[0] = v.current[0];
            v.previous[1] = v.current[1];
            v.currentValid = fetch(kit, v, v.current);
            // After the last frame the interpolation runs towards silence; the next whole step
            // then finds currentValid false and ends the voice.
            if (!v.currentValid)
                v.current[0] = v.current[1] = 0.0f;
        }
    }
    // Storing the target itself, not the ramped sum, keeps rounding errors from building up over
    // blocks.
    v.gainLeft = t.left;
    v.gainRight = t.right;
    if (v.stopping)
        endVoice(kit, v);
}

void renderBlock(EventSystem::Impl& kit, float* out, int32_t frames)
{
    float* mix = kit.mix;
    std::fill(mix, mix + 2 * frames, 0.0f);
    int32_t playing = 0;
    for (int32_t i = 0; i < kit.numVoices; ++i) {
        Voice& v = kit.voices[i];
        if (!v.active)
            continue;
        // Targets are computed for all active voices before any is mixed, because the choice below
        // compares their audibility.
        v.target = voiceTarget(kit, v, frames);
        if (!v.gainSet) {
            // A new voice starts at its gain: sounds begin from silence anyway,
            // and a ramp from zero would colour the first block.
            v.gainLeft = v.target.left;
            v.gainRight = v.target.right;
            v.gainSet = true;
        }
        // The louder side counts, so a sound panned hard to one side is not ranked too low.
        v.lastAudibility = v.target.paused ? 0.0f : std::max(v.target.left, v.target.right);
        // Paused voices stay out of mixOrder, so runVoice never advances them and they resume
        // where they stopped.
        if (!v.target.paused)
            kit.mixOrder[playing++] = i;
    }
    // The most audible voices are mixed; ties go to the lower index, so the
    // choice is reproducible (and std::sort needs no scratch memory).
    const int32_t limit = kit.settings.softwareChannels;
    if (playing > limit)
        std::sort(kit.mixOrder, kit.mixOrder + playing, [&kit](int32_t a, int32_t b) {
            const float qa = kit.voices[a].lastAudibility, qb = kit.voices[b].lastAudibility;
            return qa != qb ? qa > qb : a < b;
        });
    kit.lastPlayingVoices = playing;
    kit.lastMixedVoices = std::min(playing, limit);
    for (int32_t k = 0; k < playing; ++k) {
        Voice& v = kit.voices[kit.mixOrder[k]];
        // Voices beyond the limit get a null mix. They still consume their source and update their
        // gains, so they can come back later at the right place.
        runVoice(kit, v, v.target, k < limit ? mix : nullptr, frames);
    }
    // Without an output buffer the block still advances all playing voices. Clamping only the
    // finished sum lets loud voices cancel out before the limit applies.
    if (out)
        for (int32_t i = 0; i < 2 * frames; ++i)
            out[i] = std::clamp(mix[i], -1.0f, 1.0f);
}

}  // namespace

float EvaluateCurve(const Curve& curve, float x)
{
    // A curve without points is neutral as a gain factor.
    if (curve.numPoints == 0)
        return 1.0f;
    if (x <= curve.points[0].x)
        return curve.points[0].y;
    for (int32_t i = 1; i < curve.numPoints; ++i)
        if (x <= curve.points[i].x) {
            const CurvePoint a = curve.points[i - 1], b = curve.points[i];
            // x lies above a.x here, since the earlier comparisons failed, so the divisor is never
            // zero. Between (0, 0) and (10, 1), x = 4 gives 0.4.
            return a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        }
    return curve.points[curve.numPoints - 1].y;
}

Result StartVoice(EventSystem::Impl& kit, int32_t voiceIndex, const char* bank, const char* sample, bool loop,
                  int32_t memoryBank)
{
    Voice& v = kit.voices[voiceIndex];
    // The old source must be closed before the reset below, which would lose its file handle and
    // decoder state.
    StopVoice(kit, v);
    uint8_t* raw = v.raw;
    float* decoded = v.decoded;
    OggVorbis_File* ogg = v.ogg;
    // The buffers belong to the voice slot and are reused for each sound. The caller sets
    // ownerKind and owner before this call, so they are carried over too.
    const int32_t ownerKind = v.ownerKind, owner = v.owner;
    v = Voice{};
    v.raw = raw;
    v.decoded = decoded;
    v.ogg = ogg;
    v.ownerKind = ownerKind;
    v.owner = owner;
    v.loop = loop;
    // Memory banks first, then stream banks through the file callbacks.
    const BankEntry* entry = nullptr;
    uint32_t index = 0;
    for (int32_t b = 0; b < kMaxMemoryBanks && !entry; ++b) {
        MemoryBank& m = kit.memoryBanks[b];
        // A negative memoryBank searches the banks by name; otherwise only the bank with that
        // index is considered.
        const bool named = memoryBank < 0 ? std::strcmp(m.name, bank) == 0 : b == memoryBank;
        if (m.used && named && (entry = findEntry(m.entries, m.count, sample, &index))) {
            // The voice plays straight from the bank's data without a copy, so that data must stay
            // in place while the voice runs.
            v.memory = m.data + entry->offset;
            v.memoryBank = b;
            v.wav = m.wavs[index];
        }
    }
    // A request for one particular memory bank never falls back to streaming.
    if (!entry && memoryBank >= 0)
        return Result::BadData;
    if (!entry) {
        bool streamed = false;
        for (int32_t p = 0; p < kMaxProjects && !streamed; ++p)
            if (const ProjectDesc* d = kit.projects[p])
                for (int32_t b = 0; b < d->numBanks; ++b)
                    streamed = streamed || (std::strcmp(d->banks[b].name, bank) == 0 && d->banks[b].loadType == 0);
        // Only banks that a loaded project lists with loadType 0 may be streamed. Any other name
        // reports NotReady before a file is touched.
        if (!streamed)
            return Result::NotReady;
        StreamBank* s = streamBank(kit, bank);
        if (!s)
            return Result::FileNotFound;
        entry = findEntry(s->entries, s->count, sample, &index);
        if (!entry)
            return Result::BadData;
    }
    v.entry = *entry;
    if (!v.memory) {
        char path[1024];
        uint32_t size = 0;
        if (std::snprintf(path, sizeof path, "%s%s.fsb", kit.mediaPath, bank) >= static_cast<int>(sizeof path))
            return Result::InvalidParam;
        if (kit.files.open(path, &size, &v.file, kit.files.user) != Result::Ok || !v.file)
            return Result::FileNotFound;
        // The sum is taken in 64 bits so that it cannot wrap, and is checked against the size of
        // the file just opened.
        if (static_cast<uint64_t>(v.entry.offset) + v.entry.size > size) {
            closeSource(kit, v);
            return Result::BadData;
        }
        // No valid read position equals this value, so the first read always seeks to the entry.
        v.filePosition = 0xffffffffu;
    }
    v.kit = &kit;
    if (v.entry.codec == Codec::Wav) {
        v.kind = v.memory ? SourceKind::MemoryWav : SourceKind::StreamWav;
        if (!v.memory) {
            uint32_t got = 0;
            char error[128];
            // The WAV header must agree with the bank entry, because decoding takes its frame
            // limit and channel count from the entry.
            if (!readEntryBytes(kit, v, 0, v.raw, kRawBytes, &got) ||
                ReadWav(v.raw, got, v.entry.size, &v.wav, error, sizeof error) != Result::Ok ||
                v.wav.channels != v.entry.channels || v.wav.rate != v.entry.rate || v.wav.frames != v.entry.frames) {
                closeSource(kit, v);
                return Result::BadData;
            }
        }
    } else {
        v.kind = v.memory ? SourceKind::MemoryOgg : SourceKind::StreamOgg;
        v.readPosition = 0;
        // Without the decoder library (its absence is logged once) the
        // sample's file is as good as missing.
        const platform::vorbis::Functions* vorbis = platform::vorbis::Open();
        if (!vorbis) {
            closeSource(kit, v);
            return Result::FileNotFound;
        }
        const ov_callbacks callbacks = {oggRead, oggSeek, nullptr, oggTell};
        // The decoder calls back during this open, so v.kit, v.entry and readPosition must already
        // be set. It also keeps the address of v, so the voice must not move while its Ogg is
        // open.
        if (vorbis->openCallbacks(&v, v.ogg, nullptr, 0, callbacks) != 0) {
            closeSource(kit, v);
            return Result::BadData;
        }
        // Set only after a successful open, so closeSource does not clear a decoder that never
        // opened.
        v.oggOpen = true;
        const vorbis_info* info = vorbis->info(v.ogg, -1);
        if (!info || info->channels != v.entry.channels || static_cast<uint32_t>(info->rate) != v.entry.rate) {
            closeSource(kit, v);
            return Result::BadData;
        }
    }
    // Set last, because renderBlock runs every voice marked active.
    v.active = true;
    return Result::Ok;
}

// Stops at once, without the fade of a stopping voice. Unlike endVoice it neither sets ended nor
// flags the owning instance.
void StopVoice(EventSystem::Impl& kit, Voice& v)
{
    closeSource(kit, v);
    v.active = false;
}

void RenderFrames(EventSystem::Impl& kit, float* out, int32_t frames)
{
    while (frames > 0) {
        // Gains and fades are updated once per block, so long requests are split. If kBlockFrames
        // were 256, 600 frames would render as 256, 256 and 88.
        const int32_t n = std::min(frames, kBlockFrames);
        renderBlock(kit, out, n);
        if (out)
            out += 2 * n;
        frames -= n;
        kit.framesRendered += static_cast<uint64_t>(n);
    }
}

}  // namespace platform::audio
