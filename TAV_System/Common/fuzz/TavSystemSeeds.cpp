// Seeds for the system-layer fuzz targets: a few inputs of the shape each
// reader expects, written into the folder given. Which set is written is
// chosen when the seed writer is built (TAV_FUZZ_SEEDS_<KIND>).

#include "FuzzSeedFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void PutInt(std::string& out, int32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(char((uint32_t(value) >> shift) & 0xFF));
}

void PutString(std::string& out, const std::string& text)
{
    PutInt(out, int32_t(text.size()));
    out += text;
    out.push_back('\0');
}

std::string Zlib(const std::string& content)
{
    uLongf bound = compressBound(static_cast<uLong>(content.size()));
    std::string out(bound, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &bound, reinterpret_cast<const Bytef*>(content.data()),
              static_cast<uLong>(content.size()), 9);
    out.resize(bound);
    return out;
}

std::string Chunk(const std::string& name, const std::string& payload)
{
    std::string header(32, '\0');
    std::memcpy(header.data(), name.data(), std::min<size_t>(name.size(), 32));
    PutInt(header, int32_t(payload.size()));
    return header + payload;
}

enum class Kind { None, Json, Compressed, Chunk, Translator, Xml, Manifest };

// The set this writer was built for. A plain constant rather than a chain of
// #if blocks, so every set keeps compiling in every writer.
#if defined(TAV_FUZZ_SEEDS_JSON) || defined(TAV_FUZZ_SEEDS_DICTIONARY)
constexpr Kind kKind = Kind::Json;
#elif defined(TAV_FUZZ_SEEDS_COMPRESSED)
constexpr Kind kKind = Kind::Compressed;
#elif defined(TAV_FUZZ_SEEDS_CHUNK)
constexpr Kind kKind = Kind::Chunk;
#elif defined(TAV_FUZZ_SEEDS_TRANSLATOR)
constexpr Kind kKind = Kind::Translator;
#elif defined(TAV_FUZZ_SEEDS_XML)
constexpr Kind kKind = Kind::Xml;
#elif defined(TAV_FUZZ_SEEDS_MANIFEST)
constexpr Kind kKind = Kind::Manifest;
#else
constexpr Kind kKind = Kind::None;
#endif

std::vector<std::string> Seeds(Kind kind)
{
    const std::string json[] = {
        R"({"a": 1, "b": [true, false, null], "c": {"d": "text\n\u00e9", "e": -2.5e-3}})",
        R"([1, 2.0, 3e10, -0, "x", {"k": [[]]}, 9223372036854775807, 1e400])",
        R"({"pos": [1, 2, 3], "colour": [1, 0.5, 0.25, 1], "name": "Courtyard"})",
    };
    switch (kind) {
    case Kind::Json:
        return {json[0], json[1], json[2]};
    case Kind::Compressed: {
        const std::string content = std::string("level data ") + json[0] + json[2];
        std::string whole("\0$Tav\0\0\0\0Z\0F", 12);
        PutInt(whole, int32_t(content.size()));
        return {whole + Zlib(content), Zlib(content), Zlib(std::string(70000, 'q')), content};
    }
    case Kind::Chunk: {
        std::string floats;
        PutInt(floats, 7);
        PutInt(floats, 0x3F800000);
        return {Chunk("MESH", "abcde") + Chunk("FLOATS", floats) + Chunk("END", ""),
                Chunk(std::string(32, 'N'), std::string(300, 'p'))};
    }
    case Kind::Translator: {
        // Byte 0: language (low bits) and database (bit 7 clear) or manifest.
        std::string db(1, char(10));
        PutInt(db, 2);
        PutString(db, "US ENGLISH");
        PutString(db, "FRENCH");
        PutInt(db, 2);
        PutString(db, "TXT_HELLO");
        PutString(db, "Hello #[NAME], #[COUNT] left");
        PutString(db, "Bonjour #[NAME]");
        PutString(db, "TXT_A");
        PutString(db, "A");
        PutString(db, "#[NAME");
        std::string french = db;
        french[0] = char(2);
        const std::string manifest =
            std::string(1, char(0x80 | 10)) +
            R"({"DATABASES": [{"FILENAME": "Media/Translations/a.bin"}, {"FILENAME": "Media/Translations/fuzz.bin"}]})";
        return {db, french, manifest};
    }
    case Kind::Xml: {
        std::string compressed;
        const std::string xml = "<nav cell=\"0.3\" count=\"12\"><walk> TRUE</walk><fly>false</fly></nav>";
        PutInt(compressed, int32_t(xml.size()));
        compressed += xml;
        return {"\xEF\xBB\xBF" + xml, "<a><b c='1'/><![CDATA[x]]><!-- c --></a>", Zlib(compressed)};
    }
    case Kind::Manifest: {
        // Manifest bodies: digest, two separator bytes, path, line break.
        const std::string digest(40, 'a');
        return {digest + "  a.bin\n", digest + "  a.bin\r\n" + std::string(40, '0') + "  Media/b.bin\n", ""};
    }
    case Kind::None:
        break;
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    return tavtest::WriteSeedFiles(argv[1], Seeds(kKind), "");
}
