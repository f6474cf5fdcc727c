/*
 * Turns finger motion into drags of the selected object by way of the game's placement calls. The
 * constructor registers this interaction with the game and the destructor clears it; between them
 * Update reads the selection afresh, drags it, moves the character and renews the framing. After
 * End, placed is null and stays so.
 */
#include "ObjectPlacementInteraction.h"

#include "InteractionCamera.h"
#include "InteractionGame.h"
#include "Character/Tumbo/Tumbo.h"

#include "DynamicObject/DynamicObject.h"
#include "Entity/Entity.h"
#include "Entity/Physics/PhysicsEntity.h"

namespace pp = platform::physics;

namespace {

// The drive request that keeps the Tumbo out of the placed object's way.
constexpr uint32_t kPlacementDriveRequest = 4;

void Unlink(CameraFrameTargetRecord& record)
{
    if (record.targetLink.list)
        record.targetLink.list->Remove(&record.targetLink);
    if (record.primaryLink.list)
        record.primaryLink.list->Remove(&record.primaryLink);
}

} // namespace

ObjectPlacementInteraction::ObjectPlacementInteraction(const ExtendedTouchEvent& touch, InteractionGame::World& game)
    : Interaction(touch), m_game(game)
{
    m_game.SetPlacementInteraction(this);
    placed = m_game.GetPlacementSelected();
}

ObjectPlacementInteraction::~ObjectPlacementInteraction()
{
    RemoveFrameTarget(m_game.GetCamera(), &frameTarget);
    m_game.SetPlacementInteraction(nullptr);
    // The links are members, so they must leave their lists before this object's memory goes.
    Unlink(frameTarget);
}

void ObjectPlacementInteraction::End()
{
    placed = nullptr;
    RemoveFrameTarget(m_game.GetCamera(), &frameTarget);
}

void ObjectPlacementInteraction::Update(float)
{
    if (!m_game.IsPlacementModeOn())
        return;
    if (Tumbo* tumbo = m_game.GetPlayer())
        tumbo->GetDriveStateMachine().Request(kPlacementDriveRequest);
    DynamicObject* selected = m_game.GetPlacementSelected();
    const PhysicsEntity* physics = selected ? selected->GetPhysics() : nullptr;
    const pp::RigidActor* actor = physics ? physics->GetRootActor() : nullptr;
    Vector4 o, d;
    if (actor && m_game.GetCamera().ScreenToWorldRay(currentPixelPosition.x, currentPixelPosition.y, &o, &d) &&
        d.z != 0.0f) {
        const pp::Vec3 p = physics->GetRootPosition();
        const float t = (p.z - o.z) / d.z;
        // The offset is taken from the object's root: a ray at x = 2 and a root at 1.5 give 0.5,
        // and a vertical frame movement of 0.1 gives 1.5 in depth. Height gets no drag.
        const float drag[3] = {o.x + t * d.x - p.x, 0.0f, kDepthPerMovement * frameMovement.y};
        m_game.PlacementDragBy(drag);
    }
    if (!placed || !m_game.IsAnimal(placed))
        Entity::MoveCharacterToRange(placed, placed && placed->GetPhysics() ? placed->GetPhysics()->GetBoundingRadius()
                                                                            : 1.0f);
    if (placed) {
        // Follows a changed selection, but once placed is null it is not picked up again, so the
        // framing is no longer renewed.
        placed = selected;
        frameTarget.interaction = this;
        if (placed)
            m_game.GetCamera().FrameHeld(&frameTarget, placed);
    }
}
