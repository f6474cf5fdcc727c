// Seeds: local profile files as our own writer makes them, in the current and
// the older digest form, for the device identifier the fuzz target uses.

#include "TavSvcsGameProfile.h"

#include <cstdio>
#include <string>

namespace {

// Makes three profile files from one record that is filled in further between writes. WriteSeed
// puts the record text into a file, and the program ends with 1 as soon as a seed cannot be
// written.
bool WriteSeed(const std::string& path, const TavStringT& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    // Byte 10 is a line feed; it stands ahead of the record text in each seed.
    std::fputc(10, file);
    std::fwrite(text.CStr(), 1, text.GetLength(), file);
    return std::fclose(file) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const char* device = "fuzz-device";
    TavSvcsProfileRecord record;
    // The quote here and the slash in the device name put characters that JSON can escape into the
    // record.
    record.entry.username.AssignCString("Tum\"bo");
    record.entry.device.AssignCString("desk/top");
    record.gamedataVersion = 2;
    record.gamedata.AssignCString(
        R"({"world":"level1","ITEMS":[{"id":"balloon_red","pos":[1,0,2.5]}],"balanceChanged":false,"coins":100,"gems":50,"inventory":[{"id":"suittype1"}]})");
    TavStringT text;
    TavSvcsGameProfile::WriteRecordText(record, device, true, &text);
    if (!WriteSeed(std::string(argv[1]) + "/seed0.profile", text))
        return 1;
    // This id does not fit in 32 bits, so the second seed needs the full 64-bit path.
    record.entry.id = 1234567890123;
    record.entry.revisionVersion = 7;
    record.lastChangeset = 57;
    TavSvcsGameProfile::WriteRecordText(record, device, true, &text);
    if (!WriteSeed(std::string(argv[1]) + "/seed1.profile", text))
        return 1;
    // The older digest form, without "lastChangeset".
    char hex[41];
    // The buffer has room for 40 characters and a terminator, and the digest is appended below as
    // a C string.
    TavSvcsGameProfile::ComputeDigest(record, device, true, hex);
    TavSvcsGameProfile::WriteRecordText(record, device, false, &text);
    TavStringT older;
    // Leaves off the last character, the closing brace, so that "sec" can be added as the final
    // member and the object closed again: {"a":1} would become {"a":1,"sec":"..."}.
    older.AssignCString(text.CStr(), static_cast<int32_t>(text.GetLength()) - 1);
    older.AppendCString(",\"sec\":\"");
    older.AppendCString(hex);
    older.AppendCString("\"}");
    return WriteSeed(std::string(argv[1]) + "/seed2.profile", older) ? 0 : 1;
}
