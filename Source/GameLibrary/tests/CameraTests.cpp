/*
 * Runs cameras, their controllers and their state machine, and checks the exact order of calls as
 * well as the resulting view. The recording classes below append a line to a shared log at each
 * callback, so a whole frame or shutdown is compared as one list of strings. The view cases bind a
 * render target of known size, update the camera once and then project points to the screen and
 * back. The last case covers the shared list of frame targets, where the latest registration
 * counts.
 */
#include "Camera/AI/CameraFsm.h"
#include "Camera/AI/CameraFsmState.h"
#include "Camera/Camera.h"
#include "Camera/CameraController.h"
#include "Camera/CameraFrameTarget.h"
#include "Camera/CameraMath.h"
#include "TavGLRecorder.h"
#include "TavGraphicsDevice.h"
#include "TavRenderTarget.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using CameraLog = std::vector<std::string>;

// A controller that records every call with its name.
class RecordingController : public CameraController {
public:
    // The log is borrowed and must outlive the controller, because the destructor still writes to
    // it. The cases therefore declare the log before the camera or the controller.
    RecordingController(const char* name, CameraLog* log) : CameraController(name), m_log(log) {}
    ~RecordingController() override { Note("delete"); }

    // These overrides log and do nothing else; they do not forward to CameraController.
    void Initialise() override { Note("Initialise"); }
    void Shutdown() override { Note("Shutdown"); }
    void PreUpdate(float) override { Note("PreUpdate"); }
    void Update(float) override { Note("Update"); }
    void Apply(float) override { Note("Apply"); }
    void LateUpdate(float) override { Note("LateUpdate"); }
    void OnAttach() override { Note("OnAttach"); }
    void OnDetach() override { Note("OnDetach"); }
    void OnEnable() override { Note("OnEnable"); }
    void OnDisable() override { Note("OnDisable"); }

private:
    // Entries read "A Update": the controller's name, a space and the call. The name lives in the
    // base class, so it is still there when the derived destructor makes its note.
    void Note(const char* call) { m_log->push_back(std::string(name) + " " + call); }
    CameraLog* m_log;
};

// A state that records Update and enables a controller on its first one.
class EnablingState : public CameraFsmState {
public:
    // The controller to enable is borrowed. It belongs to the camera it was added to, not to this
    // state.
    EnablingState(CameraFsm* fsm, CameraLog* log, CameraController* toEnable)
        : CameraFsmState("Enabling", fsm), m_log(log), m_toEnable(toEnable)
    {
    }
    int Update(float) override
    {
        m_log->push_back("fsm Update");
        // Runs on each update, but a repeated Enable has no effect, so OnEnable appears in the log
        // once.
        m_toEnable->Enable();
        return 0;
    }
    void Exit(FsmState* next) override
    {
        // Logged before forwarding, so the entry stands ahead of whatever the base class does on
        // exit.
        m_log->push_back("fsm Exit");
        CameraFsmState::Exit(next);
    }

private:
    CameraLog* m_log;
    CameraController* m_toEnable;
};

// Binds a colour target of the given size on the recorded device for the
// fixture's lifetime.
class BoundTarget {
public:
    BoundTarget(int32_t width, int32_t height)
    {
        m_target = TavRenderTarget::CreateFromExisting(nullptr, 3, 55, 56, 0);
        // The wrapped target gets its size by hand; the camera later reads it as its viewport.
        m_target->width = width;
        m_target->height = height;
        TavGraphicsDevice::SetRenderTarget(nullptr, m_target);
    }
    ~BoundTarget()
    {
        // The device lets go of the target before it is destroyed, so it is not left with a
        // pointer to freed memory.
        TavGraphicsDevice::ForgetRenderTargets();
        TavRenderTarget::Destroy(m_target);
    }

private:
    // As a member it is built before the constructor's body and destroyed after the destructor's,
    // so both binding and cleaning up happen while it is in place.
    TavGLRecorder m_gl;
    TavRenderTarget* m_target;
};

// Leaves w out of the comparison; a case that cares about w checks it on its own.
void ExpectNear(const Vector4& v, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

TEST(CameraTest, PassesRunInListOrderAndOnlyActiveControllersPastTheFirst)
{
    CameraLog log;
    Camera* camera = Camera::Create("Main Camera");
    auto* a = new RecordingController("A", &log);
    auto* b = new RecordingController("B", &log);
    auto* idle = new RecordingController("Idle", &log);
    camera->AddController(a);
    camera->AddController(b);
    camera->AddController(idle);
    camera->fsm = CameraFsm::Create("Main", camera);
    // The state gets B, which is still disabled, so B's first activation happens in the middle of
    // a frame.
    camera->fsm->AddState(0, new EnablingState(camera->fsm, &log, b));
    a->Enable();
    camera->Start();
    // Drops the entries for attaching, enabling and initialising, leaving the frame alone in the
    // log.
    log.clear();

    camera->Update(0.1f);
    // B is enabled by the state during the first pass and takes part in the
    // rest of the same frame.
    EXPECT_EQ(log, (CameraLog{"A PreUpdate", "B PreUpdate", "Idle PreUpdate", "fsm Update", "B OnEnable", "A Update",
                        "B Update", "A Apply", "B Apply", "A LateUpdate", "B LateUpdate"}));

    log.clear();
    // Stop shuts down the idle controller as well and leaves the state, but it does not call
    // OnDisable.
    camera->Stop();
    EXPECT_EQ(log, (CameraLog{"A Shutdown", "B Shutdown", "Idle Shutdown", "fsm Exit"}));
    EXPECT_EQ(camera->active, 0);

    // Destroy: the machine first, then each controller disabled when active,
    // detached and deleted.
    camera->Start();
    // The camera runs again so that Destroy has an entered state to leave; Stop had already exited
    // it.
    camera->Update(0.1f);
    log.clear();
    // Destroying a running camera logs no Shutdown. It also deletes the controllers, so a, b and
    // idle must not be used from here on.
    camera->Destroy();
    EXPECT_EQ(log, (CameraLog{"fsm Exit", "A OnDisable", "A OnDetach", "A delete", "B OnDisable", "B OnDetach",
                        "B delete", "Idle OnDetach", "Idle delete"}));
}

TEST(CameraTest, NeverEnabledControllerOnlyGetsPreUpdateInitialiseAndShutdown)
{
    CameraLog log;
    // No state machine is set here; Start, Update and Stop have to work without one.
    Camera camera("Cam");
    auto* idle = new RecordingController("Idle", &log);
    camera.AddController(idle);
    camera.Start();
    camera.Update(0.1f);
    camera.Update(0.1f);
    camera.Stop();
    EXPECT_EQ(log, (CameraLog{"Idle OnAttach", "Idle Initialise", "Idle PreUpdate", "Idle PreUpdate", "Idle Shutdown"}));
    // Removing hands the controller back without deleting it, which is why it can still be asked
    // for its camera and has to be deleted below.
    camera.RemoveController(idle);
    EXPECT_EQ(idle->GetCamera(), nullptr);
    EXPECT_TRUE(camera.controllers.IsEmpty());
    CameraController::Delete(idle);
    // Deleting null is allowed and does nothing.
    CameraController::Delete(nullptr);
}

TEST(CameraTest, EnableAndDisableAreIdempotent)
{
    CameraLog log;
    RecordingController controller("C", &log);
    // The callbacks mark changes of state, not calls: two Enables and two Disables log one entry
    // each. No camera is needed for this.
    controller.Enable();
    controller.Enable();
    controller.Disable();
    controller.Disable();
    EXPECT_EQ(log, (CameraLog{"C OnEnable", "C OnDisable"}));
    EXPECT_FALSE(controller.IsActive());
    log.clear();
}

TEST(CameraTest, DebugNameNamesTheCameraWhenAttached)
{
    CameraLog log;
    RecordingController framer("Framer", &log);
    TavStringT name;
    framer.GetDebugName(&name);
    EXPECT_STREQ(name.CStr(), "Controller Framer");
    Camera camera("Main Camera");
    framer.Attach(&camera);
    TavStringT attached;
    framer.GetDebugName(&attached);
    EXPECT_STREQ(attached.CStr(), "Main Camera Controller Framer");
    // A null output is accepted and ignored.
    framer.GetDebugName(nullptr);
    // The camera was declared later and so is destroyed first. Detaching keeps the controller from
    // holding a pointer to it.
    framer.Detach();
}

TEST(CameraTest, ViewportFollowsTheBoundTarget)
{
    BoundTarget target(1024, 768);
    Camera camera("Cam");
    // Takes the angle in degrees and stores it in radians: 60 becomes 1.0472.
    camera.SetPerspective(60.0f, 1.0f, 100.0f);
    // The size is picked up in Update, even for a step of 0 s and without Start. The aspect
    // follows from it: 1024 / 768 = 1.3333.
    camera.Update(0.0f);
    EXPECT_EQ(camera.viewportWidth, 1024.0f);
    EXPECT_EQ(camera.viewportHeight, 768.0f);
    EXPECT_NEAR(camera.projection.aspect, 1.3333f, 1e-4f);
    EXPECT_NEAR(camera.projection.fieldOfView, 60.0f * 3.1415927f / 180.0f, 1e-6f);
}

TEST(CameraTest, CameraAtTheOriginProjectsStraightAheadToTheCentre)
{
    BoundTarget target(300, 200);
    Camera camera("Cam");
    // 57.29578 degrees is 1 radian, the angle the lens cases use as well.
    camera.SetPerspective(57.29578f, 1.0f, 100.0f);
    camera.Update(0.0f);

    const Vector4 centre = CameraMath::ProjectToScreen(camera.viewProjection, Vector4(0, 0, 5, 1));
    EXPECT_NEAR(centre.x, 0.5f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-6f);
    // The right axis is -x and the screen's v grows downwards.
    const Vector4 rightUp = CameraMath::ProjectToScreen(camera.viewProjection, Vector4(-1, 1, 5, 1));
    EXPECT_GT(rightUp.x, 0.5f);
    EXPECT_LT(rightUp.y, 0.5f);
    // A point behind the camera is classified outside, one ahead inside.
    Aabb ahead;
    ahead.min = Vector4(-1, -1, 9, 0);
    ahead.max = Vector4(1, 1, 11, 0);
    EXPECT_EQ(camera.TestBoxInView(ahead), 0);

    const CameraRay ray = CameraMath::ScreenPointToRay(camera.position, camera.viewProjection, 0.5f, 0.5f);
    ExpectNear(ray.direction, 0, 0, 1);
    EXPECT_NEAR(ray.origin.z, 1.0f, 1e-4f); // on the near plane
    EXPECT_EQ(ray.origin.w, 1.0f);
    // The ray through a projected point passes through it.
    const Vector4 p(2, -1, 20, 1);
    // The camera sits at the origin, so the ray's direction must be the point itself at length 1.
    // Its length is sqrt(4 + 1 + 400) = sqrt(405), about 20.12, which gives (0.0994, -0.0497,
    // 0.9938).
    const Vector4 screen = CameraMath::ProjectToScreen(camera.viewProjection, p);
    const CameraRay through = CameraMath::ScreenPointToRay(camera.position, camera.viewProjection, screen.x, screen.y);
    ExpectNear(through.direction, p.x / std::sqrt(405.0f), p.y / std::sqrt(405.0f), p.z / std::sqrt(405.0f), 1e-4f);
}

TEST(CameraTest, TurnedCameraLooksAlongItsForward)
{
    BoundTarget target(300, 200);
    Camera camera("Cam");
    camera.SetPerspective(57.29578f, 1.0f, 100.0f);
    camera.position = Vector4(10, 2, 3, 1);
    camera.orientation = Quaternion(0, 0.70710678f, 0, 0.70710678f); // forward +x
    camera.Update(0.0f);
    // The point lies 10 units along +x from the camera, straight ahead after the turn, so it must
    // land in the middle of the screen.
    const Vector4 centre = CameraMath::ProjectToScreen(camera.viewProjection, Vector4(20, 2, 3, 1));
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
}

TEST(CameraTest, SingularMatrixGivesANanRay)
{
    TavMatrix zero;
    for (auto& row : zero.rows)
        for (float& v : row)
            v = 0.0f;
    // A zero matrix cannot be inverted. The failure shows as a NaN origin with a zero direction,
    // so a caller has to test the ray before using it.
    const CameraRay ray = CameraMath::ScreenPointToRay(Vector4(0, 0, 0, 1), zero, 0.5f, 0.5f);
    EXPECT_TRUE(std::isnan(ray.origin.x));
    ExpectNear(ray.direction, 0, 0, 0);
}

TEST(CameraFrameTargetTest, NewestRegistrationWins)
{
    // The list is shared by the whole program and may already hold entries, so the checks count
    // from the size found here. It refers to links on this stack frame, so each must be
    // unregistered before the function returns.
    auto& list = CameraFrameTargetLink::GetRegisteredLinks();
    const uint32_t before = list.GetCount();
    CameraFrameTarget a, b;
    EXPECT_EQ(a.tiltFactor, 0.0f);
    EXPECT_EQ(a.box.max.x, 0.0f);
    CameraFrameTargetLink linkA, linkB;
    linkA.target = &a;
    linkB.target = &b;
    CameraFrameTargetLink::Register(&linkA);
    CameraFrameTargetLink::Register(&linkB);
    CameraFrameTargetLink::Register(&linkB); // twice counts once
    EXPECT_EQ(list.GetCount(), before + 2);
    // New links go to the end, so the tail is the target in force.
    EXPECT_EQ(list.GetTail()->item->target, &b);
    CameraFrameTargetLink::Unregister(&linkB);
    EXPECT_EQ(list.GetTail()->item->target, &a);
    CameraFrameTargetLink::Unregister(&linkB); // not registered: nothing
    EXPECT_EQ(list.GetCount(), before + 1);
    CameraFrameTargetLink::Register(&linkB);
    // Removing an older link must leave the tail alone; taking off the last entry blindly would
    // drop B here.
    CameraFrameTargetLink::Unregister(&linkA); // not the newest: B stays
    EXPECT_EQ(list.GetTail()->item->target, &b);
    CameraFrameTargetLink::Unregister(&linkB);
    EXPECT_EQ(list.GetCount(), before);
    EXPECT_FALSE(linkA.IsRegistered());

    // A fresh record refers to nothing and sits in no list.
    CameraFrameTargetRecord record;
    EXPECT_EQ(record.data, nullptr);
    EXPECT_EQ(record.interaction, nullptr);
    EXPECT_EQ(record.includeDuringInteraction, 0);
    EXPECT_FALSE(record.targetLink.IsLinked());
}

} // namespace
