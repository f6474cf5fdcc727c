/*
 * Fills a JSON document from text or a file and checks its shape; a caller parses or loads first,
 * then hands the document's root to HasCategories.
 */
#include "CatalogueDocumentFile.h"

#include "TavDictionary.h"

#include <utility>

namespace CatalogueDocumentFile {

namespace {

// Returns false so that a failing step can return this call directly; a caller that passes no
// string gets just the false.
bool Fail(std::string* outError, std::string message)
{
    if (outError)
        *outError = std::move(message);
    return false;
}

} // namespace

bool Parse(TavDictionary& document, const char* text, size_t size, std::string* outError)
{
    if (!text || document.LoadFromString(text, size, nullptr) != 1)
        return Fail(outError, "not a JSON document");
    return true;
}

bool Load(TavDictionary& document, const char* path, std::string* outError)
{
    if (!path || document.Load(path, document.GetRoot(), nullptr, nullptr, nullptr, nullptr) != 1)
        return Fail(outError, std::string("cannot read ") + (path ? path : "(no path)"));
    return true;
}

// A null root or a "categories" of another kind fails; an empty array passes.
bool HasCategories(const TavDictionaryEntry* root, std::string* outError)
{
    const TavDictionaryEntry* groups = root ? TavDictionaryEntry::GetEntry(root, "categories", 1) : nullptr;
    if (!groups || groups->type != kTavDictionaryArray)
        return Fail(outError, "no \"categories\" array at the root");
    return true;
}

} // namespace CatalogueDocumentFile
