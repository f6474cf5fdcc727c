// Seeds: keychain files our writer made.

#include "FuzzSeedFiles.h"
#include "Keychain.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using namespace platform::store;
    // The empty list gives a file without items; the second seed repeats an account under two
    // services and carries quotes that need escaping and a two-byte UTF-8 character.
    const std::vector<std::string> seeds = {
        WriteKeychainFile({}),
        WriteKeychainFile({{"QMIAPPurchases", "com.test.hat", "1"}, {"QMIAPPurchases", "Gems", "25"},
                           {"other", "com.test.hat", "text with \"quotes\" and \xc3\xa9"}}),
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
