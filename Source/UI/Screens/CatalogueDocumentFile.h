#pragma once

// The shop catalogue's JSON document as the screens' catalogue views take it:
// parsed from text or read from a file, and checked for its "categories"
// array, each failure with the message the views report.

#include <cstddef>
#include <string>

class TavDictionary;
struct TavDictionaryEntry;

namespace CatalogueDocumentFile {

// Parses `text` into `document`; false with "not a JSON document".
bool Parse(TavDictionary& document, const char* text, size_t size, std::string* outError);
// Reads the file at `path` into `document`; false with "cannot read <path>".
bool Load(TavDictionary& document, const char* path, std::string* outError);
// Whether the root holds the "categories" array; false with a message.
bool HasCategories(const TavDictionaryEntry* root, std::string* outError);

} // namespace CatalogueDocumentFile
