// Seeds: a quest record with each built requirement type, a saved quest and
// the quest manager's saved lists, as the game reads and writes them.

#include "FuzzSeedFiles.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The fuzz target uses one document as definition, tuning, saved state and quest lists, so
    // every seed passes through all those readers. In the first, requirement 1 names 2 as a
    // dependent and 2 is enabled by 1, so the ids must stay in step; 2 also disables itself and
    // prerequisite 9 depends on itself, which gives the links cycles. The lists mix "QUEST1" with
    // "quest1", a numeric id and an entry without one. The training seed has zero, fractional and
    // null parameters.
    const std::string_view seeds[] = {
        R"({"id": "QuestProdTumbo", "xp_reward": 10, "coins_reward": 5, "skip_gems": 2, "icon_url": "x",
            "requirements": [{"id": 1, "requirement_type": "interaction", "dependents": [2], "lock_on_completion": true,
            "parameters": {"required_type": "stroke", "required_tumbo_limb": 3}},
            {"id": 2, "requirement_type": "energy", "required_energy": 100, "enabled_by": [1], "disabled_by": [2]},
            {"id": 3, "requirement_type": "environment", "enabled_at_start": false,
            "parameters": {"environment_name": "Courtyard", "require_enter": true, "require_in": true}}],
            "prerequisites": [{"id": 9, "requirement_type": "energy", "dependents": [9, 1]}]})",
        R"({"id": "quest1", "force_complete": true, "time_activated": -1, "time_elapsed": 2.5,
            "saved_quest_data": [{}, {}, {}]})",
        R"({"active_quest_list": [{"id": "QUEST1", "saved_quest_data": []}],
            "complete_quest_list": [{"id": "quest1"}, {"id": 4}], "resolved_quest_list": [{}, {"id": "quest2"}]})",
        R"({"id": "QuestTrainPunchBag", "requirements": [{"id": 1, "requirement_type": "training",
            "parameters": {"skill_type": "PunchBag", "required_success": 0, "required_attempts": 2.5,
            "require_master_all_items": null, "required_move_by_index": 3, "item_id": "Kumbara"}},
            {"id": 2, "requirement_type": "training", "parameters": {"item_id": "nothing"}}]})",
    };
    // The exit status is the result of WriteSeedFiles.
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
