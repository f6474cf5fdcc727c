#include "GameCameraView.h"

#include "AI/CameraGameView.h"
#include "Camera/CameraFrameTarget.h"
#include "GameSkatingWiring.h"
#include "CameraUtilities.h"
#include "MarginBounds.h"

#include "Routines/PlayerRoutines.h"
#include "GameRenderEnvironment.h"
#include "GameWorld.h"
#include "GameFingerHolds.h"
#include "GameTumboWiring.h"
#include "CharacterNavigator.h"
#include "ObjectPlacement/ObjectPlacementManager.h"
#include "GameWorldSpec.h"
#include "Minigames/Minigame.h"
#include "Minigames/MinigameManager.h"
#include "Minigames/MinigameZone.h"
#include "Character.h"
#include "DynamicObject/DynamicObject.h"

#include "ScreenGeneratorCollect.h"
#include "UICanvas.h"
#include "SubScreenInventory.h"
#include "PlayerSource.h"

#include "AnimNetworkInstance.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// The height above the player's root that the camera frames when its
// physics rig gives no box (about the middle of the standing character).
constexpr float kCharacterMiddleHeight = 0.6f;
// World objects the camera frames at the same time (a minigame's item, a
// dragged bag): each keeps its framing bounds in one of these slots, the
// least recently asked for giving way to a new one.
constexpr size_t kObjectFramingSlots = 8;

struct ObjectFramingSlot {
    const DynamicObject* object = nullptr;
    uint64_t lastFrame = 0;
    ObjectFramingBounds bounds;
};

class ProgramCameraView final : public CameraGameView {
public:
    void BeginFrame() override
    {
        ++m_frame;
        Vector4 position;
        if (!GetCharacterPosition(&position))
            return;
        // The framing bounds follow the middle of the character's box.
        Aabb box;
        const bool hasBox = CameraUtilities::GetPlayerBounds(&box) && box.min.x <= box.max.x;
        if (hasBox)
            box.GetCentre(&position);
        else
            position.y += kCharacterMiddleHeight;
        position.w = 1.0f;
        ScreenMarginBounds& screen = m_character.screenBounds;
        screen.trackedPoint = position;
        // A Tumbo lying stretched out across the view or towards the camera
        // is wider and deeper than the screen share around its middle: the
        // margins widen that share to the whole body on the floor, so that
        // the framing keeps every limb in view and not only the middle. Its
        // height stays the share's: a standing Tumbo is framed as before.
        screen.margins = Aabb();
        Aabb raw;
        if (hasBox && screen.ComputeRaw(&raw)) {
            screen.margins.min = Vector4(std::min(0.0f, box.min.x - raw.min.x), 0.0f,
                                         std::min(0.0f, box.min.z - raw.min.z), 0.0f);
            screen.margins.max = Vector4(std::max(0.0f, box.max.x - raw.max.x), 0.0f,
                                         std::max(0.0f, box.max.z - raw.max.z), 0.0f);
        }
        m_character.Update();
    }

    bool HasCharacter() const override { return GameWorld::GetPlayerCharacter() != nullptr; }
    bool GetCharacterPosition(Vector4* out) const override
    {
        const Character* player = GameWorld::GetPlayerCharacter();
        if (!player)
            return false;
        const QMP::Vector3& p = player->GetRootPosition();
        *out = Vector4(p.x, p.y, p.z, 1.0f);
        return true;
    }
    bool GetCharacterVelocity(Vector4* out) const override
    {
        const Character* player = GameWorld::GetPlayerCharacter();
        if (!player)
            return false;
        const QMP::Vector3& v = player->GetLinearVelocity();
        *out = Vector4(v.x, v.y, v.z, 0.0f);
        return true;
    }
    ObjectFramingBounds* GetCharacterFramingBounds() override
    {
        return GameWorld::GetPlayerCharacter() ? &m_character : nullptr;
    }
    bool HasAnimationFlag(uint32_t flag, bool combined) const override
    {
        const Character* player = GameWorld::GetPlayerCharacter();
        const AnimNetworkInstance* network = player ? player->GetNetworkInstance() : nullptr;
        return network &&
               network->HasFlag(combined ? AnimNetworkInstance::kAllFlags : AnimNetworkInstance::kMainFlags, flag);
    }
    float GetFreefallDistanceToGround() const override
    {
        return GameWorld::GetPlayerCharacter()
                   ? GameTumboWiring::Player().GetControlParameter("ControlParameters|FreefallDistanceToGround")
                   : 0.0f;
    }
    bool GetCharacterBounds(Aabb* out) const override { return CameraUtilities::GetPlayerBounds(out); }

    int32_t GetCurrentRoutineKind() const override
    {
        return GameWorld::GetPlayerCharacter() ? GameTumboWiring::Routines().GetCurrentRoutineKind() : 0;
    }
    bool HasRoutine(int32_t kind) const override
    {
        return GameWorld::GetPlayerCharacter() && GameTumboWiring::Routines().HasRoutine(kind);
    }
    DynamicObject* GetRoutineTarget(int32_t kind) const override
    {
        return HasRoutine(kind) ? GameTumboWiring::Routines().GetRoutineTarget(kind) : nullptr;
    }
    DynamicObject* GetInvestigatedObject() const override { return GetRoutineTarget(RoutineKind::kInvestigate); }

    // The Tumbo's navigator: where it walks to and the ring shown there.
    int32_t GetNavigatorMoveState() const override
    {
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        return navigator ? navigator->GetState() : kMoveStopped;
    }
    bool GetNavigatorDestination(Vector4* out) const override
    {
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        if (!navigator || navigator->GetState() == CharacterNavigator::kIdle)
            return false;
        const QMP::Vector3& d = navigator->GetDestination();
        *out = Vector4(d.x, d.y, d.z, 1.0f);
        return true;
    }
    bool IsDestinationMarkerActive() const override
    {
        const CharacterNavigator* navigator = GameTumboWiring::GetNavigator();
        return navigator && navigator->GetMarker() && navigator->GetMarker()->IsActive();
    }

    int32_t GetActiveMinigameType() const override
    {
        return MinigameManager::IsInitialised() ? MinigameManager::GetActiveMinigameType() : kMinigameNone;
    }
    DynamicObject* GetMinigameItem() const override
    {
        const Minigame* minigame = MinigameManager::IsInitialised() ? MinigameManager::GetActiveMinigame() : nullptr;
        return minigame ? minigame->GetItem() : nullptr;
    }
    CameraFrameTarget* GetMinigameFrameTarget() override
    {
        Minigame* minigame = MinigameManager::IsInitialised() ? MinigameManager::GetActiveMinigame() : nullptr;
        return minigame ? minigame->GetCameraFrameTarget() : nullptr;
    }
    CameraFrameTarget* GetSkatingFrameTarget() override { return GameSkatingWiring::GetFrameTarget(skating); }
    uint32_t GetZoneCount() const override { return static_cast<uint32_t>(MinigameZone::GetActiveCount()); }
    Zone GetZone(uint32_t index) const override
    {
        const MinigameZone* zone = MinigameZone::GetFirstActive();
        for (uint32_t i = 0; zone && i < index; ++i)
            zone = zone->GetNextActive();
        Zone out;
        if (zone) {
            const float* c = zone->GetCentre();
            out.centre = Vector4(c[0], c[1], c[2], c[3]);
            out.radius = zone->GetRadius();
            out.marker = zone->IsMarker();
        }
        return out;
    }

    // The object's framing bounds around its position, recomputed the first
    // time they are asked for in a frame.
    ObjectFramingBounds* GetObjectFramingBounds(const DynamicObject* object) override
    {
        if (!object)
            return nullptr;
        ObjectFramingSlot* slot = &m_objects[0];
        for (ObjectFramingSlot& candidate : m_objects) {
            if (candidate.object == object) {
                slot = &candidate;
                break;
            }
            if (candidate.lastFrame < slot->lastFrame)
                slot = &candidate;
        }
        if (slot->object != object || slot->lastFrame != m_frame) {
            if (slot->object != object)
                slot->bounds.screenBounds.bounds = slot->bounds.objectBounds.bounds = Aabb();
            slot->object = object;
            slot->lastFrame = m_frame;
            Vector4 position;
            GetObjectPosition(object, &position);
            position.w = 1.0f;
            slot->bounds.screenBounds.trackedPoint = position;
            slot->bounds.Update();
        }
        return &slot->bounds;
    }

    bool IsObjectBeingInteractedWith(const DynamicObject* object) const override
    {
        return GameFingerHolds::IsObjectHeld(object);
    }
    bool GetPlacementObjectPosition(Vector4* out) const override
    {
        const DynamicObject* selected = ObjectPlacementManager::IsActive() ? ObjectPlacementManager::GetSelected() : nullptr;
        return selected && GetObjectPosition(selected, out);
    }
    bool IsCollectScreenOpen() const override
    {
        const auto* panel = UICanvas::FindScreen<ScreenGeneratorCollect>();
        return panel && panel->IsOpen();
    }
    bool IsCustomisationMode() const override { return SubScreenInventory::IsCustomising(); }

    bool HasEnvironment() const override { return GameRenderEnvironment::HasEnvironment(); }
    Tav3dAnimation* FindNode(const char* name) override { return GameRenderEnvironment::FindNode(name); }
    const char* GetEnvironmentName() const override
    {
        const LevelSpec* level = GameWorldSpec::GetCurrentLevel();
        return level && !level->environmentDbPath.IsEmpty() ? level->environmentDbPath.CStr() : "(none loaded)";
    }

    // The skating routine's world, whose frame target the camera follows
    // while the Tumbo skates.
    CompositionPart* skating = nullptr;

private:
    ObjectFramingBounds m_character;
    ObjectFramingSlot m_objects[kObjectFramingSlots];
    uint64_t m_frame = 1;
};

// What the camera reads of the game, and what the interactions ask of the
// main camera.
struct CameraViews final : public CompositionPart {
    ProgramCameraView game;
    CameraUtilities::InteractionView interactions{game};
};

} // namespace

void GameCameraView::Install(CompositionPartPtr& slot, CompositionPart* skating)
{
    CameraViews& part = MadePart<CameraViews>(slot);
    part.game.skating = skating;
}

CameraGameView& GameCameraView::View(CompositionPartPtr& slot)
{
    return MadePart<CameraViews>(slot).game;
}

InteractionCamera::View& GameCameraView::Interactions(CompositionPartPtr& slot)
{
    return MadePart<CameraViews>(slot).interactions;
}
