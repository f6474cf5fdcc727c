// Hostile bytes as the profile service's replies: the first byte picks the
// reader (list, update, getChanges, get, a changeset array imported and
// applied), the rest is the body. Seeds carry valid reply hashes, so they
// reach past the checks.

#include "TavSvcsGameProfile.h"
#include "TavSvcsProfileChangesets.h"
#include "TavSvcsProfileRequests.h"

#include "TavDictionary.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Gives the body to one of four reply parsers, or imports it as changesets and applies them to a
// fixed tree. The outputs are local to each case, so no result is carried from one input to the
// next. Results and error codes are not compared with anything; the run only exercises the
// readers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The replies are checked with this key, so a seed's hash has to be made with the same one.
    const TavStringT key("fuzz-key");
    const char* body = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    TavSvcsProfileRequests::Reporter reporter;
    // A first byte of 9 gives 9 % 5 = 4 and so the changeset case; an input of one byte reaches
    // its reader with an empty body.
    switch (data[0] % 5) {
    case 0: {
        std::vector<TavSvcsProfileRequests::ListedProfile> profiles;
        TavSvcsProfileRequests::ParseListReply(body, length, key, profiles, reporter);
        break;
    }
    case 1: {
        int32_t code = 0;
        TavSvcsProfileEntry head;
        // The root kinds are set up front: an object for the game data and an array for the
        // pending changesets.
        TavDictionary gamedata(nullptr, kTavDictionaryObject);
        TavDictionary pending(nullptr, kTavDictionaryArray);
        bool hasPending = false;
        TavSvcsProfileRequests::ParseUpdateReply(body, length, key, &code, head, gamedata, pending, &hasPending,
                                                 reporter);
        break;
    }
    case 2: {
        TavDictionary changesets(nullptr, kTavDictionaryArray);
        bool hasFrequency = false;
        int32_t frequency = 0;
        TavSvcsProfileRequests::ParseChangesReply(body, length, key, changesets, &hasFrequency, &frequency,
                                                  reporter);
        break;
    }
    case 3: {
        // The ids and the result dictionaries are parallel arrays, and the count of 2 passed to
        // the parser must match both.
        const int64_t ids[] = {17, 42};
        TavDictionary first(nullptr, kTavDictionaryObject);
        TavDictionary second(nullptr, kTavDictionaryObject);
        TavDictionary* results[] = {&first, &second};
        TavSvcsProfileRequests::ParseGetReply(body, length, key, ids, 2, results, reporter);
        break;
    }
    default: {
        // A changeset array over a small game data tree.
        TavDictionary changesets(nullptr, kTavDictionaryArray);
        // Text that does not load ends the case here, so Import sees only a tree that was read in
        // full.
        if (!changesets.LoadFromString(body, length, changesets.GetRoot()))
            break;
        TavSvcsProfileChangesetList pending;
        TavSvcsProfileChangesets::Import(changesets.GetRoot(), -1, pending);
        TavDictionary gamedata(nullptr, kTavDictionaryObject);
        // Holds an integer, a real number, a string, a flag, an array of objects with ids and an
        // empty object, so changes can meet values of different kinds.
        const char* tree = R"({"coins":10,"speed":1.5,"name":"a","flag":true,"items":[{"id":"hat","n":1}],"o":{}})";
        gamedata.LoadFromString(tree, 0 + std::char_traits<char>::length(tree), gamedata.GetRoot());
        // The changesets are applied in list order to the same tree, so a later one works on what
        // the earlier ones left behind.
        for (int32_t i = 0; i < pending.GetCount(); ++i)
            TavSvcsProfileChangesets::Apply(gamedata.GetRoot(), pending.GetChangeset(i)->GetEntry(), reporter);
        break;
    }
    }
    return 0;
}
