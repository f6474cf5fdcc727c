// The training items in the program: the courtyard's punch bag, trampoline
// and dummy are the real objects; a ball dropped on the trampoline is thrown
// back up while the mat's drawn patches sag under it, and a pushed punch bag
// swings, drawn with it (leaning the way it swings where the device drives
// its animation), and settles where it hung, drawn straight again.

#include "GameBoot.h"
#include "HeadlessDriver.h"
#include "HeadlessGame.h"

#include "Climbing/ClimbingObject.h"
#include "AIDirector.h"
#include "Character/Tumbo/Emotion/InterestDirector.h"
#include "Character/Tumbo/Tumbo.h"
#include "Dummy/Dummy.h"
#include "DynamicObject/NavigationComponent.h"
#include "GameTumboWiring.h"
#include "Routines/FightingRoutines.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "ExtendedTouchEvent.h"
#include "GameRenderWiring.h"
#include "GameStates.h"
#include "Interactions/GestureDispatch.h"
#include "Interactions/Interaction.h"
#include "Interactions/TouchHitRecord.h"
#include "Interactions/TrainingItemDragInteractions.h"
#include "PunchBag/PunchBag.h"
#include "Renderable/RenderObject/PunchBagRenderable.h"
#include "PunchBag/PunchBagCharacter.h"
#include "Renderable/RenderObject/GameRenderObject.h"
#include "Tav3dInstance.h"
#include "Trampoline/Trampoline.h"
#include "Trampoline/TrampolineCharacter.h"
#include "TavMemory.h"

#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace training_item_game_tests {

namespace pp = platform::physics;

// Where the object's model draws its node: the world matrix of the node of
// that name in the model's first instance (null without one).
const TavMatrix* DrawnNode(const tavtest::HeadlessGame& game, DynamicObject* object, const char* node)
{
    GameRenderObject* renderer = GameRenderWiring::FindObjectRenderer(game.RenderPart(), object);
    Tav3dInstance* instance = renderer ? renderer->GetFirstInstance(0) : nullptr;
    const Tav3dSubInstance* sub = instance ? instance->FindSubScene(node) : nullptr;
    return sub ? &sub->worldMatrix : nullptr;
}

// The angle between two drawn nodes' up (second) axes, radians.
float UpAngle(const TavMatrix& a, const TavMatrix& b)
{
    float dot = 0.0f, la = 0.0f, lb = 0.0f;
    for (int i = 0; i < 3; ++i) {
        dot += a.rows[1][i] * b.rows[1][i];
        la += a.rows[1][i] * a.rows[1][i];
        lb += b.rows[1][i] * b.rows[1][i];
    }
    return std::acos(std::clamp(dot / std::sqrt(la * lb), -1.0f, 1.0f));
}

void RunToMainGame(platform::shell::HeadlessDriver& driver)
{
    for (int i = 0; i < 5000 && GameStates::GetCurrentState() != GameStates::kMainGame; ++i) {
        driver.Step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(GameStates::GetCurrentState(), GameStates::kMainGame);
    driver.Step(2);
}

TEST(TrainingItemGameTest, TheCourtyardsTrainingItemsBounceAndSwing)
{
    tavtest::HeadlessGame game;
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    RunToMainGame(driver);
    auto* bag = dynamic_cast<PunchBag*>(DynamicObject::FindBySpecName("PunchBag"));
    auto* trampoline = dynamic_cast<Trampoline*>(DynamicObject::FindBySpecName("Trampoline"));
    auto* dummy = dynamic_cast<Dummy*>(DynamicObject::FindBySpecName("Dummy"));
    ASSERT_NE(bag, nullptr);
    ASSERT_NE(trampoline, nullptr);
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetTypeIndex(), 0);
    EXPECT_GT(PunchBag::GetMoveCount(), 0u);
    EXPECT_FALSE(Trampoline::GetData().moves.empty());

    // The bag's chain is drawn from the handle down to the bag, faded in
    // within half a second of drawing.
    auto* chain = dynamic_cast<PunchBagRenderable*>(
        GameRenderWiring::FindObjectRenderer(game.RenderPart(), bag));
    ASSERT_NE(chain, nullptr);
    driver.Step(40);
    EXPECT_FLOAT_EQ(chain->GetChainAlpha(), 1.0f);
    pp::Vec3 upper;
    pp::Vec3 middle;
    pp::Vec3 lower;
    ASSERT_TRUE(bag->GetChainCurve(upper, middle, lower));
    float strip[3][4];
    float colour[4];
    ASSERT_TRUE(chain->GetChainStrip(strip[0], strip[1], strip[2], colour));
    for (int i = 0; i < 3; ++i) {
        const pp::Vec3& expected = i == 0 ? upper : i == 1 ? middle : lower;
        EXPECT_FLOAT_EQ(strip[i][0], expected.x) << i;
        EXPECT_FLOAT_EQ(strip[i][1], expected.y) << i;
        EXPECT_FLOAT_EQ(strip[i][2], expected.z) << i;
    }
    EXPECT_GT(strip[0][1], strip[2][1]); // the handle above the bag
    EXPECT_FLOAT_EQ(colour[3], 0.85f);

    // The mat is drawn through its own network: 17 patches at the rest
    // height, the middle one over the trampoline's middle.
    ASSERT_NE(trampoline->GetCharacter(), nullptr);
    ASSERT_EQ(trampoline->GetMatJoints().size(), 17u);
    const TavMatrix* middlePatch = DrawnNode(game, trampoline, "Mat_00");
    ASSERT_NE(middlePatch, nullptr);
    const float restHeight = middlePatch->rows[3][1];
    {
        const pp::Vec3 bed = trampoline->GetMainActor()->globalPose().p;
        EXPECT_NEAR(middlePatch->rows[3][0], bed.x, 0.02f);
        EXPECT_NEAR(middlePatch->rows[3][2], bed.z, 0.02f);
        EXPECT_NEAR(restHeight, bed.y + 0.18f, 0.02f);
    }

    // The ball held above the mat and let go.
    DynamicObject* ball = DynamicObject::FindBySpecName("Ball");
    ASSERT_NE(ball, nullptr);
    const pp::Vec3 mat = trampoline->GetMainActor()->globalPose().p;
    ball->GetPhysics()->SetRootPosition(pp::Vec3{mat.x, mat.y + 1.2f, mat.z});
    auto* ballBody = static_cast<pp::RigidDynamic*>(ball->GetPhysics()->GetRootActor());
    ballBody->setLinearVelocity(pp::Vec3{});
    bool cameDown = false;
    float reboundTop = -1.0f;
    float lowestPatch = restHeight;
    for (int frame = 0; frame < 120; ++frame) {
        driver.Step(1);
        const float height = ballBody->globalPose().p.y - mat.y;
        if (!cameDown && ballBody->linearVelocity().y > 0.5f && height < 0.8f)
            cameDown = true;
        if (cameDown)
            reboundTop = std::max(reboundTop, height);
        lowestPatch = std::min(lowestPatch, middlePatch->rows[3][1]);
    }
    // The middle patch was drawn sagging under the ball.
    EXPECT_LT(lowestPatch, restHeight - 0.03f);
    EXPECT_TRUE(cameDown);
    EXPECT_GT(reboundTop, 0.5f);
    EXPECT_GT(trampoline->GetBounceSounds(), 0);

    // The bag pushed sideways swings out and back, and settles.
    const pp::Vec3 hung = bag->GetBagActor()->globalPose().p;
    // Its network leans the drawn bag (the node "Object", from which the bag
    // hangs) away from the body's own up while it swings, and not at rest.
    ASSERT_NE(bag->GetCharacter(), nullptr);
    EXPECT_TRUE(bag->GetCharacter()->IsIdle());
    const TavMatrix* bagTop = DrawnNode(game, bag, "BagTop");
    const TavMatrix* leaning = DrawnNode(game, bag, "Object");
    ASSERT_NE(bagTop, nullptr);
    ASSERT_NE(leaning, nullptr);
    EXPECT_LT(UpAngle(*bagTop, *leaning), 0.02f);
    const float push[3] = {80.0f, 0.0f, 0.0f};
    bag->ApplyForceToAllBodies(push);
    const float drawnAt = leaning->rows[3][0];
    float farthest = 0.0f;
    float drawnFarthest = 0.0f;
    float mostLean = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        driver.Step(1);
        farthest = std::max(farthest, bag->GetBagActor()->globalPose().p.x - hung.x);
        drawnFarthest = std::max(drawnFarthest, leaning->rows[3][0] - drawnAt);
        mostLean = std::max(mostLean, UpAngle(*bagTop, *leaning));
    }
    EXPECT_GT(farthest, 0.1f);
    // The drawn bag goes out with its body.
    EXPECT_GT(drawnFarthest, 0.1f);
    if (GameBoot::IsLowEndDevice()) {
        // A low-end device (the software rasteriser among them) poses the
        // bag once and does not drive its swing: the body swings, the drawn
        // bag keeps its rest pose on it.
        EXPECT_LT(mostLean, 0.02f);
    } else {
        EXPECT_NEAR(mostLean, 0.2f, 0.03f);
    }
    for (int frame = 0; frame < 600; ++frame)
        driver.Step(1);
    const pp::Vec3 settled = bag->GetBagActor()->globalPose().p;
    EXPECT_NEAR(settled.x, hung.x, 0.05f);
    EXPECT_NEAR(settled.z, hung.z, 0.05f);
    EXPECT_LT(UpAngle(*bagTop, *leaning), 0.02f);
    EXPECT_TRUE(bag->GetCharacter()->IsNodeActive("Idle|Sandbag"));

    // A hold on the bag's body drags the bag by its handle.
    PhysicsActorRecord* body = bag->GetPhysics()->FindActorRecord(bag->GetData().bagName.CStr());
    ASSERT_NE(body, nullptr);
    TouchHitRecord onBody;
    onBody.gestureKind = 1;
    onBody.actorRecord = body;
    const QMP::Vector3 bodyAt = bag->GetBagPosition();
    onBody.hitPoint = Vector4(bodyAt.x, bodyAt.y, bodyAt.z, 1.0f);
    ExtendedTouchEvent touch;
    ASSERT_NE(game.Gestures(), nullptr);
    Interaction* hold = game.Gestures()->GetObjectInteraction(bag, onBody, &touch);
    auto* bagDrag = dynamic_cast<PunchBagDragInteraction*>(hold);
    ASSERT_NE(bagDrag, nullptr);
    EXPECT_EQ(bagDrag->GetDraggedActor(), bag->GetHandleActor());
    TAV_DELETE(hold);

    // A climbing block set down beside the bag stands on the ground in the
    // climbing group and is drawn where it stands.
    const float ground = bag->GetPhysics()->GetRootPosition().y; // the stand's foot
    const float blockAt[3] = {hung.x + 2.0f, ground + 0.3f, hung.z + 1.5f};
    auto* block = dynamic_cast<ClimbingObject*>(
        DynamicObject::CreateFromSpecification("Media/Objects/ClimbingBlock/ClimbingBlock.spec", blockAt, nullptr));
    ASSERT_NE(block, nullptr);
    for (int frame = 0; frame < 60; ++frame)
        driver.Step(1);
    pp::RigidActor* blockBody = block->GetPhysics()->GetRootActor();
    ASSERT_NE(blockBody, nullptr);
    pp::Shape* blockShapes[4] = {};
    ASSERT_GE(blockBody->getShapes(blockShapes), 1u);
    EXPECT_EQ(blockShapes[0]->simulationFilterData().word3 & ClimbingObject::kCollisionGroup,
              ClimbingObject::kCollisionGroup);
    EXPECT_NEAR(blockBody->globalPose().p.y, ground, 0.05f);
    const TavMatrix* drawnBlock = DrawnNode(game, block, "Block");
    ASSERT_NE(drawnBlock, nullptr);
    EXPECT_NEAR(drawnBlock->rows[3][0], blockAt[0], 0.05f);
    EXPECT_NEAR(drawnBlock->rows[3][1], blockBody->globalPose().p.y + 0.25f, 0.05f);
    game.App().Terminate();
}

// The courtyard's dummy, and one set down beside it, are the Tumbo's Dummy
// routine's to fight; a fought dummy is looked at and its navigation
// obstacle is lifted so the Tumbo may walk up to it; a dummy taken away is
// no candidate any more.
TEST(TrainingItemGameTest, TheTumboFightsTheDummiesInTheWorldAndLooksAtTheOneItFights)
{
    tavtest::HeadlessGame game;
    game.Launch();
    platform::shell::HeadlessDriver& driver = game.Driver();
    RunToMainGame(driver);
    auto* dummy = dynamic_cast<Dummy*>(DynamicObject::FindBySpecName("Dummy"));
    ASSERT_NE(dummy, nullptr);
    Tumbo* tumbo = GameTumboWiring::GetTumbo();
    AIDirector* director = AIDirector::Of(tumbo);
    ASSERT_NE(director, nullptr);
    auto* routine = dynamic_cast<Routine_Dummy*>(director->GetRoutine(RoutineKind::kDummy));
    ASSERT_NE(routine, nullptr);
    auto candidates = [routine] {
        std::vector<DynamicObject*> out;
        for (int32_t i = 0; i < Routine_Dummy::kMaxCandidates; ++i)
            if (DynamicObject* candidate = routine->GetCandidate(i))
                out.push_back(candidate);
        return out;
    };
    EXPECT_EQ(candidates(), std::vector<DynamicObject*>{dummy});

    const QMP::Vector3 at = dummy->GetPosition();
    const float besideAt[3] = {at.x + 1.5f, at.y + 0.2f, at.z};
    DynamicObject* beside = DynamicObject::CreateFromSpecification("Media/Objects/Dummy/Dummy.spec", besideAt, nullptr);
    ASSERT_NE(beside, nullptr);
    driver.Step(2);
    EXPECT_EQ(candidates(), (std::vector<DynamicObject*>{dummy, beside}));

    ASSERT_NE(director->RequestDummy(dummy), nullptr);
    bool looked = false;
    for (int frame = 0; frame < 120 && !looked; ++frame) {
        driver.Step(2);
        const Interest* current = tumbo->GetInterests().GetCurrentInterest();
        looked = current && current->GetSubject() == routine->GetCurrentDummy();
    }
    DynamicObject* fought = routine->GetCurrentDummy();
    ASSERT_NE(fought, nullptr);
    EXPECT_TRUE(looked);
    ASSERT_NE(fought->GetNavigation(), nullptr);
    EXPECT_TRUE(fought->GetNavigation()->IsSuspended());

    DynamicObject* other = fought == dummy ? beside : dummy;
    EXPECT_EQ(fought->Destroy(1), 1);
    driver.Step(2);
    EXPECT_EQ(candidates(), std::vector<DynamicObject*>{other});
    game.App().Terminate();
}

} // namespace training_item_game_tests
