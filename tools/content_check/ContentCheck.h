#pragma once

// The content check: every name that the game's code and its shipped content
// ask for must resolve in the built bundle.
//
// Names asked for, by kind:
// - text keys: whole string literals "TXT_..." in the code; in the bundle's
//   data files (metadata, specifications, UI movies) every TXT_ word. A word
//   ending in "_" is the start of a key the code completes (a quest's title,
//   a loading tip) and is checked through the content that completes it;
// - sound tags: the first argument of the code's audio calls (CreateEvent,
//   PlayEvent, PlaySound, PlayAudioEvent, PlayAudio) and of the movies'
//   PlayEvent, and every "TAG" of an "AUDIO_EVENTS" list in the data;
// - player sound events: the first argument of PlayOnPlayer, an "EVENT" of
//   the player character's audio list (Media/Characters/Tumbo/TumboAudio.json);
// - network names: literals "ControlParameters|..." (the networks' control
//   nodes) and the first argument of the code's network requests
//   (SendRequest, SendRequestUnless, BroadcastRequest);
// - files: literals and data strings that are bundle paths ("Media/" and an
//   extension; a movie's ".swf" is found as its ".gfx"), and the icon
//   dictionary's pictures (relative to the canvas);
// - quests: the terms' child quests; each quest's title and description keys;
// - shop references: the specifications' SHOPPING_DATA items, the tab label
//   of every category of the shop group ("TXT_CAT_" and its id in capitals)
//   and every shop item's icon (colour swatches need none).
//
// A name resolves when the bundle holds it: a key with a text in every
// language column of a loaded database, a tag whose event file entry names
// an event of a listed sound project, an event of the player's list, a name
// a runtime network holds, a file, a quest id, a shop item id, an icon
// dictionary entry.

#include <string>
#include <string_view>
#include <vector>

namespace contentcheck {

enum class Kind { kText, kSoundTag, kPlayerSoundEvent, kNetworkNode, kFile, kQuest, kShopItem, kIcon, kConsumable };

// "text key", "sound tag", "network name", ...: the words a report uses.
const char* KindName(Kind kind);

struct Request {
    Kind kind = Kind::kText;
    std::string name;
    std::string where; // the file (and for code, the line) that asks
};

// The names one source file of the code asks for; path is for the report.
void GatherFromCode(std::string_view source, const std::string& path, std::vector<Request>* outRequests);

// A translation database's bytes (column count, column names, entry count,
// entries of a key and one text per column; every string a 32-bit length,
// its bytes and a NUL). Appends the keys that have a text in every column;
// a text whose placeholders ("%(NAME)", "#[NAME]", "%d", ...) differ from
// the first column's, or that holds "{NAME}" (which nothing fills), adds a
// problem naming the key and the column. False for bytes that are not a
// whole database (keys read so far are kept).
bool ReadTranslationDatabase(std::string_view bytes, std::vector<std::string>* outKeys,
                             std::vector<std::string>* outProblems);

// What the bundle holds, read from its files.
struct BundleIndex {
    std::vector<std::string> texts;        // keys with a text in every column, sorted
    std::vector<std::string> soundTags;    // tags of events the projects hold, sorted
    std::vector<std::string> playerSoundEvents; // events of the player's audio list, sorted
    std::vector<std::string> networkNames; // names the runtime networks hold, sorted
    std::vector<std::string> files;        // bundle paths ("Media/..."), sorted
    std::vector<std::string> quests;       // quest ids, sorted
    std::vector<std::string> shopItems;    // shop item ids, sorted
    std::vector<std::string> icons;        // icon dictionary keys, sorted
    std::vector<std::string> consumables;  // consumable names (Media/Metadata/Consumables.json), sorted
};

// Reads the bundle at bundleDir (the folder holding Media/) into outIndex
// and gathers the names its own data asks for into outRequests. False, with
// reasons in outProblems, when a file the check needs is missing or is not
// what it should be (the translation manifest or a database, the sound
// list, an event file or project, the icon dictionary, the shop catalogue);
// what could be read is still indexed.
bool ReadBundle(const std::string& bundleDir, BundleIndex* outIndex, std::vector<Request>* outRequests,
                std::vector<std::string>* outProblems);

// One line per request that does not resolve ("text key TXT_X, asked by
// Source/A.cpp:12"), each missing name once with its first asker, in the
// order of kinds and then names.
std::vector<std::string> FindMissing(const BundleIndex& index, const std::vector<Request>& requests);

// The whole check: the code under sourceRoot's game folders (Source, App
// and the engine's TAV_* and Platform folders, without tests, testing
// targets, fuzz targets and benchmarks) against the bundle. Returns the
// missing names and the bundle's problems; empty when everything resolves.
std::vector<std::string> CheckAll(const std::string& sourceRoot, const std::string& bundleDir);

} // namespace contentcheck
