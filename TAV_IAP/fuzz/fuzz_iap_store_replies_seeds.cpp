// Seeds: a product reply, a purchase and its paid transaction, a restore.

#include "FuzzSeedFiles.h"

#include <string>
#include <vector>

namespace {

std::string Text(const std::string& text)
{
    return std::string(1, static_cast<char>(text.size())) + text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string products = std::string("\0\2", 2) + Text("p.hat") + "\x05\x01" + Text("USD") + Text("p.gems") +
                                 "\x07\x00" + Text("JPY");
    const std::string purchase = std::string("\1\0", 2) + "\2\1" + Text("t1") + Text("p.gems") + Text("receipt") +
                                 "\0\0";
    const std::string restore = std::string("\3\3", 2) + Text("r1") + Text("p.hat") + Text("receipt") + "\0\1" +
                                Text("o1") + Text("p.hat");
    const std::vector<std::string> seeds = {products, purchase, restore, products + purchase + restore};
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
