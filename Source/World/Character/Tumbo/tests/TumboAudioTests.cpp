// The Tumbo's sounds on a real sound system (capture output) and a real
// physics scene: footsteps once per step, contact sounds as loud as the
// fall, the attack voices by the minigame's intensity, the laughter's
// course and a missing audio file.

#include "TumboAudio.h"

#include "AnimationStateFlag.h"
#include "AnimNetworkInstance.h"
#include "Audio/AudioEvent.h"
#include "Audio/AudioEventList.h"
#include "Audio/AudioManager.h"
#include "Audio/EntityAudio.h"
#include "Audio/ObjectAudio.h"
#include "PhysicsContact.h"

#include "AudioBankWriter.h"
#include "PhysXUtils.h"
#include "TavFile.h"
#include "TavHashId.h"
#include "TavJSON.h"
#include "TavKinetra.h"
#include "TavSoundEvent.h"
#include "TempDir.h"
#include "platform/audio/Testing.h"
#include "platform/physics/Filtering.h"
#include "platform/physics/Queries.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace pp = platform::physics;

namespace {

// FakeBody and SurfaceWorld both report gravity as -kG, so the fall speeds in the tests read as
// fractions of it: a fall at kG * 0.5 is expected at volume 0.5.
constexpr float kG = 9.81f;

// All five events share one sample; what tells them apart is the sound id and the loop. Only
// "laugh" loops, so it does not end by itself as the others do. "grass" is kept apart from "hit"
// so that a test can see whether the surface or the character supplied the sound.
const char* const kProject = R"({"project": "T",
  "banks": [{"name": "b", "load": 1}],
  "categories": [{"name": "SFX"}, {"name": "VO_Tumbo"}],
  "events": [
    {"path": "step", "category": "SFX", "sounds": [{"bank": "b", "sample": "s"}],
     "parameters": [{"name": "Level", "min": 0, "max": 8, "value": 0}]},
    {"path": "hit", "category": "SFX", "sounds": [{"bank": "b", "sample": "s"}]},
    {"path": "grass", "category": "SFX", "sounds": [{"bank": "b", "sample": "s"}]},
    {"path": "voice", "category": "VO_Tumbo", "sounds": [{"bank": "b", "sample": "s"}],
     "parameters": [{"name": "LandForce", "min": 0, "max": 1, "value": 0}]},
    {"path": "laugh", "category": "VO_Tumbo", "loop": true, "sounds": [{"bank": "b", "sample": "s"}]}]})";
// The two file names must match what SetUp writes into Media/Audio.
const char* const kList = R"({"FEV_FILES": [{"FILE_NAME": "T.sndproj"}], "JSON_FILES": [{"FILE_NAME": "E.json"}]})";
// The middle link of the naming chain. A character event names a TAG, the TAG leads to a PATH, and
// the PATH is an event of kProject: "VoTumboStroked" goes to "Laugh", then to "laugh", then to
// sample "s".
const char* const kEvents = R"({"PROJECT_NAME": "T", "EVENTS": [
    {"TAG": "Step", "PATH": "step"}, {"TAG": "Hit", "PATH": "hit"}, {"TAG": "Grass", "PATH": "grass"},
    {"TAG": "Voice", "PATH": "voice"}, {"TAG": "Laugh", "PATH": "laugh"}]})";

// Every event the tests look at, each on a sound of its own kind.
std::string AudioFile()
{
    std::string events;
    auto add = [&](const char* event, const char* tag) {
        // The comma goes before each entry except the first, because JSON does not allow one after
        // the last.
        events += std::string(events.empty() ? "" : ",") + R"({"EVENT": ")" + event + R"(", "TAG": ")" + tag + R"("})";
    };
    for (const char* e : {"Footstep", "FootstepLeft", "FootstepRight", "FootstepOld"})
        add(e, "Step");
    // The character's own collision events use "Hit" while MakeSurface gives the floor "Grass" for
    // the same two names, so GetSoundId() shows which of them won.
    for (const char* e : {"CollisionTumboFall", "CollisionTumboLand"})
        add(e, "Hit");
    for (const char* e : {"VoTumboAttack", "VoTumboAttackSkill1", "VoTumboAttackSkill2", "VoTumboAttackSkill3",
                          "VoTumboLand", "VoTumboPostLaughterHigh", "VoTumboPostLaughterLow",
                          "VoTumboPostLaughterRun", "VoTumboWakeUp"})
        add(e, "Voice");
    // These run on the looping sound: when one of them is no longer playing, the code under test
    // has stopped it and it has not just run out.
    for (const char* e : {"VoTumboLaughterLow", "VoTumboLaughterHigh", "VoTumboStroked"})
        add(e, "Laugh");
    return R"({"AUDIO_EVENTS": [)" + events + "]}";
}

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read straight away. Binary mode keeps the bank's bytes from being changed by newline
// translation.
void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The character as a test sets it.
class FakeBody final : public TumboAudioBody {
public:
    QMP::Vector3 GetPosition() const override { return QMP::Vector3(0.0f, 0.0f, 0.0f); }
    QMP::Vector3 GetTrackerPosition(Tracker tracker) const override { return trackers[tracker]; }
    QMP::Vector3 GetHipVelocity() const override { return hipVelocity; }
    QMP::Vector3 GetHeadDirection() const override { return QMP::Vector3(0.0f, 0.0f, 1.0f); }
    // Flags are stored as (set, flag) pairs. The same flag under kAllFlags and kMainFlags is two
    // separate entries, so a test has to set it in the set that the code reads.
    bool HasFlag(uint32_t set, uint32_t flag) const override { return flags.count({set, flag}) != 0; }
    float GetControlParameter(const char* name) const override
    {
        // A parameter that no test has set reads as 0. The lookup uses find because operator[]
        // would insert an entry, which a const method cannot do.
        const auto found = parameters.find(name);
        return found == parameters.end() ? 0.0f : found->second;
    }
    // Recognises one actor, by its address alone. That actor gets the kind and limb the test
    // chose; another actor gets limb -1 and kNotRigPart. The part is -1 in both cases.
    int32_t ClassifyActor(const void* actor, int32_t* outLimb, int32_t* outPart) const override
    {
        *outLimb = actor == rigActor ? limb : -1;
        *outPart = -1;
        return actor == rigActor ? kind : kNotRigPart;
    }
    float GetGravityY() const override { return -kG; }

    void Set(uint32_t set, uint32_t flag, bool on)
    {
        if (on)
            flags.insert({set, flag});
        else
            flags.erase({set, flag});
    }

    // The two trackers at height 0.1 lie above the floor of MakeSurface, whose centre is at y =
    // -0.5, so a ray cast down from them can meet it.
    QMP::Vector3 trackers[kNumTrackers] = {QMP::Vector3(0.0f, 1.0f, 0.0f), QMP::Vector3(-0.1f, 0.1f, 0.0f),
                                           QMP::Vector3(0.1f, 0.1f, 0.0f), QMP::Vector3(0.0f, 1.5f, 0.0f)};
    QMP::Vector3 hipVelocity;
    std::set<std::pair<uint32_t, uint32_t>> flags;
    std::map<std::string, float> parameters;
    const void* rigActor = nullptr;
    int32_t kind = kNotRigPart;
    int32_t limb = -1;
};

// The sounds' world: the scene for the surface rays, the surface shape's
// own audio, and the level's list.
class SurfaceWorld final : public AudioWorld {
public:
    // Casts a real ray straight down through the scene. A miss gives null, which is how a test
    // without MakeSurface gets the case of no surface underfoot.
    const pp::Shape* FindShapeBelow(const float point[3], float length, uint32_t word3) const override
    {
        pp::QueryFilter filter;
        filter.data.word3 = word3;
        pp::QueryHit hit;
        return PhysXUtils::GetScene()->raycastSingle(pp::Vec3(point[0], point[1], point[2]),
                                                     pp::Vec3(0.0f, -1.0f, 0.0f), length, pp::HitFlag::Default, hit,
                                                     filter)
                   ? hit.shape
                   : nullptr;
    }
    // Accepts null, since FindShapeBelow returns null on a miss.
    const pp::RigidActor* GetShapeActor(const pp::Shape* shape) const override
    {
        return shape ? shape->actor() : nullptr;
    }
    // A non-null userData counts as a record. What it points to is not looked at here.
    bool HasShapeRecord(const pp::Shape* shape) const override { return shape && shape->userData; }
    // Reads the simulation filter data, not the query data that the ray is filtered by, which is
    // why MakeSurface has to fill in both.
    uint32_t GetShapeGroupWord(const pp::Shape* shape) const override
    {
        return shape ? shape->simulationFilterData().word3 : 0;
    }
    float GetGravityY() const override { return -kG; }
    // From here on most answers are empty: no ground actor, no player or entity audio, no contacts
    // from the frame before. A surface can therefore get a sound of its own only through
    // GetShapeAudio or the level's list, and a contact counts as a new touch.
    const pp::RigidActor* GetGroundActor() const override { return nullptr; }
    bool IsRigPart(const pp::RigidActor*) const override { return false; }
    ObjectAudio* GetPlayerAudio() const override { return nullptr; }
    ObjectAudio* GetEntityAudio(const pp::RigidActor*) const override { return nullptr; }
    const void* GetEntity(const pp::RigidActor*) const override { return nullptr; }
    ObjectAudio* GetShapeAudio(const pp::Shape* shape) const override { return shape == surface ? audio : nullptr; }
    const AudioEventList* GetLevelObjectAudio() const override { return level; }
    std::span<const AudioContact> GetPreviousContacts() const override { return {}; }
    bool IsTouchingRigPart(const pp::RigidActor*, const AudioContact&) const override { return false; }
    bool ContainsPair(const pp::RigidActor*, const pp::RigidActor*) const override { return false; }

    // None of these three is owned. The shape belongs to the floor, the audio to the fixture, and
    // the list to the body of the test that sets it.
    const pp::Shape* surface = nullptr;
    ObjectAudio* audio = nullptr;
    const AudioEventList* level = nullptr;
};

// Each test gets its own resource directory, sound system and physics scene. SetUp brings them up
// from the file system to the world, and TearDown takes them down in the opposite order.
class TumboAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        namespace aw = audiowriter;
        // The files have to be on disk before the calls further down load them.
        const auto res = m_temp.Path() / "res";
        const auto bank = aw::WriteBank({aw::WavSample("s", aw::Tone(440.0f, 1.0f, 0.5f))});
        WriteFile(res / "Media/Audio/b.fsb", std::string(bank.begin(), bank.end()));
        WriteFile(res / "Media/Audio/T.sndproj", kProject);
        WriteFile(res / "Media/Audio/FilesList.json", kList);
        WriteFile(res / "Media/Audio/E.json", kEvents);
        WriteFile(res / TumboAudio::kAudioFile, AudioFile());
        TavFile::SetResourceDirectory(res.c_str());
        TavFile::InitialiseFileSystem();
        TavSoundEventInit init;
        // With this output Frame() fetches the mix itself through Render, so a test decides how
        // much sound is mixed.
        init.output = platform::audio::OutputKind::Capture;
        // A failed assertion here skips the test's body, but TearDown still runs.
        ASSERT_EQ(TavSoundEvent::Initialise(init), 1);
        TavSoundEvent::SetMediaPath("Media\\Audio\\");
        ASSERT_EQ(AudioManager::Initialise("Media/Audio/", "FilesList.json"), 1);
        TavKinetra::Initialise(nullptr);
        TavKinetra::CreatePhysicsScene();
        EntityAudio::SetWorld(&m_world);
    }
    void TearDown() override
    {
        // The world goes first: by now the test's body has returned, and a level list that lived
        // on its stack is gone while m_world still points to it.
        EntityAudio::SetWorld(nullptr);
        // The game is set through a static call, so one left in place would carry over into the
        // next test.
        TumboAudio::SetGame(nullptr);
        // TumboAudio was given references to m_body and m_audio, so it goes before the component.
        // All three objects must go while the sound system is still up; leaving them to the
        // fixture's destructor would be too late.
        m_sounds.reset();
        m_surfaceAudio.reset();
        m_audio.reset();
        // Null in tests that never called MakeSurface. The floor is released before TavKinetra
        // shuts down.
        if (m_floor)
            m_floor->release();
        TavKinetra::Shutdown();
        AudioManager::Deinitialise();
        TavSoundEvent::Shutdown();
        TavFile::ShutdownFileSystem();
    }

    // Builds the sounds on first use, so a test can prepare the body and the world beforehand.
    // After m_sounds.reset() the next call builds a new object on whatever m_audio holds then.
    TumboAudio& Sounds()
    {
        if (!m_sounds) {
            m_sounds = std::make_unique<TumboAudio>(m_body);
            m_sounds->Initialise(*m_audio, nullptr);
        }
        return *m_sounds;
    }
    // A frame: the sounds' update, then a block of the mix (ends are
    // reported in the next update).
    void Frame()
    {
        // The update's time step and the mix are not tied together: the update advances by 1/30 s,
        // while only 256 sample frames are rendered, however long the step.
        Sounds().Update(1.0f / 30.0f);
        std::vector<float> out(2 * 256);
        // On failure this leaves Frame() only; the calling test carries on, already marked as
        // failed.
        ASSERT_EQ(TavSound::GetSystem()->Render(out.data(), 256), platform::audio::Result::Ok);
        TavSoundEvent::Update();
    }
    // Counts instances in the whole sound system and not only the Tumbo's, so a test compares with
    // a count taken earlier.
    static int32_t Living() { return platform::audio::testing::LivingInstances(*TavSound::GetSystem()); }
    // Gives null for an event the component does not have. Tests that use the result without a
    // check rely on AudioFile() listing that event.
    AudioEvent* Event(const char* name) const { return ObjectAudio::FindEvent(m_audio.get(), TavHashId(name)); }
    bool Playing(const char* name) const { return ObjectAudio::HasActiveEvent(m_audio.get(), TavHashId(name)); }
    // Gives -1 when the event, its instance or the view of it is missing. No case expects that
    // value, so a silent event fails the volume check and is not mistaken for volume 0.
    float Volume(const char* name) const
    {
        const AudioEvent* event = Event(name);
        platform::audio::testing::InstanceView view;
        if (!event || !event->GetInstance() ||
            !platform::audio::testing::ViewInstance(*TavSound::GetSystem(), event->GetInstance()->instance, &view))
            return -1.0f;
        return view.volume;
    }

    // A static floor whose shape owns an audio component with its own
    // "CollisionTumboFall" and "CollisionTumboLand" sounds ("Grass").
    const pp::Shape* MakeSurface()
    {
        // Meant for one call per test: a second floor would overwrite m_floor, and TearDown
        // releases only the one stored there.
        m_floor = PhysXUtils::CreateRigidActor(PhysXUtils::kGeometryBox, 0, pp::Transform{pp::Vec3{0.0f, -0.5f, 0.0f}},
                                               0.0f);
        pp::Shape* shape = m_floor->createShape(pp::BoxGeometry{{5.0f, 0.5f, 5.0f}}, *PhysXUtils::GetDefaultMaterial());
        // The address only has to be non-null, to satisfy HasShapeRecord.
        shape->userData = &m_floor;
        // Word 3 bit 17: a surface the footstep rays see.
        shape->setQueryFilterData(pp::FilterData{0, 0, 0, 0x20000});
        shape->setSimulationFilterData(pp::FilterData{0, 0, 0, 0x20000});
        PhysXUtils::GetScene()->addActor(*m_floor);
        TavJSON json;
        const std::string text = R"({"AUDIO_EVENTS": [{"EVENT": "CollisionTumboFall", "TAG": "Grass"},
                                                        {"EVENT": "CollisionTumboLand", "TAG": "Grass"}]})";
        json.Parse(text.c_str(), text.size());
        AudioEventList list;
        AudioEventList::Load(json.GetRoot(), &list);
        m_surfaceAudio->AddAudioEvents(list);
        // Connects the shape with its component, so that GetShapeAudio answers for this floor and
        // no other.
        m_world.surface = shape;
        m_world.audio = m_surfaceAudio.get();
        return shape;
    }

    // Builds the report of the body part hitting the floor. A positive downSpeed is a fall; -2
    // gives a vertical velocity of +2, which is upwards. MakeSurface must have run, or the second
    // actor is null.
    PhysicsContact Contact(float downSpeed, const pp::Shape* other) const
    {
        PhysicsContact contact;
        // In the tests this is the address of m_rigPart, a plain int. It serves as an identity for
        // ClassifyActor to compare and must not be dereferenced as an actor.
        contact.actors[0] = static_cast<const pp::RigidActor*>(m_body.rigActor);
        contact.actors[1] = m_floor;
        contact.shapes[1] = other;
        contact.velocity[0][1] = -downSpeed;
        contact.pairFlags = 4;
        return contact;
    }

    tavtest::TempDir m_temp;
    FakeBody m_body;
    SurfaceWorld m_world;
    // Declared before m_sounds, so it is destroyed after it. A test that replaces it must reset
    // m_sounds first, since that object was initialised with the old component.
    std::unique_ptr<ObjectAudio> m_audio = std::make_unique<ObjectAudio>();
    std::unique_ptr<ObjectAudio> m_surfaceAudio = std::make_unique<ObjectAudio>();
    std::unique_ptr<TumboAudio> m_sounds;
    pp::RigidActor* m_floor = nullptr;
    int32_t m_rigPart = 0;
};

TEST_F(TumboAudioTest, AStepFractionAboveNinetyPercentPlaysOneFootstepPerRise)
{
    m_body.Set(AnimNetworkInstance::kMainFlags, NO_ANIMATION, true);
    // Builds the sounds before the count is taken, so that the count does not depend on what
    // initialising does.
    Sounds();
    const int32_t before = Living();
    m_body.parameters["ControlParameters|StepFractionLeft"] = 0.95f;
    // Holding the fraction at 0.95 for ten frames must give one step, not ten.
    for (int32_t i = 0; i < 10; ++i)
        Frame();
    // No surface under the foot: the old footstep, once.
    EXPECT_EQ(Living(), before + 1);
    EXPECT_NE(Event("FootstepOld")->GetInstance(), nullptr);
    // Exactly 0.9 arms it again; the next rise plays again.
    m_body.parameters["ControlParameters|StepFractionLeft"] = 0.9f;
    // The fraction is read during the update, so the lower value needs a frame of its own. Going
    // to 0.9 and on to 0.91 with no frame between would leave the step unarmed.
    Frame();
    m_body.parameters["ControlParameters|StepFractionLeft"] = 0.91f;
    Frame();
    Frame();
    // The second frame at 0.91 added nothing. The first step is still counted: 13 frames have
    // mixed only 13 x 256 = 3328 sample frames of it.
    EXPECT_EQ(Living(), before + 2);
    // While the body follows its animation the step fractions are not heard.
    m_body.Set(AnimNetworkInstance::kMainFlags, NO_ANIMATION, false);
    // The right foot has not been above 0.9 before, so this would be a fresh rise; the cleared
    // flag alone keeps it silent.
    m_body.parameters["ControlParameters|StepFractionRight"] = 0.95f;
    Frame();
    EXPECT_EQ(Living(), before + 2);
}

TEST_F(TumboAudioTest, AFootstepOnASurfaceTakesTheSurfacesSound)
{
    MakeSurface();
    AudioEventList level;
    AudioEventListEntry entry;
    // The character's file puts "Footstep" on "Step" while this entry puts it on "Grass", so the
    // sound id shows which list was used.
    entry.key = TavHashId("Footstep").GetId();
    entry.event = TavHashId("Footstep");
    entry.tag = TavHashId("Grass");
    level.Add(entry);
    m_world.level = &level;
    // Called directly, so neither a step fraction nor a frame is needed.
    Sounds().PlayFootstep();
    // The floor's own component has no footstep: the level's list names it.
    EXPECT_EQ(Event("Footstep")->GetSoundId(), TavHashId("Grass"));
    EXPECT_NE(Event("Footstep")->GetInstance(), nullptr);
    EXPECT_EQ(Event("FootstepOld")->GetInstance(), nullptr);
}

// The expected volume is the downward speed divided by g and capped at 1: 4.905 / 9.81 gives 0.5,
// and 29.43 / 9.81 would give 3 but stays at 1.
TEST_F(TumboAudioTest, AContactSoundsAsLoudAsTheFallWasHardAndOnlyDownwards)
{
    const pp::Shape* surface = MakeSurface();
    m_body.rigActor = &m_rigPart;
    // Contacts are heard only with this flag set; the torso test below ends by showing the silence
    // without it.
    m_body.Set(AnimNetworkInstance::kMainFlags, NO_ANIMATION, true);
    struct Case {
        const char* name;
        int32_t kind;
        int32_t limb;
        float downSpeed;
        const char* played;  // null: nothing
        float volume;
    };
    // Kinds 0 and 2 take the fall sound. Kind 1 takes the landing sound for limb 2 and stays
    // silent for limb 0.
    const Case cases[] = {
        {"at g, full volume", 0, 0, kG, "CollisionTumboFall", 1.0f},
        {"at half g, half volume", 0, 0, kG * 0.5f, "CollisionTumboFall", 0.5f},
        {"faster than g, still full", 2, 0, kG * 3.0f, "CollisionTumboFall", 1.0f},
        {"moving upwards", 0, 0, -2.0f, nullptr, 0.0f},
        {"not a part of the body", kNotRigPart, -1, kG, nullptr, 0.0f},
        {"a leg's foot lands", 1, 2, kG * 0.25f, "CollisionTumboLand", 0.25f},
        {"a leg's other limb", 1, 0, kG, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with new sounds and a new component. Otherwise an instance started by
        // an earlier case would still be found and a silent case would fail.
        m_sounds.reset();
        m_audio = std::make_unique<ObjectAudio>();
        m_body.kind = c.kind;
        m_body.limb = c.limb;
        Sounds().OnContact(0, Contact(c.downSpeed, surface));
        // Both events are checked in each case, so playing the wrong one fails as well as playing
        // none.
        for (const char* event : {"CollisionTumboFall", "CollisionTumboLand"}) {
            const bool expected = c.played && std::string(c.played) == event;
            EXPECT_EQ(Event(event)->GetInstance() != nullptr, expected) << event;
            if (expected) {
                EXPECT_EQ(Event(event)->GetSoundId(), TavHashId("Grass"));
                EXPECT_NEAR(Volume(event), c.volume, 1e-5f);
            }
        }
    }
}

TEST_F(TumboAudioTest, ALandingMarkupSoundsTheSurfaceAsLoudAsTheHipsCameDown)
{
    MakeSurface();
    struct Case {
        float speed;
        float volume;
    };
    // The same rule as for contacts, taken from the hips' velocity: 19.62 / 9.81 would be 2 and is
    // capped at 1.
    for (const Case& c : {Case{kG, 1.0f}, Case{kG * 0.5f, 0.5f}, Case{kG * 2.0f, 1.0f}}) {
        SCOPED_TRACE(c.speed);
        m_sounds.reset();
        m_audio = std::make_unique<ObjectAudio>();
        m_body.hipVelocity = QMP::Vector3(0.0f, -c.speed, 0.0f);
        // No flag is set in this test, so a landing called for directly is heard even while the
        // body follows its animation, unlike a contact.
        Sounds().PlayLanding();
        EXPECT_EQ(Event("CollisionTumboLand")->GetSoundId(), TavHashId("Grass"));
        EXPECT_NEAR(Volume("CollisionTumboLand"), c.volume, 1e-5f);
    }
    // Over nothing the landing is not heard.
    m_sounds.reset();
    m_audio = std::make_unique<ObjectAudio>();
    // Both ankles move 50 to the side, far beyond the floor's extent of 5. The hips still fall at
    // twice g from the last case, so the silence comes from the missing floor and not from the
    // speed.
    m_body.trackers[TumboAudioBody::kLeftAnkle].x = 50.0f;
    m_body.trackers[TumboAudioBody::kRightAnkle].x = 50.0f;
    Sounds().PlayLanding();
    EXPECT_EQ(Event("CollisionTumboLand")->GetInstance(), nullptr);
}

TEST_F(TumboAudioTest, ANewTouchOfTheTorsoSaysItsLandingUnlessHeldOrAnimated)
{
    const pp::Shape* surface = MakeSurface();
    m_body.rigActor = &m_rigPart;
    m_body.kind = 2;
    m_body.Set(AnimNetworkInstance::kMainFlags, NO_ANIMATION, true);
    Sounds().OnContact(0, Contact(kG, surface));
    EXPECT_NE(Event("VoTumboLand")->GetInstance(), nullptr);

    struct Holding final : TumboAudioGame {
        bool IsCharacterHeld() override { return true; }
    };
    // Static because TumboAudio keeps being able to reach it until TearDown clears the game, which
    // happens after this body has returned.
    static Holding holding;
    TumboAudio::SetGame(&holding);
    m_sounds.reset();
    m_audio = std::make_unique<ObjectAudio>();
    Sounds().OnContact(0, Contact(kG, surface));
    EXPECT_EQ(Event("VoTumboLand")->GetInstance(), nullptr);
    // Being held takes away only the voice; the body's impact is still heard.
    EXPECT_NE(Event("CollisionTumboFall")->GetInstance(), nullptr);

    m_sounds.reset();
    m_audio = std::make_unique<ObjectAudio>();
    // The holding game is still set, so this last part checks the contact sound and not the voice.
    m_body.Set(AnimNetworkInstance::kMainFlags, NO_ANIMATION, false);
    Sounds().OnContact(0, Contact(kG, surface));
    EXPECT_EQ(Event("CollisionTumboFall")->GetInstance(), nullptr);
}

TEST_F(TumboAudioTest, TheAttackVoiceFollowsTheMinigamesIntensity)
{
    // Static because a member function of a local struct cannot use the automatic variables of the
    // function around it.
    static float intensity = 0.0f;
    static bool active = false;
    struct Minigame final : TumboAudioGame {
        bool GetMinigameIntensity(float* out) override
        {
            *out = intensity;
            // The intensity is written even when the minigame is inactive. The case with 0.9 and
            // false expects the plain attack, so the returned flag decides whether the number
            // counts.
            return active;
        }
    };
    static Minigame minigame;
    TumboAudio::SetGame(&minigame);
    struct Case {
        bool forced;
        bool active;
        float intensity;
        const char* played;
    };
    // Forced wins over an intensity of 0. The border lies at 0.5, which already belongs to Skill2,
    // while 0.49 still gives Skill1.
    const Case cases[] = {
        {true, true, 0.0f, "VoTumboAttackSkill3"},  {false, false, 0.9f, "VoTumboAttack"},
        {false, true, 0.5f, "VoTumboAttackSkill2"}, {false, true, 0.49f, "VoTumboAttackSkill1"},
        {false, true, 1.0f, "VoTumboAttackSkill2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.played);
        m_sounds.reset();
        m_audio = std::make_unique<ObjectAudio>();
        active = c.active;
        intensity = c.intensity;
        // PlayImpactEvent is static and reaches the character registered here. Each round builds a
        // new object, so each round registers again.
        TumboAudio::SetPlayerAudio(&Sounds());
        TumboAudio::PlayImpactEvent(c.forced);
        for (const char* event : {"VoTumboAttack", "VoTumboAttackSkill1", "VoTumboAttackSkill2", "VoTumboAttackSkill3"})
            EXPECT_EQ(Event(event)->GetInstance() != nullptr, std::string(c.played) == event) << event;
    }
    m_sounds.reset();
    // Destroying the registered sounds clears the registration, so the static calls are not left
    // with a dangling pointer.
    EXPECT_EQ(TumboAudio::GetPlayerAudio(), nullptr);
}

TEST_F(TumboAudioTest, TheLaughterRisesWithTheTickleAndWindsDownAfter)
{
    // TICKLE is set among all flags and TICKLE_FALLEN among the main ones. FakeBody keeps the sets
    // apart, so swapping them would go unnoticed by the code under test.
    const uint32_t all = AnimNetworkInstance::kAllFlags;
    const uint32_t main = AnimNetworkInstance::kMainFlags;
    Frame();
    EXPECT_FALSE(Playing("VoTumboLaughterLow"));
    m_body.Set(all, TICKLE, true);
    Frame();
    EXPECT_TRUE(Playing("VoTumboLaughterLow"));
    EXPECT_FALSE(Playing("VoTumboLaughterHigh"));
    // Fallen while laughing: the high laughter takes over.
    m_body.Set(main, TICKLE_FALLEN, true);
    // More than one frame, because the end of a stopped sound is reported only in a later update.
    for (int32_t i = 0; i < 3; ++i)
        Frame();
    EXPECT_TRUE(Playing("VoTumboLaughterHigh"));
    EXPECT_FALSE(Playing("VoTumboLaughterLow"));
    // Let go while getting up: the high laughter ends in the running sigh.
    m_body.Set(all, TICKLE, false);
    // This flag picks the sigh: with it the high laughter ends in the running one, and the high
    // sigh must stay unused.
    m_body.Set(all, TICKLE_GETUP, true);
    for (int32_t i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(Playing("VoTumboLaughterHigh"));
    EXPECT_NE(Event("VoTumboPostLaughterRun")->GetInstance(), nullptr);
    EXPECT_EQ(Event("VoTumboPostLaughterHigh")->GetInstance(), nullptr);
}

TEST_F(TumboAudioTest, StrokingPlaysOneVoiceUntilItStops)
{
    m_body.Set(AnimNetworkInstance::kMainFlags, STROKING, true);
    Frame();
    // Finding the same handle two frames later shows that the voice was neither restarted nor
    // replaced.
    const TavSoundEventHandle* first = Event("VoTumboStroked")->GetInstance();
    ASSERT_NE(first, nullptr);
    Frame();
    Frame();
    EXPECT_EQ(Event("VoTumboStroked")->GetInstance(), first);
    m_body.Set(AnimNetworkInstance::kMainFlags, STROKING, false);
    for (int32_t i = 0; i < 3; ++i)
        Frame();
    EXPECT_FALSE(Playing("VoTumboStroked"));
}

TEST_F(TumboAudioTest, AMissingAudioFileLeavesTheCharacterSilent)
{
    // Built by hand because Sounds() would initialise it with the default file, which exists.
    m_sounds = std::make_unique<TumboAudio>(m_body);
    testing::internal::CaptureStdout();
    m_sounds->Initialise(*m_audio, nullptr, "Media/Characters/Tumbo/Nothing.json");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Tumbo audio file missing."), std::string::npos);
    EXPECT_TRUE(m_sounds->IsInitialised());
    // With no file there are no events at all, so each call below has to cope with finding none.
    EXPECT_EQ(Event("VoTumboAttack"), nullptr);
    m_sounds->PlayImpact(true);
    m_sounds->PlayFootstep();
    m_sounds->PlayLanding();
    m_body.Set(AnimNetworkInstance::kMainFlags, STROKING, true);
    m_sounds->Update(1.0f / 30.0f);
    // Compared with 0 and not with an earlier count: nothing has played in this test.
    EXPECT_EQ(Living(), 0);
}

} // namespace
