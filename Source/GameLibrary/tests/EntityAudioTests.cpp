/*
 * Plays entity sounds through a small physics world and a real audio bundle, and reads the outcome
 * from the sound instances. Contacts are made by hand and passed to the audio code, which asks the
 * world interface who the actors are and which events they own; the simulation itself is never
 * stepped. Volumes, chosen sounds and return values show what was decided. The later cases bind
 * the same events to a running animation network, where sampled markup events trigger them. The
 * order of setting up and tearing down matters throughout, because world, audio and network refer
 * to each other by plain pointers.
 */
#include "AudioTestBundle.h"

#include "Audio/Audio3dContainer.h"
#include "Audio/AudioEvent.h"
#include "Audio/AudioEventIds.h"
#include "Audio/AudioEventList.h"
#include "Audio/EntityAudio.h"
#include "Audio/ObjectAudio.h"

#include "AnimNetworkInstance.h"
#include "AnimNetworkTypeManager.h"
#include "AssetWriter.h"
#include "KR/Network.h"
#include "TavJSON.h"
#include "TavKinetra.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidDynamic.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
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
        // Centred at -0.5 with a half height of 0.5, so the top of the ground is at y = 0. The
        // tile's top is at y = 1, and the dynamic boxes reach from 1.5 to 2.5. The surface rays
        // further down depend on these heights.
        ground = addStatic(pp::Vec3(0, -0.5f, 0), pp::Vec3(50, 0.5f, 50), 0x20000);
        tile = addStatic(pp::Vec3(20, 0.5f, 0), pp::Vec3(1, 0.5f, 1), 0x20000);
        objectA = addDynamic(pp::Vec3(0, 2, 0), 0x100000);
        objectB = addDynamic(pp::Vec3(3, 2, 0), 0x100000);
        plain = addDynamic(pp::Vec3(6, 2, 0), 0);
        rigPart = addDynamic(pp::Vec3(9, 2, 0), 0);
        // Any pointer that is not null will do, since HasShapeRecord only tests for its presence.
        // The tile is left out and so counts as having no record.
        for (pp::RigidActor* actor : {objectA, objectB, plain})
            shapeOf(actor)->userData = actor;
        for (pp::RigidActor* actor : {ground, rigPart})
            shapeOf(actor)->userData = actor;
        // The plain body shares B's audio, so when it stays silent the cause is its group word and
        // not a lack of events. Ground, tile and rig part have no entry and no audio of their own.
        entityAudio[objectA] = &audioA;
        entityAudio[objectB] = &audioB;
        entityAudio[plain] = &audioB;
    }
    ~FakeWorld() override { physics->release(); }

    // Casts straight down and gives null if nothing that passes the filter lies within the length.
    const pp::Shape* FindShapeBelow(const float point[3], float length, uint32_t word3) const override
    {
        pp::QueryFilter filter;
        filter.data.word3 = word3;
        pp::QueryHit hit;
        return scene->raycastSingle(pp::Vec3(point[0], point[1], point[2]), pp::Vec3(0.0f, -1.0f, 0.0f), length,
                                    pp::HitFlag::Default, hit, filter)
                   ? hit.shape
                   : nullptr;
    }
    const pp::RigidActor* GetShapeActor(const pp::Shape* shape) const override
    {
        return shape ? shape->actor() : nullptr;
    }
    bool HasShapeRecord(const pp::Shape* shape) const override { return shape && shape->userData; }
    uint32_t GetShapeGroupWord(const pp::Shape* shape) const override
    {
        return shape ? shape->simulationFilterData().word3 : 0;
    }
    float GetGravityY() const override { return -9.81f; }
    const pp::RigidActor* GetGroundActor() const override { return ground; }
    bool IsRigPart(const pp::RigidActor* actor) const override { return actor == rigPart; }
    ObjectAudio* GetPlayerAudio() const override { return player; }
    // Null for actors without a component, which is how the code under test learns that it has to
    // look elsewhere.
    ObjectAudio* GetEntityAudio(const pp::RigidActor* actor) const override
    {
        const auto it = entityAudio.find(actor);
        return it == entityAudio.end() ? nullptr : it->second;
    }
    // The audio component's address doubles as the entity's identity, so a test that names an
    // entity has to pass that same address.
    const void* GetEntity(const pp::RigidActor* actor) const override { return GetEntityAudio(actor); }
    ObjectAudio* GetShapeAudio(const pp::Shape*) const override { return nullptr; }
    const AudioEventList* GetLevelObjectAudio() const override { return &level; }
    std::span<const AudioContact> GetPreviousContacts() const override { return previous; }
    // A switch set by the test; the contact itself is not looked at.
    bool IsTouchingRigPart(const pp::RigidActor* actor, const AudioContact&) const override
    {
        return actor == touchingRig;
    }
    // One answer for whichever pair is asked about, taken from stillTouching.
    bool ContainsPair(const pp::RigidActor*, const pp::RigidActor*) const override { return stillTouching; }

    // Fetches one shape, which is enough because finish gives each actor exactly one.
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
    // This and the next field are set by the tests to say whether an object already touches the
    // character, and whether earlier contacts still hold.
    const pp::RigidActor* touchingRig = nullptr;
    bool stillTouching = true;
    ObjectAudio audioA, audioB;
    // Null until a test supplies the character's audio.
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
    // The group word goes into both filters: GetShapeGroupWord reads the simulation data, while
    // the ray works with the query data. Setting one alone would make the two disagree about the
    // same shape.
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

// Parses a list in the format of the game data. The checks do not stop the test, so a mistake in
// the text is reported here and the case goes on with whatever was loaded.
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
        // The audio bundle is set up first, then the world with its components, and the world is
        // registered last, once its events are loaded.
        world = std::make_unique<FakeWorld>();
        // Both objects own the same five events. The tag names the sound an event plays, so the
        // tests can tell from the sound where an event came from.
        const AudioEventList sounds = List(R"({"AUDIO_EVENTS": [
            {"EVENT": "CollisionObject", "TAG": "Long"}, {"EVENT": "CollisionGround", "TAG": "Long"},
            {"EVENT": "CollisionTumbo", "TAG": "Long"}, {"EVENT": "CollisionSlide", "TAG": "Loop"},
            {"EVENT": "Footstep", "TAG": "Hit"}]})");
        world->audioA.AddAudioEvents(sounds);
        world->audioB.AddAudioEvents(sounds);
        // The level uses other sounds than the objects for the same events: "Wind" and "Single"
        // instead of "Hit" and "Loop". A result therefore shows whether the level or the object
        // supplied it.
        world->level = List(R"({"AUDIO_EVENTS": [{"EVENT": "Footstep", "TAG": "Wind"},
                                                 {"EVENT": "CollisionSlide", "TAG": "Single"}]})");
        EntityAudio::SetWorld(world.get());
    }
    void TearDown() override
    {
        // The reverse of SetUp. The pointer to the world is cleared before the world is freed, and
        // the world's audio components go while the audio bundle is still up.
        EntityAudio::SetWorld(nullptr);
        world.reset();
        AudioBundle::TearDown();
    }

    // Builds a contact as the physics step would report it, with one velocity per actor and the
    // normal pointing up. Unless told otherwise, it is a touch that has just begun.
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
        // An unknown event gives -1 just like one that is not playing, so -1 by itself does not
        // prove that the event exists.
        const AudioEvent* event = ObjectAudio::FindEvent(&audio, id);
        return event && event->GetInstance() ? event->GetInstance()->volume : -1.0f;
    }

    std::unique_ptr<FakeWorld> world;
};

TEST_F(EntityAudioTest, ImpactsOnDynamicObjectsSoundByRelativeSpeed)
{
    // The volume is the relative speed divided by 8, with 1 as the ceiling: 4 m/s gives 0.5, 8 m/s
    // gives 1, and 16 m/s stays at 1.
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
        // Stops what the previous row started and lets the update release it. Otherwise a row that
        // expects silence would find the old instance and its volume.
        ObjectAudio::StopEvent(&world->audioA, AudioEventIds::CollisionObject, true);
        TavSound::Update();
        // Each body gets half the speed in opposite directions, so neither velocity alone gives
        // the expected volume: 2 - (-2) = 4.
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
    // 4.905 is half of 9.81 and reaches full volume; half that speed, 2.4525, gives 0.5.
    const float falling[3] = {0, -4.905f, 0}, slow[3] = {0, -2.4525f, 0}, rising[3] = {0, 3, 0};
    // This call takes no index, unlike the ones below that name the side whose sound is wanted.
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
    // The character gets an event that could play, so the silence checked below comes from the
    // rule for rig parts and not from a missing event.
    player.AddAudioEvents(List(R"({"AUDIO_EVENTS": [{"EVENT": "CollisionGround", "TAG": "Long"}]})"));
    world->player = &player;
    GameAudio::PlayContactSound(0, Contact(world->rigPart, world->ground, falling, still));
    EXPECT_EQ(VolumeOf(player, AudioEventIds::CollisionGround), -1.0f);
}

TEST_F(EntityAudioTest, HittingTheCharacterSoundsOnceForItsBody)
{
    const float va[3] = {4, 0, 0}, still[3] = {};
    // Both contacts here are new touches. The first stays silent because the object is already in
    // contact with another part of the body, so a tumble over several limbs does not repeat the
    // sound.
    world->touchingRig = world->objectA;
    GameAudio::PlayContactSound(0, Contact(world->objectA, world->rigPart, va, still));
    EXPECT_EQ(VolumeOf(world->audioA, AudioEventIds::CollisionTumbo), -1.0f) << "already touching a rig part";
    world->touchingRig = nullptr;
    // With no other part touched the impact is heard, on the same scale as between objects: 4 / 8
    // = 0.5.
    GameAudio::PlayContactSound(0, Contact(world->objectA, world->rigPart, va, still));
    EXPECT_FLOAT_EQ(VolumeOf(world->audioA, AudioEventIds::CollisionTumbo), 0.5f);
}

TEST_F(EntityAudioTest, AShapeWithoutUserDataHasNoEventButTheSurfaceRayFallsBackToTheLevel)
{
    // The tile has no record, so the lookup stops at null and does not consult the level's list.
    // That fallback belongs to the surface ray.
    EXPECT_EQ(EntityAudio::FindAudioEventForShape(FakeWorld::shapeOf(world->tile), AudioEventIds::Footstep), nullptr);
    EXPECT_NE(EntityAudio::FindAudioEventForShape(FakeWorld::shapeOf(world->objectA), AudioEventIds::Footstep),
              nullptr);
    TavHashId sound;
    // The first two points are 0.5 above a surface: the tile's top at 1 and the object's at 2.5.
    // The third is 5 above the ground, beyond the ray's reach.
    const float aboveTile[3] = {20, 1.5f, 0}, aboveObject[3] = {0, 3, 0}, high[3] = {30, 5, 0};
    ASSERT_TRUE(GameAudio::RaycastSurfaceAudio(AudioEventIds::Footstep, aboveTile, &sound));
    EXPECT_EQ(sound, TavHashId("Wind")) << "the level's list";
    ASSERT_TRUE(GameAudio::RaycastSurfaceAudio(AudioEventIds::Footstep, aboveObject, &sound));
    EXPECT_EQ(sound, TavHashId("Hit")) << "the object's own event";
    EXPECT_FALSE(GameAudio::RaycastSurfaceAudio(AudioEventIds::Footstep, high, &sound)) << "nothing within 1 m";
    // The entity's event takes the surface's sound, for later plays too.
    ObjectAudio walker;
    walker.AddAudioEvents(List(R"({"AUDIO_EVENTS": [{"EVENT": "Footstep", "TAG": "Hit"}]})"));
    // The walker's own "Hit" is replaced by the surface's "Wind" before the event plays.
    ASSERT_NE(EntityAudio::PlaySurfaceAudioEvent(&walker, AudioEventIds::Footstep, aboveTile), nullptr);
    EXPECT_EQ(ObjectAudio::FindEvent(&walker, AudioEventIds::Footstep)->GetSoundId(), TavHashId("Wind"));
    // Without a surface nothing plays, and the event keeps the sound it was last given.
    EXPECT_EQ(EntityAudio::PlaySurfaceAudioEvent(&walker, AudioEventIds::Footstep, high), nullptr);
    EXPECT_EQ(ObjectAudio::FindEvent(&walker, AudioEventIds::Footstep)->GetSoundId(), TavHashId("Wind"));
}

TEST_F(EntityAudioTest, TheSlideSoundFollowsTheTangentialSpeedAndTheSurface)
{
    ObjectAudio& character = world->audioA;
    GameAudio::SlidingCharacter sliding;
    // Has to be the address GetEntity returns for this actor, because that is how the contact is
    // matched to the character.
    sliding.entity = &character;
    sliding.audio = &character;
    const float still[3] = {};
    // The contact carries no speed. What counts is the character's velocity set below, with the
    // part along the contact's normal taken out.
    world->previous = {Contact(world->objectA, world->ground, still, still)};
    const AudioEvent* slide = ObjectAudio::FindEvent(&character, AudioEventIds::CollisionSlide);

    sliding.velocity[0] = 0.5f;
    // The full speed is about 3.04, but without the downward part only 0.5 is left along the
    // ground, too slow to be heard.
    sliding.velocity[1] = -3.0f;  // into the ground: not a slide
    EXPECT_EQ(GameAudio::UpdateCharacterAudioImpl(sliding), 0);
    EXPECT_EQ(slide->GetInstance(), nullptr);

    // The downward part is still -3, so 6 remains along the ground, which is enough for full
    // volume.
    sliding.velocity[0] = 6.0f;
    EXPECT_EQ(GameAudio::UpdateCharacterAudioImpl(sliding), 1);
    ASSERT_NE(slide->GetInstance(), nullptr);
    EXPECT_EQ(slide->GetSoundId(), TavHashId("Single")) << "the ground's slide comes from the level";
    EXPECT_FLOAT_EQ(slide->GetInstance()->volume, 1.0f);
    // Kept to check further down that this very instance was stopped, after the event has moved on
    // to another sound.
    TavSoundEventHandle* onGround = slide->GetInstance();

    EXPECT_STREQ(onGround->name, "sfx/single");

    // Onto another object: the first sound stops (letting its end play out),
    // the object's starts once it has ended.
    world->previous = {Contact(world->objectA, world->objectB, still, still)};
    // Returns 1 because the character is still sliding, and the event already names the new sound
    // although the old instance is still attached to it.
    EXPECT_EQ(GameAudio::UpdateCharacterAudioImpl(sliding), 1);
    EXPECT_EQ(slide->GetSoundId(), TavHashId("Loop"));
    EXPECT_EQ(onGround->playing, 0);
    // Renders audio until the stopped sound has ended and been released. The limit of four rounds
    // keeps a sound that never ends from hanging the test; the name check below would then fail.
    for (int32_t i = 0; i < 4 && slide->GetInstance(); ++i) {
        Render(1024);
        TavSound::Update();
    }
    // The new sound does not start by itself: it takes another update after the old instance has
    // gone.
    EXPECT_EQ(GameAudio::UpdateCharacterAudioImpl(sliding), 1);
    ASSERT_NE(slide->GetInstance(), nullptr);
    EXPECT_STREQ(slide->GetInstance()->name, "sfx/loop");
    EXPECT_EQ(slide->GetInstance()->playing, 1);

    // No longer in contact this step: stopped.
    world->stillTouching = false;
    // The contact is still in the previous list, but the pair is no longer found in this step. The
    // sound is told to stop, while its instance stays attached until a later audio update.
    EXPECT_EQ(GameAudio::UpdateCharacterAudioImpl(sliding), 0);
    EXPECT_EQ(slide->GetInstance()->playing, 0);
}

// The asset writer's walker, its discrete "Footsteps" track (events 1 at the
// clip's start and 2 at its middle, over a 1 s loop) retyped as markup
// events (200) and sampled up to the network's output.
std::string MarkupWalkerJson()
{
    // If the file cannot be opened the text stays empty, and each of the edits below reports that
    // its passage is missing.
    std::ifstream in(std::string(KINETRA_EXAMPLES_DIR) + "/walker.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string json = text.str();
    // The passages are matched character by character, spaces included, so a change in the layout
    // of the example file breaks them. The first edit retypes the track; the other two make the
    // nodes produce the sampled events and pass them upwards.
    const std::pair<const char*, const char*> edits[] = {
        {R"("userData": 7, "runtimeID": 1)", R"("userData": 200, "runtimeID": 1)"},
        {R"({"UPDATE_TIME_POS": "queuePassThroughChild0",)",
         R"({"UPDATE_TIME_POS": "queuePassThroughChild0", "SAMPLED_EVENTS_BUFFER": "queuePassThroughChild0",)"},
        {R"("SYNC_EVENT_TRACK": "nodeAnimSyncEventsQueueSyncEventTrack"})",
         R"("SYNC_EVENT_TRACK": "nodeAnimSyncEventsQueueSyncEventTrack",)"
         R"( "SAMPLED_EVENTS_BUFFER": "nodeAnimSyncEventsQueueSampledEventsBufferDynamicSyncTrack",)"
         R"( "DURATION_EVENT_TRACK_SET": "nodeAnimSyncEventsQueueDurationEventsTrackSetDynamicSyncTrack"})"},
    };
    for (const auto& [from, to] : edits) {
        // Changes the first occurrence and no other. The guard is needed because replace throws
        // when given npos.
        const size_t at = json.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            json.replace(at, std::strlen(from), to);
    }
    return json;
}

// Describes a single network type. Folder and file name have to match the place where SetUp writes
// the bundle, or loading will not find it.
class WalkerTypes final : public AnimNetworkTypeManager {
public:
    int32_t GetNumTypes() const override { return 1; }
    const char* GetFolder(int32_t) const override { return "Media/RuntimeNetwork/Walker/"; }
    const char* GetBundleFileName(int32_t) const override { return "Walker.qmb"; }
    AnimNetworkCache* CreateAnimNetworkCache(int32_t) override { return nullptr; }
};

// Audio bound to a running walker network.
class MarkupAudioTest : public EntityAudioTest {
protected:
    void SetUp() override
    {
        EntityAudioTest::SetUp();
        KinetraTools::BundleDescription description;
        std::string error;
        // Turns the edited description into a binary bundle and its clips. They must be on disk
        // before the definitions are loaded further down.
        ASSERT_TRUE(KinetraTools::readBundleDescription(MarkupWalkerJson(), description, error)) << error;
        const auto dir = m_temp.Path() / "res" / "Media" / "RuntimeNetwork" / "Walker";
        const KinetraTools::Bytes bundle = KinetraTools::writeBundle(description.assets);
        // The string is built from a range of bytes, so zero bytes in the binary data do not cut
        // it short.
        audiotest::WriteFile(dir / "Walker.qmb", std::string(bundle.begin(), bundle.end()));
        for (const KinetraTools::ClipFile& clip : description.clips)
            audiotest::WriteFile(dir / clip.fileName, std::string(clip.bytes.begin(), clip.bytes.end()));
        TavKinetra::Initialise(nullptr);
        ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
        instance = AnimNetworkInstance::create(TavKinetra::GetNetworkDefinition(0), 0, nullptr);
        ASSERT_NE(instance, nullptr);
    }
    void TearDown() override
    {
        // The instance goes before the definition it was created from, then the runtime, and the
        // audio last.
        AnimNetworkInstance::Destroy(instance);
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        EntityAudioTest::TearDown();
    }
    // One network frame of 1/30 s with its sampled events and callbacks.
    void Frame()
    {
        KR::Network* net = instance->GetNetwork();
        net->startUpdate(1.0f / 30.0f, false, true, true, true);
        // One call to update does not have to finish the frame, so it is repeated until the
        // network reports completion; the work happens in the condition.
        while (net->update(nullptr) != KR::Network::UPDATE_STATE_COMPLETE) {
        }
        // Collects the events this frame sampled and runs the callbacks bound to them. The frame's
        // temporary memory is reset after that, once nothing needs it any more.
        instance->UpdateSampledEvents();
        instance->ResetTemporaryAllocator();
    }

    WalkerTypes types;
    AnimNetworkInstance* instance = nullptr;
};

TEST_F(MarkupAudioTest, BindingsFilterOnTheMarkupMessageAndKeepTheCooldown)
{
    ObjectAudio audio;
    // Works on an audio component without events: the binding adds the one it needs, which is
    // found on the next line.
    EXPECT_EQ(GameAudio::BindAnimationAudioEvent(instance, &audio), 1);
    AudioEvent* belt = ObjectAudio::FindEvent(&audio, AudioEventIds::BELTAPPEAR);
    ASSERT_NE(belt, nullptr);
    const MarkupEventCallbackData* beltRecord = instance->GetMarkupCallbacks().GetHead();
    ASSERT_NE(beltRecord, nullptr);
    EXPECT_EQ(beltRecord->filter.firstUserValue, 200);
    EXPECT_EQ(beltRecord->filter.secondUserValue, 202);
    // The record keeps the event's address, so the event must stay where it is for as long as it
    // is bound.
    EXPECT_EQ(beltRecord->userData, belt);

    audio.AddAudioEvents(List(R"({"AUDIO_EVENTS": [{"EVENT": "Footstep", "TAG": "Loop"}]})"));
    // An unknown event and a missing network are both refused. The count of two below shows that
    // neither attempt left a record behind.
    EXPECT_FALSE(audio.BindToAnimationEvent(TavHashId("Nothing"), instance, 5));
    EXPECT_FALSE(audio.BindToAnimationEvent(AudioEventIds::Footstep, nullptr, 5));
    ASSERT_TRUE(audio.BindToAnimationEvent(AudioEventIds::Footstep, instance, 5));
    ASSERT_EQ(instance->GetMarkupCallbacks().GetCount(), 2u);
    // New records are added at the end, so the footstep's follows the first one.
    MarkupEventCallbackData* step = beltRecord->next;
    EXPECT_EQ(step->filter.firstUserValue, 200);
    EXPECT_EQ(step->filter.secondUserValue, 5);
    // At most once per update: a 0 s cooldown.
    AnimSampledEventList events;
    // Matches the footstep's filter (200, 5) but not the other one (200, 202), so one of the two
    // callbacks fires.
    events.Add(200, 5, 1.0f);
    instance->GetMarkupCallbacks().Dispatch(events);
    const TavSoundEventHandle* first = ObjectAudio::FindEvent(&audio, AudioEventIds::Footstep)->GetInstance();
    ASSERT_NE(first, nullptr);
    // The same events again without an update in between: the instance must be the same, since a
    // restart would have replaced it.
    instance->GetMarkupCallbacks().Dispatch(events);
    EXPECT_EQ(ObjectAudio::FindEvent(&audio, AudioEventIds::Footstep)->GetInstance(), first);
    // A step of 0 s is enough for a cooldown of 0 s to run out, so the next dispatch starts a new
    // instance.
    ObjectAudio::Update(&audio, 0.0f);
    instance->GetMarkupCallbacks().Dispatch(events);
    EXPECT_NE(ObjectAudio::FindEvent(&audio, AudioEventIds::Footstep)->GetInstance(), first);
}

// The network samples the walk's middle footstep (200, 2) once per loop: its
// sound starts on that frame and no other, though the cooldown lapses every
// frame.
TEST_F(MarkupAudioTest, ASampledFootstepPlaysItsSoundOnce)
{
    ObjectAudio audio;
    audio.AddAudioEvents(List(R"({"AUDIO_EVENTS": [{"EVENT": "Footstep", "TAG": "Loop"}]})"));
    ASSERT_TRUE(audio.BindToAnimationEvent(AudioEventIds::Footstep, instance, 2));
    const AudioEvent* step = ObjectAudio::FindEvent(&audio, AudioEventIds::Footstep);
    int32_t sampled = 0, started = 0, startedWhenSampled = 0;
    const TavSoundEventHandle* last = nullptr;
    // The loop's middle is reached at 0.5 s, about frame 15, and would come round again at 1.5 s,
    // well after the last frame.
    for (int32_t frame = 0; frame < 25; ++frame) { // 0.83 s: one pass of the middle
        Frame();
        const bool here = instance->GetSampledEvents().Find(200, 2, nullptr) == 1;
        sampled += here;
        // Any change of the instance counts as a start, even one to null. A total of 1 therefore
        // also means that the sound was not dropped again.
        if (step->GetInstance() != last) {
            last = step->GetInstance();
            ++started;
            // Adds 1 when the start falls on the frame that sampled the event, which rules out a
            // sound that comes a frame early or late.
            startedWhenSampled += here;
        }
        ObjectAudio::Update(&audio, 1.0f / 30.0f);
    }
    EXPECT_EQ(sampled, 1);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(startedWhenSampled, 1);
}

// Whichever goes first, the audio or the network, the callback goes with it:
// no later frame reaches a destroyed event, and nothing is freed twice.
TEST_F(MarkupAudioTest, TheCallbackGoesWithTheAudioOrTheNetwork)
{
    {
        // The audio goes first: leaving this block destroys it while the network lives on, and its
        // record must leave the network's list.
        ObjectAudio audio;
        audio.AddAudioEvents(List(R"({"AUDIO_EVENTS": [{"EVENT": "Footstep", "TAG": "Loop"}]})"));
        ASSERT_TRUE(audio.BindToAnimationEvent(AudioEventIds::Footstep, instance, 2));
        EXPECT_EQ(instance->GetMarkupCallbacks().GetCount(), 1u);
    }
    EXPECT_EQ(instance->GetMarkupCallbacks().GetCount(), 0u);
    // Long enough to reach the footstep at 0.5 s, where a leftover record would call into the
    // destroyed event.
    for (int32_t frame = 0; frame < 25; ++frame) // passes the footstep
        Frame();

    ObjectAudio audio;
    audio.AddAudioEvents(List(R"({"AUDIO_EVENTS": [{"EVENT": "Footstep", "TAG": "Loop"}]})"));
    ASSERT_TRUE(audio.BindToAnimationEvent(AudioEventIds::Footstep, instance, 2));
    // Now the network goes first, with the audio still bound to it. The audio has to forget the
    // record, or its own destruction would release it a second time.
    AnimNetworkInstance::Destroy(instance);
    // Stored in the fixture's member, so TearDown destroys the new instance and not the one
    // already gone.
    instance = AnimNetworkInstance::create(TavKinetra::GetNetworkDefinition(0), 0, nullptr);
    ASSERT_NE(instance, nullptr);
    // The audio binds again to the new network; its old slot is free.
    ASSERT_TRUE(audio.BindToAnimationEvent(AudioEventIds::Footstep, instance, 2));
    EXPECT_EQ(instance->GetMarkupCallbacks().GetCount(), 1u);
}

TEST_F(EntityAudioTest, SceneAudioKeepsItsDefaultContainerAtTheObject)
{
    ObjectAudio audio;
    Audio3dContainer* container = audio.CreateAudio3dContainer(AudioEventIds::Default, false);
    const float position[3] = {1, 2, 3};
    // Moves the default container to the object's position and sets its fourth component to 1, as
    // for a point.
    GameAudio::UpdateSceneAudio(position, &audio, 0.1f);
    EXPECT_EQ(container->GetPosition()[0], 1.0f);
    EXPECT_EQ(container->GetPosition()[2], 3.0f);
    EXPECT_EQ(container->GetPosition()[3], 1.0f);
}

} // namespace
