/*
 * Keeps one dictionary of movie info objects, filled as movies are first asked for. GetMovieInfo
 * looks up the movie's key and otherwise adds an object and loads its JSON file into it. Create
 * has to run first; without it lookups give null.
 */
#include "MovieInfoManager.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavMemory.h"
#include "TavString.h"

#include <cstring>

namespace {

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("MovieInfoManager");
    return s_id;
}

TavDictionary* g_info = nullptr;

} // namespace

void MovieInfoManager::Create()
{
    if (!g_info)
        g_info = TavDictionary::Create(&MemoryId(), kTavDictionaryObject);
}

void MovieInfoManager::Destroy()
{
    TavDictionary::Destroy(g_info);
    g_info = nullptr;
}

bool MovieInfoManager::Exists()
{
    return g_info != nullptr;
}

std::string MovieInfoManager::GetMovieKey(const char* movieName)
{
    if (!movieName)
        return {};
    // The first dot anywhere counts, so "a/b.v2.swf" gives "a/b".
    const char* dot = std::strchr(movieName, '.');
    return dot ? std::string(movieName, static_cast<size_t>(dot - movieName)) : std::string(movieName);
}

TavDictionaryEntry* MovieInfoManager::GetMovieInfo(const TavStringT& movieName)
{
    if (!g_info)
        return nullptr;
    const std::string key = GetMovieKey(movieName.CStr());
    if (TavDictionaryEntry* info = TavDictionaryEntry::GetEntry(g_info->GetRoot(), key.c_str(), 0))
        return info;
    // The object is added before the file is looked for, so a movie without one is remembered as
    // empty and not checked again.
    TavDictionaryEntry* info = g_info->AddObject(nullptr, key.c_str());
    const std::string file = key + ".json";
    if (info && TavFile::Exists(file.c_str()))
        g_info->Load(file.c_str(), info, nullptr, nullptr, nullptr, nullptr);
    return info;
}
