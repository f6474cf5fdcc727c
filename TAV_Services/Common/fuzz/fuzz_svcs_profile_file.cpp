// Hostile bytes as the local profile file: the storage file reader, the
// record reader, the digest check and the import into a dictionary. The
// device identifier is the seeds', so seeds pass the check and reach the
// import.

#include "TavSvcsGameProfile.h"

#include "TavDictionary.h"
#include "TavFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class CountingProfile : public TavSvcsGameProfileInterface {
public:
    bool Save(int32_t* outVersion, TavDictionary*, int32_t) override
    {
        *outVersion = 2;
        return true;
    }
    bool Load(int32_t, TavDictionary* document, int32_t) override
    {
        TavStringT text;
        document->WriteToString(&text, document->GetRoot(), 1);
        return text.GetLength() > 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string folder;
    static CountingProfile profile;
    static bool started = false;
    if (!started) {
        // A private temporary folder for the file, removed at exit.
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_svcs_profile_XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return 0;
        folder = pattern;
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        });
        TavFile::SetDocumentsDirectory(folder.c_str());
        TavSvcsGameProfileSettings settings;
        settings.deviceIdentifier = "fuzz-device";
        TavSvcsGameProfile::Initialise(settings);
        TavSvcsGameProfile::SetGameProfile(&profile);
        started = true;
    }
    const std::string path = folder + "/TavSvcsData/1/Game/Profile/Tumbo.profile";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);
    TavSvcsGameProfile::LoadStatus status = TavSvcsGameProfile::kMissing;
    TavSvcsGameProfile::ProfileLoad(&status);
    return 0;
}
