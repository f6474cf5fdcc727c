/*
 * Answers the KumbaraWorld queries from public containers that a test fills directly, so what the
 * trackers see is what the test wrote. Entity pointers are cast back to Entity and read, so each
 * must point at a live Entity or be null; actor pointers serve only as lookup keys and are never
 * dereferenced, so the address of any variable can stand for an actor. A key that was not filled
 * in gives the query's neutral answer: false, null, zero or an empty range. SetControlParameter is
 * the one query that writes, which lets a test read back what a tracker set.
 */
#pragma once

// A world the Kumbara tests fill by hand: a Tumbo with flags, control
// parameters and joints, entities with names, kinds, labels and positions,
// actors that are links or belong to entities or to the Tumbo's body, and
// contact records read as they are.

#include "Kumbara/KumbaraWorld.h"

#include "TavHashId.h"

#include <array>
#include <map>
#include <set>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kumbaratest {

struct Entity {
    std::string name;
    uint32_t kind = 0;
    std::vector<uint32_t> labels;
    std::array<float, 3> position{};
    std::array<float, 3> velocity{};
    bool inContact = false;
};

// The default orientation is the identity quaternion with w last, so a test that sets only a
// position gets an unrotated joint.
struct Joint {
    std::array<float, 3> position{};
    std::array<float, 4> orientation{0, 0, 0, 1};
};

class World final : public KumbaraWorld {
public:
    // The Tumbo is the entity "tumbo" (name "Tumbo", kind "Tumbo").
    World()
    {
        tumbo.name = "Tumbo";
        tumbo.kind = TavHashId("Tumbo").GetId();
    }

    bool hasTumbo = true;
    Entity tumbo;
    std::set<std::pair<int32_t, int32_t>> flags;
    // The transparent comparator of the string-keyed maps lets a string_view be looked up without
    // building a std::string, so a lookup allocates nothing. The test that counts allocations
    // depends on this.
    std::map<std::string, float, std::less<>> parameters;
    std::map<std::string, Joint, std::less<>> joints;
    std::map<int32_t, Joint> cachedJoints;
    std::map<std::string, std::array<float, 3>, std::less<>> linkVelocities;
    int32_t interactions = 0;
    // Both animal arrays are indexed directly by the animal number, which must be 0 or 1.
    bool animalSpawned[2] = {false, false};
    std::array<float, 3> animalPositions[2] = {};
    std::set<const void*> links;
    std::map<const void*, const void*> actorEntities;
    std::map<const void*, KumbaraActorInfo> actorInfo;

    void SetFlag(int32_t set, int32_t flag, bool on)
    {
        if (on)
            flags.insert({set, flag});
        else
            flags.erase({set, flag});
    }

    // Toggling hasTumbo hides the entity but keeps its address and data, so it returns as the same
    // entity.
    const void* GetTumbo() const override { return hasTumbo ? &tumbo : nullptr; }
    bool TumboHasFlag(int32_t set, int32_t flag) const override { return flags.count({set, flag}) != 0; }
    float GetControlParameter(const char* name) const override
    {
        auto it = parameters.find(std::string_view(name));
        return it == parameters.end() ? 0.0f : it->second;
    }
    void SetControlParameter(const char* name, float value) override
    {
        auto it = parameters.find(std::string_view(name));
        // An existing entry is overwritten in place; only the first write of a name inserts and
        // allocates.
        if (it != parameters.end())
            it->second = value;
        else
            parameters.emplace(name, value);
    }
    bool GetJoint(const char* joint, float outPosition[3], float outOrientation[4]) const override
    {
        return Read(joints, std::string_view(joint), outPosition, outOrientation);
    }
    bool GetCachedJoint(int32_t sample, float outPosition[3], float outOrientation[4]) const override
    {
        return Read(cachedJoints, sample, outPosition, outOrientation);
    }
    bool GetRigPartLinkVelocity(const char* part, float outVelocity[3]) const override
    {
        auto it = linkVelocities.find(std::string_view(part));
        if (it == linkVelocities.end())
            return false;
        for (int i = 0; i < 3; ++i)
            outVelocity[i] = it->second[static_cast<size_t>(i)];
        return true;
    }
    int32_t CountInteractionsOnTumbo() const override { return interactions; }
    bool GetAnimalPosition(int32_t animal, float outPosition[3]) const override
    {
        // The stored position outlives a despawn, but it can't be read until the animal is spawned
        // again.
        if (!animalSpawned[animal])
            return false;
        for (int i = 0; i < 3; ++i)
            outPosition[i] = animalPositions[animal][static_cast<size_t>(i)];
        return true;
    }
    const char* GetName(const void* entity) const override
    {
        return entity ? static_cast<const Entity*>(entity)->name.c_str() : "";
    }
    uint32_t GetLabelKind(const void* entity) const override
    {
        return entity ? static_cast<const Entity*>(entity)->kind : 0;
    }
    std::span<const uint32_t> GetLabels(const void* entity) const override
    {
        return entity ? std::span<const uint32_t>(static_cast<const Entity*>(entity)->labels)
                      : std::span<const uint32_t>();
    }
    bool GetPosition(const void* entity, float outPosition[3]) const override
    {
        if (!entity)
            return false;
        for (int i = 0; i < 3; ++i)
            outPosition[i] = static_cast<const Entity*>(entity)->position[static_cast<size_t>(i)];
        return true;
    }
    bool GetLinearVelocity(const void* entity, float outVelocity[3]) const override
    {
        if (!entity)
            return false;
        for (int i = 0; i < 3; ++i)
            outVelocity[i] = static_cast<const Entity*>(entity)->velocity[static_cast<size_t>(i)];
        return true;
    }
    // The first entity of a matching kind wins, so insertion order decides between duplicates.
    std::vector<const Entity*> entities; // FindByKind searches these in order
    const void* FindByKind(uint32_t kind) const override
    {
        for (const Entity* e : entities)
            if (e->kind == kind)
                return e;
        return nullptr;
    }
    bool IsInContact(const void* entity) const override
    {
        return entity && static_cast<const Entity*>(entity)->inContact;
    }
    bool IsArticulationLink(const void* actor) const override { return links.count(actor) != 0; }
    const void* GetActorEntity(const void* actor) const override
    {
        auto it = actorEntities.find(actor);
        return it == actorEntities.end() ? nullptr : it->second;
    }
    // A description filled in by hand is returned exactly as stored, even if its entity is null.
    // Any other actor gets the default description plus its entry in actorEntities, so an actor
    // registered nowhere ends up with a null entity.
    KumbaraActorInfo DescribeActor(const void* actor) const override
    {
        auto it = actorInfo.find(actor);
        if (it != actorInfo.end())
            return it->second;
        KumbaraActorInfo info;
        info.entity = GetActorEntity(actor);
        return info;
    }
    // The record must be the address of a KumbaraContact; it is copied out, so later changes to
    // the record don't reach the copy.
    bool ReadContact(const void* record, KumbaraContact& outContact) const override
    {
        outContact = *static_cast<const KumbaraContact*>(record);
        return true;
    }

private:
    // Serves both joint maps, one keyed by name and one by sample number. On a missing key it
    // returns before writing, so the caller's arrays keep their old contents.
    template <class Map, class Key>
    static bool Read(const Map& map, const Key& key, float outPosition[3], float outOrientation[4])
    {
        auto it = map.find(key);
        if (it == map.end())
            return false;
        for (int i = 0; i < 3; ++i)
            outPosition[i] = it->second.position[static_cast<size_t>(i)];
        for (int i = 0; i < 4; ++i)
            outOrientation[i] = it->second.orientation[static_cast<size_t>(i)];
        return true;
    }
};

} // namespace kumbaratest
