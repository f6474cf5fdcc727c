/*
 * Holds one private copy of the achievement table and hands out pointers into it. Load reads the
 * file and passes its text to LoadFromText, which parses it and passes the dictionary to
 * LoadFromDictionary, where the wanted part is copied. Each of these steps clears the table first,
 * so a failure at any point leaves it empty.
 */
#include "GameCenterData.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Largest table file read.
constexpr size_t kMaxFileBytes = 256 * 1024;

// Both pointers point into data, so they hold only as long as its entries do and are set and
// cleared together with it.
struct Table {
    TavDictionary data;
    const TavDictionaryEntry* progression = nullptr;
    const TavDictionaryEntry* training = nullptr;
};

Table& T()
{
    static Table table;
    return table;
}

// A child of another type counts as absent, so callers can walk the result as an array without
// checking.
const TavDictionaryEntry* ArrayChild(const TavDictionaryEntry* entry, const char* name)
{
    const TavDictionaryEntry* child = TavDictionaryEntry::GetEntry(entry, name, 1);
    return child && child->type == kTavDictionaryArray ? child : nullptr;
}

} // namespace

void GameCenterData::Load()
{
    Clear();
    char path[1024];
    if (!TavFile::ResolvePath(path, sizeof path, kPath))
        return;
    // Opened at its end, so that tellg gives the size.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return;
    const std::streamoff size = file.tellg();
    // A negative size means that tellg failed. A file of exactly 262144 bytes is still read.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxFileBytes) {
        std::printf("GameCenterData: %s is too large; no achievements\n", kPath);
        return;
    }
    std::string text(static_cast<size_t>(size), '\0');
    file.seekg(0);
    if (size > 0 && !file.read(text.data(), size))
        return;
    if (!LoadFromText(text.data(), text.size()))
        std::printf("GameCenterData: %s is not a JSON object; no achievements\n", kPath);
}

// True only says that the text was a JSON object that could be converted; without
// "GAME_CENTER_DATA" the table is empty all the same.
bool GameCenterData::LoadFromText(const char* text, size_t length)
{
    Clear();
    TavJSON json;
    if (!json.Parse(text, length) || !json.GetRoot() || json.GetRoot()->type != kTavJSONObject)
        return false;
    TavDictionary temporary;
    if (!temporary.LoadFromJSON(json, nullptr))
        return false;
    LoadFromDictionary(temporary.GetRoot());
    return true;
}

// The root must not come from this table, because Clear runs before it is read.
void GameCenterData::LoadFromDictionary(const TavDictionaryEntry* root)
{
    Clear();
    const TavDictionaryEntry* data = root ? TavDictionaryEntry::GetEntry(root, "GAME_CENTER_DATA", 1) : nullptr;
    if (!data || data->type != kTavDictionaryObject)
        return;
    // The arrays are looked up in the copy, so they stay valid after the caller's dictionary is
    // gone.
    const TavDictionaryEntry* copy = TavDictionaryEntry::AddCopy(T().data.GetRoot(), data);
    T().progression = ArrayChild(copy, "PROGRESSION_ACHIEVEMENTS");
    T().training = ArrayChild(copy, "TRAINING_ACHIEVEMENTS");
}

void GameCenterData::Clear()
{
    T().progression = nullptr;
    T().training = nullptr;
    T().data.Clear();
}

// The pointer holds until the next load or Clear.
const TavDictionaryEntry* GameCenterData::GetProgressionAchievements()
{
    return T().progression;
}

const TavDictionaryEntry* GameCenterData::GetTrainingAchievements()
{
    return T().training;
}
