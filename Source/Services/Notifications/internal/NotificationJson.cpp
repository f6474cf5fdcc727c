/*
 * Turns JSON text into a TavDictionary and takes typed values out of the result. A file reaches
 * the dictionary by one of two routes, depending on whether the file system runs, and both refuse
 * a root that is not an object. The readers report a missing or wrongly typed member by returning
 * false, so a caller can preset its default and ignore the result.
 */
#include "NotificationJson.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"
#include "TavString.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace notificationjson {

bool EntryInteger(const TavDictionaryEntry* entry, int64_t* out)
{
    if (!entry)
        return false;
    if (entry->type == kTavDictionaryInt) {
        *out = entry->intValue;
        return true;
    }
    if (entry->type == kTavDictionaryFloat) {
        // Truncation drops the fraction on either side of zero: 12.5 gives 12 and -3.7 gives -3.
        const double value = std::trunc(static_cast<double>(entry->floatValue));
        // NaN must be caught first, since it fails both range comparisons and would reach the
        // cast, which is undefined for it. The upper test needs >= because the largest int64_t
        // rounds up to 2^63 as a double, a value that no longer fits.
        if (std::isnan(value))
            *out = 0;
        else if (value <= static_cast<double>(std::numeric_limits<int64_t>::min()))
            *out = std::numeric_limits<int64_t>::min();
        else if (value >= static_cast<double>(std::numeric_limits<int64_t>::max()))
            *out = std::numeric_limits<int64_t>::max();
        else
            *out = static_cast<int64_t>(value);
        return true;
    }
    return false;
}

bool ReadInteger(const TavDictionaryEntry* object, const char* name, int64_t* out)
{
    return object && EntryInteger(TavDictionaryEntry::GetEntry(object, name, 1), out);
}

bool ReadString(const TavDictionaryEntry* object, const char* name, TavStringT* out)
{
    const TavDictionaryEntry* entry = object ? TavDictionaryEntry::GetEntry(object, name, 1) : nullptr;
    return entry && entry->type == kTavDictionaryString && TavDictionaryEntry::GetString(entry, out);
}

bool ParseObject(const char* text, size_t length, TavDictionary* out)
{
    TavJSON json;
    // The root's type is checked before out is touched, so an array or a bare value leaves the
    // dictionary as it was.
    if (!text || !json.Parse(text, length) || !json.GetRoot() || json.GetRoot()->type != kTavJSONObject)
        return false;
    return out->LoadFromJSON(json, out->GetRoot()) != 0;
}

bool LoadObject(const char* path, TavDictionary* out)
{
    if (TavFile::IsFileSystemStarted()) {
        TavJSON json;
        if (!json.LoadFile(path) || !json.GetRoot() || json.GetRoot()->type != kTavJSONObject)
            return false;
        return out->LoadFromJSON(json, out->GetRoot()) != 0;
    }
    char resolved[TavFile::kPathCapacity];
    if (!TavFile::ResolvePath(resolved, TavFile::kPathCapacity, path) || !resolved[0])
        return false;
    // Binary mode keeps the bytes as stored, with no newline translation on the way to the parser.
    std::ifstream in(resolved, std::ios::binary);
    if (!in.is_open())
        return false;
    std::stringstream text;
    text << in.rdbuf();
    const std::string bytes = text.str();
    return ParseObject(bytes.data(), bytes.size(), out);
}

} // namespace notificationjson
