// One frame of the main game and of the two scene states.

#include "FrameTiming.h"
#include "GameAutosave.h"
#include "GameTumboWiring.h"
#include "GameEngine.h"
#include "GameParticles.h"
#include "GameStateFunctions.h"

#include "Audio/AudioManager.h"
#include "Audio/GameAudio.h"
#include "CharacterUniform.h"
#include "Breadcrumbs.h"
#include "Core/CoreItem.h"
#include "CameraManager.h"
#include "EntitiesData.h"
#include "FlowManager.h"
#include "GameFlags.h"
#include "GameManager.h"
#include "GameRender.h"
#include "GameRenderWiring.h"
#include "IdleHints.h"
#include "Interactions/InteractionList.h"
#include "ComparisonScene/Kardavo.h"
#include "Kumbara/KumbaraManager.h"
#include "MentorScene/MentorSceneManager.h"
#include "Minigames/MinigameManager.h"
#include "DynamicObject/ObjectCap.h"
#include "OnlineServices.h"
#include "ProfileManager.h"
#include "Progression.h"
#include "Quests/QuestManager.h"
#include "Resource/ResourceGenerator.h"
#include "GameSystemOrder.h"
#include "Timer/GameTime.h"
#include "Timer/TimerManager.h"
#include "TouchManager.h"
#include "Tutorial/TutorialManager.h"
#include "UiCalls.h"
#include "UserProfile.h"
#include "UserStats.h"
#include "VariationTracker.h"

#include "TavGraphicsDevice.h"
#include "TavInput.h"
#include "TavTimer.h"

namespace {

bool g_drawingOptional = false;
bool g_pictureUndrawn = false;

bool Paused()
{
    return GameFlags::IsWorldPaused();
}

// The shared tail of every frame: the 20 ms floor (inside the critical
// section, before the frame is presented), then present and leave.
void EndFrame(GameEngineCalls& engine, uint64_t start)
{
    // The frame's drawing is handed to the driver before the floor's sleep:
    // a driver that draws on the processor then draws it while the game
    // waits, instead of after, when the present asks for the picture.
    TavGraphicsDevice::Flush();
    FrameTiming::ApplyFrameFloor(start);
    engine.EndRender();
    TavGraphicsDevice::LeaveCriticalSection();
}

void SceneUpdate(GameEngineCalls& engine, GameParticles* particles, void (*scene)(float))
{
    TavGraphicsDevice::EnterCriticalSection();
    engine.BeginRender();
    const uint64_t start = FrameTiming::FloorNow();
    const float dt = FrameTiming::GetFrameStep();
    const float measured = TavTimer::GetFrameTime();
    OnlineServices::Update(dt);
    TavInput::Update();
    TouchManager::Update(dt);
    scene(dt);
    GameAudio::UpdateAmbience(dt);
    AudioManager::Update();
    // The render update advances the engine's particles; the scenes have no
    // world pass, so they are drawn with the fixed camera.
    GameRender::Update(dt);
    UiCalls::UpdateCanvas(measured);
    GameRender::Render();
    if (particles)
        particles->Render();
    EndFrame(engine, start);
}

} // namespace

void MainGameState::Update(GameEngineCalls& engine, CompositionPart* render, GameAutosave* autosave)
{
    const float dt = FrameTiming::GetFrameStep();

    TavGraphicsDevice::EnterCriticalSection();
    engine.BeginRender();
    const uint64_t start = FrameTiming::FloorNow();
    QuestManager::Update(dt);
    VariationTracker::Update(dt);
    TavInput::Update();
    ResourceGenerator::Update();
    TutorialManager::Update(dt);
    KumbaraManager::Update(Paused() ? 0.0f : dt);
    UserStats::Update(dt);
    if (!Paused()) {
        MinigameManager::Update(dt);
        Progression::UpdatePendingItemRewards(dt, GameTumboWiring::Player());
        if (CharacterUniform* uniform = CharacterUniform::GetPlayerUniform())
            uniform->Update();
    }
    IdleHints::Update(dt);
    OnlineServices::Update(dt);
    ProfileManager::Update();
    if (autosave)
        autosave->Update();
    InteractionList::Update(dt);
    TouchManager::Update(dt);
    const float renderStep = Paused() ? 0.0f : dt;
    GameTime::Update(GameTumboWiring::Player(), GameTumboWiring::Routines());
    if (TimerManager* timers = GameSystemOrder::GetTimerManager(); timers && UserProfile::HasSessionRecord())
        timers->Update();
    GameManager::UpdatePlacement(dt);
    // The Tumbo's moves are planned before the world steps it.
    if (!Paused())
        GameTumboWiring::UpdateNavigator(dt);
    const float physicsStep = FrameTiming::GetPhysicsStep();
    for (int32_t i = 0; i < FrameTiming::GetSubStepCount(); ++i)
        GameManager::StepWorld(physicsStep);
    CameraManager::Update(dt);
    // Screens pinned to an object follow it where this frame's camera shows it.
    CoreItem::PlaceCollectScreens();
    EntitiesData::UpdateFromWorld();
    FlowManager::Update(dt);
    if (!Paused())
        Breadcrumbs::Update(dt);
    ObjectCap::EnforceCap();
    GameAudio::UpdateAmbience(dt);
    AudioManager::Update();
    GameRenderWiring::UpdateObjectRenderers(render, renderStep);
    // The engine's particles advance in the render update and are drawn
    // with the world's camera at the end of the world pass.
    GameRender::Update(renderStep);
    UiCalls::UpdateCanvas(dt);
    g_pictureUndrawn = g_drawingOptional && !GameRender::NeedsPicture();
    if (g_pictureUndrawn)
        GameRender::PlaceCameraUndrawn();
    else
        GameRender::Render();
    EndFrame(engine, start);
}

void MainGameState::Draw(GameEngineCalls& engine)
{
    TavGraphicsDevice::EnterCriticalSection();
    engine.BeginRender();
    GameRender::Render();
    engine.EndRender();
    TavGraphicsDevice::LeaveCriticalSection();
    g_pictureUndrawn = false;
}

void MainGameState::SetDrawingOptional(bool optional)
{
    g_drawingOptional = optional;
    // What the last frame left undrawn stays so after it: the draw that
    // follows it asks.
    if (optional)
        g_pictureUndrawn = false;
}

bool MainGameState::LeftPictureUndrawn()
{
    return g_pictureUndrawn;
}

void ComparisonSceneState::Update()
{
    SceneUpdate(GameSystemOrder::Engine(), GameSystemOrder::GetBootedGame().particles, Kardavo::Update);
}

void LevelUpSceneState::Update()
{
    SceneUpdate(GameSystemOrder::Engine(), GameSystemOrder::GetBootedGame().particles, MentorSceneManager::Update);
}
