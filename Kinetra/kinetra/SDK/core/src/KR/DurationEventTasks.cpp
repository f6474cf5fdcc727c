/*
 * Runs the tasks that sample animation events and combine, blend, copy or mirror them. Duration
 * events travel as track sets, built from source tracks and then blended or mirrored; sampling
 * turns a set into single events, using a sync track and the adjusted playback positions. Those
 * events land in a stack buffer first, because the output's capacity must be known when it is
 * created. Parameters are found by slot number with unchecked casts, so slot order is a contract
 * with whoever queues the task. Intermediate results use frame memory, which a mark can rewind.
 */
#include "KR/DurationEventTasks.h"

#include "KR/AttribDataDefinitions.h"
#include "KR/AttribDataSourceAnim.h"
#include "KR/AttribDataTypes.h"
#include "KR/DurationEventTrack.h"
#include "KR/EventTrack.h"
#include "KR/Manager.h"
#include "KR/PlaybackPos.h"
#include "KR/MirroredAnimMapping.h"
#include "KR/SampledEventsBuffers.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "Nodes/SampledEventsTasks.h"
#include "QMP/Assert.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/Log.h"
#include "QMP/MemoryAllocator.h"

#include <algorithm>
#include <cstring>

namespace KR {

namespace {

using Params = Dispatcher::TaskParameters;

// Source event track lists of the type-26 attribute.
constexpr uint32_t kDiscreteList = 0;
constexpr uint32_t kCurveList = 1;
constexpr uint32_t kDurationList = 2;

// Null stands for two cases, a slot past the end and a slot without an attribute, so one test
// covers an optional input.
AttribData* attribAt(const Params* p, uint32_t index)
{
    return index < p->m_numParameters ? p->m_parameters[index].m_attribDataHandle.m_attribData : nullptr;
}

// For mandatory inputs: the callers dereference the result without testing it again.
AttribData* requiredAt(const Params* p, uint32_t index)
{
    AttribData* attrib = attribAt(p, index);
    QMP_ASSERT(attrib, "task parameter %u has no attribute", index);
    return attrib;
}

// Takes the four bytes at offset 16 of the attribute as a float. The attribute's type is not
// checked, so a wrong slot gives a meaningless number rather than an error.
float floatAt(const Params* p, uint32_t index)
{
    float value;
    std::memcpy(&value, requiredAt(p, index)->bytes() + 16, sizeof(value));
    return value;
}

// Same offset as floatAt, but the bits are taken as an integer. A signed value survives the trip
// when the caller casts it back: 0xFFFFFFFF becomes -1.
uint32_t uintAt(const Params* p, uint32_t index)
{
    uint32_t value;
    std::memcpy(&value, requiredAt(p, index)->bytes() + 16, sizeof(value));
    return value;
}

// Only the lowest bit of the byte counts, so 1 and 3 read as true and 2 as false. The caller
// chooses what a missing attribute means.
bool boolAt(const Params* p, uint32_t index, bool whenAbsent)
{
    const AttribData* attrib = attribAt(p, index);
    return attrib ? (attrib->bytes()[16] & 1) != 0 : whenAbsent;
}

// Used for the weights of track set blends: 1.2 blends as 1 and -0.1 as 0.
float clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// The slot must hold a duration track set attribute; the static cast does not verify it.
DurationEventTrackSet* setAt(const Params* p, uint32_t index)
{
    return static_cast<AttribDataDurationEventTrackSet*>(requiredAt(p, index))->m_durationEventTrackSet.get();
}

// Returns a reference into the attribute, not a copy, so it must not outlive the attribute's
// memory.
const SyncEventTrack& syncTrackAt(const Params* p, uint32_t index)
{
    return static_cast<const AttribDataSyncEventTrack*>(requiredAt(p, index))->m_syncEventTrack;
}

const AttribDataSampledEvents* sampledAt(const Params* p, uint32_t index)
{
    return static_cast<const AttribDataSampledEvents*>(requiredAt(p, index));
}

// The adjusted playback positions: fractions measured from the start sync
// event, which the duration sets are sampled between.
struct AdjustedPositions
{
    float current;
    float previous;
};
// Duration sets are sampled with these adjusted values, whereas discrete and curve events use the
// window from getSourceSampleWindow. The two are not interchangeable.
AdjustedPositions adjustedPositionsAt(const Params* p, uint32_t index)
{
    const auto* pos = static_cast<const AttribDataPlaybackPos*>(requiredAt(p, index));
    return {pos->m_currentPosAdj, pos->m_previousPosAdj};
}

// One task's scratch buffer of sampled duration events, on the stack.
class ScratchDurationEvents
{
public:
    ScratchDurationEvents()
    {
        QMP::Memory::Resource resource{m_storage, sizeof(m_storage)};
        m_buffer = SampledDurationEventsBuffer::init(resource, kMaxSampledEventsPerTask);
    }
    SampledDurationEventsBuffer& get() { return *m_buffer; }

private:
    // With room for 64 events this is 16 + 12 + 20 * 64 = 1308 bytes. The size is written out by
    // hand, so a change to the buffer's layout or to SampledCurveEvent must be carried over here.
    alignas(16) uint8_t m_storage[16 + 12 + 20 * kMaxSampledEventsPerTask];
    // Refers to this object's own storage, so the object must stay where it was built; a copy
    // would go on using the original's bytes.
    SampledDurationEventsBuffer* m_buffer;
};

// The three indices are parameter slots, not values, in the order set, sync track, position. They
// share one type, so the compiler does not notice a swap.
void sampleSetInto(SampledDurationEventsBuffer& scratch, const Params* p, uint32_t setIndex, uint32_t syncIndex,
                   uint32_t positionIndex, bool loop)
{
    const AdjustedPositions positions = adjustedPositionsAt(p, positionIndex);
    setAt(p, setIndex)->sample(scratch, positions.current, positions.previous, syncTrackAt(p, syncIndex), loop);
}

// The attribute comes in as const but its buffer goes out writable, which lets inputs and outputs
// share this accessor. Callers must keep from writing through it to an input.
DiscreteEventsBuffer& discreteOf(const AttribData* attrib)
{
    return *static_cast<const AttribDataSampledEvents*>(attrib)->m_discreteBuffer.get();
}

// This one buffer holds both the sampled curve events and the sampled duration events, so counts
// and weights taken from it cover both kinds.
SampledDurationEventsBuffer& durationOf(const AttribData* attrib)
{
    return *static_cast<const AttribDataSampledEvents*>(attrib)->m_curveBuffer.get();
}

// Creates and registers the sampled-events output of parameter `index`.
AttribData* createSampledOutput(Params* p, uint32_t index, uint32_t numDiscrete, uint32_t durationCapacity)
{
    AttribDataHandle handle;
    AttribData* attrib =
        AttribDataSampledEvents::create(handle, *p->getOutputAllocator(index), numDiscrete, durationCapacity);
    QMP_ASSERT(attrib, "out of memory for %u + %u sampled events", numDiscrete, durationCapacity);
    // Registered while still empty. The handle carries a pointer, so what the task writes through
    // the returned attribute afterwards is what the readers find.
    p->registerOutput(index, handle);
    return attrib;
}

// Not registered anywhere: only the running task knows the attribute, and its memory can be
// rewound once the task has finished reading it.
AttribData* createSampledTemp(Params* p, uint32_t numDiscrete, uint32_t durationCapacity)
{
    AttribDataHandle handle;
    AttribData* attrib = AttribDataSampledEvents::create(handle, *p->m_dispatcher->getTempMemoryAllocator(),
                                                         numDiscrete, durationCapacity);
    QMP_ASSERT(attrib, "out of frame memory for %u + %u sampled events", numDiscrete, durationCapacity);
    return attrib;
}

// Combines a and b into out: a's weights x factor, b's x (1 - factor) (the
// discrete weights clamped), then appends `extra` when given.
void combineSampled(AttribData* out, const AttribData* a, const AttribData* b, float factor,
                    const SampledDurationEventsBuffer* extra)
{
    discreteOf(out).combine(discreteOf(a), discreteOf(b), factor);
    SampledDurationEventsBuffer& duration = durationOf(out);
    duration.combine(durationOf(a), durationOf(b), factor);
    // Appended after the scaling, so the extra events keep their own weights. The caller must have
    // counted them in the capacity of out.
    if (extra)
        duration.fillAt(duration.getNumEvents(), *extra);
}

// Counts the events in use, not the capacity, so an output sized from it has no room beyond the
// real events.
uint32_t usedDuration(const AttribData* attrib)
{
    return durationOf(attrib).getNumEvents();
}

// Frame memory taken by intermediate results is given back when the output
// does not live in it (a frame-local output taken after them must stay).
class TempMark
{
public:
    // The mark can be rewound only in a FastHeapAllocator. With another temporary allocator the
    // cast gives null and release does nothing. There is no destructor, so each task has to call
    // release itself.
    explicit TempMark(Params* p)
        : m_heap(dynamic_cast<QMP::FastHeapAllocator*>(p->m_dispatcher->getTempMemoryAllocator()))
        , m_position(m_heap ? m_heap->getCurrent() : nullptr)
    {
    }
    // Pass null only if nothing allocated since the mark is still needed, for example when the
    // output was created before it. Otherwise pass the output: if it lives in this heap, nothing
    // is rewound and the intermediates stay as well.
    void release(const AttribData* output)
    {
        if (m_heap && (!output || output->m_allocator != m_heap))
            m_heap->setCurrent(m_position);
    }

private:
    QMP::FastHeapAllocator* m_heap;
    uint8_t* m_position;
};

// The cast trusts the ID to name an object of type T. The result can be null, and the callers skip
// such a track.
template <typename T>
const T* trackObject(uint32_t objectID)
{
    return static_cast<const T*>(Manager::findObjectByID(objectID));
}

// Creates and registers a duration set output sized for (tracks, events).
DurationEventTrackSet* createSetOutput(Params* p, uint32_t index, uint32_t numTracks, uint32_t numEvents)
{
    AttribDataHandle handle;
    AttribData* attrib =
        AttribDataDurationEventTrackSet::create(handle, *p->getOutputAllocator(index), numTracks, numEvents);
    QMP_ASSERT(attrib, "out of memory for a duration set of %u tracks and %u events", numTracks, numEvents);
    p->registerOutput(index, handle);
    return static_cast<AttribDataDurationEventTrackSet*>(attrib)->m_durationEventTrackSet.get();
}

// A copy of `source` compacted to its used events, from `allocator`, with
// reference count 0.
AttribData* copySet(AttribDataHandle& outHandle, QMP::MemoryAllocator& allocator, const AttribData* source)
{
    // Measured from the source's contents, so the block may be smaller than the one the source
    // occupies.
    const QMP::Memory::Requirements reqs = AttribDataDurationEventTrackSet::getInstanceMemoryRequirements(source);
    void* block = allocator.allocate(reqs.size, reqs.alignment);
    QMP_ASSERT(block, "out of memory for a copy of a duration set (%u bytes)", reqs.size);
    QMP::Memory::Resource resource{static_cast<uint8_t*>(block), reqs.size};
    AttribData* copy = AttribDataDurationEventTrackSet::initCopy(resource, source, 0);
    // Records where the block came from. TempMark and the create-reference task compare this
    // pointer to tell frame memory from other memory.
    copy->m_allocator = &allocator;
    outHandle.m_attribData = copy;
    outHandle.m_format = reqs;
    return copy;
}

DurationEventTrackSet* setOf(AttribData* attrib)
{
    return static_cast<AttribDataDurationEventTrackSet*>(attrib)->m_durationEventTrackSet.get();
}

// Blends a and b into a new set from `allocator` (an output parameter when
// `outputIndex` is given, else frame memory).
DurationEventTrackSet* blendSets(Params* p, DurationEventTrackSet& a, DurationEventTrackSet& b,
                                 const SyncEventTrack& syncTrack, float weight, uint32_t mode, bool loop,
                                 int32_t offset, int32_t outputIndex)
{
    uint32_t tracks = 0, events = 0;
    // The room needed depends on both inputs and on the number of sync events, so it has to be
    // asked anew for every blend, including a blend of intermediate results.
    DurationEventTrackSet::getBlendPoolSize(a, b, syncTrack.m_numEvents, tracks, events);
    DurationEventTrackSet* out;
    // Slot 0 is a valid output, so a negative index is what asks for an unregistered set in frame
    // memory.
    if (outputIndex >= 0)
        out = createSetOutput(p, static_cast<uint32_t>(outputIndex), tracks, events);
    else
    {
        AttribDataHandle handle;
        AttribData* attrib = AttribDataDurationEventTrackSet::create(
            handle, *p->m_dispatcher->getTempMemoryAllocator(), tracks, events);
        QMP_ASSERT(attrib, "out of frame memory for a duration set of %u tracks and %u events", tracks, events);
        out = setOf(attrib);
    }
    // A set that ran out of room keeps what fitted; the pool has reported it.
    out->blend(a, b, syncTrack, weight, 0.5f, mode, false, 1, loop, 1.0f, offset);
    return out;
}

} // namespace

// Rewrites the user data of discrete events as well as duration events; runtime IDs and values
// carry over unchanged. Source and dest may be the same attribute, as in both mirror tasks below,
// because each event is read and written at the same index. The event counts of dest are not
// changed here.
void remapDurationEventIDs(const AttribData* source, AttribData* dest, uint32_t numDuration,
                           const AttribDataMirroredAnimMapping& mapping)
{
    const DiscreteEventsBuffer& inDiscrete = discreteOf(source);
    DiscreteEventsBuffer& outDiscrete = discreteOf(dest);
    // Only slots that both buffers already use are touched, so dest must have been given its
    // discrete events beforehand.
    const uint32_t numDiscrete = std::min(inDiscrete.getNumEvents(), outDiscrete.getNumEvents());
    for (uint32_t i = 0; i < numDiscrete; ++i)
    {
        TriggeredDiscreteEvent event = inDiscrete.getEvent(i);
        event.m_sourceTrackUserData = mapping.getMirroredTrackUserData(event.m_sourceTrackUserData);
        event.m_userData = mapping.getMirroredEventUserData(event.m_userData);
        outDiscrete.getEvent(i) = event;
    }
    const SampledDurationEventsBuffer& inDuration = durationOf(source);
    SampledDurationEventsBuffer& outDuration = durationOf(dest);
    // Unlike the discrete part, this is bounded by the capacity of dest and not by its used count,
    // so it can write slots that dest does not count yet. A numDuration below the used count
    // leaves the later events as they are.
    const uint32_t count = std::min({numDuration, inDuration.getNumEvents(), outDuration.getCapacity()});
    for (uint32_t i = 0; i < count; ++i)
    {
        const SampledCurveEvent& in = inDuration.getEvent(i);
        SampledCurveEvent& out = outDuration.getEvent(i);
        // A slot already in use keeps the weight it has in dest, which may have been scaled by a
        // combine; an unused slot takes the source's. If dest uses 2 events and 3 are written,
        // events 0 and 1 keep their weights and event 2 gets the source's.
        const float weight = i < outDuration.getNumEvents() ? out.m_weight : in.m_weight;
        out = {in.m_sourceTrackRuntimeID, mapping.getMirroredTrackUserData(in.m_sourceTrackUserData),
               mapping.getMirroredEventUserData(in.m_userData), in.m_value, weight};
    }
}

// Slots: 0 output, 1 duration set, 2 source track lists, 3 playback position, 4 source animation,
// 5 optional loop flag, 6 sync track. Discrete events are gathered on the stack first, since their
// number decides the size of the output.
void TaskSampleEventsFromSourceTracksIncDurationEvents(Params* p)
{
    const AttribData* tracks = requiredAt(p, 2);
    const auto& sourceAnim = *static_cast<const AttribDataSourceAnim*>(requiredAt(p, 4));
    const bool loop = boolAt(p, 5, false);
    const SourceSampleWindow window =
        getSourceSampleWindow(*static_cast<const AttribDataPlaybackPos*>(requiredAt(p, 3)), sourceAnim);

    // Crossed discrete events, track by track, at most 64 over all tracks.
    TriggeredDiscreteEvent found[kMaxSampledEventsPerTask];
    // One slot more than there is room for tells an overflow apart from a
    // window that fills the buffer exactly.
    const EventDiscrete* slots[kMaxSampledEventsPerTask + 1];
    uint32_t numFound = 0;
    uint32_t numDiscreteTracks = 0;
    const uint32_t* discreteIDs = getSourceEventTrackIDs(tracks, kDiscreteList, &numDiscreteTracks);
    bool overflow = false;
    for (uint32_t t = 0; t < numDiscreteTracks && !overflow; ++t)
    {
        const EventTrackDefDiscrete* track = trackObject<EventTrackDefDiscrete>(discreteIDs[t]);
        if (!track)
            continue;
        // With 60 events found, room is 4 and the sampler is offered 5 slots: a result of 4 fits
        // exactly, a result of 5 means overflow and 4 are kept. With 64 found, room is 0 and one
        // slot is still offered, so a later track without a crossing raises no false overflow.
        const uint32_t room = kMaxSampledEventsPerTask - numFound;
        uint32_t n = sampleDiscreteEventTrack(track, window.start, sourceAnim.playsBackwards(), window.delta,
                                              loop, slots, room + 1, sourceAnim.m_clipStartFraction,
                                              sourceAnim.m_clipEndFraction, window.fromStart);
        if (n > room)
        {
            overflow = true;
            n = room;
        }
        // Copies the events out before the next track reuses slots. Freshly sampled events start
        // at full weight.
        for (uint32_t i = 0; i < n; ++i)
            found[numFound++] = {track->m_runtimeID, track->m_userData, slots[i]->m_userData, 1.0f};
    }
    if (overflow)
        QMP::getLog().outputError("Event sampling: more than %u discrete events this frame; the rest are dropped.\n",
                                  kMaxSampledEventsPerTask);

    ScratchDurationEvents scratch;
    sampleSetInto(scratch.get(), p, 1, 6, 3, loop);

    uint32_t numCurveTracks = 0;
    const uint32_t* curveIDs = getSourceEventTrackIDs(tracks, kCurveList, &numCurveTracks);
    // Allows one event for each listed curve track. A track that cannot be found is still counted
    // here and just leaves a place unused.
    AttribData* out = createSampledOutput(p, 0, numFound, numCurveTracks + scratch.get().getNumEvents());
    DiscreteEventsBuffer& discrete = discreteOf(out);
    for (uint32_t i = 0; i < numFound; ++i)
        discrete.setEvent(i, found[i]);
    // Curve events go in first. The duration events follow at the count actually reached, not at
    // numCurveTracks, because a skipped track would otherwise leave a gap.
    SampledDurationEventsBuffer& duration = durationOf(out);
    for (uint32_t t = 0; t < numCurveTracks; ++t)
        if (const EventTrackDefCurve* track = trackObject<EventTrackDefCurve>(curveIDs[t]))
            sampleCurveEventTrack(duration, track, window.end, track->m_runtimeID);
    duration.fillAt(duration.getNumEvents(), scratch.get());
}

// Slots: 0 output, 1 source track lists, 2 optional loop flag, 3 source animation, 4 sync track.
// The tracks are looked up twice, once to size the set and once to collect their pointers.
void TaskInitEventTrackDurationSetFromSource(Params* p)
{
    const AttribData* tracks = requiredAt(p, 1);
    const bool loop = boolAt(p, 2, false);
    const auto& sourceAnim = *static_cast<const AttribDataSourceAnim*>(requiredAt(p, 3));
    const SyncEventTrack& syncTrack = syncTrackAt(p, 4);

    uint32_t numIDs = 0;
    const uint32_t* ids = getSourceEventTrackIDs(tracks, kDurationList, &numIDs);
    uint32_t numTracks = 0;
    // Summed in 64 bits so that the counts of many tracks cannot wrap before the limit below is
    // applied.
    uint64_t numEvents = 0;
    for (uint32_t t = 0; t < numIDs; ++t)
        if (const EventTrackDefDuration* track = trackObject<EventTrackDefDuration>(ids[t]))
        {
            ++numTracks;
            numEvents += track->m_numEvents;
        }
    // Located tracks hold at most their asset's bytes / 12 events each.
    numEvents = std::min<uint64_t>(numEvents, 0x0FFFFFFFu);

    // Created before the mark, so the release at the end gives back the pointer array and leaves a
    // frame-local set alone.
    DurationEventTrackSet* set = createSetOutput(p, 0, numTracks, static_cast<uint32_t>(numEvents));
    TempMark mark(p);
    const EventTrackDefDuration** sources = nullptr;
    if (numTracks)
    {
        sources = static_cast<const EventTrackDefDuration**>(p->m_dispatcher->getTempMemoryAllocator()->allocate(
            sizeof(const EventTrackDefDuration*) * numTracks, alignof(const EventTrackDefDuration*)));
        QMP_ASSERT(sources, "out of frame memory for %u duration tracks", numTracks);
        uint32_t n = 0;
        // Must apply the same test as the counting pass above, or n would run past the numTracks
        // pointers allocated.
        for (uint32_t t = 0; t < numIDs; ++t)
            if (const EventTrackDefDuration* track = trackObject<EventTrackDefDuration>(ids[t]))
                sources[n++] = track;
    }
    // The clip is passed as start and length, not start and end: a clip from 0.25 to 0.75 gives
    // 0.25 and 0.5.
    set->initFromSources(sourceAnim.m_clipStartFraction,
                         sourceAnim.m_clipEndFraction - sourceAnim.m_clipStartFraction, loop, numTracks, sources,
                         syncTrack, sourceAnim.playsBackwards());
    mark.release(nullptr);
}

// Registers a real set with no tracks, so tasks that require a set in their slot find one even
// when there is nothing to sample.
void TaskInitEmptyEventTrackDurationSet(Params* p)
{
    createSetOutput(p, 0, 0, 0);
}

// Slots: 0 output, 1 and 2 sampled events, 3 duration set, 4 sync track, 5 playback position, 6
// weight, 7 optional loop flag.
void TaskCombine2SampledEventsBuffersAndSampleDurationEvents(Params* p)
{
    const AttribData* a = sampledAt(p, 1);
    const AttribData* b = sampledAt(p, 2);
    const float weight = floatAt(p, 6);
    ScratchDurationEvents scratch;
    sampleSetInto(scratch.get(), p, 3, 4, 5, boolAt(p, 7, false));
    AttribData* out = createSampledOutput(p, 0, discreteOf(a).getNumEvents() + discreteOf(b).getNumEvents(),
                                          usedDuration(a) + usedDuration(b) + scratch.get().getNumEvents());
    // The weight is the share of the second input while combineSampled expects that of the first,
    // hence the inversion: 0.25 scales a by 0.75 and b by 0.25.
    combineSampled(out, a, b, 1.0f - weight, &scratch.get());
}

// Slots: 0 output, 1 to 4 sampled events, 5 duration set, 6 sync track, 7 playback position, 8 and
// 9 the weights x and y, 10 optional loop flag. x blends 1 with 2 and 3 with 4, then y blends the
// two results. With x = 0.25 and y = 0.5 the four inputs are scaled by 0.375, 0.125, 0.375 and
// 0.125.
void TaskCombine2x2SampledEventsBuffersAndSampleDurationEvents(Params* p)
{
    const AttribData* child[4] = {sampledAt(p, 1), sampledAt(p, 2), sampledAt(p, 3), sampledAt(p, 4)};
    const float x = floatAt(p, 8);
    const float y = floatAt(p, 9);
    ScratchDurationEvents scratch;
    sampleSetInto(scratch.get(), p, 5, 6, 7, boolAt(p, 10, false));

    uint32_t numDiscrete = 0, numDuration = 0;
    for (const AttribData* c : child)
    {
        numDiscrete += discreteOf(c).getNumEvents();
        numDuration += usedDuration(c);
    }
    // The output is taken first so that the intermediates after it can be
    // given back whichever allocator the output came from.
    AttribData* out = createSampledOutput(p, 0, numDiscrete, numDuration + scratch.get().getNumEvents());
    TempMark mark(p);
    AttribData* pair[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        const AttribData* first = child[2 * i];
        const AttribData* second = child[2 * i + 1];
        pair[i] = createSampledTemp(p, discreteOf(first).getNumEvents() + discreteOf(second).getNumEvents(),
                                    usedDuration(first) + usedDuration(second));
        combineSampled(pair[i], first, second, 1.0f - x, nullptr);
    }
    // The sampled duration events join only in this last step; added to a pair, they would be
    // scaled by y.
    combineSampled(out, pair[0], pair[1], 1.0f - y, &scratch.get());
    mark.release(nullptr);
}

// Slots: 0 output, 1 duration set, 2 sync track, 3 playback position, 4 optional loop flag, then
// the children from 5 on, and the weight array last. Eight parameters thus mean two children, in
// slots 5 and 6, with the weights in slot 7.
void TaskCombineAllSampledEventsBuffersAndSampleDurationEvents(Params* p)
{
    QMP_ASSERT(p->m_numParameters >= 6, "a combine-all task needs at least 6 parameters");
    const uint32_t numChildren = p->m_numParameters - 6;
    const auto* weights = static_cast<const AttribDataArray*>(requiredAt(p, p->m_numParameters - 1));
    // A child beyond the end of the weight array counts as weight 0 instead of reading past it.
    auto weightOf = [&](uint32_t i) { return i < weights->m_numValues ? weights->values<float>()[i] : 0.0f; };
    ScratchDurationEvents scratch;
    sampleSetInto(scratch.get(), p, 1, 2, 3, boolAt(p, 4, false));

    uint32_t numDiscrete = 0, numDuration = 0;
    for (uint32_t i = 0; i < numChildren; ++i)
    {
        numDiscrete += discreteOf(sampledAt(p, 5 + i)).getNumEvents();
        numDuration += usedDuration(sampledAt(p, 5 + i));
    }
    AttribData* out = createSampledOutput(p, 0, numDiscrete, numDuration + scratch.get().getNumEvents());
    if (numChildren == 0)
    {
        durationOf(out).fillAt(0, scratch.get());
        return;
    }
    // A lone child is copied with its event weights unchanged; its entry in the weight array is
    // not consulted.
    if (numChildren == 1)
    {
        const AttribData* only = sampledAt(p, 5);
        discreteOf(out).fillAt(0, discreteOf(only));
        SampledDurationEventsBuffer& duration = durationOf(out);
        duration.fillAt(0, durationOf(only));
        duration.fillAt(duration.getNumEvents(), scratch.get());
        return;
    }

    // Fold the children in order: with S the weight folded so far, the running
    // result keeps S / (S + Wi) of its weight and child i gets Wi / (S + Wi).
    TempMark mark(p);
    const AttribData* running = sampledAt(p, 5);
    float folded = weightOf(0);
    for (uint32_t i = 1; i < numChildren; ++i)
    {
        const AttribData* next = sampledAt(p, 5 + i);
        const float wi = weightOf(i);
        const float total = folded + wi;
        // Weights 1, 1 and 2 give keep = 1/2, then 2/4, so the children end up with 0.25, 0.25 and
        // 0.5. While the total is still 0, the running result keeps everything, which avoids
        // dividing by zero.
        const float keep = total > 0.0f ? folded / total : 1.0f;
        const bool last = i + 1 == numChildren;
        // The last step writes straight into the output and is the only one to take the scratch
        // events, so no later step scales them.
        AttribData* result = last ? out
                                  : createSampledTemp(p, discreteOf(running).getNumEvents() +
                                                             discreteOf(next).getNumEvents(),
                                                      usedDuration(running) + usedDuration(next));
        combineSampled(result, running, next, keep, last ? &scratch.get() : nullptr);
        running = result;
        folded = total;
    }
    // Has to wait until the loop is over, because each step reads the intermediate made by the
    // step before.
    mark.release(nullptr);
}

// Slots: 0 output, 1 and 2 the sets, 3 sync track, 4 weight, 5 mode, 6 optional loop flag, 7
// optional signed offset, which is 0 when absent.
void TaskBlend2DurationEventTrackSets(Params* p)
{
    const int32_t offset =
        p->m_numParameters >= 8 && attribAt(p, 7) ? static_cast<int32_t>(uintAt(p, 7)) : 0;
    blendSets(p, *setAt(p, 1), *setAt(p, 2), syncTrackAt(p, 3), clamp01(floatAt(p, 4)), uintAt(p, 5),
              boolAt(p, 6, false), offset, 0);
}

// Slots: 0 output, 1 to 4 the sets, 5 sync track, 6 and 7 the weights x and y, 8 mode, 9 optional
// loop flag. The output comes last because its size is computed from the two intermediate sets.
void TaskBlend2x2DurationEventTrackSets(Params* p)
{
    const SyncEventTrack& syncTrack = syncTrackAt(p, 5);
    const float x = clamp01(floatAt(p, 6));
    const float y = clamp01(floatAt(p, 7));
    const uint32_t mode = uintAt(p, 8);
    const bool loop = boolAt(p, 9, false);
    TempMark mark(p);
    DurationEventTrackSet* first = blendSets(p, *setAt(p, 1), *setAt(p, 2), syncTrack, x, mode, loop, 0, -1);
    DurationEventTrackSet* second = blendSets(p, *setAt(p, 3), *setAt(p, 4), syncTrack, x, mode, loop, 0, -1);
    blendSets(p, *first, *second, syncTrack, y, mode, loop, 0, 0);
    // Here the output was allocated after the mark, so it must be passed along: rewinding past a
    // frame-local output would hand its memory to the next allocation.
    mark.release(p->m_parameters[0].m_attribDataHandle.m_attribData);
}

// Slots: 0 output, 1 sync track, 2 mode, 3 optional loop flag, then the children from 4 on, and
// the weight array last. Eight parameters mean three children, in slots 4 to 6.
void TaskBlendAllDurationEventTrackSets(Params* p)
{
    QMP_ASSERT(p->m_numParameters >= 5, "a blend-all task needs at least 5 parameters");
    const uint32_t numChildren = p->m_numParameters - 5;
    if (numChildren < 2)
        return;
    const SyncEventTrack& syncTrack = syncTrackAt(p, 1);
    const uint32_t mode = uintAt(p, 2);
    const bool loop = boolAt(p, 3, false);
    const auto* weights = static_cast<const AttribDataArray*>(requiredAt(p, p->m_numParameters - 1));
    auto weightOf = [&](uint32_t i) { return i < weights->m_numValues ? weights->values<float>()[i] : 0.0f; };

    TempMark mark(p);
    DurationEventTrackSet* running = setAt(p, 4);
    float folded = weightOf(0);
    for (uint32_t i = 1; i < numChildren; ++i)
    {
        const float wi = weightOf(i);
        const float total = folded + wi;
        // This is the share of the newly added set, the complement of the factor used when folding
        // sampled events. Weights 1, 1 and 3 give 0.5 and then 1 - 2/5 = 0.6. While the total is
        // 0, the running set stays as it is.
        const float weight = total > 0.0f ? 1.0f - folded / total : 0.0f;
        const bool last = i + 1 == numChildren;
        running = blendSets(p, *running, *setAt(p, 4 + i), syncTrack, weight, mode, loop, 0, last ? 0 : -1);
        folded = total;
    }
    mark.release(p->m_parameters[0].m_attribDataHandle.m_attribData);
}

// Slot 0 is the input and slot 1 the output. Normally both end up with the same attribute and
// nothing is copied; a null input leaves the output untouched.
void TaskCreateReferenceToInputAttribTypeDurationEventTrackSet(Params* p)
{
    QMP_ASSERT(p->m_numParameters >= 2, "a create-reference task needs an input and an output");
    const TaskParameter& input = p->m_parameters[0];
    TaskParameter& output = p->m_parameters[1];
    AttribData* attrib = input.m_attribDataHandle.m_attribData;
    if (!attrib)
        return;
    Dispatcher* dispatcher = p->m_dispatcher;
    AttribDataHandle handle = input.m_attribDataHandle;
    // A copy is made only when the input sits in frame memory and the output has to outlive the
    // frame. copySet then overwrites the handle, so both lines below publish the copy.
    if (attrib->m_allocator == dispatcher->getTempMemoryAllocator() && output.m_lifespan != 0)
        copySet(handle, *dispatcher->getPersistentMemoryAllocator(), attrib);
    output.m_attribDataHandle = handle;
    dispatcher->addOutputAttribToNetwork(output.m_attribAddress, handle, output.m_lifespan);
}

// Slots: 0 source set, 1 output, 2 mapping. The remapping is done on a copy, because other tasks
// may still read the source.
void TaskMirrorDurationEvents(Params* p)
{
    const AttribData* source = requiredAt(p, 0);
    const auto& mapping = *static_cast<const AttribDataMirroredAnimMapping*>(requiredAt(p, 2));
    AttribDataHandle handle;
    AttribData* copy = copySet(handle, *p->getOutputAllocator(1), source);
    DurationEventTrackSet* set = setOf(copy);
    // Only the user data of tracks and events is exchanged; nothing else in the copy is altered.
    for (uint32_t t = 0; t < set->getNumTracks(); ++t)
    {
        EventTrackDuration* track = set->getTrack(t);
        track->setUserData(mapping.getMirroredTrackUserData(track->getUserData()));
        for (EventDuration* e = track->first(); e; e = track->next(e))
            e->m_userData = mapping.getMirroredEventUserData(e->m_userData);
    }
    p->registerOutput(1, handle);
}

// Slots: 0 output, 1 sampled events, 2 mapping.
void TaskMirrorSampledEvents(Params* p)
{
    const AttribData* input = sampledAt(p, 1);
    const auto& mapping = *static_cast<const AttribDataMirroredAnimMapping*>(requiredAt(p, 2));
    const uint32_t numInputDuration = usedDuration(input);
    AttribData* out = createSampledOutput(p, 0, discreteOf(input).getNumEvents(), numInputDuration);
    discreteOf(out).fillAt(0, discreteOf(input));
    durationOf(out).fillAt(0, durationOf(input));
    // Remaps in place. The fills above have already set the counts and weights of out, which the
    // remapping relies on and keeps.
    remapDurationEventIDs(out, out, numInputDuration, mapping);
}

// Slots: 0 output, 1 sampled events, 2 duration set, 3 sync track, 4 playback position, 5 optional
// loop flag, 6 mapping.
void TaskMirrorSampledAndSampleDurationEvents(Params* p)
{
    const AttribData* input = sampledAt(p, 1);
    const auto& mapping = *static_cast<const AttribDataMirroredAnimMapping*>(requiredAt(p, 6));
    ScratchDurationEvents scratch;
    // A missing loop flag counts as true here, while the other tasks above take it as false.
    sampleSetInto(scratch.get(), p, 2, 3, 4, boolAt(p, 5, true));

    const uint32_t numInputDuration = usedDuration(input);
    AttribData* out = createSampledOutput(p, 0, discreteOf(input).getNumEvents(),
                                          numInputDuration + scratch.get().getNumEvents());
    discreteOf(out).fillAt(0, discreteOf(input));
    durationOf(out).combine(durationOf(input), scratch.get(), 0.5f);
    // Limited to the input's count, so the events just sampled from the set keep their user data.
    // This depends on combine placing the events of its first argument in front.
    remapDurationEventIDs(out, out, numInputDuration, mapping);
}

} // namespace KR
