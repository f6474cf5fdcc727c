/*
 * Keeps sound trigger boxes in a doubly linked list and tells whether a point lies in one. Load
 * reads a JSON file and passes its root to LoadDocument, which checks each element and gives the
 * good ones to AddAudioTrigger; that appends at the tail, so the list keeps file order. The
 * functions share the list's head, tail and count without a lock. Clear frees the triggers, after
 * which pointers obtained from AddAudioTrigger or GetHead are no longer valid.
 */
#include "Environment/AudioTriggers/AudioTriggers.h"


#include "TavJSON.h"

#include "platform/physics/Math.h"

#include <cmath>
#include <cstdio>

namespace pp = platform::physics;

namespace {

struct TriggerList {
    AudioTrigger* head = nullptr;
    AudioTrigger* tail = nullptr;
    int32_t count = 0;
};

TriggerList g_triggers;

void Report(TavStringT* messages, const char* text, size_t index)
{
    char line[200];
    std::snprintf(line, sizeof(line), "SFX trigger file: element %zu %s; skipped\n", index, text);
    if (messages)
        messages->AppendCString(line);
    else
        std::fputs(line, stderr);
}

// Exactly `count` finite numbers under the key.
bool ReadVector(const TavJSONValue* element, const char* key, float* out, size_t count)
{
    // On false, out may be partly filled; LoadDocument then skips the element without using it.
    const TavJSONValue* array = nullptr;
    if (!TavJSON::GetArrayByName(element, &array, key) || array->count != count)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!TavJSON::ValueGetFloat(array->values[i], &out[i]) || !std::isfinite(out[i]))
            return false;
    return true;
}

} // namespace

bool AudioTrigger::Contains(const float point[3]) const
{
    const pp::Vec3 d{point[0] - position[0], point[1] - position[1], point[2] - position[2]};
    // Turns far points away before the rotation is worked out. With half extents 1, 2, 2 the
    // squared radius is 9, so an offset of length 3 already fails. A box with zero extents
    // contains nothing, as 0 is not below 0.
    if (!(d.x * d.x + d.y * d.y + d.z * d.z < boundingRadiusSquared))
        return false;
    const pp::Quat q{orientation[0], orientation[1], orientation[2], orientation[3]};
    // Turning the offset by the inverse orientation puts it in the box's own axes, where the half
    // extents apply.
    const pp::Vec3 local = q.rotateInv(d);
    return std::fabs(local.x) <= halfExtents[0] && std::fabs(local.y) <= halfExtents[1] &&
           std::fabs(local.z) <= halfExtents[2];
}

void AudioTriggers::Initialise()
{
}

int32_t AudioTriggers::Load(const char* path)
{
    if (!path || !*path)
        return 0;
    TavJSON document;
    if (!document.LoadFile(path))
        return 0;
    return LoadDocument(document.GetRoot());
}

int32_t AudioTriggers::LoadDocument(const TavJSONValue* root, TavStringT* outMessages)
{
    const TavJSONValue* elements = nullptr;
    if (!root || !TavJSON::GetArrayByName(root, &elements, "AUDIO_TRIGGERS"))
        return 0;
    int32_t added = 0;
    for (size_t i = 0; i < elements->count; ++i) {
        const TavJSONValue* element = elements->values[i];
        TavStringT sound;
        float position[3];
        float orientation[4];
        float halfExtents[3];
        if (!element || element->type != kTavJSONObject) {
            Report(outMessages, "is not an object", i);
            continue;
        }
        if (!TavJSON::GetStringByName(element, &sound, "AT_SOUNDSTRING")) {
            Report(outMessages, "has no \"AT_SOUNDSTRING\"", i);
            continue;
        }
        if (!ReadVector(element, "AT_POSITION", position, 3)) {
            Report(outMessages, "has no \"AT_POSITION\" of three finite numbers", i);
            continue;
        }
        if (!ReadVector(element, "AT_ORIENTATION", orientation, 4)) {
            Report(outMessages, "has no \"AT_ORIENTATION\" of four finite numbers", i);
            continue;
        }
        if (!ReadVector(element, "AT_HALFEXTENTS", halfExtents, 3)) {
            Report(outMessages, "has no \"AT_HALFEXTENTS\" of three finite numbers", i);
            continue;
        }
        // Reached only when the four keys were read, so a bad element leaves nothing in the list.
        // Elements good, bad, good give 2, and the bad one is reported with its file index 1.
        AddAudioTrigger(position, orientation, halfExtents, sound.CStr());
        ++added;
    }
    return added;
}

AudioTrigger* AudioTriggers::AddAudioTrigger(const float position[3], const float orientation[4],
                                             const float halfExtents[3], const char* sound)
{
    auto* trigger = new AudioTrigger;
    for (int i = 0; i < 3; ++i) {
        // The fourth components keep the 1 from their initialisers.
        trigger->position[i] = position[i];
        trigger->halfExtents[i] = halfExtents[i];
    }
    for (int i = 0; i < 4; ++i)
        trigger->orientation[i] = orientation[i];
    trigger->boundingRadiusSquared =
        halfExtents[0] * halfExtents[0] + halfExtents[1] * halfExtents[1] + halfExtents[2] * halfExtents[2];
    trigger->sound.AssignCString(sound ? sound : "");
    trigger->previous = g_triggers.tail;
    // The first trigger has no tail to hang on and becomes the head.
    if (g_triggers.tail)
        g_triggers.tail->next = trigger;
    else
        g_triggers.head = trigger;
    g_triggers.tail = trigger;
    ++g_triggers.count;
    return trigger;
}

void AudioTriggers::Update()
{
    // Only a debug display of the triggers the player stands in would work
    // here, and nothing switches one on.
}

void AudioTriggers::Clear()
{
    for (AudioTrigger* trigger = g_triggers.head; trigger;) {
        // Read before the delete, which takes the link with it.
        AudioTrigger* next = trigger->next;
        delete trigger;
        trigger = next;
    }
    // Without this reset the next AddAudioTrigger would link to a freed tail.
    g_triggers = TriggerList{};
}

int32_t AudioTriggers::GetCount()
{
    return g_triggers.count;
}

const AudioTrigger* AudioTriggers::GetHead()
{
    return g_triggers.head;
}
