// Seeds: a database of two languages with placeholders, and a source file
// naming a key, a sound, a node and a file.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

void Int(std::string& out, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}

void String(std::string& out, const std::string& text)
{
    Int(out, static_cast<int32_t>(text.size()));
    out += text;
    out.push_back('\0');
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::string db;
    Int(db, 2);
    String(db, "US ENGLISH");
    String(db, "FRENCH");
    Int(db, 2);
    for (const char* text : {"TXT_LEVEL", "Level %(LEVEL)", "Niveau {LEVEL}", "TXT_DAY", "Day %d", "Jour %d"})
        String(db, text);
    std::ofstream(std::string(argv[1]) + "/texts.bin", std::ios::binary) << db;
    std::ofstream code(std::string(argv[1]) + "/code.cpp", std::ios::binary);
    code << "// \"TXT_NOT\"\nvoid F() { Say(\"TXT_LEVEL\"); audio.PlayEvent(\"TAP\"); '\"';\n"
            "  Set(\"ControlParameters|Speed\"); Load(\"Media/Objects/A/A.spec\"); /* \"x\" */ }\n";
    return code ? 0 : 1;
}
