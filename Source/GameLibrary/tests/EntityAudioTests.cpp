#include "AudioTestBundle.h"

#include "Audio/AnimMarkupTarget.h"
#include "Audio/Audio3dContainer.h"
#include "Audio/AudioEvent.h"
#include "Audio/AudioEventIds.h"
#include "Audio/AudioEventList.h"
#include "Audio/EntityAudio.h"
#include "Audio/ObjectAudio.h"

#include "TavJSON.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

namespace pp = platform::physics;

// A Bullet scene with the level's ground, two objects, a rig part and a
// floor tile without user data; the entities' audio components; the contact
// lists as plain records.
class FakeWorld final : public AudioWorld {
public:
    FakeWorld()
    {
        physics = pp::createBulletPhysics();
        scene = physics->createScene(pp::SceneDesc{});
        material = physics->createMaterial(0.5f, 0.5f, 0.0f);
        ground = addStatic(pp::Vec3(0, -0.5f, 0), pp::Vec3(50, 0.5f, 50), 0x20000);
        tile = addStatic(pp::Vec3(20, 0.5f, 0), pp::Vec3(1, 0.5f, 1), 0x20000);
        objectA = addDynamic(pp::Vec3(0, 2, 0), 0x100000);
        objectB = addDynamic(pp::Vec3(3, 2, 0), 0x100000);
        plain = addDynamic(pp::Vec3(6, 2, 0), 0);
        rigPart = addDynamic(pp::Vec3(9, 2, 0), 0);
        for (pp::RigidActor* actor : {objectA, objectB, plain})
            shapeOf(actor)->userData = actor;
        for (pp::RigidActor* actor : {ground, rigPart})
            shapeOf(actor)->userData = actor;
        entityAudio[objectA] = &audioA;
        entityAudio[objectB] = &audioB;
        entityAudio[plain] = &audioB;
    }
    ~FakeWorld() override { physics->release(); }

    pp::Scene* GetScene() const override { return scene; }
    float GetGravityY() const override { return -9.81f; }
    const pp::RigidActor* GetGroundActor() const override { return ground; }
    bool IsRigPart(const pp::RigidActor* actor) const override { return actor == rigPart; }
    ObjectAudio* GetPlayerAudio() const override { return player; }
    ObjectAudio* GetEntityAudio(const pp::RigidActor* actor) const override
    {
        const auto it = entityAudio.find(actor);
        return it == entityAudio.end() ? nullptr : it->second;
    }
    const void* GetEntity(const pp::RigidActor* actor) const override { return GetEntityAudio(actor); }
    ObjectAudio* GetShapeAudio(const pp::Shape*) const override { return nullptr; }
    const AudioEventList* GetLevelObjectAudio() const override { return &level; }
    std::span<const AudioContact> GetPreviousContacts() const override { return previous; }
    bool IsTouchingRigPart(const pp::RigidActor* actor, const AudioContact&) const override
    {
        return actor == touchingRig;
    }
    bool ContainsPair(const pp::RigidActor*, const pp::RigidActor*) const override { return stillTouching; }

    static pp::Shape* shapeOf(pp::RigidActor* actor)
    {
        pp::Shape* shape = nullptr;
        actor->getShapes(std::span<pp::Shape*>(&shape, 1));
        return shape;
    }

    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
    pp::RigidActor* ground = nullptr;
    pp::RigidActor* tile = nullptr;
    pp::RigidActor* objectA = nullptr;
    pp::RigidActor* objectB = nullptr;
    pp::RigidActor* plain = nullptr;
    pp::RigidActor* rigPart = nullptr;
    const pp::RigidActor* touchingRig = nullptr;
    bool stillTouching = true;
    ObjectAudio audioA, audioB;
    ObjectAudio* player = nullptr;
    std::map<const pp::RigidActor*, ObjectAudio*> entityAudio;
    AudioEventList level;
    std::vector<AudioContact> previous;

private:
    pp::RigidActor* addStatic(const pp::Vec3& position, const pp::Vec3& half, uint32_t word3)
    {
        pp::RigidActor* actor = physics->createRigidStatic(pp::Transform{position});
        finish(actor, half, word3);
        return actor;
    }
    pp::RigidActor* addDynamic(const pp::Vec3& position, uint32_t word3)
    {
        pp::RigidDynamic* actor = physics->createRigidDynamic(pp::Transform{position});
        finish(actor, pp::Vec3(0.5f, 0.5f, 0.5f), word3);
        return actor;
    }
    void finish(pp::RigidActor* actor, const pp::Vec3& half, uint32_t word3)
    {
        pp::Shape* shape = actor->createShape(pp::BoxGeometry{half}, *material);
        pp::FilterData data;
        data.word3 = word3;
        shape->setSimulationFilterData(data);
        shape->setQueryFilterData(data);
        scene->addActor(*actor);
    }
};

AudioEventList List(const char* json)
{
    TavJSON document;
    EXPECT_EQ(document.Parse(json, std::strlen(json)), 1);
    AudioEventList list;
    EXPECT_EQ(AudioEventList::Load(document.GetRoot(), &list), 1);
    return list;
}

class EntityAudioTest : public audiotest::AudioBundle {
protected:
    void SetUp() override
    {
        AudioBundle::SetUp();
        world = std::make_unique<FakeWorld>();
        const AudioEventList sounds = List(R"({"AUDIO_EVENTS": [
            {"EVENT": "CollisionObject", "TAG": "Long"}, {"EVENT": "CollisionGround", "TAG": "Long"},
            {"EVENT": "CollisionTumbo", "TAG": "Long"}, {"EVENT": "CollisionSlide", "TAG": "Loop"},
            {"EVENT": "Footstep", "TAG": "Hit"}]})");
        world->audioA.AddAudioEvents(sounds);
        world->audioB.AddAudioEvents(sounds);
        world->level = List(R"({"AUDIO_EVENTS": [{"EVENT": "Footstep", "TAG": "Wind"},
                                                 {"EVENT": "CollisionSlide", "TAG": "Single"}]})");
        EntityAudio::SetWorld(world.get());
    }
    void TearDown() override
    {
        EntityAudio::SetWorld(nullptr);
        world.reset();
        AudioBundle::TearDown();
    }

    AudioContact Contact(pp::RigidActor* a, pp::RigidActor* b, const float va[3], const float vb[3],
                         uint32_t flags = AudioContact::kTouchFound) const
    {
        AudioContact c;
        c.actors[0] = a;
        c.actors[1] = b;
        c.shapes[0] = FakeWorld::shapeOf(a);
        c.shapes[1] = FakeWorld::shapeOf(b);
        for (int i = 0; i < 3; ++i) {
            c.velocities[0][i] = va[i];
            c.velocities[1][i] = vb[i];
        }
        c.normal[1] = 1.0f;
        c.pairFlags = flags;
        return c;
    }
    // The volume the event's instance was given; -1 without an instance.
    static float VolumeOf(ObjectAudio& audio, TavHashId id)
    {
        const AudioEvent* event = ObjectAudio::FindEvent(&audio, id);
        return event && event->GetInstance() ? event->GetInstance()->volume : -1.0f;
    }

    std::unique_ptr<FakeWorld> world;
};

TEST_F(EntityAudioTest, ImpactsOnDynamicObjectsSoundByRelativeSpeed)
{
    struct Case {
        float speed;
        uint32_t flags;
        bool dynamicOther;
        float volume;  // -1: nothing played
    } cases[] = {
        {4.0f, AudioContact::kTouchFound, true, 0.5f},
        {8.0f, AudioContact::kTouchFound, true, 1.0f},
        {16.0f, AudioContact::kTouchFound, true, 1.0f},
        {4.0f, 0x1, true, -1.0f},                       // a persisting touch
        {4.0f, AudioContact::kTouchFound, false, -1.0f},  // the other is not a dynamic object
    };
    for (const Case& c : cases) {
        ObjectAudio::StopEvent(&world->audioA, AudioEventIds::CollisionObject, true);
        TavSound::Update();
        const float va[3] = {c.speed / 2, 0, 0}, vb[3] = {-c.speed / 2, 0, 0};
        GameAudio::PlayContactSound(0, Contact(world->objectA, c.dynamicOther ? world->objectB : world->plain, va, vb,
                                               c.flags));
        EXPECT_FLOAT_EQ(VolumeOf(world->audioA, AudioEventIds::CollisionObject), c.volume)
            << c.speed << " m/s, flags " << c.flags;
    }
}

TEST_F(EntityAudioTest, GroundImpactsSoundByFallingSpeedAgainstGravity)
{
    const float still[3] = {};
    const float falling[3] = {0, -4.905f, 0}, slow[3] = {0, -2.4525f, 0}, rising[3] = {0, 3, 0};
    GameAudio::PlayContactSounds(Contact(world->objectA, world->ground, falling, still));
    EXPECT_FLOAT_EQ(VolumeOf(world->audioA, AudioEventIds::CollisionGround), 1.0f);
    ObjectAudio::StopEvent(&world->audioA, AudioEventIds::CollisionGround, true);
    TavSound::Update();
    GameAudio::PlayContactSound(0, Contact(world->objectA, world->ground, slow, still));
    EXPECT_NEAR(VolumeOf(world->audioA, AudioEventIds::CollisionGround), 0.5f, 1e-5f);
    ObjectAudio::StopEvent(&world->audioA, AudioEventIds::CollisionGround, true);
    TavSound::Update();
    GameAudio::PlayContactSound(0, Contact(world->objectA, world->ground, rising, still));
    EXPECT_EQ(VolumeOf(world->audioA, AudioEventIds::CollisionGround), -1.0f) << "moving away from the ground";
    // A rig part falling on the ground is the character's own business.
    ObjectAudio player;
    player.AddAudioEvents(List(R"({"AUDIO_EVENTS": [{"EVENT": "CollisionGround", "TAG": "Long"}]})"));
    world->player = &player;
    GameAudio::PlayContactSound(0, Contact(world->rigPart, world->ground, falling, still));
    EXPECT_EQ(VolumeOf(player, AudioEventIds::CollisionGround), -1.0f);
}

TEST_F(EntityAudioTest, HittingTheCharacterSoundsOnceForItsBody)
{
    const float va[3] = {4, 0, 0}, still[3] = {};
    world->touchingRig = world->objectA;
    GameAudio::PlayContactSound(0, Contact(world->objectA, world->rigPart, va, still));
    EXPECT_EQ(VolumeOf(world->audioA, AudioEventIds::CollisionTumbo), -1.0f) << "already touching a rig part";
    world->touchingRig = nullptr;
    GameAudio::PlayContactSound(0, Contact(world->objectA, world->rigPart, va, still));
    EXPECT_FLOAT_EQ(VolumeOf(world->audioA, AudioEventIds::CollisionTumbo), 0.5f);
}

TEST_F(EntityAudioTest, AShapeWithoutUserDataHasNoEventButTheSurfaceRayFallsBackToTheLevel)
{
    EXPECT_EQ(EntityAudio::FindAudioEventForShape(FakeWorld::shapeOf(world->tile), AudioEventIds::Footstep), nullptr);
    EXPECT_NE(EntityAudio::FindAudioEventForShape(FakeWorld::shapeOf(world->objectA), AudioEventIds::Footstep),
              nullptr);
    TavHashId sound;
    const float aboveTile[3] = {20, 1.5f, 0}, aboveObject[3] = {0, 3, 0}, high[3] = {30, 5, 0};
    ASSERT_TRUE(GameAudio::RaycastSurfaceAudio(AudioEventIds::Footstep, aboveTile, &sound));
    EXPECT_EQ(sound, TavHashId("Wind")) << "the level's list";
    ASSERT_TRUE(GameAudio::RaycastSurfaceAudio(AudioEventIds::Footstep, aboveObject, &sound));
    EXPECT_EQ(sound, TavHashId("Hit")) << "the object's own event";
    EXPECT_FALSE(GameAudio::RaycastSurfaceAudio(AudioEventIds::Footstep, high, &sound)) << "nothing within 1 m";
    // The entity's event takes the surface's sound, for later plays too.
    ObjectAudio walker;
    walker.AddAudioEvents(List(R"({"AUDIO_EVENTS": [{"EVENT": "Footstep", "TAG": "Hit"}]})"));
    ASSERT_NE(EntityAudio::PlaySurfaceAudioEvent(&walker, AudioEventIds::Footstep, aboveTile), nullptr);
    EXPECT_EQ(ObjectAudio::FindEvent(&walker, AudioEventIds::Footstep)->GetSoundId(), TavHashId("Wind"));
    EXPECT_EQ(EntityAudio::PlaySurfaceAudioEvent(&walker, AudioEventIds::Footstep, high), nullptr);
    EXPECT_EQ(ObjectAudio::FindEvent(&walker, AudioEventIds::Footstep)->GetSoundId(), TavHashId("Wind"));
}

TEST_F(EntityAudioTest, TheSlideSoundFollowsTheTangentialSpeedAndTheSurface)
{
    ObjectAudio& character = world->audioA;
    GameAudio::SlidingCharacter sliding;
    sliding.entity = &character;
    sliding.audio = &character;
    const float still[3] = {};
    world->previous = {Contact(world->objectA, world->ground, still, still)};
    const AudioEvent* slide = ObjectAudio::FindEvent(&character, AudioEventIds::CollisionSlide);

    sliding.velocity[0] = 0.5f;
    sliding.velocity[1] = -3.0f;  // into the ground: not a slide
    EXPECT_EQ(GameAudio::UpdateCharacterAudioImpl(sliding), 0);
    EXPECT_EQ(slide->GetInstance(), nullptr);

    sliding.velocity[0] = 6.0f;
    EXPECT_EQ(GameAudio::UpdateCharacterAudioImpl(sliding), 1);
    ASSERT_NE(slide->GetInstance(), nullptr);
    EXPECT_EQ(slide->GetSoundId(), TavHashId("Single")) << "the ground's slide comes from the level";
    EXPECT_FLOAT_EQ(slide->GetInstance()->volume, 1.0f);
    TavSoundEventHandle* onGround = slide->GetInstance();

    EXPECT_STREQ(onGround->name, "sfx/single");

    // Onto another object: the first sound stops (letting its end play out),
    // the object's starts once it has ended.
    world->previous = {Contact(world->objectA, world->objectB, still, still)};
    EXPECT_EQ(GameAudio::UpdateCharacterAudioImpl(sliding), 1);
    EXPECT_EQ(slide->GetSoundId(), TavHashId("Loop"));
    EXPECT_EQ(onGround->playing, 0);
    for (int32_t i = 0; i < 4 && slide->GetInstance(); ++i) {
        Render(1024);
        TavSound::Update();
    }
    EXPECT_EQ(GameAudio::UpdateCharacterAudioImpl(sliding), 1);
    ASSERT_NE(slide->GetInstance(), nullptr);
    EXPECT_STREQ(slide->GetInstance()->name, "sfx/loop");
    EXPECT_EQ(slide->GetInstance()->playing, 1);

    // No longer in contact this step: stopped.
    world->stillTouching = false;
    EXPECT_EQ(GameAudio::UpdateCharacterAudioImpl(sliding), 0);
    EXPECT_EQ(slide->GetInstance()->playing, 0);
}

struct RecordingCharacter final : AnimMarkupTarget {
    bool AddMarkupEventCallback(int32_t type, int32_t message, AnimMarkupCallback cb, void* u) override
    {
        eventType = type;
        messageId = message;
        callback = cb;
        user = u;
        return true;
    }
    int32_t eventType = 0, messageId = 0;
    AnimMarkupCallback callback = nullptr;
    void* user = nullptr;
};

TEST_F(EntityAudioTest, MarkupEventsPlayTheirBoundEvents)
{
    ObjectAudio audio;
    RecordingCharacter character;
    EXPECT_EQ(GameAudio::BindAnimationAudioEvent(&character, &audio), 1);
    EXPECT_EQ(character.eventType, 200);
    EXPECT_EQ(character.messageId, 202);
    AudioEvent* belt = ObjectAudio::FindEvent(&audio, AudioEventIds::BELTAPPEAR);
    ASSERT_NE(belt, nullptr);
    EXPECT_EQ(character.user, belt);

    audio.AddAudioEvents(List(R"({"AUDIO_EVENTS": [{"EVENT": "Footstep", "TAG": "Loop"}]})"));
    EXPECT_FALSE(audio.BindToAnimationEvent(TavHashId("Nothing"), &character, 5));
    ASSERT_TRUE(audio.BindToAnimationEvent(AudioEventIds::Footstep, &character, 5));
    EXPECT_EQ(character.messageId, 5);
    // At most once per update: a 0 s cooldown.
    character.callback(character.user);
    const TavSoundEventHandle* first = ObjectAudio::FindEvent(&audio, AudioEventIds::Footstep)->GetInstance();
    ASSERT_NE(first, nullptr);
    character.callback(character.user);
    EXPECT_EQ(ObjectAudio::FindEvent(&audio, AudioEventIds::Footstep)->GetInstance(), first);
    ObjectAudio::Update(&audio, 0.0f);
    character.callback(character.user);
    EXPECT_NE(ObjectAudio::FindEvent(&audio, AudioEventIds::Footstep)->GetInstance(), first);
}

TEST_F(EntityAudioTest, SceneAudioKeepsItsDefaultContainerAtTheObject)
{
    ObjectAudio audio;
    Audio3dContainer* container = audio.CreateAudio3dContainer(AudioEventIds::Default, false);
    const float position[3] = {1, 2, 3};
    GameAudio::UpdateSceneAudio(position, &audio, 0.1f);
    EXPECT_EQ(container->GetPosition()[0], 1.0f);
    EXPECT_EQ(container->GetPosition()[2], 3.0f);
    EXPECT_EQ(container->GetPosition()[3], 1.0f);
}

} // namespace
