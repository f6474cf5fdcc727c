/*
 * Events pass through one sorted queue into a single current slot, and Update moves them along: it
 * takes the head of the queue, ticks its start delay, starts or resumes it, polls it until it is
 * finished, then deletes it. Adding an event can empty the slot by putting the interrupted event
 * back at the front, so the newcomer becomes current only on the next Update. The shared world
 * pause and touch block are set when a pausing event starts and lifted when no pausing event
 * follows.
 */
#include "FlowManager.h"

#include "FlowEvents.h"
#include "GameFlags.h"
#include "GameManager.h"
#include "UICanvas.h"

#include "TavArray.h"
#include "TavAssert.h"
#include "TavMemory.h"

namespace FlowManager {

namespace {

TavMemoryId s_memoryId("FlowManager");

// Null between events, and also from a pre-emption until the next Update picks the new head. An
// event is either here or in the queue, not in both.
FlowEvent* g_current = nullptr;
TavArray<FlowEvent*> g_queue(&s_memoryId);

bool IsPresent(const char* name)
{
    if (g_current && g_current->HasName(name))
        return true;
    for (FlowEvent* queued : g_queue) {
        if (queued->HasName(name))
            return true;
    }
    return false;
}

void ClearPause()
{
    GameFlags::SetWorldPaused(false);
    GameFlags::SetTouchBlocked(false);
}

// Both public adders end here; push only decides how ties are treated. With a current event of
// priority 4, pushing another 4 interrupts it, queueing a 4 leaves it running, and queueing a 5
// interrupts it.
int32_t Add(FlowEvent* event, bool push)
{
    TAV_ASSERT(event, "no flow event");
    if (!event)
        return 0;

    // Checked before anything is interrupted, so a dropped duplicate leaves the current event
    // undisturbed.
    if (event->HasFlag(FlowEvent::kFlagUnique) && IsPresent(event->GetName().CStr())) {
        delete event;
        return 0;
    }

    const int32_t priority = event->GetPriority();
    if (g_current && !g_current->HasFlag(FlowEvent::kFlagNotPreemptible)) {
        const int32_t current = g_current->GetPriority();
        if (push ? priority >= current : priority > current) {
            // The interrupted event waits at the front; the insertion below
            // still puts the pre-empting event ahead of it.
            FlowEvent* interrupted = g_current;
            // The slot is emptied and the event stored before Interrupt runs, so code called from
            // there sees a consistent queue. The insertion index is worked out only afterwards,
            // against whatever the queue holds by then.
            g_current = nullptr;
            g_queue.Insert(0, interrupted);
            interrupted->Interrupt();
        }
    }

    // Finds the place that keeps the order descending. With priorities 5, 4, 4, 2 queued, a pushed
    // 4 goes to index 1, before its equals, and a queued 4 goes to index 3, after them.
    uint32_t index = 0;
    for (; index < g_queue.GetCount(); ++index) {
        const int32_t queued = g_queue[index]->GetPriority();
        if (push ? queued <= priority : queued < priority)
            break;
    }
    g_queue.Insert(index, event);
    return 1;
}

// An event still waiting for its first start is deleted without Finish, since nothing of it was
// begun that would need ending.
void FinishIfStarted(FlowEvent* event)
{
    const int32_t state = event->GetState();
    if (state == FlowEvent::kStateRunning || state == FlowEvent::kStateInterrupted)
        event->Finish();
}

// name null: every event.
void Remove(const char* name)
{
    // The index advances only past events that stay, because RemoveAt moves the next one into the
    // same place.
    for (uint32_t i = 0; i < g_queue.GetCount();) {
        FlowEvent* queued = g_queue[i];
        if (name && !queued->HasName(name)) {
            ++i;
            continue;
        }
        g_queue.RemoveAt(i);
        FinishIfStarted(queued);
        delete queued;
    }
    // The current event goes after the queued ones, so when everything is removed the queue is
    // already empty at the pause check below.
    if (g_current && (!name || g_current->HasName(name))) {
        FlowEvent* current = g_current;
        g_current = nullptr;
        FinishIfStarted(current);
        delete current;
        if (GameFlags::IsWorldPaused() && g_queue.IsEmpty())
            ClearPause();
    }
}

} // namespace

int32_t PushEvent(FlowEvent* event)
{
    return Add(event, true);
}

int32_t QueueEvent(FlowEvent* event)
{
    return Add(event, false);
}

void Update(float dt)
{
    if (g_current) {
        FlowEvent* event = g_current;
        const int32_t state = event->GetState();
        if (state == FlowEvent::kStateNew || state == FlowEvent::kStateInterrupted) {
            if (event->TickDelay(dt)) {
                if (state == FlowEvent::kStateNew)
                    event->Start();
                else
                    event->Resume();
                // A callback may have replaced the current event.
                if (g_current == event && event->HasFlag(FlowEvent::kFlagPausesWorld)) {
                    GameFlags::SetWorldPaused(true);
                    GameFlags::SetTouchBlocked(true);
                }
            }
            // Leaving here means a starting event is first asked whether it is finished on the
            // following Update, so it lasts at least one frame.
            return;
        }
        if (state != FlowEvent::kStateRunning)
            TAV_FATAL("flow event \"%s\" has state %d", event->GetName().CStr(), state);
        if (!event->IsFinished())
            return;
        event->Finish();
        // From here on the event may no longer be ours, so it is neither read nor deleted.
        if (g_current != event)
            return; // the finish callback changed the flow itself
        g_current = nullptr;
        // Hand the pause over without a single unpaused frame when the next
        // event pauses as well.
        if (!g_queue.IsEmpty() && GameFlags::IsWorldPaused() &&
            !g_queue[0]->HasFlag(FlowEvent::kFlagPausesWorld))
            ClearPause();
        delete event;
        if (GameFlags::IsWorldPaused() && g_queue.IsEmpty())
            ClearPause();
    }
    // The new head only becomes current here; its delay starts ticking on the next Update.
    if (!g_current && !g_queue.IsEmpty()) {
        g_current = g_queue[0];
        g_queue.RemoveAt(0);
    }
}

void Clear()
{
    Remove(nullptr);
}

void Initialise()
{
}

// The queue holds plain pointers, so the events must be deleted before the array's storage is
// released.
void Deinitialise()
{
    Clear();
    g_queue.Release();
}

void RemoveEventsNamed(const char* name)
{
    if (name)
        Remove(name);
}

// Do not keep the pointer across an Update or a removal, which can delete the event it came from.
const char* GetCurrentEventName()
{
    return g_current ? g_current->GetName().CStr() : "";
}

int32_t CountEventsNamed(const char* name)
{
    int32_t count = g_current && g_current->HasName(name) ? 1 : 0;
    for (FlowEvent* queued : g_queue)
        count += queued->HasName(name) ? 1 : 0;
    return count;
}

bool HasEventNamed(const char* name)
{
    return IsPresent(name);
}

int32_t QueuePopupUnique(const char* name, const char* title, const char* body, const char* const* buttons,
                         int32_t buttonCount, PopupResultCallback result, void* userData, bool closeButton,
                         const char* iconPath, int32_t incentiveValue, const char* incentiveCurrency,
                         const char* instruction, bool darkBackground)
{
    // Tested before the pop-up is built, so a duplicate costs no construction.
    if (IsPresent(name))
        return 0;
    return PushEvent(FlowEvents::CreatePopupEvent(name, 4, title, body, buttons, buttonCount, result, userData,
                                                  closeButton, iconPath, incentiveValue, incentiveCurrency,
                                                  instruction, darkBackground));
}

void OnPopupButton(const char* buttonData, int32_t value)
{
    // Covers a press that arrives after the pop-up has gone, and makes the cast below valid.
    if (!g_current || !g_current->IsPopup())
        return;
    static_cast<PopupFlowEvent*>(g_current)->OnButton(buttonData, value);
    UICanvas::DisableInputFor(250);
}

FlowEvent* GetCurrentEvent()
{
    return g_current;
}

int32_t GetQueueCount()
{
    return static_cast<int32_t>(g_queue.GetCount());
}

// Index 0 is the event that runs next; an index outside the queue gives null.
FlowEvent* GetQueuedEvent(int32_t index)
{
    return index >= 0 && static_cast<uint32_t>(index) < g_queue.GetCount() ? g_queue[static_cast<uint32_t>(index)]
                                                                              : nullptr;
}

} // namespace FlowManager
