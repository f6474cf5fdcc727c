// Seeds: data-file shaped JSON the game reads through its helpers.

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const char* seeds[] = {
        R"({"Seconds between sessions": 600, "name": "Courtyard", "enabled": true})",
        R"({"pos": [1, 2.5, -3], "rot": [0, 0, 0, 1], "colour": [1, 0.5, 0.25, 1], "scale": 2.9})",
        R"({"level": {"music": "Music_Courtyard", "objects": [{"id": 1}, {"id": -2.9}], "gap": 1e3}})",
        R"({"title": "TXT_\"quoted\"", "buttons": ["TXT_OK", "TXT_CANCEL"], "n": null})",
    };
    int index = 0;
    for (const char* seed : seeds) {
        const std::string path = std::string(argv[1]) + "/seed" + std::to_string(index++) + ".json";
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file)
            return 1;
        std::fputs(seed, file);
        std::fclose(file);
    }
    return 0;
}
