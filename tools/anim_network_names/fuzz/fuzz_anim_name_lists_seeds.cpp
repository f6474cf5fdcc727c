// Seeds: the start of the project's own name lists (the whole node list makes
// every mutation replay cost a full check of thousands of entries) and a small
// list of every line form.

#include <cstdio>
#include <fstream>
#include <string>

namespace {

bool Write(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    bool good = Write(folder + "/small.txt", "# notes\n0 - mainNetwork\n1 r ControlParameters|AngleIn\n\n2 r\r\n"
                                             "3 - PhysicsStates|Physics|Idle__Pose\n");
    for (const char* name : {"main_requests.txt", "main_nodes.txt", "squirrel_nodes.txt", "event_names.txt"})
    {
        std::ifstream in(std::string(ANIM_NETWORK_LISTS_DIR "/") + name, std::ios::binary);
        std::string text;
        std::string line;
        for (int lines = 0; lines < 48 && std::getline(in, line); ++lines)
            text += line + "\n";
        good = good && !text.empty() && Write(folder + "/" + name, text);
    }
    return good ? 0 : 1;
}
