// Hostile bytes as "Friends.sav" (first byte 0 mod 3), as a friends reply of
// each kind (1) or as a friends array (2).

#include "FuzzFolder.h"
#include "TavSvcsCommon.h"
#include "TavSvcsGameFriends.h"
#include "TavSvcsPlayerRecord.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

// Feeds one input to the friends service as a saved file, a reply or an import, then writes the
// list out, handles the queued messages and shuts the service down. The folder, the common
// services and the player last for the whole process, but the friends service is set up and torn
// down in each run that gets past the size check.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    static TavSvcsFixedPlayerRecord player;
    const std::string& folder = FuzzDocumentsFolder("fuzz_svcs_friends");
    if (!started) {
        TavSvcsCommon::Initialise(TavStringT("fuzz-key"), TavStringT("Tumbo"));
        std::filesystem::create_directories(folder + "/Game/Friends");
        // No id yet, as no request went out: the reply passes the id check.
        player.profileId = -1;
        started = true;
    }
    // Both header bytes are required in each mode, though only the reply mode reads the second. An
    // input of exactly two bytes gives an empty body.
    if (size < 2)
        return 0;
    const char* body = reinterpret_cast<const char*>(data + 2);
    const int32_t length = static_cast<int32_t>(size - 2);
    switch (data[0] % 3) {
    case 0:
        // The file has to be in place before Initialise, which is given the folder above it.
        if (!FuzzWriteFile(folder + "/Game/Friends/Friends.sav", body, static_cast<size_t>(length)))
            return 0;
        TavSvcsGameFriends::Initialise("fuzz-key", "Tumbo", "1", "DOCUMENTS:Game", "");
        break;
    case 1:
        TavSvcsGameFriends::Initialise("fuzz-key", "Tumbo", "1", "DOCUMENTS:Game", "");
        TavSvcsGameFriends::Start(&player);
        // The second byte becomes a reply kind from 1 to 5; a byte of 7, for example, gives 1 + 2
        // = 3.
        TavSvcsGameFriends::HandleReply(1 + data[1] % 5, 200, body, length);
        break;
    default:
        TavSvcsGameFriends::Initialise("fuzz-key", "Tumbo", "1", "DOCUMENTS:Game", "");
        TavSvcsGameFriends::ImportFriendsText(body, length);
        break;
    }
    TavStringT text;
    TavSvcsGameFriends::WriteListText(text);
    // Asks for the first message again on each pass, so the loop ends only because ProcessMessage
    // takes the message off the queue.
    while (TavSvcsFriendsMessage* message = TavSvcsGameFriends::GetFirstMessage())
        TavSvcsGameFriends::ProcessMessage(message);
    TavSvcsGameFriends::Stop();
    TavSvcsGameFriends::Deinitialise();
    std::error_code error;
    // Keeps a saved list from reaching the next input. The error_code form does not throw when
    // there is no file to remove.
    std::filesystem::remove(folder + "/Game/Friends/Friends.sav", error);
    return 0;
}
