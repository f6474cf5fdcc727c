/*
 * Finds one member of a JSON object in raw text and reports the byte range of its value, without
 * building a tree or allocating. FindMember walks the top-level members in order, with SkipString
 * passing over keys and SkipValue over values. The helpers share one convention: an offset equal
 * to the size means the text ended too early, and the search then fails. The output offsets are
 * written only when the member is found.
 */
#include "internal/TavSvcsJSONSpan.h"

#include <cstring>

namespace {

constexpr int kMaxDepth = 512;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

size_t SkipSpace(const char* text, size_t size, size_t at)
{
    while (at < size && IsSpace(text[at]))
        ++at;
    return at;
}

// At an opening quote: the offset after the closing quote, or size when the
// string does not end.
size_t SkipString(const char* text, size_t size, size_t at)
{
    for (++at; at < size; ++at) {
        // Passes over the escaped byte too, so the quote in \" does not end the string.
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return size;
}

// The offset after the value that starts at `at`, or size when it does not
// end. Containers are walked with a counter, not recursion.
size_t SkipValue(const char* text, size_t size, size_t at)
{
    if (at >= size)
        return size;
    if (text[at] == '"')
        return SkipString(text, size, at);
    if (text[at] != '{' && text[at] != '[') {
        // A number or literal runs to the next delimiter and is not validated: for "12,", the scan
        // stops at the comma.
        while (at < size && !IsSpace(text[at]) && text[at] != ',' && text[at] != '}' && text[at] != ']')
            ++at;
        return at;
    }
    int depth = 0;
    while (at < size) {
        const char c = text[at];
        if (c == '"') {
            at = SkipString(text, size, at);
            continue;
        }
        if (c == '{' || c == '[') {
            if (++depth > kMaxDepth)
                return size;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return at + 1;
        }
        ++at;
    }
    return size;
}

} // namespace

namespace TavSvcsJSONSpan {

bool FindMember(const char* text, size_t size, const char* key, size_t* outBegin, size_t* outEnd)
{
    if (!text || !key)
        return false;
    const size_t keyLength = std::strlen(key);
    size_t at = SkipSpace(text, size, 0);
    if (at >= size || text[at] != '{')
        return false;
    at = SkipSpace(text, size, at + 1);
    while (at < size && text[at] == '"') {
        const size_t keyBegin = at + 1;
        const size_t keyEnd = SkipString(text, size, at);
        if (keyEnd >= size)
            return false;
        at = SkipSpace(text, size, keyEnd);
        if (at >= size || text[at] != ':')
            return false;
        const size_t valueBegin = SkipSpace(text, size, at + 1);
        const size_t valueEnd = SkipValue(text, size, valueBegin);
        // Inside an object at least a closing brace must follow, so a value that reaches the end
        // of the text is incomplete.
        if (valueEnd >= size || valueEnd == valueBegin)
            return false;
        // Raw bytes are compared, so a key written with escapes does not match its plain form.
        // With repeated keys the first one wins.
        if (keyEnd - 1 - keyBegin == keyLength && std::memcmp(text + keyBegin, key, keyLength) == 0) {
            *outBegin = valueBegin;
            *outEnd = valueEnd;
            return true;
        }
        at = SkipSpace(text, size, valueEnd);
        if (at < size && text[at] == ',')
            at = SkipSpace(text, size, at + 1);
        else
            return false;
    }
    return false;
}

} // namespace TavSvcsJSONSpan
