/*
 * Runs the interactions frame by frame and keeps the state they share: the on/off flag, the active
 * list, the pending queue and the gesture handler. An interaction joins the active list when
 * constructed, and one built from a parent also waits in the queue until Update hands it to the
 * touch manager. Update keeps a fixed order: active interactions, then pending ones, then gestures
 * still on plain records.
 */
#include "InteractionList.h"

#include "Interaction.h"
#include "TouchManager.h"

#include <algorithm>
#include <vector>

namespace {

struct ListState {
    bool enabled = true;
    TavLinkedList<Interaction> active;
    // Taken from the front; a few entries at most, reused between frames.
    std::vector<Interaction*> pending;
    InteractionList::GestureHandler* handler = nullptr;
};

ListState& State()
{
    // Built on the first call, so its use does not depend on the order of static initialisation
    // between source files.
    static ListState state;
    return state;
}

void DeletePending()
{
    ListState& s = State();
    while (!s.pending.empty()) {
        Interaction* interaction = s.pending.front();
        // Taken out before the delete because the destructor calls ForgetPending, which edits this
        // same vector. The loop reads the front afresh each turn and holds no iterator.
        s.pending.erase(s.pending.begin());
        delete interaction;
    }
}

void DispatchGestures()
{
    ListState& s = State();
    auto& touches = TouchManager::GetTouches();
    for (auto* node = touches.GetHead(); node;) {
        // Saved first, because a handler may replace this record through the touch manager and so
        // invalidate its node.
        auto* next = node->next;
        ExtendedTouchEvent* record = node->item;
        // An interaction is itself a touch record with a gesture state; without this test a finger
        // already served would be dispatched again.
        const auto* interaction = dynamic_cast<const Interaction*>(record);
        if (record->gestureState == ExtendedTouchEvent::kGestureTap && !interaction) {
            if (s.handler && s.handler->TapAllowed()) {
                s.handler->BeforeTap();
                s.handler->OnTap(record);
            }
        } else if (record->gestureState == ExtendedTouchEvent::kGestureHold && !interaction) {
            if (s.handler && s.handler->HoldAllowed())
                s.handler->OnHold(record);
        }
        node = next;
    }
}

} // namespace

void InteractionList::Initialise() {}

void InteractionList::SetGestureHandler(GestureHandler* handler)
{
    State().handler = handler;
}

TavLinkedList<Interaction>& InteractionList::GetActiveList()
{
    return State().active;
}

uint32_t InteractionList::GetPendingCount()
{
    return static_cast<uint32_t>(State().pending.size());
}

void InteractionList::QueuePending(Interaction* interaction)
{
    if (interaction)
        State().pending.push_back(interaction);
}

void InteractionList::ForgetPending(Interaction* interaction)
{
    auto& pending = State().pending;
    pending.erase(std::remove(pending.begin(), pending.end(), interaction), pending.end());
}

void InteractionList::Update(float dt)
{
    ListState& s = State();
    if (!s.enabled)
        return;
    // The next node is read after Update returns, so an Update must not delete its own
    // interaction.
    for (auto* node = s.active.GetHead(); node; node = node->next)
        if (node->item->active)
            node->item->Update(dt);
    // Installed only after the pass above, since taking over a finger can delete the parent's
    // record, and with it a node that loop might stand on.
    while (!s.pending.empty()) {
        Interaction* interaction = s.pending.front();
        s.pending.erase(s.pending.begin());
        TouchManager::AddExtendedTouchEvent(interaction);
    }
    DispatchGestures();
}

void InteractionList::SetEnabled(bool enable)
{
    ListState& s = State();
    // Only the change from on to off clears anything; turning off twice just stores the flag.
    if (s.enabled && !enable) {
        // Pending interactions are in the active list but hold no finger:
        // replacing a finger's record would not delete them.
        DeletePending();
        // Unlinking before the removal lets the loop restart from the head and advance each turn.
        while (auto* node = s.active.GetHead()) {
            Interaction* interaction = node->item;
            s.active.Remove(node);
            // A linked touch record belongs to the touch manager, which must swap it out. An
            // unlinked one has no owner there, so it is deleted here.
            if (interaction->touchLink.IsLinked())
                TouchManager::RemoveExtendedTouchEvent(interaction);
            else
                delete interaction;
        }
    }
    s.enabled = enable;
}

bool InteractionList::IsEnabled()
{
    return State().enabled;
}

bool InteractionList::IsActorHeld(const platform::physics::Actor* actor)
{
    for (auto* node = State().active.GetHead(); node; node = node->next)
        if (node->item->HoldsActor(actor))
            return true;
    return false;
}

bool InteractionList::IsObjectInteracted(const void* entity)
{
    for (auto* node = State().active.GetHead(); node; node = node->next)
        if (node->item->GetTargetActor() == entity)
            return true;
    return false;
}

int32_t InteractionList::CountInteractionsOn(const void* entity)
{
    int32_t count = 0;
    // Two fingers on one entity count as 2.
    for (auto* node = State().active.GetHead(); node; node = node->next)
        count += node->item->GetTargetActor() == entity ? 1 : 0;
    return count;
}

void InteractionList::EndInteractionsWithObject(const void* object)
{
    // Compares the target object, while the two queries above compare the target actor. Finish
    // itself leaves the node linked, so the walk can continue from it.
    for (auto* node = State().active.GetHead(); node; node = node->next)
        if (node->item->active && node->item->GetTargetObject() == object)
            node->item->Finish();
}

void InteractionList::EndInteractionsWithEntity(const void* entity)
{
    EndInteractionsWithObject(entity);
}

void InteractionList::EndAll()
{
    for (auto* node = State().active.GetHead(); node; node = node->next)
        node->item->Finish();
}

void InteractionList::Shutdown()
{
    // Pending interactions are in the active list too, so ending first gives them their End call
    // before they are deleted; SetEnabled(false) deletes them without it.
    EndAll();
    DeletePending();
}
