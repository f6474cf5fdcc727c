/*
 * Keeps thrown-ball components in one file-wide list and passes their hit or finish reports to a
 * single installed set of handlers. Create adds to the list, the two Report methods call out
 * through the handlers, and ResetStandIn empties both.
 */
#include "ProjectileComponent.h"

#include "StandInRecord.h"
#include "WorldObjectView.h"

#include <algorithm>

namespace {
ProjectileComponent::Handlers g_handlers;
std::vector<std::unique_ptr<ProjectileComponent>> g_components;
} // namespace

void ProjectileComponent::SetDeflectHandlers(const Handlers& handlers)
{
    g_handlers = handlers;
}

ProjectileComponent* ProjectileComponent::Create(DynamicObject* ball, const float offset[3])
{
    standins::RecordF("ProjectileComponent::Create", "%s", ball ? WorldObjectView::NameOf(ball) : "none");
    auto component = std::make_unique<ProjectileComponent>();
    component->ball = ball;
    std::copy(offset, offset + 3, component->aimOffset);
    g_components.push_back(std::move(component));
    // The list holds unique_ptrs, so this pointer stays valid when the vector grows, until
    // ResetStandIn clears it.
    return g_components.back().get();
}

const std::vector<std::unique_ptr<ProjectileComponent>>& ProjectileComponent::GetAll()
{
    return g_components;
}

void ProjectileComponent::ResetStandIn()
{
    g_components.clear();
    g_handlers = {};
}

void ProjectileComponent::GetHitPosition(float out[4]) const
{
    std::copy(hitPosition, hitPosition + 4, out);
}

void ProjectileComponent::ReportHit(int32_t level)
{
    if (g_handlers.onHit)
        g_handlers.onHit(this, level);
    // The handler must leave this component and its ball alive, since both are read once it
    // returns; a null ball skips the read.
    if (ball)
        WorldObjectView::RootPositionOf(ball, ballPositionAfterReport);
}

void ProjectileComponent::ReportFinished()
{
    if (g_handlers.onFinished)
        g_handlers.onFinished(this);
    if (ball)
        WorldObjectView::RootPositionOf(ball, ballPositionAfterReport);
}
