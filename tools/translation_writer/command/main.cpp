// translation_writer <texts.json> <out database> <out manifest> <database path in the bundle>
// Writes the translator's database and a manifest listing it; problems go to
// standard error and the exit code is 1, with no file half written.
#include "TranslationWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

bool WriteWhole(const std::string& path, const std::string& bytes)
{
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush()) {
            std::remove(temp.c_str());
            return false;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: translation_writer <texts.json> <database> <manifest> <database path>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) {
        std::fprintf(stderr, "translation_writer: cannot read %s\n", argv[1]);
        return 1;
    }
    std::string database;
    std::vector<std::string> problems;
    if (!translationwriter::WriteDatabase(json, &database, &problems)) {
        for (const std::string& p : problems)
            std::fprintf(stderr, "translation_writer: %s: %s\n", argv[1], p.c_str());
        return 1;
    }
    if (!WriteWhole(argv[2], database) || !WriteWhole(argv[3], translationwriter::WriteManifest({argv[4]}))) {
        std::fprintf(stderr, "translation_writer: cannot write the output\n");
        return 1;
    }
    return 0;
}
