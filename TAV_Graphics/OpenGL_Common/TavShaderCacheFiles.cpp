/*
 * Turns the shader cache's contents into file bytes and back: a version record, program binaries,
 * and two JSON texts holding digests and attribute names. The writers trust their input, while the
 * readers check sizes, key spelling and shape, and report failure instead of keeping part of a
 * damaged file. Both JSON readers drive one Reader, whose Object method walks the braces and
 * commas and hands each member name to a lambda that must consume the value. Nothing here opens a
 * file, calls GL or takes a lock, so callers do the loading, saving and guarding of the maps.
 */
#include "internal/TavShaderCacheFiles.h"

#include <cstring>

namespace tavshadercache {

namespace {

void PutLittle(std::vector<uint8_t>& out, const void* value, size_t bytes)
{
    // The host is little-endian (x86-64, ARM64); the layout is stored as is.
    const auto* p = static_cast<const uint8_t*>(value);
    out.insert(out.end(), p, p + bytes);
}

// A strict reader of the two JSON shapes.
class Reader {
public:
    // Keeps only the pointer and size, so the text must outlive the reader. It need not end in a
    // NUL, since each access is checked against the size first.
    Reader(const char* text, size_t size) : m_text(text), m_size(size) {}

    void SkipBlanks()
    {
        while (m_position < m_size && (m_text[m_position] == ' ' || m_text[m_position] == '\n' ||
                                       m_text[m_position] == '\r' || m_text[m_position] == '\t'))
            ++m_position;
    }
    // Consumes the character only on a match. On a mismatch just the blanks are gone, so the
    // caller can try another character at the same place, as Object does with '}' and then ','.
    bool Take(char c)
    {
        SkipBlanks();
        if (m_position < m_size && m_text[m_position] == c) {
            ++m_position;
            return true;
        }
        return false;
    }
    bool Peek(char c)
    {
        SkipBlanks();
        return m_position < m_size && m_text[m_position] == c;
    }
    // A string without escapes or control characters.
    bool String(std::string& out)
    {
        if (!Take('"'))
            return false;
        const size_t start = m_position;
        while (m_position < m_size && m_text[m_position] != '"') {
            const unsigned char c = static_cast<unsigned char>(m_text[m_position]);
            // Refusing backslashes lets the bytes between the quotes be taken unchanged, with no
            // unescaping.
            if (c < 0x20 || c == '\\' || m_position - start > 255)
                return false;
            ++m_position;
        }
        // The text ended before the closing quote, as in a file cut short.
        if (m_position >= m_size)
            return false;
        out.assign(m_text + start, m_position - start);
        ++m_position;
        return true;
    }
    bool One()
    {
        SkipBlanks();
        if (m_position < m_size && m_text[m_position] == '1') {
            ++m_position;
            SkipBlanks();
            // The digit must be followed by a separator or the end, so "10" is refused. The
            // separator is left for Object to take.
            return m_position >= m_size || m_text[m_position] == ',' || m_text[m_position] == '}';
        }
        return false;
    }
    bool AtEnd()
    {
        SkipBlanks();
        // A trailing NUL from a writer that stored one is allowed.
        while (m_position < m_size && m_text[m_position] == '\0')
            ++m_position;
        return m_position == m_size;
    }

    // Members of an object: calls member(name) for each, which reads the
    // value. False on any shape error.
    template <typename Member>
    bool Object(Member member)
    {
        if (!Take('{'))
            return false;
        if (Take('}'))
            return true;
        for (;;) {
            std::string name;
            // After a comma another name must follow, so a trailing comma as in {"a": 1,} fails
            // here. The member callback has to consume exactly its value, or the next Take sees
            // the wrong character.
            if (!String(name) || !Take(':') || !member(name))
                return false;
            if (Take('}'))
                return true;
            if (!Take(','))
                return false;
        }
    }

private:
    const char* m_text;
    size_t m_size;
    size_t m_position = 0;
};

} // namespace

// Fields are written one by one, so struct padding never reaches the file: format at offset 0,
// build at 4, os at 12, 20 bytes in all. ReadVersion uses the same offsets.
std::vector<uint8_t> WriteVersion(const Version& version)
{
    std::vector<uint8_t> out;
    PutLittle(out, &version.format, 4);
    PutLittle(out, &version.build, 8);
    PutLittle(out, &version.os, 8);
    return out;
}

bool ReadVersion(const uint8_t* data, size_t size, Version& outVersion)
{
    // On failure outVersion is left as it was. Bytes beyond the record are ignored.
    if (!data || size < kVersionFileBytes)
        return false;
    std::memcpy(&outVersion.format, data, 4);
    std::memcpy(&outVersion.build, data + 4, 8);
    std::memcpy(&outVersion.os, data + 12, 8);
    return true;
}

// An 8-byte header, the GL format and then the byte count, precedes the binary: 100 bytes of
// program make a 108-byte file.
std::vector<uint8_t> WriteProgramBinary(const ProgramBinary& binary)
{
    std::vector<uint8_t> out;
    const auto count = static_cast<uint32_t>(binary.bytes.size());
    PutLittle(out, &binary.format, 4);
    PutLittle(out, &count, 4);
    out.insert(out.end(), binary.bytes.begin(), binary.bytes.end());
    return out;
}

bool ReadProgramBinary(const uint8_t* data, size_t size, ProgramBinary& outBinary)
{
    outBinary = ProgramBinary();
    // The lower bound also keeps size - 8 below from wrapping around.
    if (!data || size < 8 || size > kMaxCacheFileBytes)
        return false;
    uint32_t format = 0, count = 0;
    std::memcpy(&format, data, 4);
    std::memcpy(&count, data + 4, 4);
    // The stored count must match what follows the header exactly, so a file cut short or with
    // extra bytes is refused before GL is given it.
    if (count == 0 || count != size - 8)
        return false;
    outBinary.format = format;
    outBinary.bytes.assign(data + 8, data + size);
    return true;
}

std::string ProgramBinaryFileName(const std::string& key)
{
    return key + ".program";
}

// Upper-case digits are refused because ToHex writes lower case; each 16-byte digest thus has one
// spelling and map lookups by text work.
bool IsHexKey(const std::string& text)
{
    if (text.size() != 32)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

// The allowed characters need no JSON escaping, so WriteAttributes can put names between quotes as
// they are.
bool IsAttributeName(const std::string& text)
{
    if (text.empty() || text.size() > 255 || (text[0] >= '0' && text[0] <= '9'))
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'))
            return false;
    return true;
}

std::string ToHex(const uint8_t* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        out.push_back(kDigits[bytes[i] >> 4]);
        out.push_back(kDigits[bytes[i] & 15]);
    }
    return out;
}

bool FromHex(const std::string& text, uint8_t out[16])
{
    if (!IsHexKey(text))
        return false;
    for (size_t i = 0; i < 16; ++i) {
        auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        // The first digit of a pair is the high half: "3f" gives 3 << 4 | 15, which is 63.
        // IsHexKey has already limited the characters to those the lambda handles.
        out[i] = static_cast<uint8_t>(nibble(text[i * 2]) << 4 | nibble(text[i * 2 + 1]));
    }
    return true;
}

std::string WriteDigests(const DigestMap& digests)
{
    std::string out = "{\n";
    size_t index = 0;
    // Keys and digests are not escaped, so they must be hex text such as ToHex returns. The
    // pre-incremented index leaves the comma off the last entry, which the strict reader requires.
    for (const auto& [key, digest] : digests)
        out += "  \"" + key + "\": \"" + digest + "\"" + (++index < digests.size() ? ",\n" : "\n");
    out += "}\n";
    return out;
}

std::string WriteAttributes(const AttributeMap& attributes)
{
    std::string out = "{\n";
    size_t index = 0;
    for (const auto& [key, names] : attributes) {
        out += "  \"" + key + "\": {";
        // An entry without names becomes {}, which ReadAttributes accepts as an empty list.
        for (size_t i = 0; i < names.size(); ++i)
            out += (i ? ", \"" : "\"") + names[i] + "\": 1";
        out += std::string("}") + (++index < attributes.size() ? ",\n" : "\n");
    }
    out += "}\n";
    return out;
}

bool ReadDigests(const char* text, size_t size, DigestMap& outDigests, const char** outReason)
{
    outDigests.clear();
    Reader reader(text, size);
    const char* reason = nullptr;
    const bool ok = text && size <= kMaxCacheFileBytes && reader.Object([&](const std::string& key) {
        std::string digest;
        // A repeated key is refused too, rather than letting one digest silently win.
        if (!IsHexKey(key) || !reader.String(digest) || !IsHexKey(digest) || outDigests.count(key)) {
            reason = "an entry is not a 32-digit key with a 32-digit digest";
            return false;
        }
        outDigests.emplace(key, digest);
        return true;
    }) && reader.AtEnd();
    // Entries read before the error are dropped, so the caller gets a whole map or an empty one.
    // The reason stays null when the fault lies outside an entry's checks, such as a missing
    // comma, and the general text is used then.
    if (!ok) {
        outDigests.clear();
        if (outReason)
            *outReason = reason ? reason : "not a JSON object of digests";
    }
    return ok;
}

bool ReadAttributes(const char* text, size_t size, AttributeMap& outAttributes, const char** outReason)
{
    outAttributes.clear();
    Reader reader(text, size);
    const char* reason = nullptr;
    const bool ok = text && size <= kMaxCacheFileBytes && reader.Object([&](const std::string& key) {
        if (!IsHexKey(key) || outAttributes.count(key)) {
            reason = "an entry's key is not 32 hex digits";
            return false;
        }
        // A vector keeps the names in file order. BinaryFileKey hashes them in that order, so
        // reordering them would look for a differently named program file.
        std::vector<std::string> names;
        const bool namesOk = reader.Object([&](const std::string& name) {
            // The limit of 64 matches the number of attributes ActiveAttributes collects from a
            // program.
            if (!IsAttributeName(name) || names.size() >= 64 || !reader.One())
                return false;
            for (const std::string& existing : names)
                if (existing == name)
                    return false;
            names.push_back(name);
            return true;
        });
        if (!namesOk) {
            reason = "an entry is not an object of attribute names with the value 1";
            return false;
        }
        outAttributes.emplace(key, std::move(names));
        return true;
    }) && reader.AtEnd();
    if (!ok) {
        outAttributes.clear();
        if (outReason)
            *outReason = reason ? reason : "not a JSON object of attribute sets";
    }
    return ok;
}

} // namespace tavshadercache
