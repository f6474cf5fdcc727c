/*
 * Keeps the live objects in one file-wide list that owns them: Add appends, Destroy and
 * ClearStandIns free, and the searches walk it in creation order. CreateFromSpecification records
 * its arguments, builds the object through Add and then passes it to the create hook, if one is
 * set. The recorded calls leave a trace for tests, while answers such as the position come
 * straight from the object's public fields.
 */
#include "DynamicObject.h"

#include "StandInRecord.h"
#include "TavDictionary.h"

void DynamicObject::InitialiseSystem()
{
    standins::Record("DynamicObject::InitialiseSystem");
}

namespace {
// Owns its raw pointers, so an object must be freed through Destroy or ClearStandIns; deleted
// elsewhere, it would be deleted a second time here.
std::vector<DynamicObject*> g_objects;
DynamicObject::CreateHook g_createHook = nullptr;
} // namespace

void DynamicObject::SetCreateHook(CreateHook hook)
{
    g_createHook = hook;
}

void DynamicObject::DestroyAll()
{
    standins::Record("DynamicObject::DestroyAll");
    ClearStandIns();
}

// Leaves the create hook installed, as only the list is emptied.
void DynamicObject::ClearStandIns()
{
    for (DynamicObject* object : g_objects)
        delete object;
    // Drops the freed pointers, so that no search or second clearing meets them.
    g_objects.clear();
}

DynamicObject* DynamicObject::Add(const char* specName, const char* shopName, const char* factoryType)
{
    auto* object = new DynamicObject();
    // A std::string cannot be built from null, so null becomes empty text, which HasSpecification
    // answers with false.
    object->specName = specName ? specName : "";
    object->shopName = shopName ? shopName : "";
    object->factoryType = factoryType ? factoryType : "";
    object->name = object->specName;
    g_objects.push_back(object);
    return object;
}

// Refers to the live list itself: adding or destroying an object while walking it invalidates the
// caller's iterators.
const std::vector<DynamicObject*>& DynamicObject::GetAll()
{
    return g_objects;
}

void DynamicObject::FindAllWithLabel(const char* label, std::vector<DynamicObject*>* out)
{
    for (DynamicObject* object : g_objects)
        for (const std::string& own : object->labels)
            if (own == label) {
                out->push_back(object);
                // One match is enough; without the break, an object that carries the label twice
                // would be appended twice.
                break;
            }
}

void DynamicObject::FindAllByFactoryType(const char* factoryType, std::vector<DynamicObject*>* out)
{
    // Compares text, not pointers, so factoryType must not be null. Earlier contents of out are
    // kept.
    for (DynamicObject* object : g_objects)
        if (object->factoryType == factoryType)
            out->push_back(object);
}

void DynamicObject::GetRootPosition(float out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = position[i];
}

void DynamicObject::PlayXpEffects()
{
    ++xpEffectsPlayed;
}

void DynamicObject::ApplyForceToAllBodies(const float force[3])
{
    standins::RecordF("DynamicObject::ApplyForceToAllBodies", "%s,%.3f,%.3f,%.3f", specName.c_str(),
                      static_cast<double>(force[0]), static_cast<double>(force[1]), static_cast<double>(force[2]));
    // Overwrites the last force instead of summing: (1, 0, 0) followed by (0, 2, 0) leaves (0, 2,
    // 0).
    for (int i = 0; i < 3; ++i)
        appliedForce[i] = force[i];
}

int32_t DynamicObject::FindAllWithLabel([[maybe_unused]] const char* label)
{
    standins::RecordF("DynamicObject::FindAllWithLabel", "%s", label);
    // The count is the settable answer and is not worked out from the objects' labels, so it can
    // differ from what the other overload finds.
    return standins::GetAnswers().ambienceObjects;
}

void DynamicObject::RemoveAllPlacedObjects()
{
    standins::Record("DynamicObject::RemoveAllPlacedObjects");
}

void DynamicObject::DetachInventoryUsage()
{
    standins::Record("DynamicObject::DetachInventoryUsage");
}

void DynamicObject::ReattachInventoryUsage()
{
    standins::Record("DynamicObject::ReattachInventoryUsage");
}


DynamicObject* DynamicObject::CreateFromSpecification(const char* spec, const float position[3],
                                                      const TavDictionaryEntry* settings)
{
    TavStringT text;
    // The settings are turned into text only for the record; the new object keeps no reference to
    // them.
    if (settings)
        TavDictionaryEntry::Write(settings, &text, 0, 1);
    standins::RecordF("DynamicObject::CreateFromSpecification", "%s,%g,%g,%g,%s", spec,
                      static_cast<double>(position[0]), static_cast<double>(position[1]),
                      static_cast<double>(position[2]), text.CStr());
    DynamicObject* object = Add(spec, "", "");
    // Copies x, y and z only; w keeps its default of 1.
    for (int i = 0; i < 3; ++i)
        object->position[i] = position[i];
    // Runs last, so the hook sees an object that is already listed, named and placed.
    if (g_createHook)
        g_createHook(object);
    return object;
}

void DynamicObject::Destroy(DynamicObject* object)
{
    if (!object)
        return;
    // Reads specName, so it has to come before the delete.
    standins::RecordF("DynamicObject::Destroy", "%s", object->specName.c_str());
    for (auto it = g_objects.begin(); it != g_objects.end(); ++it)
        if (*it == object) {
            // The erase invalidates the iterator, hence the return right after the delete. An
            // object that is not in the list is not freed.
            g_objects.erase(it);
            delete object;
            return;
        }
}

void DynamicObject::PlayAudioEvent(const char* event)
{
    standins::RecordF("DynamicObject::PlayAudioEvent", "%s,%s", specName.c_str(), event);
}

void DynamicObject::PlayEffect(const char* effect)
{
    standins::RecordF("DynamicObject::PlayEffect", "%s,%s", specName.c_str(), effect);
}
