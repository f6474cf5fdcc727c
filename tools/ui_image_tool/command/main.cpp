// ui_image_tool <image.json> <out.png|out.tga|out.pvr|out.jpg>
// Draws a UI image from its description; problems go to standard error and
// the exit code is 1, with no file half written.
#include "UiImageTool.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ui_image_tool <image.json> <out.png|out.tga|out.pvr|out.jpg>\n");
        return 2;
    }
    uiimage::Picture picture;
    std::vector<std::string> problems;
    if (!uiimage::DrawFile(argv[1], &picture, &problems)) {
        for (const std::string& p : problems)
            std::fprintf(stderr, "ui_image_tool: %s: %s\n", argv[1], p.c_str());
        return 1;
    }
    const std::string path = argv[2];
    const std::string bytes = uiimage::WriteFor(path, picture);
    const std::string temp = path + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (bytes.empty() || !out.flush()) {
            std::remove(temp.c_str());
            std::fprintf(stderr, "ui_image_tool: cannot write %s\n", argv[2]);
            return 1;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0 ? 0 : 1;
}
