// Seeds: a store file, a queue file our writer made, online settings.

#include "FuzzSeedFiles.h"
#include "StoreSandbox.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    using namespace platform::store;
    SandboxQueue queue;
    Transaction paid;
    paid.state = TransactionState::Purchased;
    paid.identifier = "sandbox.1000";
    paid.productIdentifier = "com.test.gems";
    paid.receipt = R"({"transaction-id":"sandbox.1000"})";
    queue.pending.push_back(paid);
    queue.history.emplace_back("sandbox.999", "com.test.hat");
    // The fuzz target takes the first byte modulo 3 to pick a reader: 0 the store file, 1 the
    // queue, 2 the settings. The zero byte is built with a count because a literal that begins
    // with it would convert to an empty string and the seed would lose its selector.
    const std::vector<std::string> seeds = {
        std::string(1, '\0') +
            R"({"products":[{"id":"com.test.gems","title":"Gems","consumable":true,"prices":{"en_US":"0.99","ja_JP":"120"}}]})",
        std::string(1, '\1') + WriteQueueFile(queue),
        std::string(1, '\2') + R"({"store":{"file":"/s.json","locale":"de_DE","answer":"accept"}})",
    };
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
