/*
 * Builds binary images of animation clips in three layouts, of rig-to-channel maps and of a
 * source-animation record, each from a plain description. Space is reserved in a growing
 * zero-filled buffer and fields are then written by byte offset, so a field that is skipped reads
 * as zero. Two of the clip layouts store full float keys and share a beginning and an end, with
 * their sections written in between. The third sorts channels into constant and changing ones and
 * stores quantised codes, so it has limits and can fail. Headers come first because their fields
 * have fixed offsets, and sizes and offsets are filled in once the data they describe has been
 * placed.
 */
#include "ClipWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KinetraTools {

namespace {

// A zero-filled image that parts are reserved in and written into by offset.
class Image
{
public:
    // Rounds the current end up to the alignment, grows the buffer by the requested bytes and
    // returns where they start. Callers keep offsets instead of pointers because a later reserve
    // may move the storage. The alignment must not be zero.
    uint32_t reserve(uint32_t bytes, uint32_t alignment = 1)
    {
        // With 30 bytes held and an alignment of 16 this gives (30 + 15) / 16 * 16 = 32, and the
        // two skipped bytes become zero padding.
        const uint32_t at = static_cast<uint32_t>((m_bytes.size() + alignment - 1) / alignment * alignment);
        m_bytes.resize(at + bytes, 0);
        return at;
    }
    template <typename T>
    void put(uint32_t at, const T& value)
    {
        // The target range must already be reserved, since writing does not grow the buffer.
        // Copying bytes also allows offsets that are not aligned for T, which the quantised layout
        // needs.
        std::memcpy(m_bytes.data() + at, &value, sizeof(T));
    }
    void put4(uint32_t at, const Float4& v) { std::memcpy(m_bytes.data() + at, v.data(), 16); }
    uint32_t size() const { return static_cast<uint32_t>(m_bytes.size()); }
    // Reserving zero bytes still applies the rounding, so this pads the end with zeros.
    void alignEnd(uint32_t alignment) { reserve(0, alignment); }
    // Moves the buffer out, so it has to be the last use of the image.
    Bytes take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

// N frames span N - 1 intervals: 31 frames at 30 per second last 1.0 second. A clip of at most one
// frame, or without a positive frequency, lasts 0, which also keeps the unsigned subtraction and
// the division valid.
float duration(const ClipDesc& desc)
{
    return desc.numFrames > 1 && desc.sampleFrequency > 0.0f
               ? static_cast<float>(desc.numFrames - 1) / desc.sampleFrequency
               : 0.0f;
}

// Must be the first reservation in an image, because the fields go to absolute offsets 4, 12 and
// 24.
void writeCommonHeader(Image& image, const ClipDesc& desc, uint8_t formatID)
{
    image.reserve(28);
    image.put<uint32_t>(4, desc.headerWord);
    image.put<uint8_t>(12, formatID);
    image.put<float>(24, duration(desc));
}

// Consecutive quaternions in one hemisphere.
std::vector<Float4> sameHemisphere(const std::vector<Float4>& keys)
{
    std::vector<Float4> out = keys;
    for (size_t i = 1; i < out.size(); ++i)
    {
        // q and -q are the same rotation, but blending between them would take the long way round.
        // The comparison uses the previous key after its own possible flip, so a sign change
        // carries on down the list. The first key keeps its sign.
        const Float4& a = out[i - 1];
        Float4& b = out[i];
        if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] < 0.0f)
            for (float& c : b)
                c = -c;
    }
    return out;
}

// The run of frames one section stores. Neighbouring sections share their boundary frame, so each
// can be interpolated up to its end from its own keys.
struct SectionRange
{
    uint32_t first;
    uint32_t count; // frames held, including the next section's first
};

std::vector<SectionRange> sectionRanges(const ClipDesc& desc)
{
    std::vector<SectionRange> ranges;
    const uint32_t last = desc.numFrames ? desc.numFrames - 1 : 0;
    for (size_t i = 0; i < desc.sectionStarts.size(); ++i)
    {
        const uint32_t first = desc.sectionStarts[i];
        // With starts 0, 10, 20 and 31 frames, the ranges are (0, 11), (10, 11) and (20, 11):
        // frames 10 and 20 are stored twice. Starts must ascend and stay within the last frame, or
        // the unsigned count below wraps.
        const uint32_t end = i + 1 < desc.sectionStarts.size() ? desc.sectionStarts[i + 1] : last;
        ranges.push_back({first, end - first + 1});
    }
    return ranges;
}

// Writes one keyframe channel's keys (frames [first, first + count)) at the
// next 16-byte boundary; answers nothing, the channel header holds the count.
void writeKeys(Image& image, uint32_t channelAt, const std::vector<Float4>& keys, uint32_t first, uint32_t count)
{
    // A channel without keys takes no space and its count stays zero.
    if (keys.empty())
        return;
    image.put<uint32_t>(channelAt, count);
    // Only the count goes into the channel header, not this offset. Where the keys lie follows
    // from the order of writing and the 16-byte alignment, so changing the order of calls changes
    // the format.
    const uint32_t at = image.reserve(16 * count, 16);
    // The list must reach at least to frame first + count - 1.
    for (uint32_t k = 0; k < count; ++k)
        image.put4(at + 16 * k, keys[first + k]);
}

// The "asa"/"mba" trajectory at the next 16-byte boundary; answers its offset.
uint32_t writeKeyframeTrajectory(Image& image, const ClipDesc& desc)
{
    const ClipChannelDesc& t = *desc.trajectory;
    // The 80-byte record ends in two 8-byte channel headers, attitude at 64 and position at 72.
    // Their keys follow the record in that same order.
    const uint32_t at = image.reserve(80, 16);
    image.put<uint32_t>(at + 8, desc.trajectoryWord);
    image.put<float>(at + 16, desc.sampleFrequency);
    image.put4(at + 32, t.defaultPosition);
    image.put4(at + 48, t.defaultAttitude);
    // Trajectory keys are written whole from frame 0 and are not split into sections.
    writeKeys(image, at + 64, sameHemisphere(t.attitudes), 0, static_cast<uint32_t>(t.attitudes.size()));
    writeKeys(image, at + 72, t.positions, 0, static_cast<uint32_t>(t.positions.size()));
    return at;
}

void writeNameTable(Image& image, const ClipDesc& desc, uint32_t fieldAt)
{
    // Without names the header field stays zero and no table is written.
    if (desc.channelNames.empty())
        return;
    std::vector<StringEntry> entries;
    // The ID of each string is its channel index, so names must be in channel order.
    for (size_t i = 0; i < desc.channelNames.size(); ++i)
        entries.push_back({static_cast<uint32_t>(i), desc.channelNames[i]});
    const Bytes table = writeIDMappedStringTable(entries);
    const uint32_t at = image.reserve(static_cast<uint32_t>(table.size()), 4);
    for (size_t i = 0; i < table.size(); ++i)
        image.put<uint8_t>(at + static_cast<uint32_t>(i), table[i]);
    image.put<uint32_t>(fieldAt, at);
}

// Each channel takes 32 bytes, position then attitude. Channels that have keys get their defaults
// written too, so the table can be indexed by channel.
void writeDefaults(Image& image, const ClipDesc& desc, uint32_t at)
{
    for (size_t c = 0; c < desc.channels.size(); ++c)
    {
        image.put4(at + 32 * static_cast<uint32_t>(c), desc.channels[c].defaultPosition);
        image.put4(at + 32 * static_cast<uint32_t>(c) + 16, desc.channels[c].defaultAttitude);
    }
}

// Writes channel pairs for channels [first, first + count) at `pairsAt` and
// their keys for a section.
void writeChannelKeys(Image& image, const ClipDesc& desc, const std::vector<std::vector<Float4>>& attitudes,
                      uint32_t pairsAt, uint32_t firstChannel, uint32_t count, const SectionRange& range)
{
    // A pair is 16 bytes: the attitude header at 0 and the position header at 8. Keys are appended
    // in the same order, attitude before position, channel by channel.
    for (uint32_t j = 0; j < count; ++j)
    {
        // Pairs count from the start of the group, while the key lists are indexed by channel in
        // the whole clip.
        const uint32_t c = firstChannel + j;
        writeKeys(image, pairsAt + 16 * j, attitudes[c], range.first, range.count);
        writeKeys(image, pairsAt + 16 * j + 8, desc.channels[c].positions, range.first, range.count);
    }
}

// Signs are settled over the whole clip before it is cut into sections, so a boundary key has the
// same sign in both sections that hold it.
std::vector<std::vector<Float4>> hemisphereAttitudes(const ClipDesc& desc)
{
    std::vector<std::vector<Float4>> out;
    for (const ClipChannelDesc& c : desc.channels)
        out.push_back(sameHemisphere(c.attitudes));
    return out;
}

// The layout the two keyframe formats share: the header with the section and
// channel counts, the section-info table (records of `infoRecordSize` bytes),
// the section offsets and the channel defaults.
struct KeyframeLayout
{
    uint32_t sections = 0;
    uint32_t channels = 0;
    // Offset of the section-info table, which the caller fills while it writes the sections.
    uint32_t infoAt = 0;
};

// Has to run on an empty image. It leaves the image ready for the first section and the info
// records still zero, since section sizes are not known yet.
KeyframeLayout beginKeyframeClip(Image& image, const ClipDesc& desc, uint8_t formatID, uint32_t infoRecordSize)
{
    writeCommonHeader(image, desc, formatID);
    // Brings the header to 60 bytes, enough for the fields below and for those at 52 and 56 that
    // finishKeyframeClip fills. The table that follows therefore starts at 64.
    image.reserve(32);
    KeyframeLayout layout;
    layout.sections = static_cast<uint32_t>(desc.sectionStarts.size());
    layout.channels = static_cast<uint32_t>(desc.channels.size());
    image.put<float>(28, desc.sampleFrequency);
    image.put<uint32_t>(32, layout.sections);
    image.put<uint32_t>(44, layout.channels);
    layout.infoAt = image.reserve(infoRecordSize * layout.sections, 16);
    // Four bytes per section that stay zero. They still count, because the place of the defaults
    // is not stored in the header and depends on the sizes of the tables before them.
    image.reserve(4 * layout.sections, 16);
    const uint32_t defaultsAt = image.reserve(32 * layout.channels, 16);
    writeDefaults(image, desc, defaultsAt);
    return layout;
}

// The tail the two keyframe formats share: the trajectory, the channel name
// table and the end padding.
Bytes finishKeyframeClip(Image& image, const ClipDesc& desc)
{
    // The field at 52 stays zero when the clip has no trajectory.
    if (desc.trajectory)
        image.put<uint32_t>(52, writeKeyframeTrajectory(image, desc));
    writeNameTable(image, desc, 56);
    image.alignEnd(16);
    return image.take();
}

} // namespace

// Nests the data as section, group, channel pairs, keys. Each section and group stores its own
// size in bytes, which is written after its contents because only then is it known.
Bytes writeClipASA(const ClipDesc& desc)
{
    Image image;
    const KeyframeLayout layout = beginKeyframeClip(image, desc, 1, 12);
    const uint32_t n = layout.sections;
    const uint32_t m = layout.channels;
    const uint32_t infoAt = layout.infoAt;
    const auto attitudes = hemisphereAttitudes(desc);
    // Zero channels per group means one group for all channels. The lower bound of 1 keeps the
    // divisor valid when there are no channels.
    const uint32_t perGroup = desc.channelsPerGroup ? desc.channelsPerGroup : std::max<uint32_t>(m, 1);
    // Rounds up: 10 channels in groups of 4 make 3 groups, and the last one holds 2.
    const uint32_t groups = m ? (m + perGroup - 1) / perGroup : 0;
    const std::vector<SectionRange> ranges = sectionRanges(desc);
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t sectionAt = image.reserve(16, 16);
        image.put<uint32_t>(sectionAt, groups);
        // One word per group, directly after the 16-byte section header, left zero here.
        image.reserve(4 * groups);
        for (uint32_t g = 0; g < groups; ++g)
        {
            const uint32_t groupAt = image.reserve(32, 16);
            const uint32_t first = g * perGroup;
            // The last group takes whatever channels remain.
            const uint32_t count = std::min(perGroup, m - first);
            image.put<uint32_t>(groupAt + 8, count);
            image.put<uint32_t>(groupAt + 12, first);
            const uint32_t pairsAt = image.reserve(16 * count);
            writeChannelKeys(image, desc, attitudes, pairsAt, first, count, ranges[i]);
            // Covers the group header, its pairs and its keys, but not the padding before the next
            // group.
            image.put<uint32_t>(groupAt, image.size() - groupAt);
        }
        const uint32_t sectionSize = image.size() - sectionAt;
        image.put<uint32_t>(sectionAt + 4, sectionSize);
        // Records are 12 bytes apart: first frame, size, and a third word that stays zero.
        image.put<uint32_t>(infoAt + 12 * i, ranges[i].first);
        image.put<uint32_t>(infoAt + 12 * i + 4, sectionSize);
    }
    return finishKeyframeClip(image, desc);
}

// The flat keyframe layout: a section holds the pairs of all channels straight after its 16-byte
// header, with no groups. Its info records are 8 bytes, first frame and size.
Bytes writeClipMBA(const ClipDesc& desc)
{
    Image image;
    const KeyframeLayout layout = beginKeyframeClip(image, desc, 0, 8);
    const uint32_t n = layout.sections;
    const uint32_t m = layout.channels;
    const uint32_t infoAt = layout.infoAt;
    const auto attitudes = hemisphereAttitudes(desc);
    const std::vector<SectionRange> ranges = sectionRanges(desc);
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t sectionAt = image.reserve(16, 16);
        image.put<uint32_t>(sectionAt, m);
        const uint32_t pairsAt = image.reserve(16 * m);
        writeChannelKeys(image, desc, attitudes, pairsAt, 0, m, ranges[i]);
        image.put<uint32_t>(infoAt + 8 * i, ranges[i].first);
        image.put<uint32_t>(infoAt + 8 * i + 4, image.size() - sectionAt);
    }
    return finishKeyframeClip(image, desc);
}

namespace {

// A linear code for three components, decoded as offset + scale * code. A scale of zero marks a
// component that does not vary.
struct Quant
{
    float offset[3] = {0, 0, 0};
    float scale[3] = {0, 0, 0};
};

// Offset and scale mapping [min, max] of each component onto 0 .. maxCode.
Quant quantFor(const std::vector<std::array<float, 3>>& values, const float maxCode[3])
{
    Quant q;
    for (int c = 0; c < 3; ++c)
    {
        // An empty list gives offset 0 and scale 0.
        float lo = values.empty() ? 0.0f : values[0][c];
        float hi = lo;
        for (const auto& v : values)
        {
            lo = std::min(lo, v[c]);
            hi = std::max(hi, v[c]);
        }
        q.offset[c] = lo;
        // For values from -1 to 1 and a largest code of 255 the scale is 2 / 255, about 0.00784.
        // Equal ends give 0, which code() tests for before it divides.
        q.scale[c] = hi > lo ? (hi - lo) / maxCode[c] : 0.0f;
    }
    return q;
}

// Turns a value into its nearest code. With offset -1 and scale 2 / 255, the value 0.5 gives
// 191.25, stored as 191 and decoded as about 0.498. The largest code must be the one quantFor was
// given; the clamp holds results that rounding pushes past either end.
uint32_t code(float value, const Quant& q, int c, float maxCode)
{
    if (q.scale[c] == 0.0f)
        return 0;
    const float k = std::round((value - q.offset[c]) / q.scale[c]);
    return static_cast<uint32_t>(std::clamp(k, 0.0f, maxCode));
}

// Takes 24 bytes: the three offsets, then the three scales.
void putQuant(Image& image, uint32_t at, const Quant& q)
{
    for (int c = 0; c < 3; ++c)
    {
        image.put<float>(at + 4 * c, q.offset[c]);
        image.put<float>(at + 12 + 4 * c, q.scale[c]);
    }
}

// Reduces a unit quaternion to three numbers, the axis times the tangent of a quarter of the
// angle. Making w non-negative first keeps the divisor at 1 or more and each component within -1
// to 1. A 90 degree turn about z, (0, 0, 0.7071, 0.7071), becomes (0, 0, 0.4142).
std::array<float, 3> tanQuarterAngle(Float4 q)
{
    if (q[3] < 0.0f)
        for (float& c : q)
            c = -c;
    const float d = 1.0f + q[3];
    return {q[0] / d, q[1] / d, q[2] / d};
}

// Undoes tanQuarterAngle: (0, 0, 0.4142) gives back z = w = 0.7071. The result has unit length for
// any input vector, so a vector rounded to bytes still decodes to a proper rotation.
Float4 quatFromTqa(const std::array<float, 3>& v)
{
    const float s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float r = 1.0f / (1.0f + s);
    return {2 * v[0] * r, 2 * v[1] * r, 2 * v[2] * r, (1 - s) * r};
}

// Quaternion product in x, y, z, w order. The order of the arguments matters.
Float4 multiply(const Float4& a, const Float4& b)
{
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// Equals the inverse only for unit quaternions, which is what quatFromTqa returns.
Float4 conjugate(const Float4& q)
{
    return {-q[0], -q[1], -q[2], q[3]};
}

// Compares exactly, so tiny noise makes a channel count as animated, and so does a change between
// q and -q. An empty list counts as constant.
bool isConstant(const std::vector<Float4>& keys)
{
    for (const Float4& k : keys)
        if (k != keys[0])
            return false;
    return true;
}

// Largest codes for 11, 11 and 10 bits, which together fill one 32-bit word.
constexpr float kPosCodes[3] = {2047.0f, 2047.0f, 1023.0f};
constexpr float kAttCodes[3] = {65535.0f, 65535.0f, 65535.0f};

// x takes the top 11 bits, y the next 11 and z the low 10: (1, 2, 3) packs to 2097152 + 2048 + 3 =
// 2099203. Codes must be within kPosCodes or they would spill into a neighbour.
uint32_t packPosition(const std::array<uint32_t, 3>& q)
{
    return (q[0] << 21) | (q[1] << 10) | q[2];
}

// A channel list: the leading field, the indices in groups of four padded
// with 0xFFFF, then one group of 0xFFFF that ends it.
uint32_t writeChannelList(Image& image, const std::vector<uint16_t>& indices)
{
    // Five indices need two groups plus the closing one, so 12 slots. Four indices need 1 + 1, so
    // the end group is there even when the last group is full.
    const uint32_t groups = static_cast<uint32_t>((indices.size() + 3) / 4) + 1;
    // The two leading bytes stay zero.
    const uint32_t at = image.reserve(2 + 8 * groups, 4);
    for (uint32_t i = 0; i < 4 * groups; ++i)
        image.put<uint16_t>(at + 2 + 2 * i, i < indices.size() ? indices[i] : 0xFFFF);
    return at;
}

} // namespace

// Returns false with a reason when animated channels come with too few frames or need too many
// records. outClip is assigned only at the end, so a failed call leaves it as it was.
bool writeClipNSA(const ClipDesc& desc, Bytes& outClip, std::string& outError)
{
    Image image;
    writeCommonHeader(image, desc, 2);
    // Brings the header to 132 bytes, which covers the last field at 128. This must precede the
    // writes below.
    image.reserve(132 - 28);
    image.put<float>(28, desc.sampleFrequency);
    image.put<uint32_t>(32, static_cast<uint32_t>(desc.channels.size()));

    // Sort channels into unchanging and animated, per kind.
    std::vector<uint16_t> fixedPos, fixedAtt, animPos, animAtt;
    for (size_t c = 0; c < desc.channels.size(); ++c)
    {
        // A channel without keys, or with equal keys throughout the clip, is stored once. Each
        // channel lands in one position list and one attitude list, and the lists ascend by
        // channel index.
        const ClipChannelDesc& ch = desc.channels[c];
        (ch.positions.empty() || isConstant(ch.positions) ? fixedPos : animPos).push_back(static_cast<uint16_t>(c));
        (ch.attitudes.empty() || isConstant(ch.attitudes) ? fixedAtt : animAtt).push_back(static_cast<uint16_t>(c));
    }
    auto fixedPosValue = [&](uint16_t c) {
        // Both value helpers fall back to the channel's default when it has no keys.
        const ClipChannelDesc& ch = desc.channels[c];
        const Float4 v = ch.positions.empty() ? ch.defaultPosition : ch.positions[0];
        return std::array<float, 3>{v[0], v[1], v[2]};
    };
    auto fixedAttValue = [&](uint16_t c) {
        const ClipChannelDesc& ch = desc.channels[c];
        return tanQuarterAngle(ch.attitudes.empty() ? ch.defaultAttitude : ch.attitudes[0]);
    };

    // Unchanging record and lists.
    const uint32_t recordAt = image.reserve(64, 4);
    image.put<uint32_t>(104, recordAt);
    image.put<uint32_t>(recordAt, static_cast<uint32_t>(fixedPos.size()));
    image.put<uint32_t>(recordAt + 4, static_cast<uint32_t>(fixedAtt.size()));
    // Writes one kind of constant channel: a quantisation shared by the whole list, the codes and
    // the channel list. An empty list leaves its fields zero.
    auto writeFixed = [&](const std::vector<uint16_t>& list, auto valueOf, uint32_t quantAt, uint32_t valuesField,
                          uint32_t listField) {
        if (list.empty())
            return;
        std::vector<std::array<float, 3>> values;
        for (uint16_t c : list)
            values.push_back(valueOf(c));
        // Constant positions get 16 bits per component too, unlike animated ones, which are packed
        // into 32 bits.
        const Quant q = quantFor(values, kAttCodes);
        putQuant(image, recordAt + quantAt, q);
        // Space is rounded up to whole groups of four: 5 channels reserve 8 * 6 = 48 bytes, and
        // the spare codes stay zero.
        const uint32_t rounded = static_cast<uint32_t>((list.size() + 3) & ~size_t(3));
        const uint32_t at = image.reserve(6 * rounded, 4);
        for (size_t k = 0; k < values.size(); ++k)
            for (int c = 0; c < 3; ++c)
                image.put<uint16_t>(at + 6 * static_cast<uint32_t>(k) + 2 * c,
                                    static_cast<uint16_t>(code(values[k][c], q, c, 65535.0f)));
        // The values' offset counts from the record, while the list's offset below counts from the
        // start of the image and goes into the clip header.
        image.put<uint32_t>(recordAt + valuesField, at - recordAt);
        image.put<uint32_t>(listField, writeChannelList(image, list));
    };
    writeFixed(fixedPos, fixedPosValue, 8, 56, 48);
    writeFixed(fixedAtt, fixedAttValue, 32, 60, 52);

    // When nothing moves, this whole block is skipped and the section, group and record fields of
    // the header stay zero.
    const bool animated = !animPos.empty() || !animAtt.empty();
    if (animated)
    {
        if (desc.numFrames < 2)
        {
            outError = "animated channels need at least 2 frames";
            return false;
        }
        const uint32_t n = static_cast<uint32_t>(desc.sectionStarts.size());
        // 0xFFFF stands for no grouping, as dividing any smaller channel index by it gives group
        // 0.
        const uint32_t perGroup = desc.channelsPerGroup ? desc.channelsPerGroup : 0xFFFFu;
        // Group j holds the animated channels with channel index in
        // [j x perGroup, (j + 1) x perGroup).
        const uint32_t numChannels = static_cast<uint32_t>(desc.channels.size());
        // Groups are counted over all channels, not just the animated ones, so a group may end up
        // empty. With 10 channels in groups of 4, channel 9 falls in group 2.
        const uint32_t g = desc.channelsPerGroup ? (numChannels + perGroup - 1) / perGroup : 1;
        std::vector<std::vector<uint16_t>> groupPos(g), groupAtt(g);
        for (uint16_t c : animPos)
            groupPos[c / perGroup].push_back(c);
        for (uint16_t c : animAtt)
            groupAtt[c / perGroup].push_back(c);
        image.put<uint32_t>(36, n);
        image.put<uint32_t>(40, g);

        // Position means and records: one record per channel component.
        if (animPos.size() * 3 > 256 || animAtt.size() * 3 > 256)
        {
            // Sections store record numbers in a single byte. At three records per channel, 85
            // channels use 255 records and pass, while 86 would need 258.
            outError = "more than 256 quantisation records";
            return false;
        }
        std::vector<std::array<float, 3>> centres;
        for (uint16_t c : animPos)
        {
            std::vector<std::array<float, 3>> values;
            for (const Float4& p : desc.channels[c].positions)
                values.push_back({p[0], p[1], p[2]});
            const Quant range = quantFor(values, kPosCodes);
            std::array<float, 3> centre;
            // Half the code range above the minimum is the midpoint: keys from 2 to 6 give a
            // centre of 4. It is the middle of the range, not the average of the keys.
            for (int k = 0; k < 3; ++k)
                centre[k] = range.offset[k] + range.scale[k] * kPosCodes[k] * 0.5f;
            centres.push_back(centre);
        }
        const float meanCodes[3] = {255.0f, 255.0f, 255.0f};
        // One quantisation spans the centres of all animated position channels, so each channel's
        // mean needs only three bytes.
        const Quant means = quantFor(centres, meanCodes);
        for (int k = 0; k < 3; ++k)
        {
            image.put<float>(64 + 4 * k, means.offset[k]);
            image.put<float>(76 + 4 * k, means.scale[k]);
        }
        // The mean is a coded centre; the record describes what remains of the keys once the
        // decoded mean is subtracted.
        struct PosChannel
        {
            uint8_t mean[3];
            Quant record;
        };
        std::vector<PosChannel> posChannels;
        for (size_t i = 0; i < animPos.size(); ++i)
        {
            PosChannel pc;
            std::vector<std::array<float, 3>> residuals;
            for (int k = 0; k < 3; ++k)
                pc.mean[k] = static_cast<uint8_t>(code(centres[i][k], means, k, 255.0f));
            for (const Float4& p : desc.channels[animPos[i]].positions)
            {
                std::array<float, 3> r;
                // Subtracts the mean as decoded from its byte, not the exact centre. The rounding
                // error of the mean thus goes into the residual instead of the result.
                for (int k = 0; k < 3; ++k)
                    r[k] = p[k] - (pc.mean[k] * means.scale[k] + means.offset[k]);
                residuals.push_back(r);
            }
            pc.record = quantFor(residuals, kPosCodes);
            posChannels.push_back(pc);
        }
        // Unlike for positions, the residual keys are kept, so the sections below can encode them
        // without repeating the quaternion work.
        struct AttChannel
        {
            uint8_t mean[3];
            Quant record;
            std::vector<std::array<float, 3>> keys;
        };
        std::vector<AttChannel> attChannels;
        for (uint16_t c : animAtt)
        {
            const std::vector<Float4>& keys = desc.channels[c].attitudes;
            AttChannel ac;
            // The middle key serves as the mean rotation. The list is not empty, because a channel
            // without keys was sorted as constant.
            const std::array<float, 3> middle = tanQuarterAngle(keys[keys.size() / 2]);
            std::array<float, 3> meanVector;
            for (int k = 0; k < 3; ++k)
            {
                // Maps -1 to 1 onto 0 to 255: 0.4142 gives 180.31, stored as 180 and decoded as
                // about 0.4118. Zero becomes 128, decoded as about 0.0039, so even an identity
                // mean is not exact.
                ac.mean[k] = static_cast<uint8_t>(std::clamp(std::round((middle[k] + 1.0f) * 127.5f), 0.0f, 255.0f));
                meanVector[k] = ac.mean[k] * (2.0f / 255.0f) - 1.0f;
            }
            // Built from the rounded mean so that the residuals make up for its rounding.
            const Float4 meanInverse = conjugate(quatFromTqa(meanVector));
            // With the inverse on the left, mean * residual gives back the key. tanQuarterAngle
            // picks the sign itself, so these keys need no sameHemisphere pass.
            for (const Float4& q : keys)
                ac.keys.push_back(tanQuarterAngle(multiply(meanInverse, q)));
            ac.record = quantFor(ac.keys, kAttCodes);
            attChannels.push_back(ac);
        }

        // Records: channel i's component k is record 3i + k.
        image.put<uint32_t>(88, static_cast<uint32_t>(3 * posChannels.size()));
        image.put<uint32_t>(92, static_cast<uint32_t>(3 * attChannels.size()));
        // Serves both kinds, as both structs have a record member. Without channels the header
        // field stays zero.
        auto writeRecords = [&](uint32_t field, auto& channels) {
            if (channels.empty())
                return;
            const uint32_t at = image.reserve(24 * 3 * static_cast<uint32_t>(channels.size()), 4);
            for (size_t i = 0; i < channels.size(); ++i)
                for (int k = 0; k < 3; ++k)
                {
                    const uint32_t r = at + 24 * static_cast<uint32_t>(3 * i + k);
                    Quant single;
                    // Repeats the one component in all three lanes of its record, so the record
                    // number alone selects the values, whichever lane is read.
                    for (int c = 0; c < 3; ++c)
                    {
                        single.offset[c] = channels[i].record.offset[k];
                        single.scale[c] = channels[i].record.scale[k];
                    }
                    putQuant(image, r, single);
                }
            image.put<uint32_t>(field, at);
        };
        writeRecords(96, posChannels);
        writeRecords(100, attChannels);

        // Frame table and the reserved offset (pointing at the table).
        const uint32_t tableAt = image.reserve(4 * (n + 1), 4);
        const std::vector<SectionRange> ranges = sectionRanges(desc);
        for (uint32_t i = 0; i < n; ++i)
            image.put<uint32_t>(tableAt + 4 * i, ranges[i].first);
        // The closing entry is the clip's last frame. Starts 0, 10, 20 with 31 frames give 0, 10,
        // 20, 30, so a section's frame count is the difference of two entries plus one.
        image.put<uint32_t>(tableAt + 4 * n, desc.numFrames - 1);
        image.put<uint32_t>(112, tableAt);
        image.put<uint32_t>(116, tableAt);

        // Channel lists per group.
        const uint32_t posListsAt = image.reserve(4 * g, 4);
        const uint32_t attListsAt = image.reserve(4 * g, 4);
        image.put<uint32_t>(56, posListsAt);
        image.put<uint32_t>(60, attListsAt);
        for (uint32_t j = 0; j < g; ++j)
        {
            // A group with no animated channel of a kind keeps a zero offset in that kind's table.
            if (!groupPos[j].empty())
                image.put<uint32_t>(posListsAt + 4 * j, writeChannelList(image, groupPos[j]));
            if (!groupAtt[j].empty())
                image.put<uint32_t>(attListsAt + 4 * j, writeChannelList(image, groupAtt[j]));
        }

        // Sections.
        auto indexIn = [](const std::vector<uint16_t>& list, uint16_t c) {
            // Gives a channel's place in the clip-wide animated list, which is also its number
            // among the records. Group lists are filled from that same list, so the search finds
            // it.
            return static_cast<size_t>(std::find(list.begin(), list.end(), c) - list.begin());
        };
        // One offset per section and group, with all groups of a section together: with 3 groups,
        // section 2 group 1 is entry 3 * 2 + 1 = 7.
        const uint32_t sectionsAt = image.reserve(4 * n * g, 4);
        image.put<uint32_t>(120, sectionsAt);
        for (uint32_t i = 0; i < n; ++i)
            for (uint32_t j = 0; j < g; ++j)
            {
                // The 28-byte header holds the frame count, the two channel counts and four
                // offsets counted from this header. The offsets of a kind the group lacks stay
                // zero.
                const uint32_t at = image.reserve(28, 4);
                image.put<uint32_t>(sectionsAt + 4 * (g * i + j), at);
                const uint32_t frames = ranges[i].count;
                const uint32_t p = static_cast<uint32_t>(groupPos[j].size());
                const uint32_t a = static_cast<uint32_t>(groupAtt[j].size());
                image.put<uint32_t>(at, frames);
                image.put<uint32_t>(at + 4, p);
                image.put<uint32_t>(at + 8, a);
                if (p)
                {
                    const uint32_t keysAt = image.reserve(4 * p * frames, 4);
                    // Six bytes per channel, three of mean and three of record numbers, with the
                    // channel count rounded up to a multiple of four.
                    const uint32_t infoAt = image.reserve(6 * ((p + 3) & ~3u), 4);
                    image.put<uint32_t>(at + 12, keysAt - at);
                    image.put<uint32_t>(at + 16, infoAt - at);
                    for (uint32_t k = 0; k < p; ++k)
                    {
                        const size_t ci = indexIn(animPos, groupPos[j][k]);
                        const PosChannel& pc = posChannels[ci];
                        for (int c = 0; c < 3; ++c)
                        {
                            image.put<uint8_t>(infoAt + 6 * k + c, pc.mean[c]);
                            // Fits in a byte because of the record limit checked above.
                            image.put<uint8_t>(infoAt + 6 * k + 3 + c, static_cast<uint8_t>(3 * ci + c));
                        }
                        for (uint32_t f = 0; f < frames; ++f)
                        {
                            const Float4& v = desc.channels[groupPos[j][k]].positions[ranges[i].first + f];
                            std::array<uint32_t, 3> q;
                            // Must subtract exactly what the residuals above subtracted, or the
                            // record would no longer cover the values.
                            for (int c = 0; c < 3; ++c)
                                q[c] = code(v[c] - (pc.mean[c] * means.scale[c] + means.offset[c]), pc.record, c,
                                            kPosCodes[c]);
                            // Keys are ordered by frame, then by channel, so the keys for one
                            // moment lie together.
                            image.put<uint32_t>(keysAt + 4 * (f * p + k), packPosition(q));
                        }
                    }
                }
                if (a)
                {
                    // Each frame's row is padded to four bytes: 3 channels take 18 bytes and get a
                    // stride of 20.
                    const uint32_t stride = (6 * a + 3) & ~3u;
                    const uint32_t keysAt = image.reserve(stride * frames, 4);
                    const uint32_t infoAt = image.reserve(6 * ((a + 3) & ~3u), 4);
                    image.put<uint32_t>(at + 20, keysAt - at);
                    image.put<uint32_t>(at + 24, infoAt - at);
                    for (uint32_t k = 0; k < a; ++k)
                    {
                        const size_t ci = indexIn(animAtt, groupAtt[j][k]);
                        const AttChannel& ac = attChannels[ci];
                        for (int c = 0; c < 3; ++c)
                        {
                            image.put<uint8_t>(infoAt + 6 * k + c, ac.mean[c]);
                            image.put<uint8_t>(infoAt + 6 * k + 3 + c, static_cast<uint8_t>(3 * ci + c));
                        }
                        // The residuals cover the whole clip, so the section's first frame is
                        // added to reach the right key.
                        for (uint32_t f = 0; f < frames; ++f)
                            for (int c = 0; c < 3; ++c)
                                image.put<uint16_t>(keysAt + stride * f + 6 * k + 2 * c,
                                                    static_cast<uint16_t>(code(ac.keys[ranges[i].first + f][c],
                                                                               ac.record, c, 65535.0f)));
                    }
                }
            }
    }

    // Written whether or not any channel is animated. The field at 124 stays zero without a
    // trajectory.
    if (desc.trajectory)
    {
        const ClipChannelDesc& t = *desc.trajectory;
        const uint32_t at = image.reserve(80, 4);
        image.put<uint32_t>(124, at);
        image.put<uint32_t>(at + 8, desc.trajectoryWord);
        image.put<float>(at + 16, desc.sampleFrequency);
        // One count serves both kinds, so when both have keys the lists must be equally long for
        // it to describe them.
        const uint32_t keyCount = static_cast<uint32_t>(std::max(t.positions.size(), t.attitudes.size()));
        image.put<uint32_t>(at + 20, keyCount);
        if (!t.positions.empty())
        {
            std::vector<std::array<float, 3>> values;
            for (const Float4& p : t.positions)
                values.push_back({p[0], p[1], p[2]});
            // Trajectory positions use the packed 11, 11, 10 bit form directly, with no mean taken
            // off.
            const Quant q = quantFor(values, kPosCodes);
            putQuant(image, at + 24, q);
            const uint32_t keysAt = image.reserve(4 * static_cast<uint32_t>(values.size()), 4);
            for (size_t f = 0; f < values.size(); ++f)
                image.put<uint32_t>(keysAt + 4 * static_cast<uint32_t>(f),
                                    packPosition({code(values[f][0], q, 0, kPosCodes[0]),
                                                  code(values[f][1], q, 1, kPosCodes[1]),
                                                  code(values[f][2], q, 2, kPosCodes[2])}));
            image.put<uint32_t>(at + 72, keysAt - at);
        }
        else
        {
            // Without keys the default position takes the place of the quantisation, and the key
            // offset at 72 stays zero.
            image.put4(at + 24, {t.defaultPosition[0], t.defaultPosition[1], t.defaultPosition[2], 0.0f});
        }
        if (!t.attitudes.empty())
        {
            std::vector<std::array<float, 3>> values;
            for (const Float4& a : t.attitudes)
                values.push_back(tanQuarterAngle(a));
            const Quant q = quantFor(values, kAttCodes);
            putQuant(image, at + 48, q);
            // Six bytes per key with no padding between frames, unlike the rows in the sections.
            const uint32_t keysAt = image.reserve(6 * static_cast<uint32_t>(values.size()), 4);
            for (size_t f = 0; f < values.size(); ++f)
                for (int c = 0; c < 3; ++c)
                    image.put<uint16_t>(keysAt + 6 * static_cast<uint32_t>(f) + 2 * c,
                                        static_cast<uint16_t>(code(values[f][c], q, c, 65535.0f)));
            image.put<uint32_t>(at + 76, keysAt - at);
        }
        else
        {
            // The default is stored as a full quaternion, not in the three-number form of the
            // keys, and the key offset at 76 stays zero.
            image.put4(at + 48, t.defaultAttitude);
        }
    }
    writeNameTable(image, desc, 128);
    image.alignEnd(16);
    outClip = image.take();
    return true;
}

namespace {

// Writes the channel count, the word count and one bit per rig channel, and returns the offset of
// the block. 33 channels need (33 + 31) / 32 = 2 words.
uint32_t writeUsedBits(Image& image, uint32_t rigChannels, const std::vector<uint16_t>& used)
{
    const uint32_t words = (rigChannels + 31) / 32;
    const uint32_t at = image.reserve(8 + 4 * words, 4);
    image.put<uint32_t>(at, rigChannels);
    image.put<uint32_t>(at + 4, words);
    std::vector<uint32_t> bits(words, 0);
    // Channel 0 is the top bit of its word: channel 33 sets bit 30 of word 1. Indices at or past
    // rigChannels set no bit, and repeats do no harm.
    for (uint16_t c : used)
        if (c < rigChannels)
            bits[c / 32] |= 1u << (31 - c % 32);
    for (uint32_t w = 0; w < words; ++w)
        image.put<uint32_t>(at + 8 + 4 * w, bits[w]);
    return at;
}

} // namespace

// Map kind 0, a list of index pairs in the order given. The first of each pair is the rig channel,
// which is also what the used bits are made from.
Bytes writeRigToAnimMapEntries(uint32_t rigChannels, const std::vector<std::pair<uint16_t, uint16_t>>& entries)
{
    Image image;
    image.reserve(20);
    image.put<uint32_t>(0, 0);
    std::vector<uint16_t> used;
    for (const auto& e : entries)
        used.push_back(e.first);
    image.put<uint32_t>(4, writeUsedBits(image, rigChannels, used));
    const uint32_t dataAt = image.reserve(8, 4);
    image.put<uint32_t>(16, dataAt);
    image.put<uint32_t>(dataAt, static_cast<uint32_t>(entries.size()));
    // With no entries the count and the offset both stay zero.
    if (!entries.empty())
    {
        const uint32_t at = image.reserve(4 * static_cast<uint32_t>(entries.size()), 4);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            image.put<uint16_t>(at + 4 * static_cast<uint32_t>(i), entries[i].first);
            image.put<uint16_t>(at + 4 * static_cast<uint32_t>(i) + 2, entries[i].second);
        }
        // Counts from the data record, while the header's offsets at 4 and 16 count from the start
        // of the image.
        image.put<uint32_t>(dataAt + 4, at - dataAt);
    }
    image.alignEnd(4);
    return image.take();
}

// Map kind 1, a table with one rig channel per animation channel, found by position instead of by
// searching pairs.
Bytes writeRigToAnimMapTable(uint32_t rigChannels, const std::vector<uint16_t>& rigChannelOfAnimChannel)
{
    Image image;
    image.reserve(20);
    image.put<uint32_t>(0, 1);
    image.put<uint32_t>(4, writeUsedBits(image, rigChannels, rigChannelOfAnimChannel));
    const uint32_t dataAt = image.reserve(12, 4);
    image.put<uint32_t>(16, dataAt);
    // The count is a 16-bit field, so the table can describe at most 65535 animation channels.
    image.put<uint16_t>(dataAt, static_cast<uint16_t>(rigChannelOfAnimChannel.size()));
    if (!rigChannelOfAnimChannel.empty())
    {
        const uint32_t at = image.reserve(2 * static_cast<uint32_t>(rigChannelOfAnimChannel.size()), 4);
        for (size_t i = 0; i < rigChannelOfAnimChannel.size(); ++i)
            image.put<uint16_t>(at + 2 * static_cast<uint32_t>(i), rigChannelOfAnimChannel[i]);
        image.put<uint32_t>(dataAt + 8, at - dataAt);
    }
    image.alignEnd(4);
    return image.take();
}

// Fills a single record of 160 bytes with nothing after it. Its four vectors sit at multiples of
// 16, and bytes not set here stay zero.
Bytes writeSourceAnimAttrib(const SourceAnimDesc& desc)
{
    Image image;
    image.reserve(160, 16);
    image.put<uint16_t>(0, 22);
    image.put<uint16_t>(2, 0xFFFF);
    image.put4(16, desc.clipStartPosition);
    image.put4(32, desc.clipStartAttitude);
    image.put4(48, desc.clipEndPosition);
    image.put4(64, desc.clipEndAttitude);
    image.put<uint32_t>(104, desc.animationID);
    image.put<uint32_t>(108, desc.rigToAnimMapID);
    image.put<uint8_t>(112, desc.formatID);
    image.put<uint8_t>(113, desc.startSyncEventIndex);
    image.put<uint8_t>(114, desc.syncTrackFirstEventIndex);
    image.put<float>(116, desc.clipStartFraction);
    image.put<float>(120, desc.clipEndFraction);
    image.put<float>(124, desc.sourceDuration);
    image.put<uint32_t>(128, desc.syncTrackIndex);
    image.put<uint8_t>(132, desc.playBackwards ? 1 : 0);
    return image.take();
}

} // namespace KinetraTools
