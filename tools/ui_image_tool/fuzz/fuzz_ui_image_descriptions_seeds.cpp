// Seeds: one small image of every shape and a line of text.
#include <cstdio>
#include <fstream>
#include <string>

// Writes one valid 16 by 16 description, shapes.json, into the folder given as the only argument,
// as a starting input for fuzzing Draw.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    // The folder must already exist: ofstream creates the file but no folders, and a failed open
    // leaves the stream false.
    std::ofstream out(std::string(argv[1]) + "/shapes.json", std::ios::binary);
    out << R"({"width":16,"height":16,"background":"#20000000","shapes":[)"
           R"({"type":"rect","x":1,"y":1,"w":14,"h":14,"radius":4,"colour":"#FF3A7BD5"},)"
           R"({"type":"gradient","x":0,"y":0,"w":16,"h":8,"from":"#FFFFFFFF","to":"#00FFFFFF","direction":"horizontal"},)"
           R"({"type":"circle","cx":8,"cy":8,"r":3,"colour":"#F0B030"},)"
           R"({"type":"triangle","points":[2,14,14,14,8,6],"colour":"#FFFFFFFF"},)"
           R"({"type":"text","text":"Ab\u00e9","x":8,"y":2,"size":8,"colour":"#FF102030","align":"centre"}]})";
    return out ? 0 : 1;
}
