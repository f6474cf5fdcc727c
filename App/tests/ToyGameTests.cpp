// The toys in the whole program, headless: three balloons tied to a crate by
// the debug command carry it up and hold it at its balloons' target height;
// each balloon is drawn in its colour; a ball gun set down beside the Tumbo
// turns to it (its drawn turret with it) and fires a tennis ball towards it;
// a tapped snow machine makes it snow; a ball gun is what the Tumbo goes to
// look at when it investigates.

#include "GameStates.h"
#include "GameStateFunctions.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"
#include "HintBubble.h"
#include "ObjectOnScreen.h"

#include "AIDirector.h"
#include "AnimNetworkDef.h"
#include "AnimNetworkInstance.h"
#include "Audio/AudioEvent.h"
#include "Audio/ObjectAudio.h"
#include "Awning/Awning.h"
#include "BallGun/BallGun.h"
#include "BallGun/BallGunCharacter.h"
#include "Balloon/Balloon.h"
#include "CameraManager.h"
#include "CameraUtilities.h"
#include "GLContext.h"
#include "Character/Tumbo/Tumbo.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameBalloonWiring.h"
#include "GameRenderWiring.h"
#include "GameWorld.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "IceRink/IceRink.h"
#include "Routines/Routine_Skating.h"
#include "GameDebugCommands.h"
#include "Particle/ParticleEffect.h"
#include "SnowMachine/SnowMachine.h"

#include "TavAppCallback.h"

#include "KR/AttribAddress.h"
#include "KR/NetworkDef.h"
#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace toygame {

namespace pp = platform::physics;

void Frames(platform::shell::HeadlessDriver& driver, int frames)
{
    driver.Step(2 * frames);
}

// Degrees between two headings given in radians, 0 to 180.
float Apart(float a, float b)
{
    const float d = std::fmod(std::fabs(a - b) * 180.0f / 3.14159265f, 360.0f);
    return std::min(d, 360.0f - d);
}

void Open(const char* address)
{
    TavAppCallbackData url{};
    url.text = address;
    TavAppCallback::Call(kTavAppEventOpenUrl, &url);
}

TEST(ToyGameTest, ThreeBalloonsCarryACrateAndABallGunFiresAtTheTumbo)
{
    tavtest::HeadlessGame game{{.pixelWidth = 480, .pixelHeight = 320, .overlay = false}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
    Frames(game.Driver(), 30);

    // The crate: three balloons tied to its top, as the J key asks.
    const int32_t before = Balloon::GetListCount();
    Open(kBalloonCrateCommandURL);
    ASSERT_EQ(Balloon::GetListCount(), before + 3);
    Balloon* first = Balloon::GetFirst();
    while (first && first->GetAttachKind() != Balloon::kAttachObject)
        first = first->GetNext();
    ASSERT_NE(first, nullptr);
    const DynamicObject* crate = static_cast<const DynamicObject*>(first->GetHolder());
    ASSERT_EQ(Balloon::CountAttachedBalloons(crate, ""), 3);
    const float start = crate->GetPhysics()->GetRootPosition().y;
    float highest = start;
    for (int i = 0; i < 12; ++i) {
        Frames(game.Driver(), 30);
        highest = std::max(highest, crate->GetPhysics()->GetRootPosition().y);
    }
    const float target = first->GetAnchorTargetHeight();
    EXPECT_GT(target, 1.0f);
    EXPECT_GT(highest, start + 0.8f);
    // Held: its string's end near the target, neither rising nor falling.
    EXPECT_NEAR(first->GetAnchor().y, target, 0.25f);
    auto* body = static_cast<pp::RigidDynamic*>(crate->GetPhysics()->GetRootActor());
    EXPECT_LT(std::fabs(body->linearVelocity().y), 0.3f);

    // The frame shows each balloon in its own colour where it floats: red,
    // blue and pink (the three kinds the command ties).
    Frames(game.Driver(), 1);
    platform::gl::PixelImage image;
    ASSERT_TRUE(tavtest::ReadPicture(image));
    // Where each balloon's sphere is drawn: its middle, 0.15 m above the knot.
    struct Drawn {
        int x, y, colour;
    };
    std::vector<Drawn> drawn;
    for (Balloon* b = Balloon::GetFirst(); b; b = b->GetNext()) {
        if (b->GetHolder() != crate)
            continue;
        const pp::Vec3 knot = b->GetBody()->globalPose().p;
        Vector4 at;
        ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera,
                                                         Vector4(knot.x, knot.y + 0.15f, knot.z, 1.0f),
                                                         static_cast<float>(image.width),
                                                         static_cast<float>(image.height), &at));
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        ASSERT_TRUE(x >= 0 && x < image.width && y >= 0 && y < image.height) << x << "," << y;
        drawn.push_back({x, y, b->GetColourIndex()});
    }
    // The balloons float close together and one may hide most of another
    // from the camera: each colour shows near some balloon's middle.
    const auto shows = [&](bool (*colour)(int r, int g, int b)) {
        for (const Drawn& d : drawn)
            for (int dy = -10; dy <= 10; ++dy)
                for (int dx = -10; dx <= 10; ++dx) {
                    const int px = d.x + dx, py = d.y + dy;
                    if (px < 0 || py < 0 || px >= image.width || py >= image.height)
                        continue;
                    const uint32_t pixel = image.PixelAt(px, py);
                    if (colour(pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF))
                        return true;
                }
        return false;
    };
    for (const Drawn& d : drawn) {
        SCOPED_TRACE(d.colour);
        switch (d.colour) {
        case 0: EXPECT_TRUE(shows([](int r, int g, int bl) { return r > 2 * g + 40 && r > 2 * bl + 40; })); break;
        case 1: EXPECT_TRUE(shows([](int r, int g, int bl) { return bl > r + 120 && g > r + 60; })); break;
        case 2: EXPECT_TRUE(shows([](int r, int g, int bl) { return r > g + 60 && bl > g + 40 && r > 150; })); break;
        default: ADD_FAILURE() << "colour " << d.colour;
        }
    }

    // The ball gun: set down 3 m to the Tumbo's side, tapped, it fires.
    auto* gun = dynamic_cast<BallGun*>(GameBalloonWiring::PlaceBallGun());
    ASSERT_NE(gun, nullptr);
    // It plays its own network.
    ASSERT_NE(gun->GetCharacter(), nullptr);
    gun->GetCharacter()->SetParameter("ControlParameters|turn", 0.0f);
    gun->OnTapped();
    const auto* tumbo = dynamic_cast<const Tumbo*>(GameWorld::GetPlayerCharacter());
    ASSERT_NE(tumbo, nullptr);
    // The ball leaves along a line that passes close to the Tumbo, which
    // stands (or lies) 3 m the other way along x. The gun aims at the hips
    // or at the head, one or the other by chance, and a lying Tumbo's head
    // is half a metre from its hips: the line is measured against the nearer
    // of the two. Its line as it leaves, not its path: where the Tumbo has
    // wandered by chance, the courtyard's crate stack may stand between the
    // two, and the ball bounces off it.
    float closest = 1e9f;
    std::vector<DynamicObject*> balls;
    // The drawn barrels stretch with the shot (the model is made on the
    // gun's first drawn frame); the ball leaves from the gun's head, 0.55 m
    // above its root.
    const Tav3dSubInstance* barrel = nullptr;
    const Tav3dSubInstance* turret = nullptr;
    const Tav3dSubInstance* head = nullptr;
    float longest = 0.0f;
    float facingAtShot = 0.0f;
    float offAtShot = 180.0f;
    float gunRoot[4];
    gun->GetRootPosition(gunRoot);
    bool seen = false;
    for (int frame = 0; frame < 75; ++frame) {
        Frames(game.Driver(), 1);
        if (GameRenderObject* renderer =
                barrel ? nullptr : GameRenderWiring::FindObjectRenderer(game.RenderPart(), gun))
            if (Tav3dInstance* model = renderer->GetFirstInstance(GameRenderable::kOpaquePass)) {
                barrel = model->FindSubScene("Barrel_A");
                turret = model->FindSubScene("Turret");
                head = model->FindSubScene("Head");
            }
        if (barrel)
            longest = std::max(longest, barrel->scale[2]);
        balls.clear();
        DynamicObject::FindAllBySpecName(&balls, "TennisBall");
        if (balls.empty())
            continue;
        const pp::Vec3 ball = balls[0]->GetPhysics()->GetRootPosition();
        if (!seen && turret) {
            // As the ball leaves, the drawn turret faces what it aims at:
            // its node's forward axis (in the model) turned with the gun.
            const pp::Vec3 forward = gun->GetPhysics()->GetRootOrientation().rotate(
                pp::Vec3{turret->worldMatrix.rows[2][0], turret->worldMatrix.rows[2][1], turret->worldMatrix.rows[2][2]});
            facingAtShot = std::atan2(forward.x, forward.z);
            for (const int32_t tracker : {Tumbo::kTrackerHip, Tumbo::kTrackerCowl}) {
                const QMP::Vector3 at = tumbo->GetJointTracker(tracker).GetPosition();
                offAtShot = std::min(offAtShot, Apart(facingAtShot, std::atan2(at.x - gunRoot[0], at.z - gunRoot[2])));
            }
        }
        if (!seen) {
            // Its first frame out: one step (a third of a metre) from where
            // it left, with nothing touched yet.
            seen = true;
            EXPECT_LT(std::hypot(ball.x - gunRoot[0], ball.y - (gunRoot[1] + 0.55f), ball.z - gunRoot[2]), 0.4f);
            const pp::Vec3 v =
                static_cast<const pp::RigidDynamic*>(balls[0]->GetPhysics()->GetRootActor())->linearVelocity();
            const float speed = std::hypot(v.x, v.z);
            ASSERT_GT(speed, 1.0f);
            for (const int32_t tracker : {Tumbo::kTrackerHip, Tumbo::kTrackerCowl}) {
                const QMP::Vector3 at = tumbo->GetJointTracker(tracker).GetPosition();
                const float dx = at.x - ball.x, dz = at.z - ball.z;
                // Ahead of the ball: its distance off the line.
                if (dx * v.x + dz * v.z > 0.0f)
                    closest = std::min(closest, std::fabs(dx * v.z - dz * v.x) / speed);
            }
        }
    }
    EXPECT_EQ(gun->GetShots(), 1);
    // Its network's turret turned from straight ahead to face the Tumbo.
    EXPECT_GT(std::fabs(gun->GetCharacter()->GetParameter("ControlParameters|turn")), 45.0f);
    ASSERT_EQ(balls.size(), 1u);
    // Within the shot's own spread (a twentieth of its speed on each axis).
    EXPECT_LT(closest, 0.5f);
    ASSERT_NE(barrel, nullptr);
    EXPECT_GT(longest, 1.2f);
    // The drawn turret faces the Tumbo, off the gun's own axis, and its head
    // is raised for the arc: the model's nodes take the network's turn and
    // tilt.
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(head, nullptr);
    EXPECT_LT(offAtShot, 15.0f) << "the drawn turret faced " << facingAtShot << " rad";
    EXPECT_NEAR(turret->worldMatrix.rows[2][1], 0.0f, 0.02f);
    // Straight ahead would be the gun's own forward, 45 degrees or more from
    // the Tumbo.
    const pp::Vec3 ahead = gun->GetPhysics()->GetRootOrientation().rotate(pp::Vec3{0.0f, 0.0f, 1.0f});
    EXPECT_GT(Apart(facingAtShot, std::atan2(ahead.x, ahead.z)), 45.0f);
    const float headLength =
        std::hypot(head->worldMatrix.rows[2][0], head->worldMatrix.rows[2][1], head->worldMatrix.rows[2][2]);
    EXPECT_GT(head->worldMatrix.rows[2][1] / headLength, 0.1f);
    // A crank turns the handle over the gun's idle and asks for its sound.
    AudioEvent* crank = ObjectAudio::FindEvent(&gun->GetAudio(), TavHashId("Crank"));
    ASSERT_NE(crank, nullptr);
    // A gun still playing a shot or one of its moods takes the crank once
    // it is back in its idle.
    bool accepted = false;
    for (int i = 0; i < 240 && !accepted; ++i) {
        accepted = gun->GetCharacter()->Request("Crank");
        if (!accepted)
            Frames(game.Driver(), 1);
    }
    EXPECT_TRUE(accepted) << "the gun never took a crank";
    bool cranked = false;
    for (int i = 0; i < 40 && !cranked; ++i) {
        Frames(game.Driver(), 1);
        cranked = crank->GetInstance() != nullptr;
    }
    EXPECT_TRUE(cranked);

    // A snow machine, tapped, makes it snow over the courtyard; tapped
    // again, the snow stops but stays made.
    auto* machine = dynamic_cast<SnowMachine*>(GameBalloonWiring::PlaceSnowMachine());
    ASSERT_NE(machine, nullptr);
    const int32_t effects = ParticleEffect::GetCount();
    machine->OnTapped();
    Frames(game.Driver(), 10);
    EXPECT_TRUE(machine->GetSnow().SnowRunning());
    EXPECT_EQ(ParticleEffect::GetCount(), effects + 8);
    machine->OnTapped();
    EXPECT_FALSE(machine->GetSnow().SnowRunning());
    EXPECT_EQ(ParticleEffect::GetCount(), effects + 8);
    // 2.2 s after the first switch-on the smoke overlay covers the view,
    // once; it fades and goes by itself.
    bool smoke = false;
    for (int i = 0; i < 90 && !smoke; ++i) {
        Frames(game.Driver(), 1);
        smoke = GameStates::IsSmokeMovieLoaded();
    }
    EXPECT_TRUE(smoke);
    EXPECT_TRUE(machine->GetSnow().SmokePlayed());
    bool cleared = false;
    for (int i = 0; i < 120 && !cleared; ++i) {
        Frames(game.Driver(), 1);
        cleared = !GameStates::IsSmokeMovieLoaded();
    }
    EXPECT_TRUE(cleared);
    machine->OnTapped();
    Frames(game.Driver(), 90);
    EXPECT_FALSE(GameStates::IsSmokeMovieLoaded());
}

// A ball gun set down in the courtyard is what the Tumbo goes to look at
// when its idle turns to investigating (before any animal): it turns to the
// gun and plays its own close look at it, and the gun fires at it.
TEST(ToyGameTest, ABallGunSetDownIsWhatTheTumboInvestigatesAndItFiresAtIt)
{
    tavtest::HeadlessGame game{{.pixelWidth = 480, .pixelHeight = 320, .overlay = false}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
    Frames(game.Driver(), 30);
    auto* gun = dynamic_cast<BallGun*>(GameBalloonWiring::PlaceBallGun());
    ASSERT_NE(gun, nullptr);
    Frames(game.Driver(), 30);
    Tumbo* tumbo = dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
    ASSERT_NE(tumbo, nullptr);
    AIDirector* director = AIDirector::Of(tumbo);
    ASSERT_NE(director, nullptr);
    AnimNetworkInstance* instance = tumbo->GetNetworkInstance();
    ASSERT_NE(instance, nullptr);
    const uint16_t look = instance->GetDefinition()->GetNetworkDef()->getNodeIDFromNodeName(
        "AnimationStates|Routines|Investigate|_25009_BallGun_Investigation");
    ASSERT_NE(look, KR::kInvalidNodeID);

    // The Tumbo steps round to the gun, walks the three metres to it from
    // standing and looks: some eight or nine seconds.
    ASSERT_NE(director->RequestInvestigate(), nullptr);
    bool looked = false;
    float facingOff = 180.0f;
    for (int frame = 0; frame < 12 * 30 && !(looked && gun->GetShots() > 0); ++frame) {
        Frames(game.Driver(), 1);
        if (instance->IsNodeActive(look) && !looked) {
            looked = true;
            float root[4];
            gun->GetRootPosition(root);
            const QMP::Vector3 at = tumbo->GetRootPosition();
            const QMP::Quat turn = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetOrientation();
            // The hips' forward axis.
            const QMP::Vector3 forward = turn.rotateVector(QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f));
            facingOff = Apart(std::atan2(forward.x, forward.z), std::atan2(root[0] - at.x, root[2] - at.z));
        }
    }
    EXPECT_TRUE(looked) << "the Tumbo never looked at the gun";
    EXPECT_LT(facingOff, 30.0f) << "it looked away from the gun";
    EXPECT_GE(gun->GetShots(), 1) << "the gun did not fire at the Tumbo";
}

// A balloon blown up at a tap grows up from its knot in its colour: a small
// red balloon at a third of its air, a full one 0.3 m wide and a little
// taller at the end, drawn over the ground where it was tapped.
TEST(ToyGameTest, ABalloonBlownUpAtATapGrowsFromItsKnotInItsColour)
{
    tavtest::HeadlessGame game{{.pixelWidth = 480, .pixelHeight = 320, .overlay = false}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
    Frames(game.Driver(), 30);
    const auto* tumbo = dynamic_cast<const Tumbo*>(GameWorld::GetPlayerCharacter());
    ASSERT_NE(tumbo, nullptr);
    const QMP::Vector3 hips = tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    const Camera* camera = CameraManager::GetRegistry().mainCamera;
    // A spot of ground 1.5 m to the Tumbo's side, a little towards the
    // camera, tapped; the debug command blows a red balloon up there.
    const Vector4 spot(hips.x - 0.9f, 0.0f, hips.z + 0.3f, 1.0f);
    Vector4 tap;
    ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(camera, spot, &tap));
    game.Driver().TouchBegan(1, {tap.x, tap.y});
    game.Driver().Step(2);
    game.Driver().TouchEnded(1);
    game.Driver().Step(2);
    const int32_t before = Balloon::GetListCount();
    Open(kBalloonAtTapCommandURL);
    ASSERT_EQ(Balloon::GetListCount(), before + 1);
    Balloon* balloon = Balloon::GetFirst();
    while (balloon && balloon->GetNext())
        balloon = balloon->GetNext();
    ASSERT_NE(balloon, nullptr);
    const pp::Vec3 knot = balloon->GetBody()->globalPose().p;
    ASSERT_LT(std::hypot(knot.x - spot.x, knot.z - spot.z), 0.2f);

    // Each frame while it grows: the red pixels over the knot, and the
    // highest of them, against where the shape's top should be.
    struct Seen {
        float inflation;
        int count;
        int top; // pixel row, y down; -1 without any
        bool released;
    };
    std::vector<Seen> seen;
    platform::gl::PixelImage image;
    for (int frame = 0; frame < 40 && !balloon->IsActive(); ++frame) {
        Frames(game.Driver(), 1);
        ASSERT_TRUE(tavtest::ReadPicture(image));
        Vector4 base, high;
        ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(camera, Vector4(knot.x, knot.y, knot.z, 1.0f),
                                                         static_cast<float>(image.width),
                                                         static_cast<float>(image.height), &base));
        ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(camera, Vector4(knot.x, knot.y + 0.5f, knot.z, 1.0f),
                                                         static_cast<float>(image.width),
                                                         static_cast<float>(image.height), &high));
        const int half = static_cast<int>(base.y - high.y) / 2 + 2;
        Seen s{balloon->GetInflation(), 0, -1, balloon->IsActive()};
        for (int y = std::max(0, static_cast<int>(high.y)); y <= std::min(image.height - 1, static_cast<int>(base.y) + 2);
             ++y)
            for (int x = std::max(0, static_cast<int>(base.x) - half);
                 x <= std::min(image.width - 1, static_cast<int>(base.x) + half); ++x) {
                const uint32_t pixel = image.PixelAt(x, y);
                const int r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
                if (r > 2 * g + 40 && r > 2 * b + 40) {
                    ++s.count;
                    if (s.top < 0 || y < s.top)
                        s.top = y;
                }
            }
        seen.push_back(s);
    }
    ASSERT_TRUE(balloon->IsActive());
    // Where the top of the balloon's shape is drawn at an inflation: the
    // three shapes' heights (0.15, 0.6 and 1.05 of 0.3 m) blended.
    const auto topAt = [&](float f) {
        const float a = std::min(1.0f, 2.0f * f), b = std::min(1.0f, 2.0f * f - 1.0f);
        const float scale = f < 0.5f ? 0.15f * (1.0f - a) + 0.6f * a : 0.6f * (1.0f - b) + 1.05f * b;
        Vector4 top;
        EXPECT_TRUE(CameraUtilities::WorldToScreenPixels(camera, Vector4(knot.x, knot.y + 0.3f * scale, knot.z, 1.0f),
                                                         static_cast<float>(image.width),
                                                         static_cast<float>(image.height), &top));
        return top.y;
    };
    // The full balloon as its blowing up ends, before it is let go: the bar
    // that comes with the release covers the bottom middle of the view, where
    // the camera, following the Tumbo on its walk to the tapped spot, may by
    // then show the balloon.
    const Seen* small = nullptr;
    const Seen* full = nullptr;
    for (const Seen& s : seen) {
        if (!small && s.inflation >= 0.3f && s.inflation <= 0.45f)
            small = &s;
        if (s.inflation >= 0.99f && !s.released)
            full = &s;
    }
    ASSERT_NE(small, nullptr);
    ASSERT_NE(full, nullptr);
    // In its colour (a shape drawn without its blend targets shows white).
    EXPECT_GT(small->count, 0) << small->inflation;
    EXPECT_GT(full->count, 3 * small->count) << small->count << " " << full->count;
    // The shape's top where the blended shape puts it, give or take the
    // frame the weights trail the inflation by.
    EXPECT_NEAR(static_cast<float>(small->top), topAt(small->inflation - 0.02f), 4.0f) << small->inflation;
    EXPECT_NEAR(static_cast<float>(full->top), topAt(1.0f), 3.0f);
}

// An awning set down beside the Tumbo throws back a ball dropped on it: the
// ball lands on the canvas, never passes through, and is sent back up; the
// canvas wobbles on its corner joints.
TEST(ToyGameTest, AnAwningThrowsBackABallDroppedOnIt)
{
    tavtest::HeadlessGame game{{.pixelWidth = 480, .pixelHeight = 320, .overlay = false, .chanceSecond = tavtest::kQuickStart}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
    Frames(game.Driver(), 30);
    auto* awning = dynamic_cast<Awning*>(GameBalloonWiring::PlaceAwning());
    ASSERT_NE(awning, nullptr);
    // Drawn from the next frame on. The punch bag's hint bubble, at the
    // view's left edge, covers the awning's middle: closed first.
    Frames(game.Driver(), 1);
    EXPECT_TRUE(tavtest::CloseTheHint(game.Driver()));
    const pp::Vec3 base = awning->GetPhysics()->GetRootPosition();
    // Set down 3 m left of the Tumbo, the canvas's middle shows at or past
    // the view's left edge: the view is dragged over to it first, as a
    // player would to watch it.
    platform::shell::Point canvas;
    ASSERT_TRUE(tavtest::DragPointIntoView(game.Driver(), QMP::Vector3(base.x, 1.54f, base.z), 480, 320, 80.0f,
                                           &canvas));
    // The canvas's top is 1.54 m up; the ball falls from 3 m onto its middle.
    const float from[3] = {base.x, 3.0f, base.z};
    DynamicObject* ball = DynamicObject::CreateFromSpecification(
        "Media/Objects/Fluff/Ball/TennisBall/TennisBall.spec", from, nullptr);
    ASSERT_NE(ball, nullptr);
    float lowest = 1e9f;
    float falling = 0.0f;
    float risingSpeed = 0.0f;
    float after = 0.0f;
    bool landed = false;
    // The canvas is skinned to the six corner joints the awning moves: the
    // drawn skeleton's joints swing off their rest heights after the hit.
    GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(game.RenderPart(), awning);
    ASSERT_NE(renderer, nullptr);
    Tav3dInstance* model = renderer->GetFirstInstance(GameRenderable::kOpaquePass);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->skeletonInstance, nullptr);
    for (const Awning::Corner& corner : awning->GetCorners())
        ASSERT_GE(corner.joint, 0);
    float swing = 0.0f;
    for (int i = 0; i < 60; ++i) {
        Frames(game.Driver(), 1);
        for (const Awning::Corner& corner : awning->GetCorners()) {
            const TavMatrix& joint = model->skeletonInstance->joints[static_cast<size_t>(corner.joint)].worldMatrix;
            swing = std::max(swing, std::fabs(joint.rows[3][1] - corner.rest.y));
        }
        const pp::Vec3 p = ball->GetPhysics()->GetRootPosition();
        const float vy = static_cast<pp::RigidDynamic*>(ball->GetPhysics()->GetRootActor())->linearVelocity().y;
        if (std::hypot(p.x - base.x, p.z - base.z) < 0.9f)
            lowest = std::min(lowest, p.y);
        landed = landed || p.y < 1.8f;
        if (!landed)
            falling = std::max(falling, -vy);
        if (landed) {
            risingSpeed = std::max(risingSpeed, vy);
            after = std::max(after, p.y);
        }
    }
    ASSERT_TRUE(landed);
    EXPECT_GT(lowest, 1.45f);
    // Thrown back: faster up than the ball's own bounce (restitution 0.7 of
    // the speed it fell at) could send it.
    EXPECT_GT(risingSpeed, 0.7f * falling + 0.4f) << falling;
    EXPECT_GT(after, 2.0f);
    EXPECT_GT(swing, 0.05f);
    // The skinned canvas is drawn in its red and white stripes (a model its
    // renderer cannot draw shows white): the camera sees it nearly edge on,
    // a band a few pixels high through its middle. So flat, the stripes run
    // together and the sun on the canvas's top takes its red to full: the
    // red shows as a salmon pink, red at full and green and blue well under
    // it, beside the near whites (a white canvas in the same light is white
    // in all three).
    platform::gl::PixelImage image;
    ASSERT_TRUE(tavtest::ReadPicture(image));
    Vector4 middle;
    ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera,
                                                     Vector4(base.x, 1.54f, base.z, 1.0f),
                                                     static_cast<float>(image.width),
                                                     static_cast<float>(image.height), &middle));
    int red = 0;
    int white = 0;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -30; dx <= 30; ++dx) {
            const uint32_t pixel = image.PixelAt(static_cast<int>(middle.x) + dx, static_cast<int>(middle.y) + dy);
            const int r = pixel & 0xFF, g = (pixel >> 8) & 0xFF, b = (pixel >> 16) & 0xFF;
            red += r > 240 && g < 180 && b < 160;
            white += r > 240 && g > 150 && b > 130;
        }
    EXPECT_GT(red, 3);
    EXPECT_GT(white, 3);
}

// An ice rink set down stands at the courtyard's rink spot, clears what the
// player placed (the crate's item goes back to the inventory), is the
// Skating routine's rink, and a finger's tap on it asks the Tumbo to skate.
TEST(ToyGameTest, AnIceRinkStandsAtItsSpotAndATapOnItAsksTheTumboToSkate)
{
    tavtest::HeadlessGame game{{.pixelWidth = 480, .pixelHeight = 320, .overlay = false}};
    game.Launch();
    ASSERT_TRUE(tavtest::StepUntilPlayable(game.Driver(), 400));
    Frames(game.Driver(), 30);
    auto* tumbo = dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
    ASSERT_NE(tumbo, nullptr);
    AIDirector* director = AIDirector::Of(tumbo);
    ASSERT_NE(director, nullptr);
    auto* skating = dynamic_cast<Routine_Skating*>(director->GetRoutine(RoutineKind::kSkating));
    ASSERT_NE(skating, nullptr);
    auto* rink = dynamic_cast<IceRink*>(GameBalloonWiring::PlaceIceRink());
    ASSERT_NE(rink, nullptr);
    const pp::Vec3 at = rink->GetPhysics()->GetRootPosition();
    EXPECT_NEAR(at.x, -0.5f, 1e-4f);
    EXPECT_NEAR(at.y, 0.0f, 1e-4f);
    EXPECT_NEAR(at.z, 1.75f, 1e-4f);
    EXPECT_EQ(skating->GetRink(), rink);
    EXPECT_NE(director->GetCurrentRoutineKind(), RoutineKind::kSkating);
    // A finger's tap on the ice, where the camera shows it.
    Vector4 pixel;
    ASSERT_TRUE(CameraUtilities::WorldToScreenPixels(CameraManager::GetRegistry().mainCamera,
                                                     Vector4(0.5f, 0.04f, 2.0f, 1.0f), 480.0f, 320.0f, &pixel));
    game.Driver().TouchBegan(1, {pixel.x, pixel.y});
    Frames(game.Driver(), 1);
    game.Driver().TouchEnded(1);
    bool skates = false;
    for (int i = 0; i < 30 && !skates; ++i) {
        Frames(game.Driver(), 1);
        skates = director->GetCurrentRoutineKind() == RoutineKind::kSkating;
    }
    EXPECT_TRUE(skates);
}

} // namespace toygame
