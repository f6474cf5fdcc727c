/*
 * Keeps the process-wide list of framing links, using each node's list pointer as the only record
 * of whether it is registered, so repeated calls to register or unregister change nothing.
 */
#include "CameraFrameTarget.h"

namespace {

// Initialised statically; its exit-time destructor unlinks every node
// without touching the owners.
TavLinkedList<CameraFrameTargetLink> s_registeredLinks;

} // namespace

TavLinkedList<CameraFrameTargetLink>& CameraFrameTargetLink::GetRegisteredLinks()
{
    return s_registeredLinks;
}

bool CameraFrameTargetLink::IsRegistered() const
{
    return node.list == &s_registeredLinks;
}

void CameraFrameTargetLink::Register(CameraFrameTargetLink* link)
{
    if (!link || link->IsRegistered())
        return;
    // The node starts without an item, and walkers of the list reach the link through it.
    link->node.item = link;
    s_registeredLinks.Append(&link->node);
}

void CameraFrameTargetLink::Unregister(CameraFrameTargetLink* link)
{
    if (!link || !link->IsRegistered())
        return;
    s_registeredLinks.Remove(&link->node);
}
