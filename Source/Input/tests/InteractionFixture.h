#pragma once

// The world the interaction tests touch: objects on the engine's physics in
// a temporary resource folder, a camera that looks straight down -z from
// z = 10 (pixel (px, py) is world (px / 100 - 5, 5 - py / 100)), every game
// event and every question the interactions ask of the game recorded, and the
// answers the test sets.

#include "Interactions/InteractionCamera.h"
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

inline void InstallHooks()
{
    InteractionCamera::Hooks camera;
    camera.screenToWorldRay = [](float x, float y, Vector4* o, Vector4* d) {
        *o = Vector4(x / 100.0f - 5.0f, 5.0f - y / 100.0f, 10.0f, 1.0f);
        *d = Vector4(0.0f, 0.0f, -1.0f, 0.0f);
        return true;
    };
    camera.position = [](Vector4* out) {
        *out = Vector4(0.0f, 0.0f, 10.0f, 1.0f);
        return true;
    };
    camera.worldToScreenPixels = [](const Vector4& p, Vector4* out) {
        *out = Vector4((p.x + 5.0f) * 100.0f, (5.0f - p.y) * 100.0f, 0.0f, 0.0f);
        return true;
    };
    camera.viewportHeight = [] { return 1000.0f; };
    camera.raycastFromScreen = [](float x, float y, Vector4* out) {
        *out = Vector4(x / 100.0f - 5.0f, 0.0f, 5.0f - y / 100.0f, 1.0f);
        return Answers().groundHit;
    };
    camera.touchedLimb = [](float, float, InteractionCamera::TouchedLimb* out) {
        *out = Answers().limb;
        return Answers().characterHit;
    };
    camera.pickObject = [](float, float, int32_t, InteractionCamera::ObjectPick* out) -> void* {
        if (Answers().pickedEntity)
            *out = Answers().pick;
        return Answers().pickedEntity;
    };
    camera.createInteraction = [](ExtendedTouchEvent*) {
        Heard().push_back("camera");
        return false;
    };
    InteractionCamera::Install(camera);

    InteractionGame::Hooks game;
    game.permissions = [] { return Answers().permissions; };
    game.isPlacing = [] { return Answers().placing; };
    game.placementInteraction = [](const TouchHitRecord&, const ExtendedTouchEvent&) -> Interaction* {
        Heard().push_back("placementInteraction");
        return nullptr;
    };
    game.isSubScreenOpen = [] { return Answers().subScreenOpen; };
    game.balloonMode = [] { return Answers().balloonMode; };
    game.placeTimerShow = [](float, int32_t, int32_t) { Heard().push_back("placeTimerShow"); };
    game.placeTimerHide = [] { Heard().push_back("placeTimerHide"); };
    game.openPlaceMode = [](DynamicObject*) { Heard().push_back("openPlaceMode"); };
    game.endInteractiveMode = [] { Heard().push_back("endInteractiveMode"); };
    game.activeMinigame = [] { return Answers().minigame; };
    game.isInMinigameZone = [](const Vector4&) { return Answers().inZone; };
    game.minigameZoneDepth = [](float* out) {
        *out = Answers().zoneDepth;
        return true;
    };
    game.abortMinigame = [] { Heard().push_back("abortMinigame"); };
    game.startTrampolineMinigame = [](DynamicObject*) { Heard().push_back("startTrampolineMinigame"); };
    game.showRipple = [](float, float) { Heard().push_back("ripple"); };
    game.requestBlink = [] { Heard().push_back("blink"); };
    game.isAnimal = [](const void*) { return Answers().animal; };
    game.animalReactToTouch = [](void*, const ExtendedTouchEvent&) { Heard().push_back("animalReacts"); };
    game.itemCount = [](const char*) { return Answers().items; };
    InteractionGame::Install(game);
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
        InstallHooks();
        touch.touchId = 7;
        touch.gestureState = ExtendedTouchEvent::kGestureHold;
    }
    void TearDown() override
    {
        TouchManager::Deinitialise();
        InteractionList::Shutdown();
        GameEvents::SetListeners({});
        InteractionCamera::Install({});
        InteractionGame::Install({});
        objects.reset();
        DynamicObject::DestroyAll();
        PhysXUtils::Shutdown();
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
    int count = 0;
    const char* names[8] = {"ST_A", "ST_B", "ST_C", "ST_D", "ST_E", "ST_F", "ST_G", "ST_H"};
};

} // namespace inputtest
