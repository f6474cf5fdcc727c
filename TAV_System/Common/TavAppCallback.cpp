/*
 * Keeps three process-wide registries: a table of callback lists by event and priority, one list
 * of system-notification functions, and a small array of hooks. Functions and listeners go through
 * the same append and remove helpers, so they share lists and run in one common order. Every
 * registration is a heap node that contains its own list link, so it must be unlinked before it is
 * freed. Registering under a number that does not exist is fatal, while calling, counting or
 * removing under one does nothing.
 */
#include "TavAppCallback.h"

#include "TavAssert.h"
#include "TavLinkedList.h"
#include "TavMemory.h"

namespace {

// A function-local static is built on first use, so a registration made during another file's
// static initialisation still finds a finished id.
TavMemoryId& AppCallbackMemoryId()
{
    static TavMemoryId s_id("TavAppCallback");
    return s_id;
}

TavMemoryId& SystemNotifyMemoryId()
{
    static TavMemoryId s_id("System Nofify");
    return s_id;
}

// Either a function or a listener.
struct CallbackNode {
    TavAppCallbackFunction function = nullptr;
    TavAppListener* listener = nullptr;
    // The link points back to the registration that contains it, which is how a list walk gets
    // from link to item. A registration must therefore stay at its address while it is listed.
    TavLinkedListNode<CallbackNode> node{this};
};

struct NotifyNode {
    TavSystemNotifyFunction function = nullptr;
    TavLinkedListNode<NotifyNode> node{this};
};

// Registrations left at exit are freed, not only unlinked, so that nothing
// the lists allocated outlives them.
template <typename NodeType>
void FreeAll(TavLinkedList<NodeType>& list)
{
    // Takes the head until none is left. The item is read before Remove and deleted after it,
    // because the link lies inside the item's memory.
    while (auto* head = list.GetHead()) {
        NodeType* item = head->item;
        list.Remove(head);
        TAV_DELETE(item);
    }
}

// 13 events times 4 priorities gives 52 lists, all emptied by the destructor at exit.
struct CallbackTable {
    TavLinkedList<CallbackNode> lists[kTavAppEventCount][TavAppCallback::kPriorityCount];
    ~CallbackTable()
    {
        for (auto& event : lists)
            for (auto& list : event)
                FreeAll(list);
    }
};

struct NotifyTable {
    TavLinkedList<NotifyNode> list;
    ~NotifyTable() { FreeAll(list); }
};

// constinit makes the tables ready before any static constructor runs, so other files can register
// from theirs and no later initialisation wipes the lists.
constinit CallbackTable g_callbacks;
constinit NotifyTable g_notify;
constinit TavAppHookFunction g_hooks[TavAppCallback::kHookCount] = {};

// A plain range check: 7, 8 and 9 have no name in TavAppEvent but still pass and have lists of
// their own.
bool IsEvent(int32_t event)
{
    return event >= 0 && event < kTavAppEventCount;
}

int32_t AppendRegistration(int32_t event, TavAppCallbackFunction function, TavAppListener* listener,
                           int32_t priority)
{
    // Both numbers are checked before anything is allocated, since they index the table directly
    // below.
    if (!IsEvent(event))
        TAV_FATAL("application event %d does not exist", event);
    if (priority < 0 || priority >= TavAppCallback::kPriorityCount)
        TAV_FATAL("application event priority %d is outside 0-3", priority);
    CallbackNode* registration = TAV_NEW(&AppCallbackMemoryId()) CallbackNode();
    registration->function = function;
    registration->listener = listener;
    TavLinkedList<CallbackNode>& list = g_callbacks.lists[event][priority];
    list.Append(&registration->node);
    return static_cast<int32_t>(list.GetCount());
}

// Removes every registration of the event for which matches(node) holds.
template <typename Matches>
void RemoveRegistrations(int32_t event, Matches matches)
{
    if (!IsEvent(event))
        return;
    // Searches all four priorities, as the caller does not say which one was used when
    // registering. Removing A from a list A, B, A leaves only B.
    for (auto& list : g_callbacks.lists[event]) {
        auto* node = list.GetHead();
        while (node) {
            // Read before a possible delete, which frees the link along with its registration.
            auto* next = node->next;
            if (matches(*node->item)) {
                CallbackNode* registration = node->item;
                list.Remove(node);
                TAV_DELETE(registration);
            }
            node = next;
        }
    }
}

}  // namespace

int32_t TavAppCallback::Add(int32_t event, TavAppCallbackFunction function, int32_t priority)
{
    return AppendRegistration(event, function, nullptr, priority);
}

void TavAppCallback::Remove(int32_t event, TavAppCallbackFunction function)
{
    // A listener's node has no function: removing null leaves listeners be.
    RemoveRegistrations(event, [function](const CallbackNode& node) {
        return !node.listener && node.function == function;
    });
}

int32_t TavAppCallback::AddListener(int32_t event, TavAppListener* listener, int32_t priority)
{
    if (!listener)
        TAV_FATAL("application event %d: a null listener", event);
    return AppendRegistration(event, nullptr, listener, priority);
}

void TavAppCallback::RemoveListener(int32_t event, TavAppListener* listener)
{
    if (!listener)
        return;
    RemoveRegistrations(event, [listener](const CallbackNode& node) { return node.listener == listener; });
}

// Priority comes before order of registration: if A is added at 2, B at 1 and C at 2, the calls
// run B, A, C.
void TavAppCallback::Call(int32_t event, const TavAppCallbackData* data)
{
    if (!IsEvent(event))
        return;
    for (int32_t priority = 1; priority < kPriorityCount; ++priority) {
        // The successor is read after the function returns, so functions it
        // appends are reached in this pass.
        for (auto* node = g_callbacks.lists[event][priority].GetHead(); node; node = node->next) {
            // A node has one or the other set. A null function passed to Add is stored and
            // counted, but skipped here.
            if (node->item->listener)
                node->item->listener->OnAppEvent(event, data);
            else if (node->item->function)
                node->item->function(event, data);
        }
    }
}

// Counts list 0 as well, although Call does not walk it.
int32_t TavAppCallback::GetCount(int32_t event, int32_t priority)
{
    if (!IsEvent(event) || priority < 0 || priority >= kPriorityCount)
        return 0;
    return static_cast<int32_t>(g_callbacks.lists[event][priority].GetCount());
}

void TavAppCallback::ResetHooks()
{
    for (auto& hook : g_hooks)
        hook = nullptr;
}

void TavAppCallback::SetHook(int32_t slot, TavAppHookFunction hook)
{
    if (slot >= 0 && slot < kHookCount)
        g_hooks[slot] = hook;
}

int64_t TavAppCallback::CallHook(int32_t slot, const TavAppHookData* data)
{
    // The range is tested first, so the array is not read with a bad slot.
    if (slot < 0 || slot >= kHookCount || !g_hooks[slot])
        return 0;
    return g_hooks[slot](slot, data, 0);
}

int32_t TavSystemNotify::AddCallback(int32_t kind, TavSystemNotifyFunction function)
{
    if (kind != 0)
        TAV_FATAL("system notification kind %d does not exist", kind);
    NotifyNode* registration = TAV_NEW(&SystemNotifyMemoryId()) NotifyNode();
    registration->function = function;
    g_notify.list.Append(&registration->node);
    return static_cast<int32_t>(g_notify.list.GetCount());
}

void TavSystemNotify::Call(int32_t kind, void* data)
{
    if (kind != 0)
        return;
    // The next link is read only after the function returns. A function may therefore append
    // another and have it called in this pass, but must not remove its own registration while it
    // runs.
    for (auto* node = g_notify.list.GetHead(); node; node = node->next) {
        if (node->item->function)
            node->item->function(data);
    }
}

int32_t TavSystemNotify::GetCount(int32_t kind)
{
    return kind == 0 ? static_cast<int32_t>(g_notify.list.GetCount()) : 0;
}

void TavSystemNotify::RemoveCallback(int32_t kind, TavSystemNotifyFunction function)
{
    if (kind != 0)
        return;
    auto* node = g_notify.list.GetHead();
    while (node) {
        // Saved first for the same reason as in RemoveRegistrations: the delete takes the link
        // with it.
        auto* next = node->next;
        if (node->item->function == function) {
            NotifyNode* registration = node->item;
            g_notify.list.Remove(node);
            TAV_DELETE(registration);
        }
        node = next;
    }
}
