// The strike moves and the punch-bag table, read from the punch bag's global
// data file at game start and kept until shut-down.

#include "PunchBag/PunchBag.h"
#include "PunchBag/PunchBagMove.h"

#include "JsonHelpers.h"
#include "TavDebug.h"
#include "TavJSON.h"

#include <algorithm>
#include <cstring>

namespace {

TavArray<PunchBagMove>& Moves()
{
    static TavArray<PunchBagMove> moves;
    return moves;
}

TavArray<PunchBagTableEntry>& Entries()
{
    static TavArray<PunchBagTableEntry> entries;
    return entries;
}

// Counts the loads and unloads of the tables: their records' storage is
// kept from one load to the next, so an address says nothing of which load
// a record (and the strings it holds) came from.
uint32_t& Generation()
{
    static uint32_t generation = 0;
    return generation;
}

TavStringT& GroupName()
{
    static TavStringT name("");
    return name;
}

// The count becomes n: grow by reserving the larger of n and one and a half
// times the capacity, then fresh records; shrink from the end.
template <typename T>
bool Resize(TavArray<T>& array, uint32_t n)
{
    if (n > array.GetCapacity() && !array.Reserve(std::max(n, array.GetCapacity() + array.GetCapacity() / 2)))
        return false;
    while (array.GetCount() > n)
        array.PopBack();
    while (array.GetCount() < n)
        if (!array.PushBack(T{}))
            return false;
    return true;
}

void ReadMove(const TavJSONValue* element, PunchBagMove& move)
{
    JsonHelpers::GetString(element, "Name", &move.name);
    JsonHelpers::GetString(element, "KinetraPath", &move.kinetraPath);
    JsonHelpers::GetString(element, "KinetraJoint", &move.kinetraJoint);
    JsonHelpers::GetInt(element, "KinetraIndex", &move.kinetraIndex);
    JsonHelpers::GetBool(element, "PunchbagMove", &move.punchbagMove);
    JsonHelpers::GetBool(element, "DummyMove", &move.dummyMove);
    JsonHelpers::GetBool(element, "DynamicObject", &move.dynamicObject);
    JsonHelpers::GetBool(element, "QualityMove", &move.qualityMove);
    JsonHelpers::GetFloat(element, "MinSkillLevel", &move.minSkillLevel);
    JsonHelpers::GetFloat(element, "MaxSkillLevel", &move.maxSkillLevel);
    JsonHelpers::GetFloat(element, "SlideAmount", &move.slideAmount);
    move.hasJumpVariation = JsonHelpers::GetString(element, "JumpVariationPath", &move.jumpVariationPath) != 0;
    if (move.hasJumpVariation)
        JsonHelpers::GetFloat(element, "JumpSlideAmount", &move.jumpSlideAmount);
    JsonHelpers::GetString(element, "UnlockableItemName", &move.unlockableItemName);
    move.strikePart = PunchBagMove::StrikePartForJoint(move.kinetraJoint.CStr());
}

} // namespace

StrikePart PunchBagMove::StrikePartForJoint(const char* joint)
{
    static constexpr const char* kJoints[] = {"lf_hand", "rt_hand",  "lf_toe",   "rt_toe",  "lf_knee",
                                              "rt_knee", "lf_elbow", "rt_elbow", "Cowl_end"};
    for (int32_t i = 0; i < 9; ++i)
        if (joint && std::strcmp(joint, kJoints[i]) == 0)
            return static_cast<StrikePart>(i);
    return StrikePart::kNone;
}

void PunchBag::LoadGlobalData()
{
    LoadGlobalData(kGlobalDataPath);
}

void PunchBag::LoadGlobalData(const char* path)
{
    TavJSON document;
    if (!JsonHelpers::LoadFile(path, &document, 1, nullptr)) {
        TavDebug::Printf("PunchBag: %s is missing or not JSON; no strike moves\n", path);
        LoadGlobalDocument(nullptr, path);
        return;
    }
    LoadGlobalDocument(document.GetRoot(), path);
}

void PunchBag::LoadGlobalDocument(const TavJSONValue* root, const char* path)
{
    ++Generation();
    GroupName().AssignCString("");
    if (!root) {
        Resize(Moves(), 0);
        Resize(Entries(), 0);
        return;
    }
    JsonHelpers::GetString(root, "MovesUnlockableGroupName", &GroupName());

    const TavJSONValue* moves = nullptr;
    if (!JsonHelpers::GetArray(root, "Moves", &moves))
        TavDebug::Printf("PunchBag: %s has no \"Moves\"; no strike moves\n", path);
    const uint32_t moveCount = moves ? static_cast<uint32_t>(moves->count) : 0;
    // Every record starts afresh: a key the file lacks leaves it empty, never
    // the value of an earlier load.
    Resize(Moves(), 0);
    if (!Resize(Moves(), moveCount))
        Resize(Moves(), 0);
    for (uint32_t i = 0; i < Moves().GetCount(); ++i)
        if (moves->values[i]->type == kTavJSONObject)
            ReadMove(moves->values[i], Moves()[i]);

    const TavJSONValue* bags = nullptr;
    if (!JsonHelpers::GetArray(root, "Punchbags", &bags))
        TavDebug::Printf("PunchBag: %s has no \"Punchbags\"; no punch-bag entries\n", path);
    Resize(Entries(), 0);
    if (!Resize(Entries(), bags ? static_cast<uint32_t>(bags->count) : 0))
        Resize(Entries(), 0);
    for (uint32_t i = 0; i < Entries().GetCount(); ++i) {
        PunchBagTableEntry& entry = Entries()[i];
        entry.index = i;
        JsonHelpers::GetString(bags->values[i], "Spec", &entry.spec);
        JsonHelpers::GetString(bags->values[i], "UnlockableItemName", &entry.unlockableItemName);
    }
}

void PunchBag::UnloadGlobalData()
{
    ++Generation();
    Moves().Clear();
    Entries().Clear();
}

uint32_t PunchBag::GetTableGeneration()
{
    return Generation();
}

uint32_t PunchBag::GetMoveCount()
{
    return Moves().GetCount();
}

PunchBagMove* PunchBag::GetMove(uint32_t index)
{
    return index < Moves().GetCount() ? &Moves()[index] : nullptr;
}

uint32_t PunchBag::GetPunchBagEntryCount()
{
    return Entries().GetCount();
}

const PunchBagTableEntry* PunchBag::GetPunchBagEntry(uint32_t index)
{
    return index < Entries().GetCount() ? &Entries()[index] : nullptr;
}

const char* PunchBag::GetMovesUnlockableGroupName()
{
    return GroupName().CStr();
}
