// The main camera's per-frame cost with the framer on ten moving records,
// against a plain baseline in the same run: measuring those records' box
// corners against six frustum planes once. Goal: the camera update within
// 4x of the baseline.
//
// The floor-edge keeper that follows every camera pass, moving the camera
// every time (its dearest case), against rebuilding the same camera's
// view-projection alone. Goal: within 3x of the baseline (2.3x when it
// landed: the two corner rays and the tangent of the half angle).

#include "Camera/Camera.h"
#include "Camera/CameraFrameTarget.h"
#include "Camera/CameraProjection.h"
#include "CameraManager.h"
#include "Controllers/CameraControllerFramer.h"
#include "MarginBounds.h"
#include "TavGLRecorder.h"
#include "TavGraphicsDevice.h"
#include "TavRenderTarget.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 10;

struct Scene {
    Scene()
    {
        target = TavRenderTarget::CreateFromExisting(nullptr, 3, 55, 56, 0);
        target->width = 1500;
        target->height = 1000;
        TavGraphicsDevice::SetRenderTarget(nullptr, target);
        camera = Camera::Create("Main Camera");
        camera->SetPerspective(57.29578f, 1.0f, 100.0f);
        camera->position = Vector4(0, 2, 20, 1);
        camera->orientation = Quaternion(0, 1, 0, 0);
        framer = CameraControllerFramer::Create();
        framer->fieldOfViewFraction = 0.95f;
        framer->acceleration = 3.0f;
        framer->maxSpeed = 5.0f;
        camera->AddController(framer);
        framer->Enable();
        level.box.min = Vector4(-30, -5, -10, 0);
        level.box.max = Vector4(30, 20, 40, 0);
        link.target = &level;
        CameraFrameTargetLink::Register(&link);
        for (int i = 0; i < kRecords; ++i) {
            bounds.push_back(std::make_unique<ObjectMarginBounds>());
            records.push_back(std::make_unique<CameraFrameTargetRecord>());
            CameraControllerFramer::AddFrameTarget(framer, records.back().get(), bounds.back().get(), i == 0);
        }
        Move(0);
    }
    ~Scene()
    {
        CameraFrameTargetLink::Unregister(&link);
        camera->Destroy();
        TavGraphicsDevice::ForgetRenderTargets();
        TavRenderTarget::Destroy(target);
    }

    // The records wander a little every frame.
    void Move(int frame)
    {
        for (int i = 0; i < kRecords; ++i) {
            const float s = std::sin(0.05f * static_cast<float>(frame) + static_cast<float>(i));
            Aabb& box = bounds[i]->bounds;
            box.min = Vector4(-6.0f + 1.2f * i + s, s, -2.0f + 0.3f * i, 0);
            box.max = Vector4(box.min.x + 1.0f, box.min.y + 1.5f, box.min.z + 1.0f, 0);
        }
    }

    TavGLRecorder gl;
    TavRenderTarget* target = nullptr;
    Camera* camera = nullptr;
    CameraControllerFramer* framer = nullptr;
    CameraFrameTarget level;
    CameraFrameTargetLink link;
    std::vector<std::unique_ptr<ObjectMarginBounds>> bounds;
    std::vector<std::unique_ptr<CameraFrameTargetRecord>> records;
};

void BM_CameraUpdateWithFramer(benchmark::State& state)
{
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        scene.Move(++frame);
        scene.camera->Update(1.0f / 30.0f);
        benchmark::DoNotOptimize(scene.camera->position);
    }
}
BENCHMARK(BM_CameraUpdateWithFramer);

// Baseline: the records' corners against six world-space planes, once.
void BM_CornersAgainstSixPlanes(benchmark::State& state)
{
    Scene scene;
    Plane planes[6];
    Frustum::Build(scene.camera->projection, TargetPose(scene.camera->position, scene.camera->orientation), planes);
    int frame = 0;
    for (auto _ : state) {
        scene.Move(++frame);
        float nearest = 1e30f;
        for (const auto& bounds : scene.bounds) {
            Vector4 corners[8];
            bounds->bounds.GetCorners(corners);
            for (const Plane& plane : planes)
                for (const Vector4& corner : corners)
                    nearest = std::min(nearest, plane.GetDistance(corner));
        }
        benchmark::DoNotOptimize(nearest);
    }
}
BENCHMARK(BM_CornersAgainstSixPlanes);

// A camera at the back of the courtyard's box, looking down the courtyard,
// its bottom edge meeting the ground in front of the floor's edge at z 6.
void BM_KeepFloorEdgeOutOfView(benchmark::State& state)
{
    Scene scene;
    scene.camera->orientation = Quaternion(0.0f, 1.0f, 0.0f, -4.371139e-8f);
    for (auto _ : state) {
        scene.camera->position = Vector4(0.0f, 1.8f, 15.17f, 1.0f);
        benchmark::DoNotOptimize(CameraManager::KeepFloorEdgeOutOfView(*scene.camera, 6.0f));
        benchmark::DoNotOptimize(scene.camera->position);
    }
}
BENCHMARK(BM_KeepFloorEdgeOutOfView);

// Baseline: the same camera moved and its view-projection rebuilt.
void BM_MoveAndRebuildViewProjection(benchmark::State& state)
{
    Scene scene;
    scene.camera->orientation = Quaternion(0.0f, 1.0f, 0.0f, -4.371139e-8f);
    for (auto _ : state) {
        scene.camera->position = Vector4(0.0f, 1.8f, 15.17f, 1.0f);
        benchmark::DoNotOptimize(scene.camera->position);
        scene.camera->position.z -= 1.0f;
        scene.camera->UpdateViewProjection();
        benchmark::DoNotOptimize(scene.camera->position);
    }
}
BENCHMARK(BM_MoveAndRebuildViewProjection);

} // namespace
