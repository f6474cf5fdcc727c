/*
 * Measures how long the character has idled and how long ago it last varied, reacted or had a high
 * five, and answers from those times what may happen next. Initialise must come first, and the
 * variation list must be read before Load, which limits the saved position to the list's size.
 * Update then adds each step's time, the due queries compare the times with the thresholds, and
 * picking a variation, advancing the slot or resetting the reaction restarts the times concerned.
 * The flow event callbacks share one pending flag with Update. The state of the game itself comes
 * through the object given to SetGame.
 */
#include "VariationTracker.h"

#include "AIRoutine.h"
#include "AnimNetworkInstance.h"
#include "AnimationStateFlag.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TavMemory.h"
#include "TavRandom.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

VariationTracker* VariationTracker::s_instance = nullptr;

namespace {

TavMemoryId s_memoryId("VariationTracker");
// The timers' file as last saved: every profile save saves them, mostly
// unchanged, and an unchanged save writes nothing.
std::string g_savedTimers;
VariationTracker::Game* g_variationGame = nullptr;

VariationTracker::Game& VariationGame()
{
    // Answers with the base class's defaults while no game is set, so the helpers below need no
    // null test.
    static VariationTracker::Game none;
    return g_variationGame ? *g_variationGame : none;
}

bool HasFlag(uint32_t set, uint32_t flag)
{
    return VariationGame().HasFlag(set, flag);
}

int32_t HeldBalloons()
{
    return VariationGame().AttachedBalloons();
}

bool TutorialRunning()
{
    return VariationGame().IsTutorialRunning();
}

// A member that is a number, integer or real.
const TavJSONValue* Member(const TavJSONValue* object, const char* key)
{
    // A root or list entry that is null or not an object reads as having no members, so callers
    // can pass on whatever the file held.
    if (!object || object->type != kTavJSONObject)
        return nullptr;
    // The first matching key wins and a later duplicate is ignored. The value may be of any type,
    // which the caller has to check.
    for (size_t i = 0; i < object->count; ++i) {
        if (object->keys[i] && std::strcmp(object->keys[i], key) == 0)
            return object->values[i];
    }
    return nullptr;
}

// On failure `out` is left untouched, so a caller can preset it with the value to fall back on.
bool Number(const TavJSONValue* object, const char* key, double* out)
{
    const TavJSONValue* value = Member(object, key);
    if (!value || value->type != kTavJSONNumber)
        return false;
    if (value->numberFlags & TavJSONValue::kDoubleValid)
        *out = value->floating;
    else if (value->numberFlags & TavJSONValue::kIntValid)
        *out = static_cast<double>(value->integer);
    else
        return false;
    return true;
}

void ReadFloat(const TavJSONValue* object, const char* key, float* field)
{
    double value = 0.0;
    // A missing, non-numeric or non-finite value leaves the field as it was.
    if (Number(object, key, &value) && std::isfinite(value))
        *field = static_cast<float>(value);
}

// A saved time: the file's value when it has one, kept within 0 to six
// hours (anything else, a negative value included, gives 0).
float SavedTime(const TavJSONValue* root, const char* key, float current)
{
    // An absent key falls back on the current value, which then passes through the same limits.
    double value = current;
    Number(root, key, &value);
    // The negated comparison also catches NaN, which compares false with everything.
    if (!(value >= 0.0))
        return 0.0f;
    return value > VariationTracker::kMaxSavedTime ? VariationTracker::kMaxSavedTime : static_cast<float>(value);
}

// A saved index, kept within 0 to count - 1; absent or negative gives 0.
int32_t SavedIndex(const TavJSONValue* root, const char* key, int32_t count)
{
    double value = 0.0;
    if (!Number(root, key, &value) || !(value >= 0.0) || count <= 0)
        return 0;
    // The limit is tested on the double, before the cast, because casting a value too large for
    // int32_t is undefined. With two entries 99 gives 1; with nine slots 5.9 gives 5.
    return value >= count - 1 ? count - 1 : static_cast<int32_t>(value);
}

} // namespace

void VariationTracker::SetGame(Game* game)
{
    g_variationGame = game;
}

VariationTracker::VariationTracker()
{
    // A start from 0 to 8. ReadTimers replaces it, with 0 if the saved key is absent.
    variationSlot = static_cast<int32_t>(TavRandom::GlobalNext() % kNumSlots);
    // Slot, minimum, maximum. The maximum is exclusive, so slots 0 and 2 accept nothing, while
    // slot 1 accepts 0 to 9 and slot 3 accepts 51 to 998.
    const HighFiveRange ranges[kNumHighFiveRanges] = {{0, 0, 0}, {1, 0, 10}, {2, 0, 0},
                                                      {3, 51, 999}, {4, 0, 50}, {5, 11, 50}};
    for (int32_t i = 0; i < kNumHighFiveRanges; ++i)
        highFiveRanges[i] = ranges[i];
}

VariationTracker* VariationTracker::Initialise(const char* dataPath)
{
    // A later call returns the existing instance and reads nothing, even when given another path.
    if (!s_instance) {
        s_instance = new VariationTracker();
        TavJSON document;
        if (dataPath && document.LoadFile(dataPath))
            s_instance->ReadData(document.GetRoot());
        else
            TavDebug::Printf("VariationTracker: \"%s\" could not be read; every time stays 0",
                             dataPath ? dataPath : "");
    }
    return s_instance;
}

// Variations are appended to the list, not replaced, so a second call on the same instance
// lengthens it. Absent thresholds keep their values.
void VariationTracker::ReadData(const TavJSONValue* root)
{
    if (const TavJSONValue* list = Member(root, "IdleVariations"); list && list->type == kTavJSONArray) {
        idleVariations.reserve(list->count);
        for (size_t i = 0; i < list->count; ++i) {
            const TavJSONValue* entry = list->values[i];
            // An entry of the wrong type still adds a blank variation with index 0 and weight 0.
            // List positions thus match the file's, which matters because the saved position
            // refers to them.
            IdleVariation variation;
            if (const TavJSONValue* name = Member(entry, "Name"); name && name->type == kTavJSONString)
                std::snprintf(variation.name, sizeof variation.name, "%s", name->string);
            double number = 0.0;
            // The bound keeps the value inside int32_t before the cast; anything outside leaves
            // index 0.
            if (Number(entry, "KinetraIndex", &number) && std::isfinite(number) && std::fabs(number) < 2e9)
                variation.animationIndex = static_cast<int32_t>(number);
            // Fractions are cut off, so a factor of 2.9 weighs 2 and one of 0.5 weighs 0. A
            // rejected factor also leaves 0.
            number = 0.0;
            // A negative weight would make the draw's sum meaningless.
            if (Number(entry, "Factor", &number) && std::isfinite(number) && number > 0.0 && number < 1e6)
                variation.weight = static_cast<int32_t>(number);
            idleVariations.push_back(variation);
        }
    }
    ReadFloat(root, "MinTimeBetweenReactions", &minTimeBetweenReactions);
    ReadFloat(root, "MinTimeBetweenIdleVariations", &minTimeBetweenIdleVariations);
    ReadFloat(root, "MinIdleTimeBeforeIdleVariation", &minIdleTimeBeforeIdleVariation);
    // When the key is present the timer starts already full: with 180 it starts at 180, so the
    // first high five need not wait. This timer is not among the saved ones.
    if (Member(root, "MinTimeBetweenHighFives")) {
        ReadFloat(root, "MinTimeBetweenHighFives", &minTimeBetweenHighFives);
        highFiveTime = minTimeBetweenHighFives;
    }
    ReadFloat(root, "MinTimeBetweenVariationRoutines", &minTimeBetweenVariationRoutines);
    ReadFloat(root, "MinIdleTimeBeforeVariationRoutine", &minIdleTimeBeforeVariationRoutine);
}

void VariationTracker::Deinitialise()
{
    delete s_instance;
    s_instance = nullptr;
}

// The game is read once at the top for the balloons and the variant flag, so both idle timers
// judge the same state within a step.
void VariationTracker::Update(float dt)
{
    VariationTracker* t = s_instance;
    if (!t)
        return;
    const int32_t balloons = HeldBalloons();
    const bool idleVariant = HasFlag(AnimNetworkInstance::kAllFlags, IDLE_VARIANT);
    if (HasFlag(AnimNetworkInstance::kAllFlags, FOLLOW_ANIMATION)) {
        // This timer looks at the main flags only, so it restarts as soon as the main set leaves
        // IDLE_IDLE or a balloon is held.
        if (HasFlag(AnimNetworkInstance::kMainFlags, IDLE_IDLE) && balloons == 0)
            t->idleTime += dt;
        else
            t->idleTime = 0.0f;
        // This one has three outcomes: it grows while any set is idle with no balloon, holds its
        // value while an idle variant plays, and otherwise restarts. A count of 15 seconds
        // therefore survives a variation clip instead of starting over.
        if (HasFlag(AnimNetworkInstance::kAllFlags, IDLE_IDLE) && balloons == 0)
            t->routineIdleTime += dt;
        else if (!idleVariant)
            t->routineIdleTime = 0.0f;
    }
    else {
        t->idleTime = 0.0f;
        if (!idleVariant)
            t->routineIdleTime = 0.0f;
    }
    // A high five under way or a held balloon restarts the wait and withdraws a pending request,
    // even one that OnHighFiveStart has just raised.
    if (HasFlag(AnimNetworkInstance::kAllFlags, HIGH_FIVE) || balloons >= 1) {
        t->highFiveTime = 0.0f;
        t->variationRoutinePending = false;
    }
    else {
        t->highFiveTime += dt;
    }
    // These three run whatever the character is doing; only the pick, the slot advance, the
    // reaction reset and a load change them otherwise.
    t->timeSinceLastReaction += dt;
    t->timeSinceLastIdleVariation += dt;
    t->timeSinceLastVariationRoutine += dt;
}

bool VariationTracker::IsIdleVariationDue()
{
    const VariationTracker* t = s_instance;
    // Both waits must be over, and reaching a threshold exactly is enough. If no data was read the
    // thresholds are 0, leaving the tutorial as the only thing that holds a variation back.
    return t && t->idleTime >= t->minIdleTimeBeforeIdleVariation &&
           t->timeSinceLastIdleVariation >= t->minTimeBetweenIdleVariations && !TutorialRunning();
}

bool VariationTracker::IsVariationRoutineDue()
{
    const VariationTracker* t = s_instance;
    // Uses the timer that survives idle variants, so short clips do not keep postponing the
    // routine.
    return t && t->routineIdleTime >= t->minIdleTimeBeforeVariationRoutine &&
           t->timeSinceLastVariationRoutine >= t->minTimeBetweenVariationRoutines && !TutorialRunning();
}

bool VariationTracker::IsVariationRoutinePending()
{
    return s_instance && s_instance->variationRoutinePending;
}

void VariationTracker::PickIdleVariation(int32_t animationIndex)
{
    PickIdleVariationWith(animationIndex, static_cast<uint32_t>(TavRandom::GlobalNext()));
}

// `animationIndex` names the current clip by its animation index, while `from` and `at` are
// positions in the list. Several entries may share one clip; the first is where the walk starts,
// and all of them are left out of the sum.
void VariationTracker::PickIdleVariationWith(int32_t animationIndex, uint32_t random)
{
    VariationTracker* t = s_instance;
    if (!t)
        return;
    const int32_t count = static_cast<int32_t>(t->idleVariations.size());
    int32_t from = -1;
    // 64 bits, so that a long list of large weights cannot overflow the sum.
    int64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (t->idleVariations[i].animationIndex == animationIndex) {
            if (from < 0)
                from = i;
        }
        else {
            sum += t->idleVariations[i].weight;
        }
    }
    // An unknown clip changes nothing, and the timers keep running.
    if (from < 0)
        return;
    // With nothing else to choose by, the current variation stays; the
    // timers still restart, so the same clip is not asked again at once.
    if (sum > 0) {
        int64_t r = static_cast<int64_t>(random % static_cast<uint64_t>(sum));
        int32_t at = from;
        // The walk ends within one lap: r starts below the sum, and a full lap subtracts the whole
        // sum. A positive sum also guarantees an entry that is not skipped.
        for (;;) {
            at = (at + 1) % count;
            // Entries of the current clip are not in the sum: passed over.
            if (t->idleVariations[at].animationIndex == animationIndex)
                continue;
            r -= t->idleVariations[at].weight;
            if (r <= 0)
                break;
        }
        t->currentIdleVariation = at;
    }
    t->timeSinceLastIdleVariation = 0.0f;
    t->idleTime = 0.0f;
}

int32_t VariationTracker::GetIdleVariationIndex()
{
    const VariationTracker* t = s_instance;
    // Covers the empty list, where position 0 has no entry. The 0 returned then can also be a real
    // entry's animation index.
    if (!t || t->currentIdleVariation < 0 || t->currentIdleVariation >= static_cast<int32_t>(t->idleVariations.size()))
        return 0;
    return t->idleVariations[t->currentIdleVariation].animationIndex;
}

int32_t VariationTracker::GetIdleVariationSlot()
{
    return s_instance ? s_instance->variationSlot : 0;
}

void VariationTracker::AdvanceIdleVariationSlot()
{
    VariationTracker* t = s_instance;
    if (!t)
        return;
    // Wraps from 8 to 0. Both times that IsVariationRoutineDue tests restart with it, so the next
    // routine waits for both thresholds again.
    t->variationSlot = (t->variationSlot + 1) % kNumSlots;
    t->timeSinceLastVariationRoutine = 0.0f;
    t->routineIdleTime = 0.0f;
}

bool VariationTracker::IsTouchReactionDue()
{
    return s_instance && s_instance->timeSinceLastReaction >= s_instance->minTimeBetweenReactions;
}

void VariationTracker::ResetReactionTime()
{
    if (s_instance)
        s_instance->timeSinceLastReaction = 0.0f;
}

bool VariationTracker::QueueHighFiveInRange(int32_t slot, int32_t value)
{
    if (!s_instance)
        return false;
    for (const HighFiveRange& range : s_instance->highFiveRanges) {
        if (range.slot != slot)
            continue;
        // The first range of the slot decides. Slot 4 accepts 49 but refuses 50.
        if (value < range.minimum || value >= range.maximum)
            return false;
        // The true that follows means the value was in range; with no game set, nothing is
        // actually queued.
        VariationGame().QueueHighFive();
        return true;
    }
    return false;
}

bool VariationTracker::Load()
{
    VariationTracker* t = s_instance;
    // A file that does not exist is no error and gives no message, unlike one that cannot be
    // parsed.
    if (!t || !TavFile::Exists(kTimersPath))
        return false;
    TavJSON document;
    if (!document.LoadFile(kTimersPath)) {
        TavDebug::Printf("VariationTracker: \"%s\" could not be read; the timers are kept", kTimersPath);
        return false;
    }
    t->ReadTimers(document.GetRoot());
    return true;
}

// Absent times keep their current values, but absent indices become 0.
void VariationTracker::ReadTimers(const TavJSONValue* root)
{
    VariationTracker* t = this;
    t->timeSinceLastReaction = SavedTime(root, "TimeSinceLastReaction", t->timeSinceLastReaction);
    t->timeSinceLastIdleVariation = SavedTime(root, "TimeSinceLastIdleVariation", t->timeSinceLastIdleVariation);
    t->timeSinceLastVariationRoutine =
        SavedTime(root, "TimeSinceLastVariationRoutine", t->timeSinceLastVariationRoutine);
    // With an empty list the position becomes 0, whatever the file says.
    t->currentIdleVariation =
        SavedIndex(root, "NextIdleVariation", static_cast<int32_t>(t->idleVariations.size()));
    t->variationSlot = SavedIndex(root, "NextVariationRoutine", kNumSlots);
}

int32_t VariationTracker::Save()
{
    const VariationTracker* t = s_instance;
    if (!t)
        return 0;
    // The keys must match those ReadTimers looks up. The two idle times and the high five time are
    // left out, so a load does not touch them.
    TavDictionary* dictionary = TavDictionary::Create(&s_memoryId);
    TavDictionaryEntry* root = dictionary->GetRoot();
    dictionary->AddFloat(root, "TimeSinceLastReaction", t->timeSinceLastReaction);
    dictionary->AddFloat(root, "TimeSinceLastIdleVariation", t->timeSinceLastIdleVariation);
    dictionary->AddInt(root, "NextIdleVariation", t->currentIdleVariation);
    dictionary->AddFloat(root, "TimeSinceLastVariationRoutine", t->timeSinceLastVariationRoutine);
    dictionary->AddInt(root, "NextVariationRoutine", t->variationSlot);
    TavFile::CreateDirectory(kTimersFolder);
    TavFile::SetDoNotBackUp(kTimersFolder);
    TavStringT text;
    dictionary->WriteToString(&text, root, 0);
    // The text is complete by now, and the save below needs nothing else from the dictionary.
    TavDictionary::Destroy(dictionary);
    return TavFile::SaveIfChanged(kTimersPath, text.CStr(), static_cast<int32_t>(text.GetLength()), g_savedTimers);
}

void VariationTracker::OnHighFiveStart(FlowEvent*, void*)
{
    VariationTracker* t = s_instance;
    // If refused, the flag is simply not raised. With a minimum of 180, a time of 179 refuses and
    // 180 accepts.
    if (t && t->highFiveTime >= t->minTimeBetweenHighFives && HeldBalloons() == 0)
        t->variationRoutinePending = true;
}

void VariationTracker::OnHighFiveFinish(FlowEvent*, void*)
{
    if (s_instance)
        s_instance->variationRoutinePending = false;
}

bool VariationTracker::IsHighFiveFinished(FlowEvent*, void*)
{
    // The event lasts while the routine runs or the request is pending. A refused start raised no
    // flag, so unless a high five is already running its event counts as finished at once.
    if (VariationGame().CurrentRoutineKind() == RoutineKind::kHighFive)
        return false;
    return !IsVariationRoutinePending();
}
