// The content check on small bundles written here: a complete one resolves
// every name; each name taken away is reported by kind, name and asker.

#include "ContentCheck.h"

#include "TempDir.h"
#include "TranslationWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

namespace {

using namespace contentcheck;

// A bundle by its files; texts by key (the same text in both columns).
struct Fixture {
    // Each key here is one that some other part of the fixture asks for, so erasing it must show
    // up in a report. Some are built rather than written out: shop category "Fun" asks for
    // TXT_CAT_FUN, and quest "QuestWalk" asks for TXT_QUEST_TITLE_Walk and TXT_QUEST_DESC_Walk,
    // its id without the leading "Quest".
    std::map<std::string, std::string> texts = {
        {"TXT_HELLO", "Hello"},         {"TXT_CAT_FUN", "Fun"},      {"TXT_BALL", "Ball"},
        {"TXT_QUEST_TITLE_Walk", "Walk"}, {"TXT_QUEST_DESC_Walk", "Walk ten metres."},
        {"TXT_MOVE_JAB", "Jab"},
    };
    // Looked up by the keys of texts while writing, so an entry whose key is not in texts has no
    // effect.
    std::map<std::string, std::string> french; // a French text unlike the American one
    // The files refer to one another and must be changed together. Item "ball" needs its icon, the
    // icon its picture, and Ball.spec its scene, its sound tag and the shop item. "fizz" needs
    // both an icon and an entry in Consumables.json, while "suitcolor1" is a colour swatch and has
    // no icon on purpose. The network file's string is given its length, 12, because it holds zero
    // bytes at which a plain literal would be cut.
    std::map<std::string, std::string> files = {
        {"Media/Audio/FilesList.json",
         R"({"FEV_FILES": [{"FILE_NAME": "Game.sndproj"}], "JSON_FILES": [{"FILE_NAME": "Events.json"}]})"},
        {"Media/Audio/Game.sndproj", R"({"project": "Game", "events": [{"path": "ui/tap"}, {"path": "sfx/bounce"}]})"},
        {"Media/Audio/Events.json",
         R"({"PROJECT_NAME": "Game", "EVENTS": [{"TAG": "TAP", "PATH": "ui/tap"}, {"TAG": "Bounce", "PATH": "sfx/bounce"}]})"},
        {"Media/Characters/Tumbo/TumboAudio.json", R"({"AUDIO_EVENTS": [{"EVENT": "Land", "TAG": "Bounce"}]})"},
        {"Media/UI/IconForFlash.json",
         R"({"ball": "images/ball.tga", "fizz": "images/ball.tga", "Fun": "images/ball.tga", "Fun_locked": "images/ball.tga"})"},
        {"Media/UI/Canvas/images/ball.tga", "picture"},
        {"Media/UI/Canvas/common/menu.gfx",
         R"json({"uiMovie": 1, "script": "tab.title.text = \"TXT_HELLO\"\nlocal key = \"TXT_CAT_\" .. id\n_root.audio.PlayEvent(\"TAP\")"})json"},
        {"Media/Metadata/shop.json", R"({"categories": [{"identifier": "Shop", "categories": [
            {"identifier": "Fun", "items": [{"identifier": "ball", "name": {"en-us": "TXT_BALL"}},
                                            {"identifier": "suitcolor1", "attributes": {"type": "customisation_suit"}},
                                            {"identifier": "fizz", "attributes": {"type": "consumable"}}]}]}]})"},
        {"Media/Metadata/Consumables.json", R"({"Consumables": {"CONSUMABLES": [{"NAME": "fizz", "Effect": "Freeze"}]}})"},
        {"Media/Metadata/QuestAct1.json", R"({"Quests": [{"id": "QuestWalk"}]})"},
        {"Media/Metadata/Term.json", R"({"Terms": [{"name": "Term1", "child_quests": [{"name": "QuestWalk"}]}]})"},
        {"Media/Metadata/Moves.json", R"({"Moves": {"PunchBag": [{"Name": "Jab", "TextID": "TXT_MOVE_JAB"}]}})"},
        {"Media/Objects/Ball/Ball.spec", R"({"SCENE_PATH": "Media/Objects/Ball/Ball.bof",
            "AUDIO_DATA": {"AUDIO_EVENTS": [{"EVENT": "Bounce", "TAG": "Bounce"}]},
            "SHOPPING_DATA": {"category": "Fun", "id": "ball"}})"},
        {"Media/Objects/Ball/Ball.bof", "scene"},
        {"Media/RuntimeNetwork/Main/Main.qmb",
         std::string("\x05\x00\x00\x00Speed\x00\x17\x00", 12) + "ControlParameters|Speed" + std::string(1, '\0')},
        {"Media/Translations/TranslationManifest.json", R"({"DATABASES": [{"FILENAME": "Media/Translations/Texts.bin"}]})"},
    };
    std::string code = "// \"TXT_IN_A_COMMENT\"\n"
                       "void Show() { Say(\"TXT_HELLO\"); Load(\"Media/Objects/Ball/Ball.spec\");\n"
                       "  audio.PlayEvent(\"TAP\"); Set(\"ControlParameters|Speed\"); Movie(\"Media/UI/Canvas/common/menu.swf\");\n"
                       "  PlayOnPlayer(\"Land\"); }\n";

    // Writes the bundle and the code under a fresh folder; returns it.
    std::filesystem::path Write(const tavtest::TempDir& dir) const
    {
        // The bundle sits next to Source under the same root. Its name is not one of the code
        // folders that CheckAll scans, so its files are read only as bundle data.
        const std::filesystem::path bundle = dir.Path() / "bundle";
        // Keys and texts are pasted into this JSON unescaped, so a fixture text must not contain a
        // double quote or a backslash.
        std::string json = R"({"columns": ["US ENGLISH", "FRENCH"], "texts": {)";
        for (const auto& [key, text] : texts) {
            const auto own = french.find(key);
            // The comma depends on the last character so far: "{" means no entry has been written
            // yet, while after an entry it is "}".
            json += (json.back() == '{' ? "" : ",") +
                    ("\"" + key + "\": {\"US ENGLISH\": \"" + text + "\", \"FRENCH\": \"" +
                     (own == french.end() ? text : own->second) + "\"}");
        }
        json += "}}";
        std::string database;
        std::vector<std::string> problems;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so does
        // not compile in a function that returns a path.
        EXPECT_TRUE(translationwriter::WriteDatabase(json, &database, &problems));
        std::map<std::string, std::string> all = files;
        // Works on a copy, as Write is const. emplace keeps an entry that is already there, so a
        // test that puts its own Texts.bin into files has it written in place of this database.
        all.emplace("Media/Translations/Texts.bin", database);
        for (const auto& [path, bytes] : all) {
            std::filesystem::create_directories((bundle / path).parent_path());
            // The stream is a temporary, closed at the end of the statement, so the bytes are on
            // disk before the check reads them. Binary mode keeps the database and network bytes
            // unchanged.
            std::ofstream(bundle / path, std::ios::binary) << bytes;
        }
        std::filesystem::create_directories(dir.Path() / "Source" / "tests");
        // TXT_ONLY_IN_A_TEST, written below, has no text in the fixture. If the tests folder were
        // scanned, the tests that compare CheckAll's whole result would get an extra line.
        std::ofstream(dir.Path() / "Source" / "Menu.cpp") << code;
        // Tests ask for names the game never shows.
        std::ofstream(dir.Path() / "Source" / "tests" / "MenuTests.cpp") << "Say(\"TXT_ONLY_IN_A_TEST\");\n";
        return bundle;
    }
};

// Passes the temporary folder itself as the source root, which is why code askers read
// "Source/Menu.cpp:2" while bundle askers start at "Media/".
std::vector<std::string> Check(const Fixture& fixture)
{
    tavtest::TempDir dir;
    const std::filesystem::path bundle = fixture.Write(dir);
    return CheckAll(dir.Str(), bundle.string());
}

// Runs the steps one by one, then CheckAll as a whole. An empty list of missing names would also
// come from gathering nothing, so the test also demands at least one request of each kind. A new
// Kind needs an entry in that list and something in the fixture that asks for it.
TEST(ContentCheck, ACompleteBundleResolvesEveryName)
{
    tavtest::TempDir dir;
    const std::filesystem::path bundle = Fixture().Write(dir);
    BundleIndex index;
    std::vector<Request> requests;
    std::vector<std::string> problems;
    // The message is evaluated only on failure, and it relies on ReadBundle giving at least one
    // reason whenever it returns false.
    ASSERT_TRUE(ReadBundle(bundle.string(), &index, &requests, &problems)) << problems.front();
    GatherFromCode(Fixture().code, "Source/Menu.cpp", &requests);
    EXPECT_EQ(FindMissing(index, requests), std::vector<std::string>{});
    // Every kind was asked for at least once.
    for (Kind kind : {Kind::kText, Kind::kSoundTag, Kind::kPlayerSoundEvent, Kind::kNetworkNode, Kind::kFile,
                      Kind::kQuest, Kind::kShopItem, Kind::kIcon, Kind::kConsumable})
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [kind](const Request& r) { return r.kind == kind; }))
            << KindName(kind);
    // Unlike the steps above, this finds the source files by walking the folders, so it also
    // covers leaving out the tests folder.
    EXPECT_EQ(Check(Fixture()), std::vector<std::string>{});
}

// A missing name is reported once, with its first asker. TXT_HELLO and TAP are asked for by both
// the code and the movie, and the code is named, so code requests must come before the bundle's.
TEST(ContentCheck, EachNameTakenAwayIsReportedWithItsAsker)
{
    struct Case {
        const char* what;
        std::function<void(Fixture&)> change;
        std::vector<std::string> expected;
    };
    // The expected lists are complete and in report order. A change that breaks two names needs
    // two lines, sorted by kind and then by name.
    const Case cases[] = {
        {"a key the code and a movie use",
         [](Fixture& f) { f.texts.erase("TXT_HELLO"); },
         {"text key TXT_HELLO, asked by Source/Menu.cpp:2"}},
        {"a key with an empty text",
         [](Fixture& f) { f.texts["TXT_BALL"] = ""; },
         {"text key TXT_BALL, asked by Media/Metadata/shop.json"}},
        {"a tab label", [](Fixture& f) { f.texts.erase("TXT_CAT_FUN"); },
         {"text key TXT_CAT_FUN, asked by Media/Metadata/shop.json (category Fun)"}},
        {"a quest's title", [](Fixture& f) { f.texts.erase("TXT_QUEST_TITLE_Walk"); },
         {"text key TXT_QUEST_TITLE_Walk, asked by Media/Metadata/QuestAct1.json (quest QuestWalk)"}},
        {"a code key", [](Fixture& f) { f.code += "Say(\"TXT_BYE\");\n"; },
         {"text key TXT_BYE, asked by Source/Menu.cpp:5"}},
        {"a tag no event file holds",
         [](Fixture& f) { f.files["Media/Audio/Events.json"] = R"({"PROJECT_NAME": "Game", "EVENTS": [{"TAG": "Bounce", "PATH": "sfx/bounce"}]})"; },
         {"sound tag TAP, asked by Source/Menu.cpp:3"}},
        {"a tag whose event the project lacks",
         [](Fixture& f) { f.files["Media/Audio/Game.sndproj"] = R"({"events": [{"path": "ui/tap"}]})"; },
         {"sound tag Bounce, asked by Media/Characters/Tumbo/TumboAudio.json"}},
        {"a player event", [](Fixture& f) { f.files["Media/Characters/Tumbo/TumboAudio.json"] = R"({"AUDIO_EVENTS": []})"; },
         {"player sound event Land, asked by Source/Menu.cpp:4"}},
        {"a network name", [](Fixture& f) { f.files["Media/RuntimeNetwork/Main/Main.qmb"] = "Speed"; },
         {"network name ControlParameters|Speed, asked by Source/Menu.cpp:3"}},
        {"an object spec's scene", [](Fixture& f) { f.files.erase("Media/Objects/Ball/Ball.bof"); },
         {"file Media/Objects/Ball/Ball.bof, asked by Media/Objects/Ball/Ball.spec"}},
        {"an icon's picture", [](Fixture& f) { f.files.erase("Media/UI/Canvas/images/ball.tga"); },
         {"file Media/UI/Canvas/images/ball.tga, asked by Media/UI/IconForFlash.json"}},
        {"an item's icon",
         [](Fixture& f) {
             // Drops ball and fizz but keeps the tab's two pictures, so only the items are
             // reported. Consumables.json asks for the fizz icon too, yet the shop is named
             // because its request comes first. suitcolor1 has no entry either and must stay
             // unreported.
             f.files["Media/UI/IconForFlash.json"] = R"({"Fun": "images/ball.tga", "Fun_locked": "images/ball.tga"})";
         },
         {"icon ball, asked by Media/Metadata/shop.json (item)", "icon fizz, asked by Media/Metadata/shop.json (item)"}},
        {"a tab's pictures, open and locked",
         [](Fixture& f) {
             // A category asks for two icons, its id and its id with "_locked" added, so "Fun"
             // gives two lines.
             f.files["Media/UI/IconForFlash.json"] = R"({"ball": "images/ball.tga", "fizz": "images/ball.tga"})";
         },
         {"icon Fun, asked by Media/Metadata/shop.json (category)",
          "icon Fun_locked, asked by Media/Metadata/shop.json (category)"}},
        {"a consumable's icon, which the boost notice shows while it works",
         [](Fixture& f) {
             // fizz stays so that the shop item still resolves. spin is sold nowhere, which shows
             // that a consumable needs an icon even without a shop item.
             f.files["Media/Metadata/Consumables.json"] =
                 R"({"Consumables": {"CONSUMABLES": [{"NAME": "fizz", "Effect": "Freeze"}, {"NAME": "spin", "Effect": "Dizzy"}]}})";
         },
         {"icon spin, asked by Media/Metadata/Consumables.json (consumable)"}},
        {"a potion's effect",
         [](Fixture& f) { f.files["Media/Metadata/Consumables.json"] = R"({"Consumables": {"CONSUMABLES": []}})"; },
         {"consumable fizz, asked by Media/Metadata/shop.json (item)"}},
        {"an unlock's name", [](Fixture& f) { f.texts.erase("TXT_MOVE_JAB"); },
         {"text key TXT_MOVE_JAB, asked by Media/Metadata/Moves.json"}},
        {"a term's quest", [](Fixture& f) { f.files["Media/Metadata/QuestAct1.json"] = R"({"Quests": []})"; },
         {"quest QuestWalk, asked by Media/Metadata/Term.json"}},
        {"an object spec's shop item",
         [](Fixture& f) {
             // The category stays and only its items go, leaving Ball.spec as the one asker for
             // "ball". TXT_BALL and the fizz entries are now asked for by less or nothing, and
             // that is no problem: the check runs from names asked for to names held, not the
             // other way.
             f.files["Media/Metadata/shop.json"] =
                 R"({"categories": [{"identifier": "Shop", "categories": [{"identifier": "Fun", "items": []}]}]})";
         },
         {"shop item ball, asked by Media/Objects/Ball/Ball.spec"}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that changes do not add up. The change must come before
        // Check, which writes the files.
        Fixture fixture;
        c.change(fixture);
        EXPECT_EQ(Check(fixture), c.expected) << c.what;
    }
}

// Feeds source text straight to GatherFromCode, without a bundle. The cases fix what is left out:
// comments, keys ending in "_", text around a key, paths with "%s" or no extension, and raw or u8
// literals. A quote inside a character literal must not open a string. A textId of "mc_hold_pulse"
// is gathered as TXT_HINT_MC_HOLD_PULSE.
TEST(ContentCheck, CodeNamesAreWholeLiteralsOfKnownForms)
{
    struct Case {
        const char* source;
        std::vector<std::string> names; // "<kind> <name>"
    };
    const Case cases[] = {
        {"f(\"TXT_A\", \"TXT_B\");", {"text key TXT_A", "text key TXT_B"}},
        {"/* \"TXT_A\" */ // \"TXT_B\"", {}},
        {"key = \"TXT_QUEST_TITLE_\" + id;", {}},
        {"f(\"say TXT_A\"); f(\"TXT_A \\n\");", {}},
        {"c = '\"'; f(\"TXT_A\");", {"text key TXT_A"}},
        {"p = \"Media/Objects/%s.spec\"; q = \"Media/Objects/A/A.spec\"; r = \"Media/Objects\";",
         {"file Media/Objects/A/A.spec"}},
        {"audio.CreateEvent(\"BOOM\", 0); Other(\"QUIET\"); PlaySound (\"HUSH\");", {"sound tag BOOM", "sound tag HUSH"}},
        {"Set(\"ControlParameters|Lean\"); Set(\"ControlParameters|\");", {"network name ControlParameters|Lean"}},
        {"net.SendRequest(\"Stop\"); BroadcastRequest(\"Go\", 1); Request(\"Other\");",
         {"network name Stop", "network name Go"}},
        {"s = R\"(TXT_RAW)\"; t = u8\"TXT_WIDE\";", {}},
        {"hint.textId = \"mc_hold_pulse\"; c = \"mc_\";", {"text key TXT_HINT_MC_HOLD_PULSE"}},
    };
    for (const Case& c : cases) {
        std::vector<Request> requests;
        GatherFromCode(c.source, "a.cpp", &requests);
        std::vector<std::string> names;
        for (const Request& r : requests)
            names.push_back(std::string(KindName(r.kind)) + " " + r.name);
        // Compares order as well as content, so names must come out in the order the source has
        // them.
        EXPECT_EQ(names, c.names) << c.source;
    }
}

// Placeholders are compared as a set of names to fill, not by position: "%d" and "%(DAYS)" may
// swap places between languages, and "%%" counts as none. "{LEVEL}" against "#[LEVEL]" gives two
// lines, one for the difference and one for a form that nothing fills. The key still counts as
// held, so no "asked by" line follows.
TEST(ContentCheck, EveryLanguageFillsTheSamePlaceholders)
{
    struct Case {
        const char* american;
        const char* french;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Reach level %(LEVEL).", "Niveau %(LEVEL).", {}},
        {"Day %d of %(DAYS)", "%(DAYS) : jour %d", {}},
        {"100%% done", "100%% fini", {}},
        {"Reach level #[LEVEL].", "Niveau {LEVEL}.",
         {"text key TXT_HELLO: FRENCH has {LEVEL} where US ENGLISH has #[LEVEL]",
          "text key TXT_HELLO: FRENCH has {LEVEL}, which no translation call fills"}},
        {"Level %d", "Niveau", {"text key TXT_HELLO: FRENCH has none where US ENGLISH has %d"}},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        // Sets both columns; the French entry on the next line then replaces the second one.
        fixture.texts["TXT_HELLO"] = c.american;
        fixture.french["TXT_HELLO"] = c.french;
        EXPECT_EQ(Check(fixture), c.expected) << c.american;
    }
}

// Unreadable input must fail in ReadBundle and also reach CheckAll's result, because the command
// takes its exit code from whether that list is empty.
TEST(ContentCheck, ABundleThatCannotBeReadIsAProblemNotAPass)
{
    struct Case {
        const char* what;
        std::function<void(Fixture&)> change;
        std::string expected;
    };
    const Case cases[] = {
        {"no translation manifest", [](Fixture& f) { f.files.erase("Media/Translations/TranslationManifest.json"); },
         "Media/Translations/TranslationManifest.json cannot be read"},
        {"a database cut short",
         [](Fixture& f) {
             f.files["Media/Translations/TranslationManifest.json"] = R"({"DATABASES": [{"FILENAME": "Media/Translations/Cut.bin"}]})";
             // Announces two columns and a first name of 10 bytes, but only "US" follows. The
             // explicit length 10 is two 4-byte numbers plus those two letters, and it keeps the
             // zero bytes.
             f.files["Media/Translations/Cut.bin"] = std::string("\x02\x00\x00\x00\x0a\x00\x00\x00US", 10);
         },
         "Media/Translations/Cut.bin is not a translation database"},
        {"a sound list that is not JSON", [](Fixture& f) { f.files["Media/Audio/FilesList.json"] = "{\"FEV"; },
         "Media/Audio/FilesList.json is not JSON"},
    };
    for (const Case& c : cases) {
        Fixture fixture;
        c.change(fixture);
        tavtest::TempDir dir;
        const std::filesystem::path bundle = fixture.Write(dir);
        BundleIndex index;
        std::vector<Request> requests;
        std::vector<std::string> problems;
        EXPECT_FALSE(ReadBundle(bundle.string(), &index, &requests, &problems)) << c.what;
        // Must be fatal, since the next line calls front(), which is undefined on an empty vector.
        ASSERT_FALSE(problems.empty()) << c.what;
        // Compares only the start of the message, so a reason may go on with further detail.
        EXPECT_EQ(problems.front().substr(0, c.expected.size()), c.expected) << c.what;
        EXPECT_FALSE(CheckAll(dir.Str(), bundle.string()).empty()) << c.what;
    }
    tavtest::TempDir empty;
    // With neither code folders nor a bundle, the result is exactly one line: the absent Media
    // folder is not followed by a complaint for each file that would be in it.
    EXPECT_EQ(CheckAll(empty.Str(), (empty.Path() / "none").string()),
              std::vector<std::string>{"Media is not a folder"});
}

} // namespace
