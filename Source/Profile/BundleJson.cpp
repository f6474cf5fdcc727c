/*
 * Parses the file into a temporary TavJSON by one of two routes and hands it to the dictionary
 * once its root has proved to be an object.
 */
#include "BundleJson.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavJSON.h"

#include <fstream>
#include <sstream>
#include <string>

bool ReadBundleJsonObject(const char* path, TavDictionary* out)
{
    TavJSON json;
    int32_t read = 0;
    if (TavFile::IsFileSystemStarted()) {
        read = json.LoadFile(path);
    } else {
        char resolved[TavFile::kPathCapacity];
        std::ifstream in;
        if (TavFile::ResolvePath(resolved, TavFile::kPathCapacity, path) && resolved[0])
            in.open(resolved, std::ios::binary);
        if (!in.is_open())
            return false;
        std::stringstream text;
        text << in.rdbuf();
        const std::string bytes = text.str();
        read = json.Parse(bytes.data(), bytes.size());
    }
    // This check stands before the first use of the output, so an array or a bare value never
    // reaches the dictionary.
    if (!read || !json.GetRoot() || json.GetRoot()->type != kTavJSONObject)
        return false;
    return out->LoadFromJSON(json, out->GetRoot()) != 0;
}
