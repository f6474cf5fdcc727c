// Prepares the retarget mapping of two hostile rigs, sized both by their own
// statistics and by a fixed small solver, and runs one retarget.

#include "QMP/DataBuffer.h"
#include "QMRU/FKRetarget.h"
#include "RetargetRigBytes.h"

#include <cstdlib>

namespace {

// Reads a source and a target rig from the input, builds a solver in a caller-owned block,
// prepares the mapping and retargets one made-up pose. This happens with the statistics computed
// from the two rigs, if that succeeds, and then again with fixed small ones, so the solver also
// meets rigs it was not sized for. Solver and poses live in blocks that are freed when run
// returns.
struct Block
{
    // Rounds the size up to a multiple of 64, as aligned_alloc wants: 100 becomes 128, while 64
    // stays 64.
    explicit Block(size_t size) : data(static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) & ~size_t(63)))) {}
    // A copy would free the same memory twice, so blocks are handed on by reference.
    ~Block() { std::free(data); }
    uint8_t* data;
};

QMRU::FKRetarget::RigMapping mappingOf(const RetargetRigBytes::Rig& rig)
{
    // These are pointers into the rig's own arrays, so the rig must stay alive and unresized while
    // the mapping is in use.
    return {rig.scale, rig.mapIndex.data(), rig.chainLimit.data(), rig.joints.data()};
}

void run(const RetargetRigBytes::Rig& source, const RetargetRigBytes::Rig& target,
         const QMRU::FKRetarget::StorageStats& stats)
{
    const QMP::Memory::Requirements req = QMRU::FKRetarget::Solver::getMemoryRequirements(stats);
    Block memory(req.size);
    QMP::Memory::Resource resource{memory.data, req.size};
    QMRU::FKRetarget::Solver* solver = QMRU::FKRetarget::Solver::init(resource, stats);
    const uint32_t ns = static_cast<uint32_t>(source.parents.size());
    const uint32_t nt = static_cast<uint32_t>(target.parents.size());
    solver->prepareMapping(mappingOf(source), ns, {source.parents.data(), ns}, mappingOf(target), nt,
                           {target.parents.data(), nt});
    // Builds the buffer inside the given block, which must have been sized for the same length.
    // The returned pointer is valid only as long as that block.
    auto pose = [](uint32_t length, Block& block) {
        const QMP::Memory::Requirements r = QMP::DataBuffer::getPosQuatMemoryRequirements(length);
        QMP::Memory::Resource res{block.data, r.size};
        QMP::DataBuffer* buffer = QMP::DataBuffer::initPosQuat(res, r, length);
        for (uint32_t c = 0; c < length; ++c)
        {
            *buffer->getPosQuatChannelPos(c) = {0.1f * c, 0.0f, 0.0f};
            *buffer->getPosQuatChannelQuat(c) = {0.0f, 0.0f, 0.38268343f, 0.92387953f};
        }
        buffer->setAllChannelsUsed();
        return buffer;
    };
    Block sourceBlock(QMP::DataBuffer::getPosQuatMemoryRequirements(ns).size);
    Block targetBlock(QMP::DataBuffer::getPosQuatMemoryRequirements(nt).size);
    QMP::DataBuffer* in = pose(ns, sourceBlock);
    QMP::DataBuffer* out = pose(nt, targetBlock);
    solver->retarget(*in, *out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RetargetRigBytes::Rig source;
    RetargetRigBytes::Rig target;
    // The source is read first, and a failure of either read ends the run before a solver is
    // built.
    if (!RetargetRigBytes::read(data, size, source) || !RetargetRigBytes::read(data, size, target))
        return 0;
    QMRU::FKRetarget::StorageStats own{};
    const uint32_t ns = static_cast<uint32_t>(source.parents.size());
    const uint32_t nt = static_cast<uint32_t>(target.parents.size());
    if (QMRU::FKRetarget::Solver::computeStorageStats(own, mappingOf(source), ns, {source.parents.data(), ns},
                                                      mappingOf(target), nt, {target.parents.data(), nt}))
        run(source, target, own);
    // A solver sized for other rigs.
    run(source, target, {4, 6, 8, 1, 2});
    return 0;
}
