/*
 * Turns a level's JSON list of boxes into volumes held in one process-wide map, keyed by tag.
 * Loading adds to whatever the map already holds, so clear it first if names from an earlier load
 * must not win. Lookups lend out pointers to volumes the map owns; these stay good through later
 * loads, since map nodes don't move, and die at Clear.
 */
#include "TargetVolumeManager.h"

#include "Scene/Volumes/TargetVolume.h"

#include "JsonHelpers.h"

#include "TavJSON.h"
#include "TavString.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace TargetVolumeManager {

namespace {

// std::less<> lets FindVolume search by string_view without building a std::string.
std::map<std::string, std::unique_ptr<TargetVolume>, std::less<>>& volumes()
{
    static std::map<std::string, std::unique_ptr<TargetVolume>, std::less<>> map;
    return map;
}

// Unit length; a quaternion of zero length is read as no rotation.
Quaternion normalised(const float q[4])
{
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // Written as a negated test so that a NaN length also ends up unrotated.
    if (!(length > 0.0f))
        return Quaternion();
    return Quaternion(q[0] / length, q[1] / length, q[2] / length, q[3] / length);
}

} // namespace

int32_t Load(const char* path)
{
    return LoadVolumes(path);
}

int32_t LoadVolumes(const char* path)
{
    TavJSON file;
    if (!JsonHelpers::LoadFile(path, &file, 1, "Target volume file missing."))
        return 0;
    const TavJSONValue* entries = nullptr;
    if (!JsonHelpers::GetArray(file.GetRoot(), "TARGET_VOLUMES", &entries))
        return 0;
    // Drops to 0 at any gap, but the loop goes on: three entries with different tags, one of them
    // without BOUNDS, still register three volumes and return 0.
    int32_t complete = 1;
    for (size_t i = 0; i < entries->count; ++i) {
        const TavJSONValue* entry = entries->values[i];
        TavStringT tag;
        if (!JsonHelpers::GetString(entry, "TAG", &tag)) {
            complete = 0;
            continue;
        }
        // try_emplace leaves this pointer alone when the tag is taken, so the duplicate is deleted
        // as it goes out of scope.
        auto volume = std::unique_ptr<TargetVolume>(TargetVolume::Create());
        float position[3] = {}, orientation[4] = {}, min[3] = {}, max[3] = {};
        const TavJSONValue* bounds = nullptr;
        if (JsonHelpers::GetVector3(entry, "POSITION", position))
            volume->pose.position = Vector4(position[0], position[1], position[2], 0.0f);
        else
            complete = 0;
        if (!JsonHelpers::GetQuaternion(entry, "ORIENTATION", orientation))
            complete = 0;
        volume->pose.rotation = normalised(orientation);
        if (JsonHelpers::GetObject(entry, "BOUNDS", &bounds) && JsonHelpers::GetVector3(bounds, "MIN", min) &&
            JsonHelpers::GetVector3(bounds, "MAX", max)) {
            // Reached only once both corners were read, so a box never gets one corner without the
            // other.
            volume->bounds.min = Vector4(min[0], min[1], min[2], 0.0f);
            volume->bounds.max = Vector4(max[0], max[1], max[2], 0.0f);
        } else {
            complete = 0;
        }
        // A second volume of a name already registered is dropped.
        volumes().try_emplace(tag.CStr(), std::move(volume));
    }
    return complete;
}

TargetVolume* FindVolume(const char* name)
{
    if (!name)
        return nullptr;
    const auto it = volumes().find(std::string_view(name));
    return it == volumes().end() ? nullptr : it->second.get();
}

int32_t GetCount()
{
    return static_cast<int32_t>(volumes().size());
}

void Clear()
{
    volumes().clear();
}

} // namespace TargetVolumeManager
