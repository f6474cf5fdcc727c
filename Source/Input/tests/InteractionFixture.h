#pragma once

// The world the interaction tests touch: objects on the engine's physics in
// a temporary resource folder, a camera that looks straight down -z from
// z = 10 (pixel (px, py) is world (px / 100 - 5, 5 - py / 100)), every game
// event and every question the interactions ask of the game recorded, and the
// answers the test sets.

#include "Interactions/BalloonInteraction.h"
#include "Interactions/GestureDispatch.h"
#include "Interactions/InteractionCamera.h"
#include "QuietInteractionCamera.h"
#include "Interactions/InteractionGame.h"
#include "Interactions/InteractionList.h"
#include "Interactions/TouchHitRecord.h"

#include "PlayerDirectorFixture.h"
#include "BalloonTestKit.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "GameFlags.h"
#include "PhysXUtils.h"
#include "StandInLog.h"
#include "StandInRecord.h"
#include "TavFile.h"
#include "TempDir.h"
#include "TestObjects.h"
#include "TouchManager.h"
#include "VariationTracker.h"

#include "platform/physics/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace inputtest {

// What the game heard and was asked, in order ("52,3", "placeTimerShow").
inline std::vector<std::string>& Heard()
{
    static std::vector<std::string> heard;
    return heard;
}

// The answers the interactions get.
struct GameAnswers {
    InteractionGame::Permissions permissions;
    bool placing = false;
    bool subScreenOpen = false;
    int32_t balloonMode = 0;
    int32_t minigame = 0;
    bool inZone = false;
    float zoneDepth = 0.0f;
    int32_t items = 0;
    bool animal = false;
    // The character's body part under every pixel, when set.
    bool characterHit = false;
    InteractionCamera::TouchedLimb limb;
    // The object under every pixel, when set.
    void* pickedEntity = nullptr;
    InteractionCamera::ObjectPick pick;
    bool groundHit = false;
    // The camera the game's answers give the interactions (null: the
    // fixture's, below).
    InteractionCamera::View* camera = nullptr;
};

inline GameAnswers& Answers()
{
    static GameAnswers answers;
    return answers;
}

inline void HearEvent(int32_t id, GameEventValue* const*, int32_t count)
{
    Heard().push_back(std::to_string(id) + "," + std::to_string(count));
}

inline const GameEvents::Listener kListeners[] = {{HearEvent, nullptr, false}};

// A camera looking down -z from z = 10 at a 10 x 10 view: pixel (x, y) is
// the world's (x / 100 - 5, 5 - y / 100); the ground is the plane y = 0.
class FixtureCamera final : public QuietInteractionCamera {
public:
    bool ScreenToWorldRay(float x, float y, Vector4* o, Vector4* d) override
    {
        *o = Vector4(x / 100.0f - 5.0f, 5.0f - y / 100.0f, 10.0f, 1.0f);
        *d = Vector4(0.0f, 0.0f, -1.0f, 0.0f);
        return true;
    }
    bool GetPosition(Vector4* out) override
    {
        *out = Vector4(0.0f, 0.0f, 10.0f, 1.0f);
        return true;
    }
    bool WorldToScreenPixels(const Vector4& p, Vector4* out) override
    {
        *out = Vector4((p.x + 5.0f) * 100.0f, (5.0f - p.y) * 100.0f, 0.0f, 0.0f);
        return true;
    }
    float GetViewportHeight() override { return 1000.0f; }
    bool RaycastFromScreen(float x, float y, Vector4* out) override
    {
        *out = Vector4(x / 100.0f - 5.0f, 0.0f, 5.0f - y / 100.0f, 1.0f);
        return Answers().groundHit;
    }
    bool GetTouchedLimb(float, float, InteractionCamera::TouchedLimb* out) override
    {
        *out = Answers().limb;
        return Answers().characterHit;
    }
    void* PickObject(float, float, int32_t, InteractionCamera::ObjectPick* out) override
    {
        if (Answers().pickedEntity)
            *out = Answers().pick;
        return Answers().pickedEntity;
    }
    bool CreateInteraction(ExtendedTouchEvent*) override
    {
        Heard().push_back("camera");
        return false;
    }
};

inline FixtureCamera& TheFixtureCamera()
{
    static FixtureCamera camera;
    return camera;
}

// The game above the interactions as the fixture's answers give it; what
// it is told is heard. Tests that need more derive from it.
class FixtureGame : public InteractionGame::World {
public:
    InteractionCamera::View& GetCamera() override
    {
        return Answers().camera ? *Answers().camera : TheFixtureCamera();
    }
    InteractionGame::Permissions GetPermissions() const override { return Answers().permissions; }
    bool IsPlacing() const override { return Answers().placing; }
    Interaction* GetPlacementInteraction(const TouchHitRecord&, const ExtendedTouchEvent&) override
    {
        Heard().push_back("placementInteraction");
        return nullptr;
    }
    bool IsSubScreenOpen() const override { return Answers().subScreenOpen; }
    int32_t GetBalloonMode() const override { return Answers().balloonMode; }
    void PlaceTimerShow(float, int32_t, int32_t) override { Heard().push_back("placeTimerShow"); }
    void PlaceTimerHide() override { Heard().push_back("placeTimerHide"); }
    void OpenPlaceMode(DynamicObject*) override { Heard().push_back("openPlaceMode"); }
    void EndInteractiveMode() override { Heard().push_back("endInteractiveMode"); }
    int32_t GetActiveMinigame() const override { return Answers().minigame; }
    bool IsInMinigameZone(const Vector4&) const override { return Answers().inZone; }
    bool GetMinigameZoneDepth(float* out) const override
    {
        *out = Answers().zoneDepth;
        return true;
    }
    void AbortMinigame() override { Heard().push_back("abortMinigame"); }
    void StartTrampolineMinigame(DynamicObject*) override { Heard().push_back("startTrampolineMinigame"); }
    void ShowRipple(float, float) override { Heard().push_back("ripple"); }
    void RequestBlink() override { Heard().push_back("blink"); }
    bool IsAnimal(const void*) const override { return Answers().animal; }
    void AnimalReactToTouch(void*, const ExtendedTouchEvent&) override { Heard().push_back("animalReacts"); }
    int32_t GetItemCount(const char*) const override { return Answers().items; }
    const PlayerRoutines& GetRoutines() const override { return routines ? *routines : PlayerRoutines::None(); }
    // The test's player director, which every game of the fixture's hands
    // out (the fixture's, handed in by SetUp).
    static inline const PlayerRoutines* routines = nullptr;
};

// The game's answers the fixture's dispatch and interactions ask.
inline FixtureGame& TheFixtureGame()
{
    static FixtureGame game;
    return game;
}

class InteractionTest : public ::testing::Test {
protected:
    // The player's director the interactions ask (recording routines).
    std::unique_ptr<PlayerDirectorFixture> director;
    void SetUp() override
    {
        TavFile::SetResourceDirectory(m_temp.Str().c_str());
        TavFile::InitialiseFileSystem();
        standins::Reset();
        standins::SetRecording(true);
        director = std::make_unique<PlayerDirectorFixture>();
        FixtureGame::routines = &director->Routines();
        balloontest::ResetTiedBalloons();
        // Without a tracker no touch reaction is due.
        VariationTracker::Deinitialise();
        GameFlags::Reset();
        PhysXUtils::Initialise();
        PhysXUtils::CreateScene();
        ASSERT_NE(PhysXUtils::GetScene(), nullptr);
        objects = std::make_unique<worldtest::TestObjects>(m_temp.Str(), PhysicsBuildContext::FromEngine());
        Answers() = GameAnswers();
        Heard().clear();
        GameEvents::SetListeners(kListeners);
        touch.touchId = 7;
        touch.gestureState = ExtendedTouchEvent::kGestureHold;
    }
    void TearDown() override
    {
        TouchManager::Deinitialise();
        InteractionList::Shutdown();
        GameEvents::SetListeners({});
        objects.reset();
        DynamicObject::DestroyAll();
        PhysXUtils::Shutdown();
        FixtureGame::routines = nullptr;
        director.reset();
        balloontest::ResetTiedBalloons();
        GameFlags::Reset();
        standins::Reset();
        TavFile::ShutdownFileSystem();
    }

    // An object of a fresh spec with a one-box dynamic body at (x, y, z).
    DynamicObject* AddObject(const char* factoryType = "", const char* extra = "", float x = 0.0f, float y = 1.0f,
                             float z = 0.0f)
    {
        worldtest::TestSpec spec;
        spec.name = names[count++ % 8];
        spec.factoryType = factoryType;
        spec.extra = extra;
        DynamicObject* object = objects->Add(spec);
        worldtest::TestObjects::SetPosition(object, x, y, z);
        return object;
    }
    // A hold's record on the object's root actor at its position.
    static TouchHitRecord RecordOn(DynamicObject* object, int32_t kind = 1)
    {
        TouchHitRecord record;
        record.gestureKind = kind;
        record.actorRecord = object->GetPhysics()->GetRootActorRecord();
        const platform::physics::Vec3 p = object->GetPhysics()->GetRootPosition();
        record.hitPoint = Vector4(p.x, p.y, p.z, 1.0f);
        return record;
    }
    // The finger at the pixel over a world point.
    void FingerAt(float x, float y)
    {
        touch.currentPixelPosition = Vector4((x + 5.0f) * 100.0f, (5.0f - y) * 100.0f, 0.0f, 0.0f);
        touch.startPixelPosition = touch.currentPixelPosition;
    }
    static void Step(float dt = 1.0f / 30.0f)
    {
        PhysXUtils::GetScene()->simulate(dt);
        PhysXUtils::GetScene()->fetchResults(true);
    }

    tavtest::TempDir m_temp;
    std::unique_ptr<worldtest::TestObjects> objects;
    ExtendedTouchEvent touch;
    // The game's answers the interactions the tests make are handed.
    InteractionGame::World& game = TheFixtureGame();
    // The dispatch the fingers reach, over the fixture's answers and no
    // balloons.
    InteractionBalloons::World noBalloons;
    GestureDispatch dispatch{TheFixtureGame(), noBalloons};
    int count = 0;
    const char* names[8] = {"ST_A", "ST_B", "ST_C", "ST_D", "ST_E", "ST_F", "ST_G", "ST_H"};
};

} // namespace inputtest
