// The courtyard's ball thrown at a recording character standing in the
// shipped courtyard, through the world's own steps: the ball's component
// predicts the meeting, the character is asked to deflect and aims its
// hand, and when the ball touches the character it leaves along the bounce.

#include "GameWorld.h"

#include "Character/CharacterEntity.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"
#include "Environment/AudioTriggers/AudioTriggers.h"
#include "GameWorldSpec.h"
#include "PhysicsContact.h"
#include "PhysicsFilter.h"
#include "ProfileManager.h"
#include "Projectile/DeflectData.h"
#include "Projectile/ProjectileComponent.h"
#include "RecordingCharacterHost.h"
#include "RecordingProjectileTarget.h"

#include "PhysXUtils.h"
#include "TavFile.h"
#include "TavKinetra.h"

#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pp = platform::physics;

namespace {

constexpr float kStep = 1.0f / 60.0f;

class CourtyardDeflect : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavFile::SetResourceDirectory(TAV_BUNDLE_DIR);
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene(PhysXSceneDescription{PhysicsFilterShader, &GetPhysicsContactModifier()});
        DynamicObjectSpecification::Initialise();
        GameWorldSpec::Initialise();
        ASSERT_EQ(GameWorldSpec::SelectLevel("Courtyard"), 1);
        GameWorld::Create(GameWorldSpec::GetCurrentLevelIndex());
        GameWorld::Populate(ProfileManager::Source());
        ASSERT_TRUE(GameWorld::IsPopulated());
        DeflectData::Reset();
    }
    void TearDown() override
    {
        ProjectileComponent::SetWorldTarget(nullptr);
        GameWorld::Destroy();
        DynamicObject::DestroyAll();
        EXPECT_EQ(ProjectileComponent::GetCount(), 0);
        DeflectData::Reset();
        EntityWaypointManager::Shutdown();
        AudioTriggers::Clear();
        GameWorldSpec::Deinitialise();
        DynamicObjectSpecification::Deinitialise();
        PhysXUtils::DestroyScene();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }

    static pp::RigidDynamic* Body(DynamicObject* object)
    {
        return static_cast<pp::RigidDynamic*>(object->GetPhysics()->GetRootActor());
    }
    static QMP::Vector3 Centre(DynamicObject* object)
    {
        pp::Transform pose;
        PhysXUtils::GetCentreOfMassGlobalPose(*Body(object), pose);
        return QMP::Vector3(pose.p.x, pose.p.y, pose.p.z);
    }
};

TEST_F(CourtyardDeflect, AThrownBallIsDeflectedAndLeavesAlongTheBounce)
{
    DynamicObject* ball = DynamicObject::FindBySpecName("Ball");
    ASSERT_NE(ball, nullptr);
    pp::RigidDynamic* body = Body(ball);
    ASSERT_NE(body, nullptr);
    GameWorld::Update(kStep);

    // The character stands 4 m from the ball along z, facing it.
    const QMP::Vector3 from = Centre(ball);
    worldtest::RecordingProjectileTarget character;
    character.rootPosition = QMP::Vector3(from.x, 0.0f, from.z - 4.0f);
    character.trackerPosition[0] = QMP::Vector3(from.x, 1.0f, from.z - 4.0f);
    character.trackerPosition[1] = QMP::Vector3(from.x, 1.4f, from.z - 4.0f);
    character.handledRequests = {"DeflectLeft"};
    ProjectileComponent::SetWorldTarget(&character);
    // A normal deflection reaches its contact 0.3 s after it starts.
    DeflectContactGrid& normal = DeflectData::GetGridForWriting(kDeflectNormal);
    normal.contactTime = 0.3f;
    normal.samples[1].y = -0.5f;
    normal.samples[4].y = 0.0f;
    normal.samples[7].y = 0.5f;
    for (int i = 0; i < 3; ++i) {
        normal.angles[i] = 0.6f;
        normal.angles[6 + i] = -0.6f;
    }

    // Thrown to reach the hip (root + (0, 1, 0)) in 0.8 s.
    const float flight = 0.8f;
    const float g = PhysXUtils::GetGravityY();
    ASSERT_LT(g, 0.0f);
    const QMP::Vector3 hip = character.trackerPosition[0];
    body->setLinearVelocity(pp::Vec3((hip.x - from.x) / flight, (hip.y - from.y - 0.5f * g * flight * flight) / flight,
                                     (hip.z - from.z) / flight),
                            true);
    auto* component = new ProjectileComponent(ball, nullptr, QMP::Vector3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(component->GetCharacter(), &character);

    // The character's entity, with a rig part the ball will touch (limb 1).
    worldtest::RecordingCharacterHost host;
    CharacterEntity entity(&host);
    pp::RigidDynamic* rigPart = PhysXUtils::GetPhysics()->createRigidDynamic(pp::Transform());
    host.parts[rigPart] = {1, 0};

    const QMP::Vector3 spine = character.trackerPosition[1];
    bool touched = false;
    float speedBefore = 0.0f;
    for (int step = 0; step < 120 && !touched; ++step) {
        GameWorld::Update(kStep);
        const QMP::Vector3 p = Centre(ball);
        const float dx = p.x - hip.x, dy = p.y - hip.y, dz = p.z - hip.z;
        if (dx * dx + dy * dy + dz * dz < 0.35f * 0.35f) {
            // The contact dispatch hands the character's entity its touch.
            PhysicsContact contact{{rigPart, body}, {nullptr, nullptr}};
            contact.position[0] = p.x;
            contact.position[1] = p.y;
            contact.position[2] = p.z;
            contact.impulse = 0.5f;
            contact.pairFlags = CharacterEntity::kNewTouch;
            entity.OnContact(&contact, ball, 0);
            touched = true;
            speedBefore = body->linearVelocity().length();
        }
    }
    ASSERT_TRUE(touched);
    EXPECT_TRUE(component->contact);

    // The reaction: anticipation and aim of both hands, then the left
    // deflection a node took.
    EXPECT_EQ(character.Count("DeflectLeft"), 1);
    EXPECT_EQ(character.Count("DeflectLeftPhysics"), 1);
    EXPECT_EQ(character.Count("DeflectRightPhysics"), 0);
    EXPECT_TRUE(component->committed);
    EXPECT_TRUE(component->leftSide);
    for (const char* name : {"ControlParameters|DeflectAnticipationLeft", "ControlParameters|DeflectLeanLR",
                             "ControlParameters|DeflectUDLeft", "ControlParameters|DeflectLRLeft",
                             "ControlParameters|DeflectSkillTypeLeft"})
        EXPECT_NE(std::find(character.parameterWrites.begin(), character.parameterWrites.end(), name),
                  character.parameterWrites.end())
            << name;
    EXPECT_EQ(character.parameters["ControlParameters|DeflectSkillTypeLeft"], -1.0f);
    const float ud = character.parameters["ControlParameters|DeflectUDLeft"];
    EXPECT_GE(ud, 0.0f);
    EXPECT_LE(ud, 1.0f);

    // The next world step runs the contact: the ball leaves away from the
    // upper spine, flattened, at no more than its own speed.
    GameWorld::Update(kStep);
    EXPECT_FALSE(component->tracking);
    const QMP::Vector3 at = component->GetPreviousPosition();
    const pp::Vec3 v = body->linearVelocity();
    float nx = at.x - spine.x, ny = (at.y - spine.y), nz = at.z - spine.z;
    float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= length;
    ny = ny / length * 0.3f;
    nz /= length;
    length = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= length;
    ny /= length;
    nz /= length;
    if (std::fabs(nx) < 0.3f)
        nx = nx < 0.0f ? -0.3f : 0.3f;
    length = std::sqrt(nx * nx + ny * ny + nz * nz);
    const float speed = v.length();
    ASSERT_GT(speed, 0.0f);
    // The bounce is set after the step's simulation: the velocity read now
    // is the bounce itself.
    EXPECT_NEAR(v.x / speed, nx / length, 1e-3f);
    EXPECT_NEAR(v.y / speed, ny / length, 1e-3f);
    EXPECT_NEAR(v.z / speed, nz / length, 1e-3f);
    const float mass = body->mass();
    const float cap = 3.0f + 7.0f * std::clamp((20.0f - mass) / 18.0f, 0.0f, 1.0f);
    EXPECT_NEAR(speed, std::min(cap, speedBefore), 0.25f);
    EXPECT_TRUE(character.pushes.empty()) << "a full deflection does not push";
    // And it keeps going away from the character.
    const float before = std::hypot(Centre(ball).x - spine.x, Centre(ball).z - spine.z);
    for (int step = 0; step < 10; ++step)
        GameWorld::Update(kStep);
    EXPECT_GT(std::hypot(Centre(ball).x - spine.x, Centre(ball).z - spine.z), before);
    rigPart->release();
}

} // namespace
