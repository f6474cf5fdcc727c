#include "TavEventSystem.h"

#include "TavAppCallback.h"
#include "TavMemory.h"
#include "TavTimer.h"

#include <cstring>

namespace {

TavMemoryId s_memId("TavEventSystem");

struct Layer {
    TavLinkedList<TavEventBinding> bindings;
    uint8_t inherit = 0;
    char* name = nullptr;
};

struct EventState {
    bool initialised = false;
    bool stopped = false; // a pop during the walk: the walk must not touch freed bindings
    TavLinkedList<TavEventBinding> global;
    Layer* layers[TavEventSystem::kMaxLayers] = {};
    int32_t layerCount = 0;
    TavButtonQuery buttonQuery = nullptr;
    // Updates in progress, and whether a binding was removed during them.
    int32_t walkDepth = 0;
    bool sweepPending = false;
};

EventState& State()
{
    static EventState state;
    return state;
}

int32_t NothingPressed(int32_t, int32_t)
{
    return 0;
}

int32_t QueryButton(int32_t source, int32_t key)
{
    TavButtonQuery query = State().buttonQuery ? State().buttonQuery : NothingPressed;
    return query(source, key) ? 1 : 0;
}

void FreeBindings(TavLinkedList<TavEventBinding>& list)
{
    while (auto* n = list.GetHead()) {
        list.Remove(n);
        TAV_DELETE(n->item);
    }
}

void RefreshList(TavLinkedList<TavEventBinding>& list)
{
    for (auto* n = list.GetHead(); n; n = n->next) {
        TavEventBinding* binding = n->item;
        if (binding->kind == kTavEventButton)
            binding->pressed = static_cast<uint8_t>(QueryButton(binding->source, binding->key));
        else if (binding->kind == kTavEventTimedFlag)
            binding->pressed = 0;
    }
}

void Fire(TavEventBinding* binding)
{
    if (binding->callback && (binding->trigger == binding->state || binding->trigger == kTavEventAny))
        binding->callback(binding);
}

void Step(TavEventBinding* binding, float frameTime)
{
    if (binding->kind == kTavEventButton) {
        const uint8_t pressed = static_cast<uint8_t>(QueryButton(binding->source, binding->key));
        binding->value = 1.0f;
        if (pressed)
            binding->state = binding->pressed ? kTavEventHeld : kTavEventPressed;
        else if (binding->pressed)
            binding->state = kTavEventReleased;
        else {
            binding->state = kTavEventUp;
            binding->value = 0.0f;
        }
        if (pressed == binding->pressed) {
            binding->time += frameTime;
        } else {
            binding->pressed = pressed;
            binding->time = 0.0f;
        }
        Fire(binding);
    } else if (binding->kind == kTavEventTimedFlag) {
        binding->value = 0.0f;
        if (binding->pressed) {
            binding->pressed = 0;
            binding->time = 0.0f;
            binding->state = kTavEventReleased;
        } else {
            binding->time += frameTime;
            binding->state = kTavEventUp;
        }
        Fire(binding);
    }
}

void SweepRemoved(TavLinkedList<TavEventBinding>& list)
{
    for (auto* n = list.GetHead(); n;) {
        auto* next = n->next;
        if (n->item->removed) {
            list.Remove(n);
            TAV_DELETE(n->item);
        }
        n = next;
    }
}

// Answers false once a callback has popped a layer: the lists may be gone.
// A binding removed by a callback stays in its list, silenced, until the
// walk has ended, so the walk never steps onto freed memory.
bool WalkList(TavLinkedList<TavEventBinding>& list, float frameTime)
{
    for (auto* n = list.GetHead(); n;) {
        auto* next = n->next;
        if (!n->item->removed)
            Step(n->item, frameTime);
        if (State().stopped)
            return false;
        n = next;
    }
    return true;
}

bool WalkLayer(int32_t index, float frameTime)
{
    EventState& s = State();
    if (index < 0)
        return true;
    if (s.layers[index]->inherit && !WalkLayer(index - 1, frameTime))
        return false;
    return WalkList(s.layers[index]->bindings, frameTime);
}

// A system notification may change what the buttons mean (a controller
// connected, the application returning to the front): re-read them quietly.
void OnSystemNotification(void*)
{
    TavEventSystem::OnSystemNotify();
}

} // namespace

void TavEventSystem::Initialise()
{
    EventState& s = State();
    if (s.initialised)
        return;
    TavSystemNotify::AddCallback(0, OnSystemNotification);
    s.initialised = true;
}

void TavEventSystem::Deinitialise()
{
    EventState& s = State();
    while (s.layerCount > 0)
        PopEvents();
    FreeBindings(s.global);
    if (s.initialised)
        TavSystemNotify::RemoveCallback(0, OnSystemNotification);
    s.stopped = false;
    s.buttonQuery = nullptr;
    s.initialised = false;
}

int32_t TavEventSystem::PushEvents(const char* name, uint8_t inherit)
{
    EventState& s = State();
    if (s.layerCount >= kMaxLayers)
        return 0;
    const char* text = name ? name : "";
    const size_t length = std::strlen(text);
    Layer* layer = TAV_NEW(&s_memId) Layer;
    char* copy = TAV_NEW_ARRAY(&s_memId, char, length + 1);
    if (!layer || !copy) {
        TAV_DELETE(layer);
        TAV_DELETE_ARRAY(copy);
        return 0;
    }
    std::memcpy(copy, text, length + 1);
    layer->name = copy;
    layer->inherit = inherit;
    RefreshLayers(s.layerCount - 1);
    s.layers[s.layerCount++] = layer;
    return 1;
}

void TavEventSystem::PopEvents()
{
    EventState& s = State();
    if (s.layerCount == 0)
        return;
    Layer* layer = s.layers[--s.layerCount];
    s.layers[s.layerCount] = nullptr;
    FreeBindings(layer->bindings);
    TAV_DELETE_ARRAY(layer->name);
    TAV_DELETE(layer);
    s.stopped = true;
    RefreshLayers(s.layerCount - 1);
}

void TavEventSystem::Update()
{
    EventState& s = State();
    s.stopped = false;
    const float frameTime = TavTimer::GetFrameTime();
    ++s.walkDepth;
    if (WalkList(s.global, frameTime))
        WalkLayer(s.layerCount - 1, frameTime);
    if (--s.walkDepth > 0 || !s.sweepPending)
        return;
    s.sweepPending = false;
    SweepRemoved(s.global);
    for (int32_t i = 0; i < s.layerCount; ++i)
        SweepRemoved(s.layers[i]->bindings);
}

TavEventBinding* TavEventSystem::AddBinding(int32_t source, int32_t kind, int32_t key, int32_t trigger,
                                            TavEventCallback callback, void* userData, bool global)
{
    EventState& s = State();
    TavEventBinding* binding = TAV_NEW(&s_memId) TavEventBinding;
    if (!binding)
        return nullptr;
    binding->source = source;
    binding->kind = kind;
    binding->key = key;
    binding->trigger = trigger;
    binding->callback = callback;
    binding->userData = userData;
    if (global || s.layerCount == 0)
        s.global.Append(&binding->node);
    else
        s.layers[s.layerCount - 1]->bindings.Append(&binding->node);
    return binding;
}

void TavEventSystem::RemoveBinding(TavEventBinding* binding)
{
    if (!binding || binding->removed)
        return;
    EventState& s = State();
    if (s.walkDepth > 0 && binding->node.list) {
        binding->removed = 1;
        binding->callback = nullptr;
        s.sweepPending = true;
        return;
    }
    if (binding->node.list)
        binding->node.list->Remove(&binding->node);
    TAV_DELETE(binding);
}

void TavEventSystem::RefreshLayers(int32_t top)
{
    EventState& s = State();
    if (top < 0 || top >= s.layerCount)
        top = s.layerCount - 1;
    for (int32_t i = 0; i <= top; ++i)
        RefreshList(s.layers[i]->bindings);
}

void TavEventSystem::OnSystemNotify()
{
    RefreshLayers(-1);
}

void TavEventSystem::SetButtonQuery(TavButtonQuery query)
{
    State().buttonQuery = query;
}

int32_t TavEventSystem::GetLayerCount()
{
    return State().layerCount;
}

const char* TavEventSystem::GetLayerName(int32_t index)
{
    EventState& s = State();
    return index >= 0 && index < s.layerCount ? s.layers[index]->name : nullptr;
}

uint8_t TavEventSystem::GetLayerInherit(int32_t index)
{
    EventState& s = State();
    return index >= 0 && index < s.layerCount ? s.layers[index]->inherit : 0;
}
