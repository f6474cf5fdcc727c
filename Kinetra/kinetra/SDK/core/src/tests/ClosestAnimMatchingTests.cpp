/*
 * Checks the arithmetic behind starting an animation from the candidate nearest a given pose:
 * scoring a frame, picking the lowest score, fitting a turn about the up axis and easing that turn
 * out. Most tests call the free functions directly on small hand-built poses and compare the
 * results with closed-form values. The last test drives the same offset logic through a task, on
 * attributes made on one heap, with the offset stored as five floats and a done flag. The two
 * rotation helpers share one sign convention, so vectors turned by one can be checked against
 * quaternions from the other.
 */
#include "Nodes/ClosestAnimMatching.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using QMP::Quat;
using QMP::Vector3;

// Unit quaternion for a turn about y. Dividing by 360 rather than 180 yields the half angle in
// radians: 60 degrees gives y = sin 30 = 0.5 and w = cos 30 = 0.866.
Quat aboutY(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return {0.0f, std::sin(half), 0.0f, std::cos(half)};
}

// Rotates v the same way aboutY(degrees) would, leaving y alone: (1, 0, 0) turned by 90 lands on
// (0, 0, -1). The heading tests rely on this match of signs.
Vector3 turnY(const Vector3& v, float degrees)
{
    const float a = degrees * 3.14159265f / 180.0f;
    return {std::cos(a) * v.x + std::sin(a) * v.z, v.y, -std::sin(a) * v.x + std::cos(a) * v.z, 0.0f};
}

// Three candidate start poses of two joints; the current pose equals the
// second one, so it scores 0 and wins.
TEST(ClosestAnimMatching, ACurrentPoseEqualToACandidatePicksIt)
{
    const std::vector<std::vector<Vector3>> candidates = {
        {{0, 1, 0, 0}, {0.3f, 0.5f, 0, 0}}, {{0, 1, 0.2f, 0}, {-0.3f, 0.5f, 0, 0}}, {{0, 0.9f, 0, 0}, {0, 0, 0.4f, 0}}};
    const std::vector<Quat> attitudes = {Quat::identity(), aboutY(30.0f)};
    const float weights[2] = {1.0f, 2.0f};
    std::vector<float> scores;
    // Both sides get the same attitudes, so only the joint positions can tell the candidates
    // apart.
    for (const auto& c : candidates)
        scores.push_back(KR::scoreClosestAnimFrame(candidates[1].data(), attitudes.data(), c.data(),
                                                   attitudes.data(), weights, 2, {}));
    EXPECT_NEAR(scores[1], 0.0f, 1e-10f);
    EXPECT_GT(scores[0], 0.0f);
    EXPECT_EQ(KR::pickClosestAnimCandidate(scores.data(), 3), 1u);
}

TEST(ClosestAnimMatching, EqualScoresPickTheEarlierCandidate)
{
    // The lowest score, 0.5, sits at indices 1, 2 and 3, so a later equal score must not replace
    // an earlier one.
    const float scores[] = {2.0f, 0.5f, 0.5f, 0.5f};
    EXPECT_EQ(KR::pickClosestAnimCandidate(scores, 4), 1u);
    const float tied[] = {1.0f, 1.0f};
    EXPECT_EQ(KR::pickClosestAnimCandidate(tied, 2), 0u);
}

// Attitude error counts the same for q and -q, and the share b splits the
// weights between position and attitude error.
TEST(ClosestAnimMatching, ScoreWeighsPositionAndAttitudeByTheShare)
{
    const Vector3 a{1, 0, 0, 0};
    const Vector3 b{0, 0, 0, 0};
    const Quat qa = Quat::identity();
    // The negated quaternion makes the raw dot product negative. Without its absolute value the
    // error would be 1.866 instead of 0.134.
    const Quat qb = -aboutY(60.0f); // |dot| = cos 30
    const float w = 2.0f;
    KR::ClosestAnimWeights weights;
    weights.attitudeShare = 0.25f;
    weights.positionScale = 3.0f;
    weights.attitudeScale = 5.0f;
    // With a distance of 1, the position term is 2 * 0.75 * 3 = 4.5 and the attitude term is 2 *
    // 0.25 * 5 * 0.134 * 0.134 = 0.045, so the expected score is about 4.545.
    const float e = 1.0f - std::cos(30.0f * 3.14159265f / 180.0f);
    EXPECT_NEAR(KR::scoreClosestAnimFrame(&a, &qa, &b, &qb, &w, 1, weights),
                w * 0.75f * 3.0f * 1.0f + w * 0.25f * 5.0f * e * e, 1e-5f);
}

// A candidate that is the current pose turned about Y fits back by that turn;
// its offset is the half-angle rotation about the up axis.
TEST(ClosestAnimMatching, HeadingFitRecoversATurnAboutY)
{
    const std::vector<Vector3> current = {{1, 1, 0, 0}, {0, 1, 2, 0}, {-0.5f, 0, 0.5f, 0}};
    for (const float turn : {30.0f, -75.0f, 150.0f})
    {
        std::vector<Vector3> candidate;
        for (const Vector3& v : current)
            candidate.push_back(turnY(v, turn));
        const float weights[3] = {1.0f, 0.5f, 2.0f};
        KR::ClosestAnimHeadingSums sums;
        sums.add(current.data(), candidate.data(), weights, 3);
        // A threshold of 0 keeps even the widest turn here, 150 degrees, whose half angle has a
        // cosine of only 0.26.
        const Quat q = KR::fitClosestAnimHeading(sums, 0.0f);
        // Turning the candidate by q brings it back onto the current pose.
        const Quat expected = aboutY(-turn);
        // q and -q are the same rotation, so the fit may return either; the sign brings it to the
        // same half as the expected value before comparing components.
        const float sign = (q.w * expected.w + q.y * expected.y) < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(q.y * sign, expected.y, 1e-4f) << turn;
        EXPECT_NEAR(q.w * sign, expected.w, 1e-4f) << turn;
        const Quat offset = KR::closestAnimHeadingOffset(q, {0, 1, 0, 0});
        EXPECT_EQ(offset.y, q.y);
        EXPECT_EQ(offset.w, q.w);
    }
}

TEST(ClosestAnimMatching, HeadingBeyondTheThresholdOrDegenerateIsDropped)
{
    const Vector3 current{1, 0, 0, 0};
    const Vector3 candidate = turnY(current, 120.0f); // |cos 60| = 0.5
    const float w = 1.0f;
    KR::ClosestAnimHeadingSums sums;
    sums.add(&current, &candidate, &w, 1);
    // The fitted w is 0.5 in size: a threshold of 0.4 keeps the turn, while 0.6 below replaces it
    // with the identity.
    EXPECT_NE(KR::fitClosestAnimHeading(sums, 0.4f).w, 1.0f);
    const Quat dropped = KR::fitClosestAnimHeading(sums, 0.6f);
    EXPECT_EQ(dropped.w, 1.0f);
    EXPECT_EQ(dropped.y, 0.0f);
    // Joints on the up axis give nothing to fit.
    const Vector3 onAxis{0, 2, 0, 0};
    KR::ClosestAnimHeadingSums none;
    none.add(&onAxis, &onAxis, &w, 1);
    EXPECT_EQ(KR::fitClosestAnimHeading(none, 0.0f).w, 1.0f);
}

// An offset blend fraction of 0 applies the whole offset on the first frame
// and the node is done.
TEST(ClosestAnimMatching, ZeroFractionAppliesTheWholeOffsetAtOnce)
{
    KR::ClosestAnimOffsetState state;
    state.heading = aboutY(40.0f);
    state.offsetFraction = 0.0f;
    state.done = false;
    Vector3 p;
    Quat q;
    // Starts as the opposite of the value passed in, so the check below proves that the call
    // writes it.
    bool filtered = true;
    KR::applyClosestAnimTrajectoryOffset(&p, &q, &filtered, {1, 0, 0, 0}, Quat::identity(), false, 2.0f, 0.1f, 0.0f,
                                         state);
    EXPECT_NEAR(q.y, state.heading.y, 1e-4f);
    EXPECT_NEAR(q.w, state.heading.w, 1e-4f);
    // Nothing remains to turn the step by.
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_FALSE(filtered);
    EXPECT_TRUE(KR::closestAnimOffsetFinished(0.1f, 0.0f, 0.0f, 2.0f));
}

TEST(ClosestAnimMatching, OffsetEasesOutOverTheSpan)
{
    // Span 0.5 x 2 s = 1 s.
    const KR::ClosestAnimEase start = KR::closestAnimEase(0.0f, 0.0f, 0.5f, 2.0f);
    EXPECT_NEAR(start.current, 0.0f, 1e-5f);
    // Half a second into the 1 s span gives an eased value of one half.
    const KR::ClosestAnimEase mid = KR::closestAnimEase(0.5f, 0.25f, 0.5f, 2.0f);
    EXPECT_NEAR(mid.current, 0.5f, 1e-4f);
    EXPECT_GT(mid.current, mid.previous);
    // A current position behind the previous one means the child has wrapped. The ease then
    // reports the end of the span, although 0.1 s on its own lies near its start.
    const KR::ClosestAnimEase wrapped = KR::closestAnimEase(0.1f, 1.9f, 0.5f, 2.0f);
    EXPECT_EQ(wrapped.current, 1.0f);
    EXPECT_EQ(wrapped.previous, 0.0f);
    // With a span of 1 s, 0.6 is still inside and 1.1 is past it; 0.1 after 0.9 counts as finished
    // because of the wrap.
    EXPECT_FALSE(KR::closestAnimOffsetFinished(0.6f, 0.5f, 0.5f, 2.0f));
    EXPECT_TRUE(KR::closestAnimOffsetFinished(1.1f, 1.0f, 0.5f, 2.0f));
    EXPECT_TRUE(KR::closestAnimOffsetFinished(0.1f, 0.9f, 0.5f, 2.0f));

    // The shares applied over the span add up to the whole offset.
    const Quat offset = aboutY(50.0f);
    Quat total = Quat::identity();
    float previous = 0.0f;
    // Ten steps of 0.1 s cover the 1 s span exactly. Each step starts where the last one ended, so
    // no share is skipped or applied twice.
    for (int frame = 1; frame <= 10; ++frame)
    {
        const float current = 0.1f * float(frame);
        const KR::ClosestAnimEase e = KR::closestAnimEase(current, previous, 0.5f, 2.0f);
        total = total * KR::closestAnimAppliedOffset(offset, e.previous, e.current);
        previous = current;
    }
    // Dividing by the length removes any drift from unit length that the ten products gather,
    // leaving the sine of the half angle, sin 25 = 0.423.
    EXPECT_NEAR(total.y / std::sqrt(total.y * total.y + total.w * total.w), offset.y, 2e-3f);
    const Quat remaining = KR::closestAnimRemainingOffset(offset, 1.0f);
    EXPECT_NEAR(remaining.w, 1.0f, 1e-5f);
}

TEST(ClosestAnimMatching, DoneStatePassesTheDeltaThrough)
{
    KR::ClosestAnimOffsetState state;
    state.heading = aboutY(40.0f);
    state.done = true;
    Vector3 p;
    Quat q;
    // Starts false while true is passed in, so a flag that was not forwarded would show.
    bool filtered = false;
    KR::applyClosestAnimTrajectoryOffset(&p, &q, &filtered, {1, 2, 3, 0}, aboutY(5.0f), true, 2.0f, 0.1f, 0.0f,
                                         state);
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_EQ(q.y, aboutY(5.0f).y);
    EXPECT_TRUE(filtered);
}

} // namespace

#include "KR/AttribDataTypes.h"
#include "KR/PlaybackPos.h"
#include "KR/SyncEventTrack.h"
#include "KR/Task.h"
#include "QMP/FastHeapAllocator.h"

#include <cstring>

namespace {

// Task 145 reads the offset from the node's state: with a zero fraction the
// whole heading lands on the first frame's delta; once done, the child's
// delta passes through.
TEST(ClosestAnimMatching, TrajectoryDeltaTaskAppliesTheStateOffset)
{
    QMP::FastHeapAllocator* heap = QMP::FastHeapAllocator::create(64 * 1024);
    KR::DispatcherBasic* dispatcher = KR::DispatcherBasic::create();
    dispatcher->setTempMemoryAllocator(heap);
    dispatcher->setPersistentMemoryAllocator(heap);

    KR::AttribDataHandle delta, track, time, state;
    auto* in = static_cast<KR::AttribDataTrajectoryDeltaTransform*>(
        KR::createFixedAttrib(delta, *heap, KR::ATTRIB_TYPE_TRAJECTORY_DELTA_TRANSFORM));
    in->m_deltaPos = {1.0f, 0.0f, 0.0f, 0.0f};
    in->m_deltaAtt = Quat::identity();
    auto* t = static_cast<KR::AttribDataSyncEventTrack*>(KR::AttribDataSyncEventTrack::create(track, *heap));
    t->m_syncEventTrack.m_duration = 2.0f;
    auto* pos = static_cast<KR::AttribDataPlaybackPos*>(KR::AttribDataPlaybackPos::create(time, *heap));
    pos->m_currentPosReal = 0.1f;
    auto* s = static_cast<KR::AttribDataClosestAnimState*>(KR::AttribDataClosestAnimState::create(state, *heap));
    const Quat heading = aboutY(40.0f);
    // State layout: the heading as x, y, z, w, then the offset fraction in the fifth slot.
    const float values[5] = {heading.x, heading.y, heading.z, heading.w, 0.0f};
    std::memcpy(s->m_values, values, sizeof(values));

    for (const bool done : {false, true})
    {
        // Written at the start of each pass, so the second run does not depend on what the first
        // left in the shared state.
        s->m_flags[0] = done ? 1 : 0;
        std::vector<KR::TaskParameter> params(5);
        // Slot order is the child's delta, the output, the event track, the playback position and
        // the state. The output handle starts empty and is read back from params[1] after the task
        // has run.
        const KR::AttribDataHandle handles[5] = {delta, {}, track, time, state};
        for (uint32_t i = 0; i < 5; ++i)
            params[i].m_attribDataHandle = handles[i];
        params[1].m_taskParamFlags = KR::TPARAM_FLAG_OUTPUT;
        KR::Dispatcher::TaskParameters p{params.data(), 5, dispatcher};
        KR::TaskClosestAnimTrajectoryDelta(&p);
        const auto* out = static_cast<KR::AttribDataTrajectoryDeltaTransform*>(params[1].m_attribDataHandle.m_attribData);
        ASSERT_NE(out, nullptr);
        EXPECT_NEAR(out->m_deltaAtt.y, done ? 0.0f : heading.y, 1e-4f) << done;
        EXPECT_NEAR(out->m_deltaPos.x, 1.0f, 1e-5f) << done;
        EXPECT_EQ(out->m_filteredOut, 0) << done;
    }
    // The dispatcher goes first because it still holds the heap as its allocator.
    dispatcher->destroy();
    QMP::FastHeapAllocator::destroy(heap);
}

} // namespace
