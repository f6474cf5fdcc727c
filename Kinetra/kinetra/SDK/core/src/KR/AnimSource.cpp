/*
 * Holds what the clip formats share: resolving a format identifier to its operations, turning a
 * time into a key and fraction, finishing a sampled buffer, and the common steps of locating and
 * dislocating. A located clip or trajectory carries its identifier plus one in a slot, and each
 * access resolves the table or function from that slot. In the locate steps checkClipHeader comes
 * first, since it claims the header that later parts must stay clear of; the trajectory and
 * channel names follow the format's own data.
 */
#include "KR/AnimSource.h"

#include "KR/AnimSourceASA.h"
#include "KR/AnimSourceMBA.h"
#include "KR/AnimSourceNSA.h"
#include "KR/AnimSourceQSA.h"
#include "KR/TrajectorySourceQSA.h"
#include "QMP/DataBuffer.h"

#include <cmath>

namespace KR {

const AnimFunctionTable* getAnimFunctionTable(uint8_t formatID)
{
    switch (formatID)
    {
    case ANIM_FORMAT_MBA:
        return &kAnimFunctionTableMBA;
    case ANIM_FORMAT_ASA:
        return &kAnimFunctionTableASA;
    case ANIM_FORMAT_NSA:
        return &kAnimFunctionTableNSA;
    case ANIM_FORMAT_QSA:
        return &kAnimFunctionTableQSA;
    default:
        return nullptr;
    }
}

const AnimFunctionTable* AnimSourceBase::getFunctionTable() const
{
    // The range is tested before the cast to 8 bits: a slot of 257 would otherwise become
    // identifier 0 and pick the "mba" table.
    if (m_functionTableSlot == 0 || m_functionTableSlot > kNumAnimFormatIDs)
        return nullptr;
    return getAnimFunctionTable(static_cast<uint8_t>(m_functionTableSlot - 1));
}

void AnimSourceBase::sampleTransforms(float time, const AnimRigDef* rig, const RigToAnimMap* map,
                                      uint32_t outputCount, const uint16_t* outputList, QMP::DataBuffer* outBuffer,
                                      QMP::MemoryAllocator* allocator) const
{
    // The table is used without a null test, so the clip must be located. getTrajectorySource
    // below does tolerate an unlocated clip and returns null.
    getFunctionTable()->sampleTransforms(this, time, rig, map, outputCount, outputList, outBuffer, allocator);
}

const TrajectorySourceBase* AnimSourceBase::getTrajectorySource() const
{
    const AnimFunctionTable* table = getFunctionTable();
    return table ? table->getTrajectorySource(this) : nullptr;
}

SampleTrajectoryFn TrajectorySourceBase::getSampleFn() const
{
    switch (m_samplerSlot)
    {
    // "mba" and "asa" trajectories have the same layout and share one sampler.
    case ANIM_FORMAT_MBA + 1:
    case ANIM_FORMAT_ASA + 1:
        return sampleTrajectoryASA;
    case ANIM_FORMAT_NSA + 1:
        return sampleTrajectoryNSA;
    case ANIM_FORMAT_QSA + 1:
        return TrajectorySourceQSA::sampleTrajectory;
    default:
        return nullptr;
    }
}

void TrajectorySourceBase::sample(float time, QMP::Quat* outAttitude, QMP::Vector3* outPosition) const
{
    // Needs a filled sampler slot; getSampleFn returns null for slot 0.
    getSampleFn()(this, time, outAttitude, outPosition);
}

// At 30 samples a second, time 0.51 is frame 15.3, which gives key 15 and a fraction of about 0.3.
void getKeyAndFraction(float time, float sampleFrequency, uint32_t& outKey, float& outFraction)
{
    float frame = time * sampleFrequency;
    // NaN, negative and absurdly large frames are pinned so the conversion is
    // defined; the channel samplers clamp to their own last key.
    if (!(frame > 0.0f))
        frame = 0.0f;
    // At 2^24 a float still holds whole numbers exactly and the value fits a uint32_t. Infinity
    // ends up here too.
    if (frame > 16777216.0f)
        frame = 16777216.0f;
    outKey = static_cast<uint32_t>(frame);
    outFraction = frame - static_cast<float>(outKey);
    // A fraction of exactly 0 lets the channel samplers copy a key instead of blending. Only the
    // low end is snapped; 0.99999 stays a blend.
    if (outFraction < 1e-4f)
        outFraction = 0.0f;
}

void completeSampledBuffer(QMP::DataBuffer* buffer)
{
    const uint32_t length = buffer->getLength();
    // A length of 5 is padded to 8, so channels 5, 6 and 7 are written below. The buffer's storage
    // must reach that far.
    const uint32_t padded = (length + 3u) & ~3u;
    auto* positions = static_cast<QMP::Vector3*>(buffer->getElementData(0));
    auto* attitudes = static_cast<QMP::Quat*>(buffer->getElementData(1));
    // This overwrites whatever was sampled into channel 0, so it has to run after the channels are
    // filled.
    positions[0] = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    attitudes[0] = QMP::Quat::identity();
    for (uint32_t c = length; c < padded; ++c)
    {
        positions[c] = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
        attitudes[c] = QMP::Quat::identity();
    }
    buffer->setChannelUsed(0);
    buffer->calculateFullFlag();
}

} // namespace KR

#include "KR/internal/ClipCommon.h"
#include "QMP/IDMappedStringTable.h"
#include "QMP/Log.h"
#include "QMP/Memory.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace KR {

bool checkClipHeader(ClipLocator& locator, const AnimSourceBase* source, uint32_t headerSize, uint32_t alignment,
                     uint8_t formatID, const float* sampleFrequency)
{
    char why[64];
    if (locator.size() < headerSize)
        return locator.refuse("smaller than its header");
    // The mask works only for an alignment that is a power of two.
    if ((reinterpret_cast<uintptr_t>(source) & (alignment - 1u)) != 0)
    {
        std::snprintf(why, sizeof(why), "not %u-byte aligned in memory", alignment);
        return locator.refuse(why);
    }
    if (source->m_formatID != formatID)
    {
        std::snprintf(why, sizeof(why), "format identifier is not \"%s\"", locator.formatName());
        return locator.refuse(why);
    }
    if (!isFiniteNonNegative(source->m_duration) || !isFiniteNonNegative(*sampleFrequency))
        return locator.refuse("duration or sample frequency is not a finite non-negative number");
    // A clip is located once: the operation slot and the located flag are
    // stored 0 and set by locate.
    if (source->m_functionTableSlot != 0 || source->m_isLocated != 0)
        return locator.refuse("already located, or its operation slot is not stored as 0");
    locator.claim(uint64_t{0}, headerSize);
    return true;
}

bool locateChannelNames(ClipLocator& locator, AnimSourceBase* source,
                        QMP::OffsetPtr<QMP::IDMappedStringTable>& names)
{
    // A stored offset of 0 means the clip has no names, which is valid.
    const uint32_t namesAt = names.raw();
    if (namesAt == 0)
        return true;
    const uint32_t size = locator.size();
    if (!locator.inside(namesAt, sizeof(QMP::IDMappedStringTable)) || (namesAt & 3u))
        return locator.refuse("channel name table outside the clip");
    // The table and everything it reaches must lie clear of the clip's other
    // parts: its strings are read after locate has rewritten those.
    const uint32_t span = QMP::IDMappedStringTable::storedSpan(locator.base() + namesAt, size - namesAt);
    if (span == 0 || !locator.claim(namesAt, span))
        return locator.refuse("channel name table outside the clip or over another part of it");
    if (!names.locate(source, size) || !names->locate(span))
        return locator.refuse("channel name table outside the clip");
    return true;
}

void dislocateChannelNames(AnimSourceBase* source, QMP::OffsetPtr<QMP::IDMappedStringTable>& names)
{
    if (QMP::IDMappedStringTable* table = names.get())
    {
        // The table is reached through the pointer, so its own contents are put back before the
        // pointer is.
        table->dislocate();
        names.dislocate(source);
    }
}

bool locateKeyframeClipTail(ClipLocator& locator, AnimSourceBase* source,
                            QMP::OffsetPtr<TrajectorySourceASA>& trajectory,
                            QMP::OffsetPtr<QMP::IDMappedStringTable>& names, uint32_t cursor)
{
    if (trajectory.raw() != 0)
    {
        // The trajectory starts at the next 16-byte boundary after the format's data: a cursor of
        // 100 becomes 112, and the stored offset must then be 112.
        cursor = align16(cursor);
        if (!locator.inside(cursor, sizeof(TrajectorySourceASA)))
            return locator.refuse("trajectory outside the clip");
        // Stored as its offset, which must be where the layout puts it: the
        // offset is written back on dislocate.
        if (trajectory.raw() != cursor || !locator.claim(cursor, sizeof(TrajectorySourceASA)))
            return locator.refuse("trajectory offset differs from where the trajectory lies");
        auto* located = reinterpret_cast<TrajectorySourceASA*>(locator.base() + cursor);
        trajectory.set(located);
        // The clip's identifier goes into the sampler slot. The cursor moved here is a local copy,
        // and the names do not depend on it, having a stored offset of their own.
        if (!locateTrajectorySourceASA(locator, located, source->m_formatID, cursor))
            return locator.refuse("trajectory keys run past the end");
    }
    return locateChannelNames(locator, source, names);
}

void dislocateKeyframeClipTail(AnimSourceBase* source, QMP::OffsetPtr<TrajectorySourceASA>& trajectory,
                               QMP::OffsetPtr<QMP::IDMappedStringTable>& names)
{
    dislocateChannelNames(source, names);
    if (TrajectorySourceASA* located = trajectory.get())
    {
        dislocateTrajectorySourceASA(located);
        // Goes back to the stored offset rather than to 0, because locateKeyframeClipTail compares
        // that offset with the layout when the clip is located again.
        trajectory.dislocate(source);
    }
}

} // namespace KR
