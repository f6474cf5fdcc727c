/*
 * Starts the entity sets before the waypoint manager and tears them down in reverse, with the
 * attachments released in between. The attachment list is one static vector, handed out by
 * reference.
 */
#include "EntitySystem.h"

#include "Entity/EntitySetManager.h"
#include "Entity/Subcomponents/Waypoint/EntityWaypointManager.h"

#include "platform/physics/Joints.h"

EntityAttachment::~EntityAttachment()
{
    if (joint)
        joint->release();
}

std::vector<std::unique_ptr<EntityAttachment>>& EntitySystem::GetAttachments()
{
    static std::vector<std::unique_ptr<EntityAttachment>> attachments;
    return attachments;
}

void EntitySystem::Initialise()
{
    EntitySetManager::Initialise();
    EntityWaypointManager::Initialise();
}

void EntitySystem::Deinitialise()
{
    EntityWaypointManager::Shutdown();
    std::vector<std::unique_ptr<EntityAttachment>>& attachments = GetAttachments();
    while (!attachments.empty()) {
        std::unique_ptr<EntityAttachment> attachment = std::move(attachments.back());
        // The entry leaves the list before its destructor releases the joint at the end of this
        // pass.
        attachments.pop_back();
    }
    EntitySetManager::Deinitialise();
}
