/*
 * Locates, dislocates and samples clips in the "qsa" format. Locating validates a clip in place,
 * claiming each part's byte range and turning stored offsets into pointers, and sampling and
 * dislocation rely on a clip that passed it. The sampling entry points meet in sampleInContext,
 * which writes defaults, then constant channels, then the animated channels of one section, and
 * last converts character-space rotations to parent-relative ones. The sampling context carries
 * the frame pair, the knot interval and the rotation flags between these steps. An optional
 * playback cache keeps decoded groups between calls and is keyed by clip, map, section, frame pair
 * and knot interval.
 */
#include "KR/AnimSourceQSA.h"

#include "KR/internal/ClipCommon.h"
#include "KR/AnimRigDef.h"
#include "KR/AttribDataTypes.h"
#include "KR/RigToAnimMap.h"
#include "KR/TrajectorySourceQSA.h"
#include "QMP/Assert.h"
#include "QMP/DataBuffer.h"
#include "QMP/IDMappedStringTable.h"
#include "QMP/MemoryAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KR {

namespace {

const AnimSourceQSA* asQSA(const AnimSourceBase* source)
{
    // The cast is unchecked, so the source must really be a "qsa" clip.
    return static_cast<const AnimSourceQSA*>(source);
}

// Rig channels whose context fits in a caller's stack when no allocator is
// given.
constexpr uint32_t kLocalContextChannels = 256;

} // namespace

// The entries are matched to the table's members by position, so their order has to follow
// AnimFunctionTable.
const AnimFunctionTable kAnimFunctionTableQSA = {
    AnimSourceQSA::sampleTransforms,
    AnimSourceQSA::sampleSingleTransform,
    AnimSourceQSA::getDuration,
    AnimSourceQSA::getNumChannelSets,
    AnimSourceQSA::getTrajectoryChannelData,
    AnimSourceQSA::getChannelNameTable,
};

float AnimSourceQSA::getDuration(const AnimSourceBase* source)
{
    return source->m_duration;
}
uint32_t AnimSourceQSA::getNumChannelSets(const AnimSourceBase* source)
{
    return asQSA(source)->m_numChannelSets;
}
const TrajectorySourceBase* AnimSourceQSA::getTrajectoryChannelData(const AnimSourceBase* source)
{
    return asQSA(source)->m_trajectorySource.get();
}
const QMP::IDMappedStringTable* AnimSourceQSA::getChannelNameTable(const AnimSourceBase* source)
{
    return asQSA(source)->m_channelNameTable.get();
}

void AnimSourceQSA::sampleSingleTransform(const AnimSourceBase*, float, uint16_t, const AnimRigDef*,
                                          const RigToAnimMap*, QMP::Vector3*, QMP::Quat*, QMP::MemoryAllocator*)
{
}

// ---------------------------------------------------------------------------
// Locate and dislocate

bool locateAnimSourceQSA(AnimSourceBase* base, uint32_t size)
{
    ClipLocator locator(base, size, "qsa");
    if (!locator.ready())
        return false;
    auto* source = static_cast<AnimSourceQSA*>(base);
    if (!checkClipHeader(locator, base, sizeof(AnimSourceQSA), 4u, ANIM_FORMAT_QSA, &source->m_sampleFrequency))
        return false;
    // Each section needs an 8-byte info and a 4-byte offset, so a clip of 1200 bytes can hold at
    // most 100. Refusing larger counts here bounds the table sizes and the section loop below.
    const uint32_t n = source->m_numSections;
    if (n > size / 12u)
        return locator.refuse("section count larger than the clip can hold");
    base->markLocated();

    // The six channel lists: the count, then the groups of four.
    QMP::OffsetPtr<QSAChannelList>* lists[6] = {&source->m_constantPosList, &source->m_constantRotList,
                                                &source->m_sampledPosList,  &source->m_sampledRotList,
                                                &source->m_splinePosList,   &source->m_splineRotList};
    for (QMP::OffsetPtr<QSAChannelList>* list : lists)
    {
        const uint32_t at = list->raw();
        // The count is a 16-bit word, so the offset must be even and both bytes must lie inside
        // the clip before they are read.
        if (at == 0 || (at & 1u) || !locator.inside(at, 2))
            return locator.refuse("a channel list lies outside the clip");
        uint16_t count;
        std::memcpy(&count, locator.base() + at, 2);
        // The claim covers the count word and whole groups of four 16-bit entries: 5 channels are
        // padded to 8, which makes 2 + 16 = 18 bytes.
        if (!locator.locateClaimed(*list, source, 2u + 2ull * roundUp4(count), false))
            return locator.refuse("a channel list runs past the end of the clip");
    }

    const uint32_t infosAt = source->m_sectionInfos.raw();
    const uint32_t sectionsAt = source->m_sections.raw();
    if (infosAt == 0 || sectionsAt == 0 || (infosAt & 3u) || (sectionsAt & 3u) ||
        !locator.locateClaimed(source->m_sectionInfos, source, 8ull * n, false) ||
        !locator.locateClaimed(source->m_sections, source, 4ull * n, false))
        return locator.refuse("section tables outside the clip");

    // The constant block and its data.
    const uint32_t blockAt = source->m_constantBlock.raw();
    // The block's fixed part must be inside the clip before its two counts can be read; the extent
    // of the values depends on them.
    if (blockAt == 0 || (blockAt & 3u) || !locator.inside(blockAt, sizeof(QSAConstantBlock)))
        return locator.refuse("constant block outside the clip");
    {
        const auto* stored = reinterpret_cast<const QSAConstantBlock*>(locator.base() + blockAt);
        const uint32_t np = stored->m_numPositions;
        const uint32_t nr = stored->m_numRotations;
        const uint32_t space = size - blockAt;
        // The extents count whole groups of four, yet the rotations start right after the unpadded
        // positions. With 5 positions and 1 rotation, positions extend to kDataStart + 48, while
        // rotations start at kDataStart + 32 and end at kDataStart + 56. The two ranges may
        // therefore overlap and are measured separately. The 64-bit arithmetic keeps large counts
        // from wrapping.
        const uint64_t positionEnd = QSAConstantBlock::kDataStart + 6ull * roundUp4(np);
        const uint64_t rotationStart = QSAConstantBlock::kDataStart + roundUp4(6ull * np);
        const uint64_t rotationEnd = rotationStart + 6ull * roundUp4(nr);
        if ((np && positionEnd > space) || (nr && rotationEnd > space))
            return locator.refuse("constant values run past the end of the clip");
        // The data pointers are derived and stored 0.
        if (stored->m_positionData.raw() != 0 || stored->m_rotationData.raw() != 0)
            return locator.refuse("a constant data pointer is not stored as 0");
        // The block is claimed once, up to its furthest end, because separate claims for positions
        // and rotations could collide in the padding. With no constants at all it still claims its
        // fixed part.
        const uint64_t blockEnd = std::max<uint64_t>({sizeof(QSAConstantBlock), np ? positionEnd : 0u,
                                                       nr ? rotationEnd : 0u});
        if (!locator.locateClaimed(source->m_constantBlock, source, blockEnd, false))
            return locator.refuse("constant block over another part of the clip");
    }
    QSAConstantBlock* block = source->m_constantBlock.get();
    {
        const uint32_t np = block->m_numPositions;
        const uint32_t nr = block->m_numRotations;
        // This cannot wrap in 32 bits: the extents checked above already keep the values within
        // the clip's size.
        const uint32_t rotationStart = QSAConstantBlock::kDataStart + roundUp4(6u * np);
        if (source->m_constantPosList->m_numChannels != np || source->m_constantRotList->m_numChannels != nr)
            return locator.refuse("constant channel lists do not match the constant block's counts");
        if (!qsaValuesBounded(block->m_referenceRotation, 4) || !qsaValuesBounded(block->m_positionMin, 3) ||
            !qsaValuesBounded(block->m_positionMax, 3) || !qsaValuesBounded(block->m_rotationMin, 3) ||
            !qsaValuesBounded(block->m_rotationMax, 3))
            return locator.refuse("a constant block range or the reference rotation is not a finite number "
                                  "within +-1048576");
        uint8_t* blockBytes = reinterpret_cast<uint8_t*>(block);
        // The data pointers are derived from the counts, and a category without values gets null.
        // Dislocation puts them back to 0, which is the only stored form accepted above.
        block->m_positionData.set(np ? reinterpret_cast<uint16_t*>(blockBytes + QSAConstantBlock::kDataStart)
                                     : nullptr);
        block->m_rotationData.set(nr ? reinterpret_cast<uint16_t*>(blockBytes + rotationStart) : nullptr);
    }

    // The sections.
    const QSASectionInfo* infos = source->m_sectionInfos.get();
    for (uint32_t i = 0; i < n; ++i)
    {
        QMP::OffsetPtr<QSASection>& slot = source->m_sections[i];
        const uint32_t at = slot.raw();
        // The size comes from the section table and must cover the fixed part of QSASection before
        // locate() looks at the section's own fields.
        const uint32_t sectionSize = infos[i].m_sectionSize;
        if (at == 0 || (at & 3u) || sectionSize < sizeof(QSASection) ||
            !locator.locateClaimed(slot, source, sectionSize, false))
            return locator.refuse("a section lies outside the clip");
        QSASection* section = slot.get();
        if (!section->locate(sectionSize))
            return locator.refuse("a section's counts, bit widths or range indices do not fit its data");
        if (!section->valuesBounded())
            return locator.refuse("a section's ranges or mean ranges are not finite numbers within +-1048576");
        // The decoders are handed the clip-wide channel lists together with one section's data, so
        // every section must have the same four counts as those lists.
        if (section->m_numSampledPositions != source->m_sampledPosList->m_numChannels ||
            section->m_numSampledRotations != source->m_sampledRotList->m_numChannels ||
            section->m_numSplinePositions != source->m_splinePosList->m_numChannels ||
            section->m_numSplineRotations != source->m_splineRotList->m_numChannels)
            return locator.refuse("a section's channel counts do not match the clip's channel lists");
        // The first entry's start frame is left out of both checks because sampling never reads
        // it: section 0 takes every frame before the second entry's start. From the second entry
        // on, the starts must rise strictly, as the section search stops at the first one beyond
        // the frame.
        if (i > 1 && infos[i].m_firstFrame <= infos[i - 1].m_firstFrame)
            return locator.refuse("section start frames do not rise");
        if (i > 0 && section->m_firstFrame != infos[i].m_firstFrame)
            return locator.refuse("a section's first frame differs from its entry in the section table");
    }

    if (source->m_trajectorySource.raw() != 0)
    {
        const uint32_t at = source->m_trajectorySource.raw();
        if ((at & 3u) || !locator.inside(at, sizeof(TrajectorySourceQSA)))
            return locator.refuse("trajectory outside the clip");
        // The trajectory header and the keys it reaches, each claimed.
        const auto* stored = reinterpret_cast<const TrajectorySourceQSA*>(locator.base() + at);
        // Key offsets count from the trajectory's own start, hence the added `at`. The sum is
        // formed in 64 bits and capped at the clip's size, so an oversized offset cannot wrap
        // round to a low position that looks valid. A position key takes 4 bytes and an attitude
        // key 6, and only quantised methods with a non-zero offset claim keys.
        const uint64_t k = stored->m_numKeys;
        const uint32_t positionAt = stored->m_positionKeys.raw();
        const uint32_t attitudeAt = stored->m_attitudeKeys.raw();
        if ((stored->m_positionMethod == TrajectorySourceQSA::kMethodQuantised && positionAt &&
             !locator.claim(static_cast<uint32_t>(std::min<uint64_t>(size, uint64_t(at) + positionAt)), 4ull * k)) ||
            (stored->m_attitudeMethod == TrajectorySourceQSA::kMethodQuantised && attitudeAt &&
             !locator.claim(static_cast<uint32_t>(std::min<uint64_t>(size, uint64_t(at) + attitudeAt)), 6ull * k)))
            return locator.refuse("trajectory keys over another part of the clip");
        if (!locator.locateClaimed(source->m_trajectorySource, source, sizeof(TrajectorySourceQSA), false) ||
            !source->m_trajectorySource->locate(size - at))
            return locator.refuse("trajectory outside the clip or with an unknown method");
    }
    if (!locateChannelNames(locator, base, source->m_channelNameTable))
        return false;
    locator.accept();
    return true;
}

// Undoes the locating step on a located clip. What a pointer leads to is handled before the
// pointer itself, because once that has become an offset again it can no longer be followed. This
// is why the sections go before their table and the trajectory's contents before its pointer.
void dislocateAnimSourceQSA(AnimSourceBase* base)
{
    auto* source = static_cast<AnimSourceQSA*>(base);
    dislocateChannelNames(base, source->m_channelNameTable);
    // The trajectory is optional, unlike the constant block, which is used below without a null
    // test because locating refuses a clip that has none.
    if (TrajectorySourceQSA* trajectory = source->m_trajectorySource.get())
    {
        trajectory->dislocate();
        source->m_trajectorySource.dislocate(source);
    }
    for (uint32_t i = 0; i < source->m_numSections; ++i)
    {
        source->m_sections[i]->dislocate();
        source->m_sections[i].dislocate(source);
    }
    QSAConstantBlock* block = source->m_constantBlock.get();
    // These are reset to 0 instead of being turned into offsets, since locating refuses a clip
    // that stores anything else here.
    block->m_positionData.setRaw(0);
    block->m_rotationData.setRaw(0);
    source->m_constantBlock.dislocate(source);
    source->m_sections.dislocate(source);
    source->m_sectionInfos.dislocate(source);
    source->m_splineRotList.dislocate(source);
    source->m_splinePosList.dislocate(source);
    source->m_sampledRotList.dislocate(source);
    source->m_sampledPosList.dislocate(source);
    source->m_constantRotList.dislocate(source);
    source->m_constantPosList.dislocate(source);
    base->markDislocated();
}

// ---------------------------------------------------------------------------
// Sampling

namespace {

// The defaults every output channel receives before decoding: identities, or
// the rig's bind pose (identities where the rig has none).
void fillDefaults(const AnimSourceQSA* source, const AnimRigDef* rig, QMP::DataBuffer* output)
{
    const uint32_t length = output->getLength();
    auto* positions = static_cast<QMP::Vector3*>(output->getElementData(0));
    auto* rotations = static_cast<QMP::Quat*>(output->getElementData(1));
    const QMP::DataBuffer* bindPose = nullptr;
    if (!(source->m_identityDefaults & 1u) && rig && rig->getBindPose())
        bindPose = rig->getBindPose()->m_transformBuffer.get();
    // A bind pose shorter than the output covers only its own channels: with 80 output channels
    // and 60 in the bind pose, 0 to 59 are copied and 60 to 79 become identities.
    const uint32_t fromBindPose = bindPose ? std::min(length, bindPose->getLength()) : 0u;
    for (uint32_t c = 0; c < fromBindPose; ++c)
    {
        positions[c] = *bindPose->getPosQuatChannelPos(c);
        rotations[c] = *bindPose->getPosQuatChannelQuat(c);
    }
    for (uint32_t c = fromBindPose; c < length; ++c)
    {
        positions[c] = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        rotations[c] = QMP::Quat::identity();
    }
}

// The knot interval holding frame f: the last interval from knots[K - 2] on,
// the first for a frame before the first knot, else by bisection.
uint32_t findKnotInterval(const uint16_t* knots, uint32_t numKnots, uint32_t f)
{
    // There must be at least two knots, or the subtraction wraps; sampleSection calls this only
    // then. With two knots the tests below already return 0 and the bisection is not reached.
    const uint32_t last = numKnots - 2u;
    if (knots[last] <= f)
        return last;
    if (f < knots[0])
        return 0;
    // knots[lo] <= f < knots[hi] holds throughout and hi - lo shrinks.
    uint32_t lo = 0;
    uint32_t hi = last;
    for (;;)
    {
        // With knots 0, 10, 20, 30 and f = 12, lo = 0 and hi = 2 give mid = 1; knots[1] <= 12 <
        // knots[2], so interval 1 is returned. Once hi is lo + 1, mid equals lo and the second
        // test must succeed, which ends the loop.
        const uint32_t mid = (lo + hi) / 2u;
        if (knots[mid] > f)
            hi = mid;
        else if (knots[mid + 1] > f)
            return mid;
        else
            lo = mid;
    }
}

// The groups of four each animated list holds.
uint32_t listGroups(const QMP::OffsetPtr<QSAChannelList>& list)
{
    return roundUp4(list->m_numChannels) / 4u;
}

// Picks the section for a time, stores the frame pair and knot position in the context, and runs
// the four animated decoders. The clip must have at least one section.
void sampleSection(const AnimSourceQSA* source, const RigToAnimMap* map, QSASampleContext* context, float time,
                   QMP::DataBuffer* output, PlaybackCacheQSA* cache)
{
    const RigToAnimTableMap* table = map->getTableMap();
    const uint32_t n = source->m_numSections;
    float x = time * source->m_sampleFrequency;
    // Written as a negated comparison so that a NaN becomes 0 as well as negative times.
    if (!(x > 0.0f))
        x = 0.0f;
    // Up to this value a float holds every whole number exactly. The cap also keeps the conversion
    // to an integer defined for huge or infinite times.
    if (x > 16777216.0f)
        x = 16777216.0f;
    const uint32_t frame = static_cast<uint32_t>(x);
    // At 30 frames per second, 1.25 s gives x = 37.5, so frame 37 and fraction 0.5.
    const float fraction = x - static_cast<float>(frame);

    const QSASectionInfo* infos = source->m_sectionInfos.get();
    uint32_t i = 1;
    // Stops at the first later section that starts beyond the frame and takes the one before it.
    // With later starts at 30 and 60, frame 37 stops at i = 2 and uses section 1; frame 12 stops
    // at once and uses section 0.
    while (i < n && infos[i].m_firstFrame <= frame)
        ++i;
    const QSASection* section = source->m_sections[i - 1].get();

    // The frame pair: the last record is reached as the end of the interval
    // before it; frames outside the section are held at its ends.
    const int64_t rel = static_cast<int64_t>(frame) - section->m_firstFrame;
    const int64_t lastRecord = static_cast<int64_t>(section->m_numFrames) - 1;
    // A section with fewer than two records has no pair to blend, so it is held at record 0, as
    // are frames before the section.
    if (lastRecord < 1 || rel < 0)
    {
        context->m_frameInSection = 0;
        context->m_interpolant = 0.0f;
    }
    else if (rel >= lastRecord)
    {
        // For 31 records the last pair starts at record 29, and an interpolant of 1 yields record
        // 30 without a pair that would reach past the end.
        context->m_frameInSection = static_cast<int32_t>(lastRecord - 1);
        context->m_interpolant = 1.0f;
    }
    else
    {
        context->m_frameInSection = static_cast<int32_t>(rel);
        context->m_interpolant = fraction;
    }

    const uint32_t K = section->m_numKnots;
    if (K >= 2)
    {
        const uint16_t* knots = section->m_knots.get();
        // Knots are 16-bit frame numbers, so the search uses a capped frame, while the fraction
        // below uses the full one and is then limited to 1.
        const uint32_t f = std::min<uint32_t>(frame, 0xFFFFu);
        const uint32_t k = findKnotInterval(knots, K, f);
        float u = 0.0f;
        // Between knots 10 and 20, frame 12 with fraction 0.5 gives u = 0.25. Before the first
        // knot u stays 0, which holds the curve at its start.
        if (f >= knots[k])
            u = (static_cast<float>(frame - knots[k]) + fraction) /
                static_cast<float>(static_cast<int32_t>(knots[k + 1]) - static_cast<int32_t>(knots[k]));
        context->m_knotInterval = k;
        context->setKnotFraction(std::min(u, 1.0f));
    }

    // Through the cache: the sampled groups are decoded again only for
    // another frame pair, the spline groups only for another knot interval.
    QSACachedSteps steps[QSASection::kNumCachedCategories];
    // An entry left null makes its decoder work without the cache.
    const QSACachedSteps* cached[QSASection::kNumCachedCategories] = {};
    // The capacity test is skipped for the clip the cache already belongs to, because m_source is
    // only set after that test has passed. A cache that is too small is left untouched.
    if (cache && (cache->m_source == source || playbackCacheFitsQSA(cache, source)))
    {
        if (cache->m_source != source || cache->m_map != map || cache->m_section != section)
        {
            // Clearing sets both keys to kNone, so all four categories are decoded afresh below.
            // The capacities and storage pointers survive.
            cache->clear();
            cache->m_source = source;
            cache->m_map = map;
            cache->m_section = section;
        }
        // This `frame` hides the outer one: it is the record index inside the section, not the
        // clip's frame number.
        const uint32_t frame = static_cast<uint32_t>(context->m_frameInSection);
        const uint32_t knot = K >= 2 ? context->m_knotInterval : 0u;
        // Playing forward onto the next frame pair: its first record is the
        // cached second one.
        const bool advance = cache->m_frame != PlaybackCacheQSA::kNone && frame == cache->m_frame + 1u;
        for (uint32_t c = 0; c < QSASection::kNumCachedCategories; ++c)
        {
            const bool sampled = c < 2;
            // Each step gets its storage, whether it must be refilled, and whether its second
            // record can serve as the new first one. Going from pair 7 to pair 8 sets both flags
            // for the sampled categories, since record 8 is already decoded; a jump from 7 to 12
            // sets only the refill flag.
            steps[c] = {cache->m_steps[c], sampled ? cache->m_frame != frame : cache->m_knot != knot,
                        sampled && advance};
            cached[c] = &steps[c];
        }
        // The keys change only after the loop, which compares against the old ones. The decoders
        // below then have to bring the storage into line with the new keys.
        cache->m_frame = frame;
        cache->m_knot = knot;
    }
    QSASection::decodeSampledPositions(section, table, source->m_sampledPosList.get(), context, output, cached[0]);
    QSASection::decodeSampledRotations(section, table, source->m_sampledRotList.get(), context, output, cached[1]);
    QSASection::decodeSplinePositions(section, table, source->m_splinePosList.get(), context, output, cached[2]);
    QSASection::decodeSplineRotations(section, table, source->m_splineRotList.get(), context, output, cached[3]);
}

void sampleInContext(const AnimSourceBase* base, float time, const AnimRigDef* rig, const RigToAnimMap* map,
                     QMP::DataBuffer* outBuffer, QSASampleContext* context, PlaybackCacheQSA* cache);

} // namespace

// Samples a whole pose; the output count and list are ignored. This entry point finds memory for a
// temporary context and leaves the rest to sampleTransformsInContext.
void AnimSourceQSA::sampleTransforms(const AnimSourceBase* base, float time, const AnimRigDef* rig,
                                     const RigToAnimMap* map, uint32_t, const uint16_t*, QMP::DataBuffer* outBuffer,
                                     QMP::MemoryAllocator* allocator)
{
    const AnimSourceQSA* source = asQSA(base);
    const uint32_t numRigChannels = map->getNumRigChannels();

    // The context: from the caller's allocator, else from the stack for rigs
    // small enough. A clip of character-space rotations cannot be sampled
    // without one (its rotations would come out unconverted, a wrong pose
    // that looks right): that is a caller's error, and stops. Networks keep
    // one made in advance (sampleTransformsInContext).
    uint32_t alignment = 0;
    const uint32_t bytes = QSASampleContext::getMemoryRequirements(numRigChannels, alignment);
    alignas(16) uint8_t local[sizeof(QSASampleContext) + kLocalContextChannels];
    // An allocator that returns null is treated like a missing one, so the stack buffer is still
    // tried.
    void* memory = allocator ? allocator->allocate(bytes, alignment) : nullptr;
    const bool allocated = memory != nullptr;
    if (!memory && bytes <= sizeof(local))
        memory = local;
    QMP_ASSERT(memory || !(source->m_characterSpaceRotations & 1u),
               "no sampling context for a clip of character-space rotations: pass an allocator");
    // Used when neither source gave memory. It has no rotation flag array, so the context size
    // assertion in sampleInContext lets it through and the conversion to parent-relative rotations
    // is skipped.
    QSASampleContext unflagged{};
    QSASampleContext* context = &unflagged;
    if (memory)
        context = QSASampleContext::init(memory, bytes, alignment, numRigChannels);
    sampleTransformsInContext(base, time, rig, map, outBuffer, context);
    // Only memory from the allocator is given back; the stack buffer must never reach free().
    if (allocated)
        allocator->free(memory);
}

void AnimSourceQSA::sampleTransformsInContext(const AnimSourceBase* base, float time, const AnimRigDef* rig,
                                              const RigToAnimMap* map, QMP::DataBuffer* outBuffer,
                                              QSASampleContext* context)
{
    sampleInContext(base, time, rig, map, outBuffer, context, nullptr);
}

void sampleTransformsCachedQSA(const AnimSourceBase* base, float time, const AnimRigDef* rig, const RigToAnimMap* map,
                               QMP::DataBuffer* outBuffer, QSASampleContext* context, PlaybackCacheQSA* cache)
{
    sampleInContext(base, time, rig, map, outBuffer, context, cache);
}

// Compares in groups of four: a capacity of 2 groups serves a list of up to 8 channels, while 9
// channels need 3. The clip must be located, as its lists are read.
bool playbackCacheFitsQSA(const PlaybackCacheQSA* cache, const AnimSourceBase* base)
{
    const AnimSourceQSA* source = asQSA(base);
    return cache->m_capacity[0] >= listGroups(source->m_sampledPosList) &&
           cache->m_capacity[1] >= listGroups(source->m_sampledRotList) &&
           cache->m_capacity[2] >= listGroups(source->m_splinePosList) &&
           cache->m_capacity[3] >= listGroups(source->m_splineRotList);
}

PlaybackCacheQSA* createPlaybackCacheQSA(QMP::MemoryAllocator* allocator, const AnimSourceBase* base)
{
    const AnimSourceQSA* source = asQSA(base);
    const uint32_t groups[QSASection::kNumCachedCategories] = {
        listGroups(source->m_sampledPosList), listGroups(source->m_sampledRotList),
        listGroups(source->m_splinePosList), listGroups(source->m_splineRotList)};
    // Everything lives in one block, the structure first and then the four storage areas, each
    // starting at a multiple of 16. Rounding up turns 100 into 112, for example. The offsets are
    // kept aside because the block can be allocated only once the total is known.
    size_t bytes = (sizeof(PlaybackCacheQSA) + 15u) & ~size_t(15);
    size_t offsets[QSASection::kNumCachedCategories];
    for (uint32_t c = 0; c < QSASection::kNumCachedCategories; ++c)
    {
        offsets[c] = bytes;
        bytes += static_cast<size_t>(groups[c]) * QSASection::getCachedStepBytes(c);
        bytes = (bytes + 15u) & ~size_t(15);
    }
    void* block = allocator->allocate(bytes, 16);
    if (!block)
        return nullptr;
    auto* cache = static_cast<PlaybackCacheQSA*>(block);
    // The block is raw memory, and clear() sets just the keys, so the loop below must fill in
    // every capacity and storage pointer.
    cache->clear();
    for (uint32_t c = 0; c < QSASection::kNumCachedCategories; ++c)
    {
        cache->m_capacity[c] = groups[c];
        cache->m_steps[c] = static_cast<uint8_t*>(block) + offsets[c];
    }
    return cache;
}

void destroyPlaybackCacheQSA(QMP::MemoryAllocator* allocator, PlaybackCacheQSA* cache)
{
    // The storage areas are part of the same block, so this one call releases them too.
    if (cache)
        allocator->free(cache);
}

namespace {

void sampleInContext(const AnimSourceBase* base, float time, const AnimRigDef* rig, const RigToAnimMap* map,
                     QMP::DataBuffer* outBuffer, QSASampleContext* context, PlaybackCacheQSA* cache)
{
    const AnimSourceQSA* source = asQSA(base);
    const RigToAnimTableMap* table = map->getTableMap();
    QMP_ASSERT(context && (context->m_numRigChannels >= map->getNumRigChannels() || !context->m_rotationFlags),
               "a sampling context smaller than the map's %u rig channels", map->getNumRigChannels());
    // A character-space clip gets 0 and any other clip 1. convertToLocalRotations takes 0 as a
    // rotation still to be converted and 1 as one that is already parent-relative.
    context->m_rotationFlagValue = static_cast<uint8_t>(1u - (source->m_characterSpaceRotations & 1u));

    // Defaults cover every output channel, so they have to be written before any decoder runs or
    // they would wipe out decoded values.
    if (source->m_fillDefaults & 1u)
        fillDefaults(source, rig, outBuffer);
    const QSAConstantBlock* block = source->m_constantBlock.get();
    QSAConstantBlock::decodePositions(block, table, source->m_constantPosList.get(), outBuffer);
    QSAConstantBlock::decodeRotations(block, table, source->m_constantRotList.get(), outBuffer);
    // A clip may consist of constants alone; sampleSection would otherwise read a section table
    // with no entries.
    if (source->m_numSections != 0)
        sampleSection(source, map, context, time, outBuffer, cache);
    if ((source->m_characterSpaceRotations & 1u) && context->m_rotationFlags)
        AnimSourceQSA::convertToLocalRotations(source, rig, context, outBuffer);

    completeSampledBuffer(outBuffer);
    // The used channels are the ones the map drives, whatever the clip stores.
    QMP::DataBuffer::BitArray* used = outBuffer->m_usedFlags.get();
    const UsedChannelBits* mapBits = map->m_usedChannels.get();
    // The two bit arrays can differ in length, so only the words both have are copied.
    const uint32_t words = std::min(used->wordCount, mapBits->m_wordCount);
    for (uint32_t w = 0; w < words; ++w)
        used->words()[w] = mapBits->words()[w];
    // Channel 0 is marked as used whatever the map says. This has to follow the copy, which
    // overwrites the word holding its bit.
    outBuffer->setChannelUsed(0);
    outBuffer->calculateFullFlag();
}

} // namespace

void AnimSourceQSA::convertToLocalRotations(const AnimSourceQSA* source, const AnimRigDef* rig,
                                            const QSASampleContext* context, QMP::DataBuffer* output)
{
    // Channels past the context's count have no rotation flag, so they are left out.
    const uint32_t length = std::min(output->getLength(), context->m_numRigChannels);
    const QSAConstantBlock* block = source->m_constantBlock.get();
    const uint32_t r = block->m_referenceChannel;
    // This also covers an empty output: r >= 0 is then true, so `length - 1` below cannot wrap.
    if (!rig || r >= length)
        return;
    auto* q = static_cast<QMP::Quat*>(output->getElementData(1));
    uint8_t* flags = context->m_rotationFlags;
    const uint32_t hierarchyCount = rig->getNumBones();
    // Channels beyond the rig's bones report -1, the same as having no parent.
    auto parent = [&](uint32_t j) -> int32_t {
        return j < hierarchyCount ? rig->getParentBoneIndex(j) : -1;
    };

    // The reference channel temporarily holds the stored reference rotation, so channels below it
    // are made relative to that. Its decoded rotation is put back at the end.
    const QMP::Quat saved = q[r];
    q[r] = QMP::Quat(block->m_referenceRotation[0], block->m_referenceRotation[1], block->m_referenceRotation[2],
                     block->m_referenceRotation[3]);
    // A flag of 0 ends the climb below, so the reference channel and channel 0 both serve as
    // stopping points. These writes change the context's flag array even though the context is
    // passed as const.
    flags[r] = 0;
    flags[0] = 0;
    // Children go before their parents, because a child needs its parent's rotation while that is
    // still in character space. For a chain 2, 3, 4, channel 4 uses the untouched q[3] before
    // channel 3 is itself converted with q[2].
    for (uint32_t i = length - 1; i > r; --i)
    {
        if (flags[i] != 0)
            continue;
        int32_t p = parent(i);
        // A channel outside the hierarchy has nothing to be relative to.
        if (p < 0 || static_cast<uint32_t>(p) >= i)
            continue;
        QMP::Quat c = q[p];
        // Climb through parent-relative channels up to the first stored one;
        // parents come before their children, so the climb ends.
        while (flags[p] == 1)
        {
            const int32_t g = parent(static_cast<uint32_t>(p));
            if (g < 0 || g >= p)
                break;
            // Builds the parent's character-space rotation out of relative ones. If channel 5 has
            // parent 4 with flag 1, whose parent 3 has flag 0, c becomes q[3] * q[4].
            c = q[g] * c;
            p = g;
        }
        // For unit quaternions the conjugate is the inverse, so this removes the parent's
        // accumulated rotation and leaves the part relative to it.
        q[i] = c.conjugate() * q[i];
    }
    q[r] = saved;
}

} // namespace KR
