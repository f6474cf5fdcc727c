// The toys in the whole program, headless: three balloons tied to a crate by
// the debug command carry it up and hold it at its balloons' target height;
// a ball gun set down beside the Tumbo turns to it and fires a tennis ball
// towards it; a tapped snow machine makes it snow.

#include "GameStates.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "AI/MainCameraFsm.h"
#include "BallGun/BallGun.h"
#include "BallGun/BallGunCharacter.h"
#include "Balloon/Balloon.h"
#include "CameraManager.h"
#include "Character/CharacterEntity.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameBalloonWiring.h"
#include "GameDebugCommands.h"
#include "Particle/ParticleEffect.h"
#include "SnowMachine/SnowMachine.h"
#include "Tutorial/TutorialManager.h"

#include "TavAppCallback.h"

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
    ASSERT_TRUE(tavtest::StepUntilMainGame(game.Driver(), 400));
    CameraManager::SetMainState(MainCameraFsm::State::kBegin);
    Frames(game.Driver(), 30);
    TutorialManager::Permissions() = TutorialInteractionPermissions{};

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

    // The ball gun: set down 3 m to the Tumbo's side, tapped, it fires.
    auto* gun = dynamic_cast<BallGun*>(GameBalloonWiring::PlaceBallGun());
    ASSERT_NE(gun, nullptr);
    // It plays its own network.
    ASSERT_NE(gun->GetCharacter(), nullptr);
    gun->GetCharacter()->SetParameter("ControlParameters|turn", 0.0f);
    gun->OnTapped();
    const CharacterEntity* tumbo = CharacterEntity::GetWorldEntity();
    ASSERT_NE(tumbo, nullptr);
    // The ball's path comes close to the Tumbo, which stands 3 m the other
    // way along x.
    float closest = 1e9f;
    std::vector<DynamicObject*> balls;
    for (int frame = 0; frame < 75; ++frame) {
        Frames(game.Driver(), 1);
        balls.clear();
        DynamicObject::FindAllBySpecName(&balls, "TennisBall");
        if (balls.empty())
            continue;
        const pp::Vec3 ball = balls[0]->GetPhysics()->GetRootPosition();
        const QMP::Vector3 at = tumbo->GetPosition();
        closest = std::min(closest, std::hypot(ball.x - at.x, ball.z - at.z));
    }
    EXPECT_EQ(gun->GetShots(), 1);
    // Its network's turret turned from straight ahead to face the Tumbo.
    EXPECT_GT(std::fabs(gun->GetCharacter()->GetParameter("ControlParameters|turn")), 45.0f);
    ASSERT_EQ(balls.size(), 1u);
    EXPECT_LT(closest, 0.75f);

    // A snow machine, tapped, makes it snow over the courtyard; tapped
    // again, the snow stops but stays made.
    auto* machine = dynamic_cast<SnowMachine*>(GameBalloonWiring::PlaceSnowMachine());
    ASSERT_NE(machine, nullptr);
    const int32_t effects = ParticleEffect::GetCount();
    machine->OnTapped();
    Frames(game.Driver(), 10);
    EXPECT_TRUE(SnowMachine::SnowRunning());
    EXPECT_EQ(ParticleEffect::GetCount(), effects + 8);
    machine->OnTapped();
    EXPECT_FALSE(SnowMachine::SnowRunning());
    EXPECT_EQ(ParticleEffect::GetCount(), effects + 8);
}

} // namespace toygame
