// The name lists' reader and checks: every list fault is refused with the
// file, the line and the reason; the project's own lists pass.

#include "CodeWriter.h"
#include "Generator.h"
#include "NameList.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace AnimNames;

namespace {

// A small network: 3 requests (1 read), 6 nodes (2 read in 1-3, 1 in 4-5).
NetworkRules SmallRules()
{
    // Each slice is its first entry index and the number of read marks expected there. It runs up
    // to the next slice or the end of the table, so {0, 2}, {4, 1} over 6 nodes means 2 marks in
    // entries 0 to 3 and 1 in entries 4 to 5.
    NetworkRules rules;
    // This name ends up in the output file names and the reference names, as in
    // AnimNetworkIdsSmall.h and SmallNode_ControlParameters_AngleIn.
    rules.network = "Small";
    rules.requests = {TableKind::Requests, 3, {{0, 1}}};
    rules.nodes = {TableKind::Nodes, 6, {{0, 2}, {4, 1}}};
    return rules;
}

const char* const kGoodRequests = "# requests\n0 - Forwards\n1 r Stop\n2 - stop\n";
const char* const kGoodNodes = "0 - mainNetwork\n"
                               "1 r ControlParameters|AngleIn\n"
                               "2 r ControlParameters|AngleOut\n"
                               "3 - ControlParameters|Banking\n"
                               "\n"
                               "4 - PhysicsStates|Physics\n"
                               "5 r PhysicsStates|Physics|Idle__Pose\n";

// Runs the two stages in the order the generator needs them: the table is checked just when the
// text parsed. A syntax fault is therefore not buried under complaints about counts or marks that
// follow from it.
std::vector<ListError> Check(const std::string& text, TableKind kind)
{
    const NetworkRules rules = SmallRules();
    std::vector<NameEntry> entries;
    std::vector<ListError> errors;
    if (ParseNameList(text, "list.txt", entries, errors))
        CheckTable(entries, kind == TableKind::Requests ? rules.requests : rules.nodes, "Small", "list.txt", errors);
    return errors;
}

// Changes the first occurrence and nothing after it. A pattern that is no longer in the good list
// fails the test, so a row cannot go on with an unchanged list. EXPECT is used because ASSERT
// cannot return from a function that yields a value.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Binary mode keeps the line ends as given, and an existing file is replaced.
void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// A file that cannot be opened reads as empty text. Searches for text that must be absent would
// then pass, so each header is also searched for text that must be present.
std::string NameListReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(AnimNameLists, GoodListsPassAndKeepIndexMarkAndName)
{
    EXPECT_TRUE(Check(kGoodRequests, TableKind::Requests).empty());
    EXPECT_TRUE(Check(kGoodNodes, TableKind::Nodes).empty());
    std::vector<NameEntry> entries;
    std::vector<ListError> errors;
    // Parsed again here because Check returns the errors but not the entries.
    ASSERT_TRUE(ParseNameList(kGoodNodes, "nodes.txt", entries, errors));
    // Must stop the test on failure, since entries[5] is read below.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[5].index, 5u);
    EXPECT_TRUE(entries[5].read);
    EXPECT_FALSE(entries[3].read);
    EXPECT_EQ(entries[5].name, "PhysicsStates|Physics|Idle__Pose");
    EXPECT_EQ(entries[5].line, 7u);
    // Each bar turns into one underscore, while the double underscore already in Idle__Pose stays
    // as it is.
    EXPECT_EQ(ReferenceName("Main", TableKind::Nodes, entries[5]), "MainNode_PhysicsStates_Physics_Idle__Pose");
    // An entry without a name takes its index as the last part of the reference name. The braces
    // give index, read mark, name and line.
    EXPECT_EQ(ReferenceName("Chicken", TableKind::Nodes, {5, true, "", 1}), "ChickenNode_5");
    EXPECT_EQ(ReferenceName("Main", TableKind::Requests, {1, true, "Stop", 1}), "MainRequest_Stop");
}

// Each row spoils one thing in a good list and states where the first error must point. Later
// errors are not looked at, since one change can break more than one rule.
TEST(AnimNameLists, EachFaultIsRefusedWithFileLineAndReason)
{
    struct Row
    {
        const char* fault;
        TableKind kind;
        std::string text;
        // The line expected for the first error. A wrong count points at the last entry, a wrong
        // number of read marks at the first entry of the slice, and a clash at the later of the
        // two entries.
        uint32_t line;
        const char* reason; // a part of the reason
    };
    const std::string n = kGoodNodes;
    const std::string r = kGoodRequests;
    const Row rows[] = {
        {"no index", TableKind::Nodes, Replace(n, "3 - ControlParameters|Banking", "x - Banking"), 4,
         "does not begin with an entry index"},
        {"no read mark", TableKind::Nodes, Replace(n, "3 - Control", "3 ? Control"), 4, "read mark"},
        {"a space but no name", TableKind::Nodes, Replace(n, "3 - ControlParameters|Banking", "3 - "), 4, "no name"},
        {"an index out of order", TableKind::Nodes, Replace(n, "3 - ", "7 - "), 4, "entry index 7 where 3"},
        {"too few entries", TableKind::Nodes, Replace(n, "5 r PhysicsStates|Physics|Idle__Pose\n", ""), 6,
         "has 6 node paths; the list has 5"},
        {"too many requests", TableKind::Requests, r + "3 - Extra\n", 5, "has 3 requests; the list has 4"},
        {"a read mark too many in a slice", TableKind::Nodes, Replace(n, "3 - Control", "3 r Control"), 1,
         "entries 0 to 3 mark 3 as read; game code reads 2"},
        {"a read mark missing in the last slice", TableKind::Nodes, Replace(n, "5 r Physics", "5 - Physics"), 6,
         "entries 4 to 5 mark 0 as read; game code reads 1"},
        {"a path twice", TableKind::Nodes, Replace(n, "4 - PhysicsStates|Physics\n", "4 - ControlParameters|Banking\n"),
         6, "already on line 4"},
        {"node paths equal but for case", TableKind::Nodes,
         Replace(n, "4 - PhysicsStates|Physics\n", "4 - controlparameters|banking\n"), 6,
         "differs only in letter case from line 4"},
        {"two entries giving one reference name", TableKind::Nodes,
         Replace(n, "2 r ControlParameters|AngleOut", "2 r ControlParameters_AngleIn"), 3,
         "SmallNode_ControlParameters_AngleIn is already given by line 2"},
        {"a space inside a name", TableKind::Nodes, Replace(n, "Banking", "Bank ing"), 4, "the character ' '"},
        {"a dash inside a name", TableKind::Nodes, Replace(n, "Banking", "Bank-ing"), 4, "the character '-'"},
        {"a bar in a request", TableKind::Requests, Replace(r, "0 - Forwards", "0 - For|wards"), 2,
         "the character '|' in a request"},
        {"a byte above ASCII", TableKind::Nodes, Replace(n, "Banking", "Bank\xC3\xA9"), 4, "the character '\\xC3'"},
        {"a request twice", TableKind::Requests, Replace(r, "2 - stop", "2 - Stop"), 4, "already on line 3"},
    };
    for (const Row& row : rows)
    {
        // Adds the fault's name to each failure message, as the checks themselves are the same for
        // every row.
        SCOPED_TRACE(row.fault);
        const std::vector<ListError> errors = Check(row.text, row.kind);
        // Without an error there is no errors[0] to look at, so the test ends here.
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].file, "list.txt");
        EXPECT_EQ(errors[0].line, row.line);
        EXPECT_NE(errors[0].reason.find(row.reason), std::string::npos) << errors[0].reason;
        // With start position 0, rfind can match at the very beginning or not at all, so this
        // tests for a prefix such as "list.txt:4: ".
        EXPECT_EQ(FormatError(errors[0]).rfind("list.txt:" + std::to_string(row.line) + ": ", 0), 0u);
    }
    // Requests may differ only in case ("Stop" and "stop" above).
    EXPECT_TRUE(Check(kGoodRequests, TableKind::Requests).empty());
}

// Goes through the whole path from list files to written unit, where the tests above call the
// parser and the checks directly.
TEST(AnimNameLists, TheProjectsMainListsPassTheMainRules)
{
    tavtest::TempDir dir;
    GeneratorSettings settings;
    settings.requestsFile = ANIM_NETWORK_LISTS_DIR "/main_requests.txt";
    settings.nodesFile = ANIM_NETWORK_LISTS_DIR "/main_nodes.txt";
    settings.outputDir = dir.Str();
    std::vector<ListError> errors;
    // The message is built with a guard because a failure that left no error would otherwise index
    // an empty vector.
    ASSERT_TRUE(GenerateNetworkUnit(MainNetworkRules(), settings, errors))
        << (errors.empty() ? "" : FormatError(errors[0]));
    const std::string header = NameListReadText(dir.Path() / "AnimNetworkIdsMain.h");
    const std::string source = NameListReadText(dir.Path() / "AnimNetworkIdsMain.cpp");
    // A reference is bound to one array element, so its index must equal the entry index in the
    // list. Requests are int32_t and nodes are uint16_t.
    EXPECT_NE(header.find("inline constexpr const int32_t& MainRequest_Stop = MainRequestIDs[1];"),
              std::string::npos);
    EXPECT_NE(header.find("inline constexpr const uint16_t& MainNode_ControlParameters_AngleIn = MainNodeIDs[2];"),
              std::string::npos);
    EXPECT_EQ(header.find("MainRequest_AntiGravity"), std::string::npos); // not read: no reference
    // The closing brace straight after the name pins it as the last entry of its array.
    EXPECT_NE(source.find("    \"HoldBalloon|BalloonHoldLeft_BalloonSwapLR\",\n};"), std::string::npos);
}

// Two array shapes are covered: arrays with the network name in front, as in BallGunNodeIDs, and
// plain ones inside a namespace, as in Mentor::nodeID. Reference names look the same in both, so
// it is the array behind them that tells the shapes apart.
TEST(AnimNameLists, EveryProjectListPassesItsNetworksRulesAndNamesItsArraysByShape)
{
    struct Row
    {
        const char* network;
        // The stem of the list file names. It stands apart from the network name because chest003
        // reads the lists that begin with chest.
        const char* lists;
        const char* header;
        std::vector<std::string> inHeader;
        std::vector<std::string> notInHeader;
    };
    // The absent texts matter as much as the present ones. SquirrelRequestIDs, for example, must
    // not appear, because that network's array is Squirrel::requestID.
    const Row rows[] = {
        {"ballgun", "ballgun", "AnimNetworkIdsBallGun.h",
         {"extern uint16_t BallGunNodeIDs[kBallGunNodeCount];",
          "inline constexpr const uint16_t& BallGunNode_mainNetwork = BallGunNodeIDs[0];",
          "inline constexpr const int32_t& BallGunRequest_Crank = BallGunRequestIDs[1];",
          "BallGunNode_Cheeky__70002_BallGun_Cheeky__70002_BallGun_Cheeky = BallGunNodeIDs[33];"},
         {"BallGunNode_Switch1"}},
        {"belt", "belt", "AnimNetworkIdsBelt.h",
         {"BeltNode_ControlParameters_endAnim = BeltNodeIDs[1];"}, {"BeltRequest_"}},
        {"cherrytree", "cherrytree", "AnimNetworkIdsCherryTree.h", {"AnimBindResult BindCherryTree("},
         {"CherryTreeNode_"}},
        {"chest003", "chest", "AnimNetworkIdsChest003.h",
         {"extern int32_t Chest003RequestIDs[kChest003RequestCount];", "void UnbindChest003();"}, {"Chest001"}},
        {"chicken", "chicken", "AnimNetworkIdsChicken.h",
         {"inline constexpr const uint16_t& ChickenNode_5 = ChickenNodeIDs[5];",
          "ChickenNode_ActiveState11842_Poke1 = ChickenNodeIDs[67];",
          "ChickenRequest_SquirrelRide = ChickenRequestIDs[17];"},
         {"ChickenRequest_Hop", "ChickenNode_Flap_Chicken"}},
        {"bumblotumbonis", "bumblotumbonis", "AnimNetworkIdsBumbloTumboNIS.h",
         {"namespace BumbloTumboNIS {", "BumbloTumboNISNode_EndTree_EndSwitch = BumbloTumboNIS::nodeID[15];"},
         {"BumbloTumboNISRequest_"}},
        {"mentor", "mentor", "AnimNetworkIdsMentor.h",
         {"MentorNode_mainNetwork = Mentor::nodeID[0];", "MentorNode_ControlParameters_endAnim = Mentor::nodeID[2];"},
         {"MentorRequest_"}},
        {"sandbag", "sandbag", "AnimNetworkIdsSandbag.h",
         {"SandbagNode_4 = Sandbag::nodeID[4];", "SandbagNode_Idle_Blend2_1 = Sandbag::nodeID[11];"},
         {"SandbagNode_ControlParameters_punchAngle"}},
        {"trampoline", "trampoline", "AnimNetworkIdsTrampoline.h", {"TrampolineNode_4 = Trampoline::nodeID[4];"},
         {"TrampolineNode_ControlParameters"}},
        {"squirrel", "squirrel", "AnimNetworkIdsSquirrel.h",
         {"extern int32_t requestID[kRequestCount];", "extern uint16_t nodeID[kNodeCount];",
          "inline constexpr uint32_t kNodeCount = 117;", "SquirrelNode_6 = Squirrel::nodeID[6];",
          "SquirrelNode_Turn_L__30018_Turn_L = Squirrel::nodeID[18];",
          "SquirrelRequest_Deflect = Squirrel::requestID[20];"},
         {"SquirrelNode_Turn_R__30018_Turn_L", "SquirrelRequest_holdTail", "SquirrelRequestIDs"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.network);
        NetworkRules rules;
        ASSERT_TRUE(FindNetworkRules(row.network, rules));
        // A new folder for each row, so a header left by an earlier network cannot satisfy a
        // search.
        tavtest::TempDir dir;
        GeneratorSettings settings;
        settings.requestsFile = std::string(ANIM_NETWORK_LISTS_DIR "/") + row.lists + "_requests.txt";
        settings.nodesFile = std::string(ANIM_NETWORK_LISTS_DIR "/") + row.lists + "_nodes.txt";
        settings.outputDir = dir.Str();
        std::vector<ListError> errors;
        ASSERT_TRUE(GenerateNetworkUnit(rules, settings, errors)) << (errors.empty() ? "" : FormatError(errors[0]));
        const std::string header = NameListReadText(dir.Path() / row.header);
        for (const std::string& text : row.inHeader)
            EXPECT_NE(header.find(text), std::string::npos) << text;
        for (const std::string& text : row.notInHeader)
            EXPECT_EQ(header.find(text), std::string::npos) << text;
    }

    // Events take a single list through namesFile, so the request and node files stay unset.
    NetworkRules events;
    ASSERT_TRUE(FindNetworkRules("events", events));
    tavtest::TempDir dir;
    GeneratorSettings settings;
    settings.namesFile = ANIM_NETWORK_LISTS_DIR "/event_names.txt";
    settings.outputDir = dir.Str();
    std::vector<ListError> errors;
    ASSERT_TRUE(GenerateNetworkUnit(events, settings, errors)) << (errors.empty() ? "" : FormatError(errors[0]));
    const std::string source = NameListReadText(dir.Path() / "AnimEventNames.cpp");
    // The last slot is empty but still written as an empty string. Dropping it would make the
    // array one shorter than the table.
    EXPECT_NE(source.find("    \"StartDamageEffect\",\n    \"\",\n};"), std::string::npos);
    EXPECT_FALSE(FindNetworkRules("heron", events));
}

TEST(AnimNameLists, EventListsAllowManyEmptySlotsButNoOtherFault)
{
    // One slice from entry 0 with no reads, so a single read mark anywhere is already a fault.
    const TableRules rules{TableKind::Events, 5, {{0, 0}}};
    // The same two stages as Check, but with event rules, which SmallRules does not have.
    auto check = [&](const std::string& text) {
        std::vector<NameEntry> entries;
        std::vector<ListError> errors;
        if (ParseNameList(text, "events.txt", entries, errors))
            CheckTable(entries, rules, "AnimEventNames", "events.txt", errors);
        return errors;
    };
    // Slots 1, 2 and 4 are all empty and must not count as one name given twice. A bare dash is an
    // empty slot, whereas a dash and a space with nothing after it is refused in the node rows
    // above.
    EXPECT_TRUE(check("0 - Footsteps\n1 -\n2 -\n3 - Sound\n4 -\n").empty());
    struct Row
    {
        const char* fault;
        const char* text;
        uint32_t line;
        const char* reason;
    };
    const Row rows[] = {
        {"a name twice", "0 - Sound\n1 -\n2 -\n3 - Sound\n4 -\n", 4, "already on line 1"},
        {"a bar", "0 - Foot|steps\n1 -\n2 -\n3 -\n4 -\n", 1, "the character '|' in an event name"},
        {"a read mark", "0 r Footsteps\n1 -\n2 -\n3 -\n4 -\n", 1, "mark 1 as read; game code reads 0"},
        {"a slot short", "0 - Footsteps\n1 -\n2 -\n3 -\n", 4, "has 5 event names; the list has 4"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.fault);
        const std::vector<ListError> errors = check(row.text);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors[0].line, row.line);
        EXPECT_NE(errors[0].reason.find(row.reason), std::string::npos) << errors[0].reason;
    }
}

// Three runs share one output folder: a refused one that must not even create it, a good one, and
// a refused one that must leave the good output in place.
TEST(AnimNameLists, AListFaultWritesNothingAndNamesTheFile)
{
    tavtest::TempDir dir;
    const std::filesystem::path requests = dir.Path() / "requests.txt";
    const std::filesystem::path nodes = dir.Path() / "nodes.txt";
    WriteText(requests, kGoodRequests);
    WriteText(nodes, Replace(kGoodNodes, "Banking", "Bank ing"));
    const std::filesystem::path out = dir.Path() / "out";
    GeneratorSettings settings{requests.string(), nodes.string(), out.string(), ""};
    std::vector<ListError> errors;
    EXPECT_FALSE(GenerateNetworkUnit(SmallRules(), settings, errors));
    // Exactly one error: the spoiled name must not bring further errors from the table checks or
    // from the good request list.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, nodes.string());
    EXPECT_EQ(errors[0].line, 4u);
    EXPECT_FALSE(std::filesystem::exists(out));

    // A good pair writes both files and no temporary one.
    WriteText(nodes, kGoodNodes);
    // The vector is used again, so errors from the refused run must not be taken for errors of
    // this one.
    errors.clear();
    ASSERT_TRUE(GenerateNetworkUnit(SmallRules(), settings, errors));
    std::vector<std::string> written;
    for (const auto& file : std::filesystem::directory_iterator(out))
        written.push_back(file.path().filename().string());
    // A directory iterator gives files in no set order, so they are sorted before the comparison.
    std::sort(written.begin(), written.end());
    // Comparing the complete folder content also catches a temporary file left behind.
    EXPECT_EQ(written, (std::vector<std::string>{"AnimNetworkIdsSmall.cpp", "AnimNetworkIdsSmall.h"}));

    // A missing list is refused by name, and the earlier output stays.
    settings.requestsFile = (dir.Path() / "absent.txt").string();
    errors.clear();
    EXPECT_FALSE(GenerateNetworkUnit(SmallRules(), settings, errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].file, settings.requestsFile);
    // Compared as a whole, not searched for a part, since this reason carries no varying detail.
    EXPECT_EQ(errors[0].reason, "cannot be read");
    EXPECT_TRUE(std::filesystem::exists(out / "AnimNetworkIdsSmall.h"));
}
