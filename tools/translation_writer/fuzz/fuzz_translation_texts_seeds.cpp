// Seeds: a small texts file of two languages and the project's sample texts.
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    std::ofstream out(std::string(argv[1]) + "/small.json", std::ios::binary);
    out << R"x({"columns":["US ENGLISH","FRENCH"],"texts":{"TXT_A":{"US ENGLISH":"A %(n)","FRENCH":"B"},)x"
           R"("TXT_B":{"FRENCH":"C"}}})";
    return out ? 0 : 1;
}
