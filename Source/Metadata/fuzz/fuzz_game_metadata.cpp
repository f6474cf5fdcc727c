// Hostile bytes as a section's default file (first byte even) or as the new
// data of a finished update (odd).

#include "GameMetadata.h"

#include "TavDictionary.h"
#include "TavFile.h"
#include "TavSvcsGameMetadata.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The temporary resource directory; while it is empty the set-up has not run.
std::string g_bundle;
int32_t g_calls = 0;

void Listener(const TavDictionaryEntry* root)
{
    // Read what a manager reads: members by name and by index.
    g_calls += TavDictionaryEntry::GetEntry(root, "cap", 1) != nullptr;
    g_calls += TavDictionaryEntry::GetEntryByIndex(root, 0) != nullptr;
}

// A client that accepts every request and cancels nothing.
class AcceptingClient final : public GameMetadata::Client {
public:
    int32_t RequestUpdate(TavSvcsGameMetadataType* const*, int32_t, TavSvcsGameMetadataResult* result) override
    {
        // Marks the request as running, as the module expects after acceptance. No worker follows;
        // the fuzz target writes the result itself.
        result->state = TavSvcsGameMetadataResult::kPending;
        return 1;
    }
    void CancelRequest() override {}
};
AcceptingClient g_client;

void Start()
{
    // mkdtemp replaces the six X characters in place, so it needs a writable string.
    std::string pattern = (std::filesystem::temp_directory_path() / "fuzz_game_metadata_XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    g_bundle = pattern;
    std::atexit([] {
        // The error code overload reports a failed removal without throwing during exit.
        std::error_code error;
        std::filesystem::remove_all(g_bundle, error);
    });
    std::filesystem::create_directories(g_bundle + "/Media/Metadata");
    // A well-formed default file for section 1, holding the section under its own name.
    std::ofstream(g_bundle + "/Media/Metadata/Level.json") << R"({"Level":{"cap":1}})";
    TavFile::SetResourceDirectory(g_bundle.c_str());
    TavFile::SetDocumentsDirectory(g_bundle.c_str());
    TavFile::InitialiseFileSystem();
    TavSvcsGameMetadata::Initialise("fuzz-key", "Tumbo", "DOCUMENTS:Game", "");
    GameMetadata::SetClient(&g_client);
    GameMetadata::SetLogHook([](const char*) {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_bundle.empty())
        Start();
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 0) {
        {
            // The inner scope closes the stream, so the bytes are on disk before the section is
            // read.
            std::ofstream out(g_bundle + "/Media/Metadata/Waits.json", std::ios::binary | std::ios::trunc);
            out << text;
        }
        // Drops the records, so section 2 is read from the file just written.
        GameMetadata::Deinitialise();
        // Registers the listener and reads once; the notification below loads the file again and
        // calls it a second time.
        Listener(GameMetadata::GetSection(2, Listener));
        GameMetadata::NotifySectionUpdated(2);
        return 0;
    }
    GameMetadata::Initialise();
    GameMetadata::GetSection(1, Listener);
    if (GameMetadata::RequestUpdate() != 1)
        return 0;
    TavSvcsGameMetadataResult& record = GameMetadata::GetRequestRecord();
    record.state = TavSvcsGameMetadataResult::kDone;
    // Result 0 goes to the first section that has a record, whichever that is.
    record.count = 1;
    record.codes[0] = TavSvcsGameMetadataResult::kNewData;
    // The length is passed along, since the bytes may contain zeros.
    record.texts[0].AssignCString(text.data(), static_cast<int32_t>(text.size()));
    GameMetadata::Update();
    GameMetadata::Deinitialise();
    return 0;
}
