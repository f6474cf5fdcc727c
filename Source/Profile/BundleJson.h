#pragma once

// Reads a JSON object file of the bundle ("Media/..." paths) into a
// dictionary's root: through the file system once it runs, else straight
// from the resource folder (tools and tests). False, with the dictionary
// untouched, when the file is missing, is not JSON or holds no object.

class TavDictionary;

bool ReadBundleJsonObject(const char* path, TavDictionary* out);
