// The hotspot manager's per-step work on 100 objects with four hotspots
// each plus the character's: one refresh, ten nearest-hotspot queries and
// one throw assist; against a plain baseline in the same run: the same
// points transformed into one flat array and searched the same way. Goal:
// the manager within 1.5x of the baseline.

#include "Environment/Hotspots/Hotspot.h"
#include "Environment/Hotspots/HotspotManager.h"
#include "Environment/Hotspots/HotspotsContainer.h"

#include "platform/physics/Math.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace pp = platform::physics;

namespace {

constexpr int kObjects = 100;
constexpr int kPerObject = 4;
constexpr int kQueries = 10;

// A point on a moving body, as an object's locator hotspot is.
class BodyHotspot final : public Hotspot {
public:
    BodyHotspot(const pp::Transform& pose, const pp::Vec3& local)
        : Hotspot(HotspotType::kThrowTarget | HotspotType::kGrabTarget, nullptr, 0), m_pose(&pose), m_local(local)
    {
    }
    void UpdatePosition() override
    {
        const pp::Vec3 p = m_pose->transform(m_local);
        position[0] = p.x;
        position[1] = p.y;
        position[2] = p.z;
        position[3] = 1.0f;
    }

private:
    const pp::Transform* m_pose;
    pp::Vec3 m_local;
};

struct Layout {
    Layout()
    {
        for (int o = 0; o < kObjects; ++o) {
            const float a = 0.37f * static_cast<float>(o);
            poses.push_back(pp::Transform(pp::Vec3{std::sin(a) * 8.0f, 0.5f, std::cos(a) * 6.0f},
                                          pp::Quat{0.0f, std::sin(a * 0.5f), 0.0f, std::cos(a * 0.5f)}));
        }
        for (int h = 0; h < kPerObject; ++h)
            locals.push_back(pp::Vec3{0.2f * static_cast<float>(h), 0.4f, -0.1f * static_cast<float>(h)});
    }
    void Move(int step)
    {
        for (int o = 0; o < kObjects; ++o)
            poses[static_cast<size_t>(o)].p.y = 0.5f + 0.001f * static_cast<float>((step + o) % 50);
    }
    std::vector<pp::Transform> poses;
    std::vector<pp::Vec3> locals;
    pp::Transform character{pp::Vec3{0.0f, 0.0f, 1.0f}};
};

void QueryPoint(int q, float out[4])
{
    out[0] = -6.0f + 1.3f * static_cast<float>(q);
    out[1] = 0.5f;
    out[2] = 0.5f * static_cast<float>(q % 3);
    out[3] = 1.0f;
}

void BM_HotspotManagerStep(benchmark::State& state)
{
    Layout layout;
    HotspotManager manager(-9.81f);
    std::vector<std::unique_ptr<HotspotsContainer>> containers;
    for (int o = 0; o < kObjects; ++o) {
        containers.push_back(std::make_unique<HotspotsContainer>());
        manager.RegisterContainer(containers.back().get());
    }
    for (int o = 0; o < kObjects; ++o)
        for (int h = 0; h < kPerObject; ++h)
            containers[static_cast<size_t>(o)]->AddHotspot(
                                       new BodyHotspot(layout.poses[static_cast<size_t>(o)],
                                                       layout.locals[static_cast<size_t>(h)]));
    HotspotsContainer character;
    character.AddHotspot(new BodyHotspot(layout.character, pp::Vec3{0.0f, 0.2f, 0.0f}));
    manager.RegisterContainer(&character);
    const float position[4] = {0.0f, 1.0f, 4.0f, 1.0f};
    const float velocity[4] = {1.0f, 3.0f, -4.0f, 1.0f};
    int step = 0;
    for (auto _ : state) {
        layout.Move(step++);
        manager.Update();
        for (int q = 0; q < kQueries; ++q) {
            float point[4];
            QueryPoint(q, point);
            benchmark::DoNotOptimize(manager.FindHotspot(point, 1.0f, nullptr, 0, 0));
        }
        float correction[4];
        benchmark::DoNotOptimize(manager.QueryHotspots(position, velocity, nullptr, correction));
        benchmark::DoNotOptimize(correction);
    }
}
BENCHMARK(BM_HotspotManagerStep);

// Baseline: every point transformed into one flat array, ten nearest-in-z
// searches within the x distance, and the throw's line search with the
// landing point over the same array.
void BM_FlatArrayStep(benchmark::State& state)
{
    Layout layout;
    std::vector<float> points(static_cast<size_t>(kObjects * kPerObject + 1) * 4);
    const float position[4] = {0.0f, 1.0f, 4.0f, 1.0f};
    const float velocity[4] = {1.0f, 3.0f, -4.0f, 1.0f};
    int step = 0;
    for (auto _ : state) {
        layout.Move(step++);
        size_t n = 0;
        for (const pp::Transform& pose : layout.poses) {
            for (const pp::Vec3& local : layout.locals) {
                const pp::Vec3 p = pose.transform(local);
                points[n++] = p.x;
                points[n++] = p.y;
                points[n++] = p.z;
                points[n++] = 1.0f;
            }
        }
        const pp::Vec3 c = layout.character.transform(pp::Vec3{0.0f, 0.2f, 0.0f});
        points[n++] = c.x;
        points[n++] = c.y;
        points[n++] = c.z;
        points[n++] = 1.0f;
        for (int q = 0; q < kQueries; ++q) {
            float point[4];
            QueryPoint(q, point);
            int best = -1;
            float bestZ = 0.0f;
            for (size_t i = 0; i < n; i += 4) {
                if (!(std::fabs(points[i] - point[0]) <= 1.0f))
                    continue;
                const float z = std::fabs(points[i + 2] - point[2]);
                if (best < 0 || z < bestZ) {
                    best = static_cast<int>(i);
                    bestZ = z;
                }
            }
            benchmark::DoNotOptimize(best);
        }
        const float g = -9.81f;
        const float t = -velocity[1] / g + std::sqrt(velocity[1] * velocity[1] / (g * g) - 2.0f * position[1] / g);
        const float h = std::sqrt(velocity[0] * velocity[0] + velocity[2] * velocity[2]);
        const float dir[3] = {velocity[0] / h, 0.0f, velocity[2] / h};
        const float landX = position[0] + velocity[0] * t, landZ = position[2] + velocity[2] * t;
        int best = -1;
        float bestD = 0.0f;
        for (size_t i = 0; i < n; i += 4) {
            const float d[3] = {points[i] - position[0], points[i + 1] - position[1], points[i + 2] - position[2]};
            if (!(std::fabs(d[0]) <= 5.0f))
                continue;
            const float along = d[0] * dir[0] + d[2] * dir[2];
            const float o0 = d[0] - along * dir[0], o1 = d[1], o2 = d[2] - along * dir[2];
            if (!(o0 * o0 + o1 * o1 + o2 * o2 <= 25.0f))
                continue;
            const float dx = points[i] - landX, dz = points[i + 2] - landZ;
            const float dist = dx * dx + dz * dz;
            if (best < 0 || dist < bestD) {
                best = static_cast<int>(i);
                bestD = dist;
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_FlatArrayStep);

} // namespace
