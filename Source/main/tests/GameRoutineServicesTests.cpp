// The program's routine services: the high five's quest hook reads only the
// current quest's first enabled requirement.

#include "GameRoutineServices.h"

#include "Quests/Component/QuestComponentRoutines.h"
#include "Quests/Component/QuestComponentTime.h"
#include "TavDictionary.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The dictionary is destroyed on return while the component lives on, so the component must read
// its parameters during construction and not go back to them later.
std::unique_ptr<QuestComponent> RoutinesRequirement(int32_t kind, bool enabled)
{
    TavDictionary json;
    TavDictionaryEntry* parameters = json.AddObject(json.GetRoot(), "parameters");
    json.AddInt(parameters, "routine_type", kind);
    auto component = std::make_unique<QuestComponentRoutines>(json.GetRoot());
    component->SetEnabled(enabled);
    return component;
}

// An empty dictionary is enough here: these cases need only a requirement of another type that can
// be switched on or off.
std::unique_ptr<QuestComponent> TimeRequirement(bool enabled)
{
    TavDictionary json;
    auto component = std::make_unique<QuestComponentTime>(json.GetRoot());
    component->SetEnabled(enabled);
    return component;
}

TEST(GameRoutineServices, TheQuestHookReadsOnlyTheFirstEnabledRequirement)
{
    constexpr int32_t kHighFive = 19;
    const auto five = RoutinesRequirement(kHighFive, true);
    const auto fiveOff = RoutinesRequirement(kHighFive, false);
    const auto sneeze = RoutinesRequirement(11, true);
    const auto time = TimeRequirement(true);
    const auto timeOff = TimeRequirement(false);
    // The requirements are borrowed pointers; the unique_ptrs above own them and must outlive the
    // table.
    struct Case {
        std::vector<QuestComponent*> requirements;
        bool asks;
    };
    // A disabled requirement is skipped, so timeOff before five still gives true. An enabled one
    // ends the search whatever its type, so time or sneeze before five gives false.
    const Case cases[] = {
        {{five.get()}, true},
        {{timeOff.get(), five.get()}, true},
        {{fiveOff.get()}, false},
        {{time.get(), five.get()}, false},
        {{sneeze.get(), five.get()}, false},
        {{}, false},
    };
    // The index printed on failure is the row counted from 0, so 3 means time before five.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(GameRoutineServices::FirstEnabledRequirementAsksFor(cases[i].requirements, kHighFive), cases[i].asks)
            << i;
}

} // namespace
