/*
 * Answers belt queries from a level list that callers fill through BeltLevels. The suit id is
 * likewise one shared string, edited by reference. Saving and loading are only recorded.
 */
#include "Customisation.h"

#include "StandInRecord.h"

void Customisation::Initialise()
{
    standins::Record("Customisation::Initialise");
}

void Customisation::Deinitialise()
{
    standins::Record("Customisation::Deinitialise");
}

std::vector<int32_t>& Customisation::BeltLevels()
{
    static std::vector<int32_t> levels;
    return levels;
}

bool Customisation::GetBeltColour(int32_t level, bool fallback, BeltColour* out)
{
    const std::vector<int32_t>& levels = BeltLevels();
    // Searches from the end, so with ascending levels the first match is the highest one allowed.
    // For levels 1, 5, 10 and level 7 with fallback, 10 fails and 5 matches: ordinal 1, red 2/3.
    // Without fallback the answer is false.
    for (size_t i = levels.size(); i-- > 0;) {
        if (levels[i] == level || (fallback && levels[i] < level)) {
            // A null out still gets the yes or no answer.
            if (out) {
                *out = BeltColour{};
                // A colour per belt, so a test can tell them apart.
                out->colour[0] = static_cast<float>(i + 1) / static_cast<float>(levels.size());
                out->ordinal = static_cast<int32_t>(i);
            }
            return true;
        }
    }
    return false;
}

std::string& Customisation::UltimateSuitId()
{
    static std::string id;
    return id;
}

int32_t Customisation::GetOutfitIndex([[maybe_unused]] const char* itemId)
{
    return 7;
}

void Customisation::Save(TavDictionaryEntry* root)
{
    (void)root;
    standins::Record("Customisation::Save");
}

void Customisation::Load(const TavDictionaryEntry* root, bool defaults)
{
    (void)root;
    (void)defaults;
    standins::Record("Customisation::Load");
}

