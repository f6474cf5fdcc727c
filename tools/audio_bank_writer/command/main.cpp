// audio_bank_writer <description.json> <input folder> <output folder>
// Writes the banks, projects and JSON files a description lists.
#include "AudioBankWriter.h"

#include <cstdio>
#include <fstream>
#include <iterator>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: audio_bank_writer <description.json> <input folder> <output folder>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "audio_bank_writer: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    if (!audiowriter::BuildFromDescription(text, argv[2], argv[3], &error)) {
        std::fprintf(stderr, "audio_bank_writer: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
