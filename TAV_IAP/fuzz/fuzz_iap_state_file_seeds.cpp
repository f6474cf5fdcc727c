// Seeds: state files our writer made (empty, one record, two records).

#include "FuzzSeedFiles.h"
#include "TavIAP.h"

#include <string>
#include <vector>

// Builds the seeds with WriteStateText itself, so they follow the writer's current format instead
// of a hand-kept copy of it.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    std::vector<TavIAPProductData> records(2);
    records[0].productId.AssignCString("com.test.gems");
    records[0].receiptData.AssignCString("%7B%22a%22%3A1%7D");
    records[0].purchaseId = 3;
    // The fuzz target aborts on a parsed record in any other state.
    records[0].state = kTavIAPStateCompleted;
    records[0].transactionId.AssignCString("sandbox.1000");
    records[1].productId.AssignCString("com.test.hat");
    records[1].purchaseId = 7;
    records[1].state = kTavIAPStateCompleted;
    std::vector<std::string> seeds;
    // The bound is inclusive: n = 0, 1, 2 takes the first n records, so the empty list gets a seed
    // too.
    for (size_t n = 0; n <= records.size(); ++n) {
        TavStringT text;
        TavIAP::WriteStateText(std::vector<TavIAPProductData>(records.begin(), records.begin() + n), text);
        seeds.emplace_back(text.CStr(), text.GetLength());
    }
    return tavtest::WriteSeedFiles(argv[1], seeds);
}
