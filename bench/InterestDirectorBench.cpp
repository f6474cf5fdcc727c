// The interest director's frame with the character's four standing
// interests and 16 dynamic-object interests (objects in view, some moving),
// against a plain baseline in the same run: a loop rating the same 20
// priorities by the same rules in flat arrays and picking the best. Goal:
// the director within 3x of the baseline. The director's frame also aims
// the head at its current interest; that look-at is measured on its own.

#include "Emotion/InterestDirector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kObjects = 16;

struct BenchObject {
    InterestSubject subject;
};

// A character at the origin facing +z; the camera and the objects ahead.
class BenchHost final : public InterestHost {
public:
    bool HasFlag(uint32_t, uint32_t) const override { return false; }
    bool HasSampledEvent(int32_t) const override { return false; }
    float GetControlParameter(const char*) const override { return 0.0f; }
    void SetControlParameter(const char*, float value) override { m_sink += value; }
    QMP::Vector3 GetControlParameterVector(const char*) const override { return m_target; }
    void SetControlParameterVector(const char*, const QMP::Vector3& value) override { m_target = value; }
    QMP::Vector3 GetJointPosition(int32_t tracker) const override
    {
        return tracker == 10 ? QMP::Vector3(0.0f, 1.5f, 0.0f, 1.0f) : QMP::Vector3(0.0f, 0.8f, 0.0f, 1.0f);
    }
    QMP::Quat GetJointOrientation(int32_t) const override { return QMP::Quat::identity(); }
    QMP::Vector3 GetRootForward() const override { return QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f); }
    bool GetHeadFrame(QMP::Vector3* outPosition, QMP::Quat* outRotation) const override
    {
        *outPosition = QMP::Vector3(0.0f, 1.5f, 0.0f, 1.0f);
        *outRotation = QMP::Quat::identity();
        return true;
    }
    QMP::Vector3 GetCameraPosition() const override { return QMP::Vector3(0.0f, 1.5f, 6.0f, 1.0f); }
    int32_t GetCurrentRoutineKind() const override { return 6; }
    float GetDeflectSkill() const override { return 0.0f; }
    void ReadSubjects(const int32_t*, const void* const* subjects, int32_t count, InterestSubject* out) const override
    {
        for (int32_t i = 0; i < count; ++i)
            out[i] = static_cast<const BenchObject*>(subjects[i])->subject;
    }
    float Random() override { return 0.5f; }
    uint32_t Answer(const InterestQuestion*, int32_t) const override { return 0; }

    float m_sink = 0.0f;
    QMP::Vector3 m_target;
};

void Place(BenchObject (&objects)[kObjects])
{
    for (int i = 0; i < kObjects; ++i) {
        InterestSubject& s = objects[i].subject;
        s.state = InterestSubject::kHasEntity | InterestSubject::kRigidDynamic;
        s.lookPoint = QMP::Vector3(-3.0f + 0.4f * static_cast<float>(i), 0.3f, 3.0f + 0.1f * static_cast<float>(i), 1.0f);
        s.linearSpeedSquared = (i % 4 == 0) ? 2.0f : 0.0f;
    }
}

void BM_InterestDirectorFrame(benchmark::State& state)
{
    BenchHost host;
    InterestDirector_Tumbo director(host);
    director.Initialise();
    BenchObject objects[kObjects];
    Place(objects);
    for (BenchObject& object : objects) {
        InterestDescriptor d;
        d.subject = &object;
        director.RegisterInterest(kInterestDynamicObject, d);
    }
    for (auto _ : state) {
        director.Update(1.0f / 30.0f);
        benchmark::DoNotOptimize(director.GetCurrentInterest());
    }
    director.Shutdown();
}
BENCHMARK(BM_InterestDirectorFrame);

// The look-at a current object interest applies in each of those frames
// (eyes, head target, weights written to the network): work the plain
// loop below does not do, measured alone so the rating's share is seen.
void BM_InterestDirectorLookAt(benchmark::State& state)
{
    BenchHost host;
    InterestDirector_Tumbo director(host);
    BenchObject objects[kObjects];
    Place(objects);
    for (auto _ : state) {
        director.ApplyLookAt(1.0f, 1.0f, objects[0].subject.lookPoint);
        benchmark::DoNotOptimize(director.GetHeadTarget());
    }
}
BENCHMARK(BM_InterestDirectorLookAt);

// The same 20 ratings in flat arrays: the view cone, the object's motion
// and the camera's attention, then the best.
void BM_PlainPriorityLoop(benchmark::State& state)
{
    BenchObject objects[kObjects];
    Place(objects);
    float excitement[kObjects] = {};
    float attention[kObjects] = {};
    float cameraAttention = 0.0f;
    const QMP::Vector3 hip(0.0f, 0.8f, 0.0f, 1.0f);
    const auto inView = [&hip](const QMP::Vector3& p) {
        QMP::Vector3 d = p - hip;
        const float m = d.magnitude();
        d = m > 0.0f ? d * (1.0f / m) : d;
        return d.z > -0.75f && std::fabs(d.y) < 0.85f;
    };
    const float dt = 1.0f / 30.0f;
    for (auto _ : state) {
        float best = 1.0f; // None
        int bestIndex = -1;
        const float camera = inView(QMP::Vector3(0.0f, 1.5f, 6.0f, 1.0f)) ? cameraAttention : 0.0f;
        if (camera > best) {
            best = camera;
            bestIndex = kObjects;
        }
        const float ground = inView(QMP::Vector3(0.0f, 0.0f, 1.0f, 1.0f)) && hip.y > 1.0f ? 1.0f : 0.0f;
        const float hazard = 0.0f;
        best = std::max({best, ground, hazard});
        for (int i = 0; i < kObjects; ++i) {
            const InterestSubject& s = objects[i].subject;
            const float p = inView(s.lookPoint) ? std::clamp(excitement[i] + attention[i], 0.0f, 1000.0f) : 0.0f;
            if (p > best) {
                best = p;
                bestIndex = i;
            }
            const float motion = 1000.0f * std::min(1.0f, s.linearSpeedSquared / 50.0f);
            attention[i] = std::max(0.0f, attention[i] - 75.0f * dt);
            const float rate = std::max(excitement[i], 50.0f) * dt;
            excitement[i] = excitement[i] < motion ? std::min(motion, excitement[i] + rate)
                                                   : std::max(motion, excitement[i] - rate);
        }
        cameraAttention = std::min(100.0f, cameraAttention + 5.0f * dt);
        benchmark::DoNotOptimize(bestIndex);
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_PlainPriorityLoop);

} // namespace

