/*
 * Creates, hands out and deletes the three movement controllers, each constructed with a reference
 * to this container.
 */
#include "NavResourceContainer.h"

#include "NavLocomotionController.h"
#include "NavShuffleController.h"
#include "NavStrafeController.h"

NavResourceContainer::NavResourceContainer(NavCharacter* owner) : m_owner(owner) {}

// Defaulted here because the header only declares NavController, and unique_ptr needs the complete
// type to delete one.
NavResourceContainer::~NavResourceContainer() = default;

void NavResourceContainer::CreateControllers(const NavHeightMap* heightMap)
{
    ReleaseControllers();
    m_heightMap = heightMap;
    // Each slot's index is the kind GetController looks up, so the order matters.
    m_controllers[0] = std::make_unique<NavLocomotionController>(*this);
    m_controllers[1] = std::make_unique<NavStrafeController>(*this);
    m_controllers[2] = std::make_unique<NavShuffleController>(*this);
}

void NavResourceContainer::ReleaseControllers()
{
    for (auto& controller : m_controllers)
        controller.reset();
    m_heightMap = nullptr;
}

NavController* NavResourceContainer::GetController(int32_t kind) const
{
    if (kind < 0 || kind > 2)
        return nullptr;
    return m_controllers[kind].get();
}
