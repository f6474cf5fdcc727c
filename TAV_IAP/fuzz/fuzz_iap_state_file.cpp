// Hostile bytes as the purchase state file: the reader refuses or reads, and
// what it reads is written back and read again to the same text.

#include "TavIAP.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<TavIAPProductData> records;
    if (!TavIAP::ParseStateText(reinterpret_cast<const char*>(data), size, records))
        return 0;
    for (const TavIAPProductData& record : records)
        if (record.state != kTavIAPStateCompleted || record.purchaseId < 0 || record.productId.IsEmpty())
            std::abort();
    TavStringT written;
    TavIAP::WriteStateText(records, written);
    std::vector<TavIAPProductData> again;
    if (!TavIAP::ParseStateText(written.CStr(), written.GetLength(), again) || again.size() != records.size())
        std::abort();
    TavStringT rewritten;
    TavIAP::WriteStateText(again, rewritten);
    if (std::string(written.CStr(), written.GetLength()) != std::string(rewritten.CStr(), rewritten.GetLength()))
        std::abort();
    return 0;
}
