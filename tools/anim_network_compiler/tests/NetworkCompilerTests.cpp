// The network compiler on small fixtures: the structure it reads from the
// paths, the wiring, the conditions, and what it refuses (with the file, the
// JSON path and the reason, and nothing written).

#include "NetworkCompiler.h"

#include "AssetWriter.h"
#include "QMBipedBehaviours/Behaviours/BehaviourData.h"
#include "TavKinetra.h"

#include <yajl/yajl_tree.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using AnimNetworkCompiler::CompileInputs;
using AnimNetworkCompiler::CompileOutput;
using AnimNetworkCompiler::compileNetwork;

// A one-bone character with two clips, as kinetra_character writes it.
const char* const kAssets = R"({"assets": [
 {"id": 200, "rig": {"parents": [-1], "trajectoryBone": 0, "rootBone": 0, "boneNames": ["Object"],
   "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]}]}},
 {"id": 201, "rigToAnimMap": {"rigChannels": 1, "entries": [[0, 0]]}},
 {"id": 202, "rigToAnimMap": {"rigChannels": 1, "table": [0]}},
 {"id": 205, "networkDef": {"animSets": 1, "queuingTables": [{}], "outputCPTables": [[]],
   "semanticLookupTables": [{"nodeType": 9, "animSetStride": 1, "entries": {"RIG": 0}}],
   "nodes": [{"type": 9, "queuingTable": 0, "attribs": [{"objectRef": {"type": 21, "id": 200}}]}],
   "nodeNames": [{"id": 0, "name": "Object"}]}},
 {"id": 216, "eventTrack": {"kind": "duration", "name": "rest.Hold", "userData": 0, "runtimeID": 2,
   "events": [{"start": 0, "length": 0.5}]}},
 {"id": 217, "stringTableSet": [[{"id": 1, "name": "rest.qsa"}, {"id": 2, "name": "spin.qsa"}],
                               [{"id": 1, "name": "qsa"}, {"id": 2, "name": "qsa"}]]}],
 "clips": [
 {"file": "rest.qsa", "format": "qsa", "sampleFrequency": 30, "frames": 31,
  "channels": [{"defaultPosition": [0, 0, 0], "defaultAttitude": [0, 0, 0, 1]}]},
 {"file": "spin.qsa", "format": "qsa", "sampleFrequency": 30, "frames": 16,
  "channels": [{"defaultPosition": [0, 0, 0], "defaultAttitude": [0, 0, 0, 1]}],
  "trajectory": {"positions": [[0, 0, 0], [0, 0, 0.1], [0, 0, 0.2], [0, 0, 0.3], [0, 0, 0.4], [0, 0, 0.5], [0, 0, 0.6], [0, 0, 0.7], [0, 0, 0.8], [0, 0, 0.9], [0, 0, 1], [0, 0, 1.1], [0, 0, 1.2], [0, 0, 1.3], [0, 0, 1.4], [0, 0, 1.5]],
                 "defaultAttitude": [0, 0, 0, 1]}}]})";

// The network drawn by its paths:
//   ""                     the top machine (entry 3)
//   Idle                   a state: its one clip
//   Walk                   a state: BlendN1 over its clips in name order
//   Sub                    a machine with states A, B and the transition A_B
//   Idle_Walk, Walk_Idle   transitions; Jump_Idle joins no states (dormant)
//   ActiveState1_Sub       from any state
const char* const kNodes = R"(0 - net
1 - ControlParameters|Speed
2 - ControlParameters|Count
3 -
4 - Idle|_00001_Idle
5 - Walk|_00003_Walk
6 - Walk|_00002_Amble
7 - Walk|BlendN1
8 - Idle_Walk
9 - Walk_Idle
10 - Jump_Idle
11 - Sub
12 - Sub|A|_00004_A
13 - Sub|B|_00005_B
14 - Sub|A_B
15 - ActiveState1_Sub
16 - Walk|OperatorRandomFloat1
)";
const char* const kRequests = "0 - Walk\n1 - Halt\n2 - Sub\n";

const char* const kDescription = R"({"rig": "Object",
 "machines": {"": {"initial": "Idle"}},
 "parameters": {"int": ["ControlParameters|Count"]},
 "clips": [{"match": "*_Idle", "clip": "rest"}, {"match": "*", "clip": "spin.qsa"}],
 "transitions": [{"match": "Walk_Idle", "request": "Halt", "duration": 0.5},
                 {"match": "Sub|A_B", "compare": {"parameter": "ControlParameters|Speed", "greater": 1}}]})";

CompileInputs inputs(const std::string& description = kDescription, const std::string& nodes = kNodes)
{
    CompileInputs in;
    in.description = {"Test.json", description};
    in.nodes = {"test_nodes.txt", nodes};
    in.requests = {"test_requests.txt", kRequests};
    in.assets = {"object.assets.json", kAssets};
    return in;
}

struct TreeDeleter
{
    void operator()(yajl_val v) const { yajl_tree_free(v); }
};
using Tree = std::unique_ptr<yajl_val_s, TreeDeleter>;

yajl_val at(yajl_val v, std::initializer_list<const char*> keys)
{
    for (const char* key : keys)
    {
        if (!v)
            return nullptr;
        if (YAJL_IS_ARRAY(v))
        {
            const size_t i = std::stoul(key);
            v = i < v->u.array.len ? v->u.array.values[i] : nullptr;
            continue;
        }
        const char* path[] = {key, nullptr};
        v = yajl_tree_get(v, path, yajl_t_any);
    }
    return v;
}

long long integer(yajl_val v)
{
    return v && YAJL_IS_INTEGER(v) ? YAJL_GET_INTEGER(v) : -1;
}

std::vector<long long> integers(yajl_val v)
{
    std::vector<long long> out;
    for (size_t i = 0; v && YAJL_IS_ARRAY(v) && i < v->u.array.len; ++i)
        out.push_back(integer(v->u.array.values[i]));
    return out;
}

// The description with `added` put before its first transition.
std::string withTransition(const std::string& added)
{
    std::string description = kDescription;
    description.replace(description.find("{\"match\": \"Walk_Idle\""), 0, added);
    return description;
}

// Compiles the description with `added` put before its first transition and
// reads the top machine's first exit from any state: each of its conditions'
// records, in order (empty, with the test failed, where it does not compile).
// `tree` keeps the parsed assets the records point into.
std::vector<yajl_val> anyStateExitConditions(const std::string& added, Tree& tree)
{
    CompileOutput out;
    std::string error;
    if (!compileNetwork(inputs(withTransition(added)), out, error))
    {
        ADD_FAILURE() << error;
        return {};
    }
    char message[256];
    tree.reset(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    if (!tree)
    {
        ADD_FAILURE() << message;
        return {};
    }
    yajl_val sm = at(tree.get(), {"assets", "3", "networkDef", "nodes", "3", "attribs", "0", "stateMachine"});
    std::vector<yajl_val> records;
    for (long long c : integers(at(sm, {"anyState", "exits", "0", "conditions"})))
        records.push_back(at(sm, {"conditions", std::to_string(c).c_str()}));
    return records;
}

class Compiled : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(compileNetwork(inputs(), m_out, error)) << error;
        char message[256];
        m_tree.reset(yajl_tree_parse(m_out.assetsJson.c_str(), message, sizeof message));
        ASSERT_TRUE(m_tree) << message;
        m_net = at(m_tree.get(), {"assets", "3", "networkDef"});
        ASSERT_NE(m_net, nullptr);
    }
    yajl_val node(int i) { return at(m_net, {"nodes", std::to_string(i).c_str()}); }
    long long type(int i) { return integer(at(node(i), {"type"})); }

    CompileOutput m_out;
    Tree m_tree;
    yajl_val m_net = nullptr;
};

TEST_F(Compiled, NodeIIsEntryIAndMessageIIsRequestI)
{
    yajl_val names = at(m_net, {"nodeNames"});
    ASSERT_EQ(names->u.array.len, 17u);
    EXPECT_STREQ(YAJL_GET_STRING(at(names, {"3", "name"})), "");
    EXPECT_EQ(integer(at(names, {"12", "id"})), 12);
    EXPECT_STREQ(YAJL_GET_STRING(at(names, {"12", "name"})), "Sub|A|_00004_A");
    EXPECT_EQ(at(m_net, {"nodes"})->u.array.len, 17u);
    EXPECT_STREQ(YAJL_GET_STRING(at(m_net, {"messageNames", "1", "name"})), "Halt");
    // Every request reaches the network, even one no machine waits for.
    EXPECT_EQ(at(m_net, {"distributors"})->u.array.len, 3u);
}

TEST_F(Compiled, KindsComeFromThePathsAndTheNames)
{
    struct Row
    {
        int node;
        long long type;
    };
    const Row rows[] = {{0, 9},   {1, 20}, {2, 22},  {3, 10},  {4, 104}, {5, 104}, {7, 1}, {8, 402},
                        {9, 402}, {10, 1}, {11, 10}, {12, 104}, {14, 402}, {15, 402}, {16, 1}};
    for (const Row& row : rows)
        EXPECT_EQ(type(row.node), row.type) << "node " << row.node;
}

TEST_F(Compiled, AStatesBlendPlaysItsClipsInNameOrder)
{
    EXPECT_EQ(integers(at(node(7), {"children"})), (std::vector<long long>{6, 5}));
    EXPECT_EQ(integer(at(node(6), {"parent"})), 7);
    // The operator is no child of the blend.
    EXPECT_EQ(integer(at(node(16), {"parent"})), 3);
    // Clips by rule: a name or a file.
    EXPECT_EQ(integer(at(node(4), {"attribs", "1", "sourceAnim", "animation"})), 1);
    EXPECT_EQ(integer(at(node(5), {"attribs", "1", "sourceAnim", "animation"})), 2);
    EXPECT_EQ(integer(at(node(4), {"attribs", "1", "sourceAnim", "rigToAnimMap"})), 202);
    EXPECT_EQ(integers(at(node(4), {"attribs", "2", "sourceEventTracks", "duration"})), (std::vector<long long>{216}));
}

TEST_F(Compiled, AClipWithATrajectoryCarriesItsFirstAndLastPlaceAcrossItsLoop)
{
    // The moving clip: its trajectory from its first frame to its last.
    yajl_val start = at(node(5), {"attribs", "1", "sourceAnim", "startPosition"});
    yajl_val end = at(node(5), {"attribs", "1", "sourceAnim", "endPosition"});
    ASSERT_TRUE(start && end && YAJL_IS_ARRAY(start) && YAJL_IS_ARRAY(end));
    ASSERT_EQ(end->u.array.len, 3u);
    EXPECT_DOUBLE_EQ(YAJL_GET_DOUBLE(start->u.array.values[2]), 0.0);
    EXPECT_NEAR(YAJL_GET_DOUBLE(end->u.array.values[2]), 1.5, 1e-9);
    EXPECT_TRUE(at(node(5), {"attribs", "1", "sourceAnim", "endAttitude"}) != nullptr);
    // A clip without one keeps the runtime's defaults.
    EXPECT_EQ(at(node(4), {"attribs", "1", "sourceAnim", "endPosition"}), nullptr);
}

// A clip node loops unless its rule makes it one-shot, so that a blend out
// of a motion that ends elsewhere than it starts holds its last pose.
TEST(NetworkCompilerClips, AClipLoopsUnlessItsRuleSaysItDoesNot)
{
    std::string description = kDescription;
    const std::string rule = R"({"match": "*_Idle", "clip": "rest"})";
    ASSERT_NE(description.find(rule), std::string::npos);
    description.replace(description.find(rule), rule.size(), R"({"match": "*_Idle", "clip": "rest", "loop": false})");
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(description), out, error)) << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    ASSERT_NE(net, nullptr);
    const auto loops = [&](int node) {
        return at(net, {"nodes", std::to_string(node).c_str(), "attribs", "0", "bool"});
    };
    ASSERT_NE(loops(4), nullptr);
    ASSERT_NE(loops(5), nullptr);
    EXPECT_TRUE(YAJL_IS_FALSE(loops(4)));
    EXPECT_TRUE(YAJL_IS_TRUE(loops(5)));
    EXPECT_TRUE(YAJL_IS_TRUE(loops(12)));
}

TEST_F(Compiled, TransitionsJoinTheirStatesOnTheirConditions)
{
    yajl_val sm = at(node(3), {"attribs", "0", "stateMachine"});
    // States: Idle (4), Walk (7), Sub (11), then the transitions joining them.
    EXPECT_EQ(integers(at(node(3), {"children"})), (std::vector<long long>{4, 7, 11, 8, 9, 15}));
    EXPECT_EQ(integer(at(sm, {"defaultState"})), 0);
    EXPECT_EQ(integers(at(node(8), {"children"})), (std::vector<long long>{4, 7}));
    EXPECT_EQ(integers(at(node(9), {"children"})), (std::vector<long long>{7, 4}));
    // Idle_Walk waits for the request named like its destination; Walk_Idle
    // for the description's, with its duration.
    EXPECT_EQ(integer(at(sm, {"states", "0", "exits", "0", "to"})), 3);
    const long long c0 = integer(at(sm, {"states", "0", "exits", "0", "conditions", "0"}));
    EXPECT_EQ(integer(at(sm, {"conditions", std::to_string(c0).c_str(), "message", "id"})), 0);
    const long long c1 = integer(at(sm, {"states", "1", "exits", "0", "conditions", "0"}));
    EXPECT_EQ(integer(at(sm, {"conditions", std::to_string(c1).c_str(), "message", "id"})), 1);
    EXPECT_EQ(YAJL_GET_DOUBLE(at(node(9), {"attribs", "0", "transit", "duration"})), 0.5);
    // From any state, on the request "Sub": a transition that restarts Sub.
    EXPECT_EQ(integer(at(sm, {"anyState", "exits", "0", "to"})), 5);
    EXPECT_EQ(integers(at(node(15), {"children"})), (std::vector<long long>{11, 11}));
    // Inside Sub, a parameter compare.
    yajl_val sub = at(node(11), {"attribs", "0", "stateMachine"});
    EXPECT_EQ(integer(at(sub, {"conditions", "0", "floatGreater", "node"})), 1);
}

// A transition named after a group of states the paths do not list leaves
// from the state the description names; "AllStates_" leaves from any state.
TEST(NetworkCompilerTransitions, AGroupNamedSourceTakesTheDescriptionsStateAndAllStatesIsAnyState)
{
    const std::string description =
        withTransition("{\"match\": \"Jump_Idle\", \"from\": \"Walk\", \"request\": \"Halt\"}, ");
    const std::string nodes = std::string(kNodes) + "17 - AllStates_Walk\n";
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(description, nodes), out, error)) << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    auto node = [&](int i) { return at(net, {"nodes", std::to_string(i).c_str()}); };
    // Jump_Idle: from Walk (7) to Idle (4), on "Halt".
    EXPECT_EQ(integer(at(node(10), {"type"})), 402);
    EXPECT_EQ(integers(at(node(10), {"children"})), (std::vector<long long>{7, 4}));
    yajl_val sm = at(node(3), {"attribs", "0", "stateMachine"});
    bool fromWalk = false;
    for (int e = 0; e < 4; ++e) {
        yajl_val exit = at(sm, {"states", "1", "exits", std::to_string(e).c_str()});
        if (!exit)
            break;
        const long long c = integer(at(exit, {"conditions", "0"}));
        fromWalk = fromWalk || integer(at(sm, {"conditions", std::to_string(c).c_str(), "message", "id"})) == 1;
    }
    EXPECT_TRUE(fromWalk);
    // AllStates_Walk: a restart of Walk from any state, on "Walk".
    EXPECT_EQ(integers(at(node(17), {"children"})), (std::vector<long long>{7, 7}));
    EXPECT_EQ(out.coverage.find("Jump_Idle"), std::string::npos) << out.coverage;

    // A source that is no state of the machine is refused.
    std::string wrong = description;
    const std::string walk = "\"from\": \"Walk\"";
    wrong.replace(wrong.find(walk), walk.size(), "\"from\": \"Swim\"");
    out.assetsJson = "untouched";
    EXPECT_FALSE(compileNetwork(inputs(wrong, nodes), out, error));
    EXPECT_NE(error.find("Test.json: $.transitions[0].from: \"Swim\" is not a playable state of the machine"),
              std::string::npos)
        << error;
    EXPECT_EQ(out.assetsJson, "untouched");
}

// Transitions the description adds between listed states come after the
// list, so every listed node keeps its index; they take the same conditions
// as listed transitions.
TEST(NetworkCompilerTransitions, AddedTransitionsFollowTheListAndJoinListedStates)
{
    std::string description = kDescription;
    description.replace(description.find("\"transitions\""), 0,
                        "\"addedTransitions\": [{\"path\": \"Sub_Walk\", \"request\": \"Walk\", \"duration\": 0},\n"
                        "                       {\"path\": \"Sub|B_A\", \"clipEnd\": true},\n"
                        "                       {\"path\": \"Sub_Idle\", \"endOf\": \"Sub|B|_00005_B\"}],\n ");
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(description), out, error)) << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    auto node = [&](int i) { return at(net, {"nodes", std::to_string(i).c_str()}); };
    yajl_val names = at(net, {"nodeNames"});
    ASSERT_EQ(names->u.array.len, 20u);
    ASSERT_EQ(at(net, {"nodes"})->u.array.len, 20u);
    EXPECT_STREQ(YAJL_GET_STRING(at(names, {"12", "name"})), "Sub|A|_00004_A");
    EXPECT_STREQ(YAJL_GET_STRING(at(names, {"17", "name"})), "Sub_Walk");
    EXPECT_STREQ(YAJL_GET_STRING(at(names, {"18", "name"})), "Sub|B_A");
    // Sub_Walk: from Sub (11) to Walk (7) on "Walk", at once.
    EXPECT_EQ(integer(at(node(17), {"type"})), 402);
    EXPECT_EQ(integers(at(node(17), {"children"})), (std::vector<long long>{11, 7}));
    EXPECT_EQ(YAJL_GET_DOUBLE(at(node(17), {"attribs", "0", "transit", "duration"})), 0.0);
    EXPECT_EQ(integers(at(node(3), {"children"})), (std::vector<long long>{4, 7, 11, 8, 9, 15, 17, 19}));
    yajl_val sm = at(node(3), {"attribs", "0", "stateMachine"});
    EXPECT_EQ(integer(at(sm, {"states", "2", "exits", "0", "to"})), 6);
    const long long c = integer(at(sm, {"states", "2", "exits", "0", "conditions", "0"}));
    EXPECT_EQ(integer(at(sm, {"conditions", std::to_string(c).c_str(), "message", "id"})), 0);
    // Sub|B_A: inside Sub, when B's clip ends.
    EXPECT_EQ(integers(at(node(18), {"children"})), (std::vector<long long>{13, 12}));
    EXPECT_EQ(integer(at(node(11), {"attribs", "0", "stateMachine", "conditions", "1", "raw", "type"})), 603);
    // Sub_Idle: when B's clip (13) ends, read from that clip only.
    EXPECT_EQ(integers(at(node(19), {"children"})), (std::vector<long long>{11, 4}));
    const long long e = integer(at(sm, {"states", "2", "exits", "1", "conditions", "0"}));
    const std::vector<long long> end = integers(at(sm, {"conditions", std::to_string(e).c_str(), "raw", "parameters"}));
    ASSERT_EQ(end.size(), 16u);
    EXPECT_EQ(std::vector<long long>(end.begin(), end.begin() + 6), (std::vector<long long>{13, 0, 255, 255, 4, 0}));
    EXPECT_EQ(out.coverage.find("Sub_Walk"), std::string::npos) << out.coverage;
}

// A transition may wait, beside its request, for a node anywhere in the
// network to have played last frame; a path that names no node that plays
// is refused.
TEST(NetworkCompilerTransitions, ATransitionWhileANodePlaysAlsoWaitsForThatNode)
{
    const std::string added = "{\"match\": \"ActiveState1_Sub\", \"while\": \"Walk|_00002_Amble\"}, ";
    Tree tree;
    const std::vector<yajl_val> conditions = anyStateExitConditions(added, tree);
    ASSERT_EQ(conditions.size(), 2u);
    EXPECT_EQ(integer(at(conditions[0], {"message", "id"})), 2);
    yajl_val playing = at(conditions[1], {"raw"});
    EXPECT_EQ(integer(at(playing, {"type"})), 617);
    // Node 6, not inverted: it played last frame.
    EXPECT_EQ(integers(at(playing, {"parameters"})), (std::vector<long long>{6, 0, 0}));

    const std::string description = withTransition(added);
    CompileOutput out;
    std::string error;
    for (const char* name : {"Swim", "ControlParameters|Speed", "Walk|OperatorRandomFloat1"})
    {
        std::string refused = description;
        refused.replace(refused.find("\"Walk|_00002_Amble\""), std::strlen("\"Walk|_00002_Amble\""),
                        std::string("\"") + name + "\"");
        out.assetsJson = "untouched";
        EXPECT_FALSE(compileNetwork(inputs(refused), out, error)) << name;
        EXPECT_NE(error.find(std::string("Test.json: $.transitions[0].while: \"") + name + "\" is no node that plays"),
                  std::string::npos)
            << error;
        EXPECT_EQ(out.assetsJson, "untouched");
    }
}

// Trailing digits tell copies of a transition apart, but a destination
// that is a state with its digits is that state.
TEST(NetworkCompilerTransitions, ADestinationEndingInDigitsIsThatStateWhenTheMachineHasIt)
{
    const std::string nodes = std::string(kNodes) + "17 - Sub|A1|_00006_A1\n18 - Sub|A_A1\n19 - Sub|B_A2\n";
    const std::string description =
        withTransition("{\"match\": \"Sub|A_A1\", \"clipEnd\": true}, {\"match\": \"Sub|B_A2\", \"clipEnd\": true}, ");
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(description, nodes), out, error)) << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    EXPECT_EQ(integers(at(net, {"nodes", "18", "children"})), (std::vector<long long>{12, 17}));
    // No state A2: the copy of a transition to A.
    EXPECT_EQ(integers(at(net, {"nodes", "19", "children"})), (std::vector<long long>{13, 12}));
}

// A transition from any state that does not restart its own destination
// also waits for the destination not to have played last frame.
TEST(NetworkCompilerTransitions, AnAnyStateTransitionWithoutRestartWaitsForItsDestinationToRest)
{
    Tree tree;
    const std::vector<yajl_val> conditions =
        anyStateExitConditions("{\"match\": \"ActiveState1_Sub\", \"restart\": false}, ", tree);
    ASSERT_EQ(conditions.size(), 2u);
    EXPECT_EQ(integer(at(conditions[0], {"message", "id"})), 2);
    yajl_val rest = at(conditions[1], {"raw"});
    EXPECT_EQ(integer(at(rest, {"type"})), 617);
    EXPECT_EQ(integers(at(rest, {"parameters"})), (std::vector<long long>{11, 0, 1}));

    // From any state but Walk (7): a second rest condition.
    const std::string exceptWalk = "{\"match\": \"ActiveState1_Sub\", \"restart\": false, \"except\": [\"Walk\"]}, ";
    const std::vector<yajl_val> ec = anyStateExitConditions(exceptWalk, tree);
    ASSERT_EQ(ec.size(), 3u);
    EXPECT_EQ(integers(at(ec[2], {"raw", "parameters"})), (std::vector<long long>{7, 0, 1}));
    // One of the machine's transitions (Idle_Walk, 8) while it blends, and
    // by its path a state of a machine below (Sub|A, 12), each its own rest
    // condition.
    const std::string exceptBelow = "{\"match\": \"ActiveState1_Sub\", \"except\": [\"Idle_Walk\", \"Sub|A\"]}, ";
    const std::vector<yajl_val> bc = anyStateExitConditions(exceptBelow, tree);
    ASSERT_EQ(bc.size(), 3u);
    EXPECT_EQ(integers(at(bc[1], {"raw", "parameters"})), (std::vector<long long>{8, 0, 1}));
    EXPECT_EQ(integers(at(bc[2], {"raw", "parameters"})), (std::vector<long long>{12, 0, 1}));
    const std::string below = withTransition(exceptBelow);
    const std::string except = withTransition(exceptWalk);
    CompileOutput out;
    std::string error;
    // A path below no state of a machine, and a clip, are refused.
    for (const char* name : {"Sub|C", "Sub|A|_00004_A", "A"})
    {
        std::string refused = below;
        refused.replace(refused.find("\"Sub|A\"]"), 7, std::string("\"") + name + "\"");
        EXPECT_FALSE(compileNetwork(inputs(refused), out, error)) << name;
        EXPECT_NE(error.find(std::string("Test.json: $.transitions[0].except[1]: \"") + name +
                             "\" is not a playable state of the machine, one of its transitions or a state of a "
                             "machine below it"),
                  std::string::npos)
            << error;
    }
    std::string unknown = except;
    unknown.replace(unknown.find("[\"Walk\"]"), 8, "[\"Swim\"]");
    EXPECT_FALSE(compileNetwork(inputs(unknown), out, error));
    EXPECT_NE(error.find("Test.json: $.transitions[0].except[0]: \"Swim\" is not a playable state of the machine"),
              std::string::npos)
        << error;

    // Only a transition from any state restarts anything.
    std::string wrong = kDescription;
    wrong.replace(wrong.find("\"duration\": 0.5"), 0, "\"restart\": false, ");
    out.assetsJson = "untouched";
    EXPECT_FALSE(compileNetwork(inputs(wrong), out, error));
    EXPECT_NE(error.find("Test.json: $.transitions[0].restart: \"Walk_Idle\" leaves from one state, not from any"),
              std::string::npos)
        << error;
    EXPECT_EQ(out.assetsJson, "untouched");
}

// A switch over a float control parameter: its cases in ascending value, the
// child nearest the parameter playing. Its children may be machines and
// groups built beneath it; it takes them as the paths come to wire it.
//   ""                   the top machine
//   Stand                a state: its clip
//   Routines|Switch1     Routines' output: the machine A (0) or the group B (1)
const char* const kSwitchNodes = R"(0 - net
1 - ControlParameters|Kind
2 - ControlParameters|Count
3 -
4 - Stand|_00001_Idle
5 - Routines|Switch1
6 - Routines|A
7 - Routines|A|In|_00002_AIn
8 - Routines|A|Loop|_00003_ALoop
9 - Routines|A|In_Loop
10 - Routines|B|_00004_B
11 - Stand_Routines
12 - Routines_Stand
)";

CompileInputs switchInputs(const std::string& switches)
{
    CompileInputs in;
    in.description = {"Switch.json", R"({"rig": "Object", "parameters": {"int": ["ControlParameters|Count"]},
      "clips": [{"match": "*", "clip": "rest"}],
      "transitions": [{"match": "Stand_Routines", "request": "Go"}, {"match": "Routines_Stand", "request": "Back"},
                      {"match": "Routines|A|In_Loop", "clipEnd": true}],
      "switches": )" + switches + "}"};
    in.nodes = {"switch_nodes.txt", kSwitchNodes};
    in.requests = {"switch_requests.txt", "0 - Go\n1 - Back\n"};
    in.assets = {"object.assets.json", kAssets};
    return in;
}

TEST(NetworkCompilerSwitches, ASwitchPlaysTheCaseNearestItsParameter)
{
    const std::string switches = R"([{"node": "Routines|Switch1", "parameter": "ControlParameters|Kind",
      "cases": [{"value": 3, "child": "Routines|B"}, {"value": 0, "child": "Routines|A"}]}])";
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(switchInputs(switches), out, error)) << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    auto node = [&](int i) { return at(net, {"nodes", std::to_string(i).c_str()}); };
    // The switch: the machine A (6) at 0, B's clip (10) at 3; it reads Kind.
    EXPECT_EQ(integer(at(node(5), {"type"})), 134);
    EXPECT_EQ(integers(at(node(5), {"children"})), (std::vector<long long>{6, 10}));
    EXPECT_EQ(integers(at(node(5), {"inputCPs", "0"})), (std::vector<long long>{1, 0}));
    yajl_val weights = at(node(5), {"attribs", "0", "floatArray"});
    ASSERT_TRUE(weights && YAJL_IS_ARRAY(weights) && weights->u.array.len == 2u);
    EXPECT_EQ(YAJL_GET_DOUBLE(weights->u.array.values[0]), 0.0);
    EXPECT_EQ(YAJL_GET_DOUBLE(weights->u.array.values[1]), 3.0);
    EXPECT_EQ(integer(at(node(5), {"flags"})), 0x100);
    EXPECT_EQ(integer(at(node(6), {"parent"})), 5);
    EXPECT_EQ(integer(at(node(10), {"parent"})), 5);
    // It is the state Routines of the top machine; nothing says it plays its
    // first child.
    EXPECT_EQ(integers(at(node(3), {"children"})), (std::vector<long long>{4, 5, 11, 12}));
    EXPECT_EQ(out.coverage.find("Switch1"), std::string::npos) << out.coverage;
    // The bundle writes.
    TavKinetra::Initialise(nullptr);
    KinetraTools::Bytes bytes;
    EXPECT_TRUE(KinetraTools::writeBundleFromJson(out.assetsJson, bytes, error)) << error;
    TavKinetra::Shutdown();

    // Without the rule the same switch plays its first child, clips first.
    ASSERT_TRUE(compileNetwork(switchInputs("[]"), out, error)) << error;
    EXPECT_NE(out.coverage.find("pass-through 5 Routines|Switch1 (plays its first child)"), std::string::npos)
        << out.coverage;
}

// A state Float holding a machine Inner beside a node of no template of its
// own (Props1, the kind that wraps its state's machine and flags it).
const char* const kOutputNodes = R"(0 - net
1 - ControlParameters|Speed
2 -
3 - Idle|_00001_Idle
4 - Float|Props1
5 - Float|Inner
6 - Float|Inner|A|_00004_A
7 - Idle_Float
)";

std::string outputDescription(const char* wiring)
{
    return std::string(R"({"rig": "Object", "machines": {"": {"initial": "Idle"}},
 "clips": [{"match": "*", "clip": "rest"}],
 "transitions": [{"match": "Idle_Float", "request": "Walk"}],
 "wiring": )") + wiring + "}";
}

TEST(NetworkCompilerWiring, AWiredOutputStandsAboveItsStatesMachine)
{
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(outputDescription(
                                   R"([{"node": "Float|Props1", "children": ["Float|Inner"], "output": true}])"),
                                      kOutputNodes),
                               out, error))
        << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    auto node = [&](int i) { return at(net, {"nodes", std::to_string(i).c_str()}); };
    // The state Float plays Props1 over its machine, not the machine itself.
    EXPECT_EQ(integers(at(node(4), {"children"})), (std::vector<long long>{5}));
    EXPECT_EQ(integer(at(node(5), {"parent"})), 4);
    EXPECT_EQ(integer(at(node(4), {"parent"})), 2);
    EXPECT_EQ(out.coverage.find("dormant 4 "), std::string::npos) << out.coverage;

    // Without "output" the machine is the state's output and the wiring
    // finds it taken; an output no state has is refused with its path.
    const struct
    {
        const char* wiring;
        const char* refusal;
    } refused[] = {
        {R"([{"node": "Float|Props1", "children": ["Float|Inner"]}])", "$.wiring[0].children[0]"},
        {R"([{"node": "Float|Props9", "children": ["Float|Inner"], "output": true}])", "$.wiring[0].output"},
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE(compileNetwork(inputs(outputDescription(c.wiring), kOutputNodes), out, error)) << c.wiring;
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
}

// A state whose two blends both could be its output: the priorities take
// the first listed (Pick1), "output" the switch over it (Pick2).
const char* const kSwitchOutputNodes = R"(0 - net
1 - ControlParameters|Amount
2 - ControlParameters|Angle
3 -
4 - Idle|_00001_Rest
5 - Idle|_00002_Left
6 - Idle|_00003_Right
7 - Idle|Pick1
8 - Idle|Pick2
)";

std::string switchOutputDescription(const char* output)
{
    return std::string(R"({"rig": "Object", "clips": [{"match": "*", "clip": "rest"}],
 "switches": [{"node": "Idle|Pick1", "parameter": "ControlParameters|Angle",
               "cases": [{"value": -90, "child": "Idle|_00003_Right"}, {"value": 90, "child": "Idle|_00002_Left"}]},
              {"node": ")") + output + R"(", "parameter": "ControlParameters|Amount", "output": true,
               "cases": [{"value": 0, "child": "Idle|_00001_Rest"}, {"value": 1, "child": "Idle|Pick1"}]}]})";
}

TEST(NetworkCompilerSwitches, ASwitchNamedItsStatesOutputPlaysOverAnother)
{
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(switchOutputDescription("Idle|Pick2"), kSwitchOutputNodes), out, error))
        << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    auto node = [&](int i) { return at(net, {"nodes", std::to_string(i).c_str()}); };
    // The top machine's one state is Pick2, which picks the rest pose or
    // Pick1; Pick1 picks a side.
    EXPECT_EQ(integers(at(node(3), {"children"})), (std::vector<long long>{8}));
    EXPECT_EQ(integer(at(node(8), {"type"})), 134);
    EXPECT_EQ(integers(at(node(8), {"children"})), (std::vector<long long>{4, 7}));
    EXPECT_EQ(integers(at(node(8), {"inputCPs", "0"})), (std::vector<long long>{1, 0}));
    EXPECT_EQ(integer(at(node(7), {"type"})), 134);
    EXPECT_EQ(integer(at(node(7), {"parent"})), 8);
    EXPECT_EQ(integers(at(node(7), {"children"})), (std::vector<long long>{6, 5}));

    // An output no state has is refused with its path.
    EXPECT_FALSE(compileNetwork(inputs(switchOutputDescription("Idle|Pick9"), kSwitchOutputNodes), out, error));
    EXPECT_NE(error.find("$.switches[1]"), std::string::npos) << error;
}

TEST(NetworkCompilerSwitches, SwitchesAndAddedTransitionsAreRefusedWithTheirPath)
{
    struct Case
    {
        const char* name;
        std::string description; // a switch list, or a whole description
        bool whole;
        const char* message;
    };
    const std::string d = kDescription;
    auto added = [&](const std::string& list) {
        std::string text = d;
        text.replace(text.find("\"transitions\""), 0, "\"addedTransitions\": " + list + ", ");
        return text;
    };
    const Case cases[] = {
        {"int parameter",
         R"([{"node": "Routines|Switch1", "parameter": "ControlParameters|Count", "cases": [{"value": 0, "child": "Routines|A"}]}])",
         false, "Switch.json: $.switches[0].parameter: \"ControlParameters|Count\" is not a float control parameter"},
        {"two cases of one value",
         R"([{"node": "Routines|Switch1", "parameter": "ControlParameters|Kind",
              "cases": [{"value": 1, "child": "Routines|A"}, {"value": 1, "child": "Routines|B"}]}])",
         false, "Switch.json: $.switches[0].cases[1].value: another case has the value 1"},
        {"a child that plays nothing",
         R"([{"node": "Routines|Switch1", "parameter": "ControlParameters|Kind", "cases": [{"value": 0, "child": "Routines|C"}]}])",
         false, "Switch.json: $.switches[0].cases[0].child: \"Routines|C\" plays nothing or is taken"},
        {"a node that is no pass-through",
         R"([{"node": "Stand|_00001_Idle", "parameter": "ControlParameters|Kind", "cases": [{"value": 0, "child": "Routines|A"}]}])",
         false, "Switch.json: $.switches[0].node: \"Stand|_00001_Idle\" is not an unwired pass-through"},
        {"no cases", R"([{"node": "Routines|Switch1", "parameter": "ControlParameters|Kind", "cases": []}])", false,
         "Switch.json: $.switches[0].cases: a switch needs at least one case"},
        {"added and listed", added(R"([{"path": "Walk_Idle", "request": "Walk"}])"), true,
         "Test.json: $.addedTransitions[0].path: \"Walk_Idle\" is entry 9 of the list"},
        {"added under no machine", added(R"([{"path": "Swim|A_B"}])"), true,
         "Test.json: $.addedTransitions[0].path: the list has no machine \"Swim\" to hold it"},
        {"added under a clip", added(R"([{"path": "Idle|_00001_Idle|A_B"}])"), true,
         "Test.json: $.addedTransitions[0].path: the list has no machine \"Idle|_00001_Idle\" to hold it"},
        {"added joining no states", added(R"([{"path": "Idle_Swim", "request": "Walk"}])"), true,
         "Test.json: $.addedTransitions[0].path: \"Idle_Swim\" joins no two playable states of the machine"},
        {"added without a request of its name", added(R"([{"path": "Sub|B_A"}])"), true,
         "Test.json: $.addedTransitions[0].path: \"Sub|B_A\" joins no two playable states of the machine (no request "
         "named like its destination)"},
        {"added twice", added(R"([{"path": "Sub_Walk", "request": "Walk"}, {"path": "Sub_Walk", "request": "Halt"}])"), true,
         "Test.json: $.addedTransitions[1].path: \"Sub_Walk\" is added twice"},
        {"added with a pattern", added(R"([{"path": "Sub_*", "request": "Walk"}])"), true,
         "Test.json: $.addedTransitions[0].path: \"Sub_*\" names no transition"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompileOutput out;
        out.assetsJson = "untouched";
        std::string error;
        EXPECT_FALSE(compileNetwork(c.whole ? inputs(c.description) : switchInputs(c.description), out, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(out.assetsJson, "untouched");
    }
}

TEST_F(Compiled, TheCoverageListsPassThroughsAndDormantTransitions)
{
    EXPECT_NE(m_out.coverage.find("dormant 10 Jump_Idle (a transition between states the machine does not have)"),
              std::string::npos)
        << m_out.coverage;
    EXPECT_NE(m_out.coverage.find("dormant 16 Walk|OperatorRandomFloat1"), std::string::npos);
    EXPECT_NE(m_out.coverage.find("pass-through 7 Walk|BlendN1 (plays its first child)"), std::string::npos);
    EXPECT_EQ(m_out.coverage.find(" 8 "), std::string::npos);
    EXPECT_EQ(m_out.coverage.find(" 15 "), std::string::npos);
}

// A node that never plays takes the first reason matching its path and the
// compiler's own cause; one no reason explains, and a reason explaining
// none, are told by name.
TEST(NetworkCompilerDormantReasons, EachDormantNodeTakesTheFirstReasonMatchingItsPathAndCause)
{
    struct Case
    {
        const char* name;
        const char* reasons;
        std::vector<std::string> lines; // coverage lines expected
        std::vector<std::string> unexplained;
        std::vector<std::string> unused;
    };
    const std::string states = "dormant 10 Jump_Idle (a transition between states the machine does not have): ";
    const std::string op = "dormant 16 Walk|OperatorRandomFloat1 (an operator the description does not compute): ";
    const Case cases[] = {
        {"by path and cause, first match first", "# notes\n\nJump_*\tstates\tno jump is built\n*\t*\tthe rest\n",
         {states + "no jump is built", op + "the rest"}, {}, {}},
        {"a cause that is not the node's", "Jump_*\trequest\tnever this\n*\t*\tthe rest\n",
         {states + "the rest", op + "the rest"}, {}, {"test_dormant.txt:1: Jump_* (request)"}},
        {"a node no reason explains", "Jump_Idle\t*\tno jump is built\r\n",
         {states + "no jump is built", op + "no reason given"},
         {"Walk|OperatorRandomFloat1 (an operator the description does not compute)"}, {}},
        {"a reason behind another", "*\toperator\tany operator\nWalk|*\toperator\tshadowed\nJump*\t*\tjump\n",
         {states + "jump", op + "any operator"}, {}, {"test_dormant.txt:2: Walk|* (operator)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompileInputs in = inputs();
        in.dormantReasons = {"test_dormant.txt", c.reasons};
        CompileOutput out;
        std::string error;
        ASSERT_TRUE(compileNetwork(in, out, error)) << error;
        for (const std::string& line : c.lines)
            EXPECT_NE(out.coverage.find(line + "\n"), std::string::npos) << line << "\n" << out.coverage;
        EXPECT_EQ(out.unexplained, c.unexplained);
        EXPECT_EQ(out.unusedReasons, c.unused);
    }
    // Without a list the report is as it was, and nothing is told.
    CompileOutput plain;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(), plain, error)) << error;
    EXPECT_NE(plain.coverage.find(op.substr(0, op.size() - 2) + "\n"), std::string::npos) << plain.coverage;
    EXPECT_TRUE(plain.unexplained.empty());
    EXPECT_TRUE(plain.unusedReasons.empty());
    // A node over others, none of which plays, has a cause of its own.
    std::string description = kDescription;
    description.replace(description.find("\"\": {"), 0, "\"Mix\": {\"machine\": false}, ");
    CompileInputs mixed = inputs(description, std::string(kNodes) + "17 - Mix\n18 - Mix|OperatorRandomFloat2\n");
    mixed.dormantReasons = {"test_dormant.txt", "Mix\tunplayed\tnothing mixes\n*\t*\tthe rest\n"};
    CompileOutput out;
    ASSERT_TRUE(compileNetwork(mixed, out, error)) << error;
    EXPECT_NE(out.coverage.find("dormant 17 Mix (nothing beneath it plays): nothing mixes\n"), std::string::npos)
        << out.coverage;
    EXPECT_TRUE(out.unusedReasons.empty());
    // So has a clip compiled beside a state's own that nothing plays: the
    // game may still sample it, but no state, blend or switch takes it.
    CompileInputs spare = inputs(kDescription, std::string(kNodes) + "17 - Idle|_00006_Yawn\n");
    spare.dormantReasons = {"test_dormant.txt", "Idle|*\tunwired\tno idle variant is asked for\n*\t*\tthe rest\n"};
    CompileOutput unwired;
    ASSERT_TRUE(compileNetwork(spare, unwired, error)) << error;
    EXPECT_NE(unwired.coverage.find("dormant 17 Idle|_00006_Yawn (a clip no state, blend or switch plays): no idle "
                                    "variant is asked for\n"),
              std::string::npos)
        << unwired.coverage;
    EXPECT_EQ(unwired.coverage.find("dormant 4 "), std::string::npos) << unwired.coverage;
    EXPECT_TRUE(unwired.unusedReasons.empty());
}

TEST(NetworkCompilerDormantReasons, ABadReasonIsRefusedWithItsLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Jump*\tstates\n", "test_dormant.txt:1: a reason is PATTERN, CAUSE and REASON, separated by tabs"},
        {"# a note\nJump*\tstates\tone\ttwo\n", "test_dormant.txt:2: a reason is PATTERN, CAUSE and REASON"},
        {"Jump*\tcolour\tred\n", "test_dormant.txt:1: unknown cause \"colour\" (one of states, request, machine,"},
        {"\tstates\tno pattern\n", "test_dormant.txt:1: a reason needs a pattern and words"},
        {"Jump*\tstates\t\n", "test_dormant.txt:1: a reason needs a pattern and words"},
        {"Jump*\tstates\tone\nJump*\tstates\ttwo\n", "test_dormant.txt:2: \"Jump*\" (states) is given on line 1 already"},
    };
    for (const auto& [text, message] : cases)
    {
        SCOPED_TRACE(text);
        CompileInputs in = inputs();
        in.dormantReasons = {"test_dormant.txt", text};
        CompileOutput out;
        out.assetsJson = "untouched";
        std::string error;
        EXPECT_FALSE(compileNetwork(in, out, error));
        EXPECT_EQ(error.rfind(message, 0), 0u) << error;
        EXPECT_EQ(out.assetsJson, "untouched");
    }
}

TEST_F(Compiled, TheBundleWritesAndTheSameInputsGiveTheSameBytes)
{
    // The writer resolves the physics and behaviour functions as the game
    // registers them.
    TavKinetra::Initialise(nullptr);
    KinetraTools::Bytes first, second;
    std::string error;
    ASSERT_TRUE(KinetraTools::writeBundleFromJson(m_out.assetsJson, first, error)) << error;
    CompileOutput again;
    ASSERT_TRUE(compileNetwork(inputs(), again, error)) << error;
    EXPECT_EQ(again.assetsJson, m_out.assetsJson);
    ASSERT_TRUE(KinetraTools::writeBundleFromJson(again.assetsJson, second, error)) << error;
    EXPECT_EQ(first, second);
    TavKinetra::Shutdown();
}

// A character with a body: its behaviours are nodes of their own, named
// after the behaviour; a grouper gathers the behaviours of its group (and
// the machines beside them), and a state whose output lies in a group
// beneath it plays that group:
//   ""                                 the top machine (entry 1)
//   Stand                              a state: its clip
//   Held|Layers|BehaviourGrouper       Held's output: Animate1, Balance2, then Arms
//   Held|Layers|Arms                   a machine over two behaviours, Up_Down on "Down"
//   AS_Grab_Held                       from any state (named by its group), on "Held"
std::string bodyAssets()
{
    std::string assets = kAssets;
    assets.insert(assets.find("],\n \"clips\""), ",\n {\"id\": 230, \"bodyDef\": {}}");
    return assets;
}
const char* const kBodyNodes = R"(0 - net
1 -
2 - Stand|_00001_Idle
3 - Held|Layers|BehaviourGrouper
4 - Held|Layers|Balance2
5 - Held|Layers|Animate1
6 - Held|Layers|Arms
7 - Held|Layers|Arms|Up|Writhe1
8 - Held|Layers|Arms|Down|LegsPedal1
9 - Held|Layers|Arms|Up_Down
10 - Held|Layers|OperatorRampFloat1
11 - AS_Grab_Held
12 - Held_Stand
)";

CompileInputs bodyInputs(const std::string& assets, bool withBody = true)
{
    CompileInputs in;
    in.description = {"Body.json", withBody ? R"({"rig": "Object", "clips": [{"match": "*", "clip": "rest"}],
                                       "transitions": [{"match": "Held_Stand", "request": "Stand", "duration": 0},
                                                       {"match": "*|Up_Down", "clipEnd": true}]})"
                                            : R"({"rig": "Object", "clips": [{"match": "*", "clip": "rest"}]})"};
    in.nodes = {"body_nodes.txt", kBodyNodes};
    in.requests = {"body_requests.txt", "0 - Held\n1 - Down\n2 - Stand\n"};
    in.assets = {"body.assets.json", assets};
    return in;
}

// The body's network with the behaviours given (the items of its
// "behaviours" list).
CompileInputs bodyWithBehaviours(const std::string& behaviours)
{
    CompileInputs in = bodyInputs(bodyAssets());
    std::string description = in.description.text;
    description.insert(description.size() - 1, R"(, "behaviours": [)" + behaviours + "]");
    in.description.text = description;
    return in;
}

// The compiled assets as a JSON tree; null, with the failure recorded, when
// the network does not compile or its assets do not parse.
Tree compiledAssets(const CompileInputs& in)
{
    CompileOutput out;
    std::string error;
    if (!compileNetwork(in, out, error)) {
        ADD_FAILURE() << error;
        return Tree();
    }
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    if (!tree)
        ADD_FAILURE() << message;
    return tree;
}

// A machine that hands the body between a clip and behaviours (the top
// machine: Stand's clip, Held's behaviours) ends the runtime's upward search
// from a physical node for the transition whose weight fades in the root the
// body gives (flag 0x0010): as Held takes over, AS_Grab_Held's weight. A
// machine over behaviours alone (Arms) hands nothing over and is not
// flagged, so the search from its behaviours goes on past it; without a
// body there are no behaviours, and no machine is flagged.
TEST(NetworkCompilerBehaviours, AMachineHandingTheBodyFromAClipToBehavioursEndsTheWeightSearch)
{
    for (const bool withBody : {true, false})
    {
        SCOPED_TRACE(withBody ? "with a body" : "without one");
        Tree tree = compiledAssets(withBody ? bodyInputs(bodyAssets()) : bodyInputs(kAssets, false));
        ASSERT_TRUE(tree);
        yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
        auto node = [&](int i) { return at(net, {"nodes", std::to_string(i).c_str()}); };
        EXPECT_EQ(integer(at(node(1), {"flags"})), withBody ? 0x10 : -1);
        const long long arms = integer(at(node(6), {"flags"}));
        EXPECT_TRUE(arms < 0 || (arms & 0x10) == 0) << arms;
        if (withBody)
        {
            EXPECT_EQ(integer(at(node(6), {"type"})), integer(at(node(1), {"type"})));
            EXPECT_EQ(integer(at(node(11), {"flags"})), 0x8);
        }
    }
}

// A transition between two states named by their clips' numbers is the
// machine's transition, though its name starts like a clip's: a leaf named
// SOURCE_DESTINATION after two of its siblings, a copy with a digit more.
TEST(NetworkCompilerTransitions, ATransitionNamedAfterNumberedStatesIsNoClip)
{
    const std::string nodes = std::string(kNodes) + "17 - Sub|_00006_C|_00006_C\n18 - Sub|_00006_C_B\n19 - Sub|_00006_C_B1\n";
    Tree tree = compiledAssets(inputs(withTransition("{\"match\": \"Sub|_00006_C_B*\", \"clipEnd\": true}, "), nodes));
    ASSERT_TRUE(tree);
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    for (const char* n : {"18", "19"})
    {
        SCOPED_TRACE(n);
        EXPECT_EQ(integer(at(net, {"nodes", n, "type"})), 402);
        EXPECT_EQ(integers(at(net, {"nodes", n, "children"})), (std::vector<long long>{17, 13}));
    }
}

TEST(NetworkCompilerBehaviours, BehavioursByNameGatheredByTheirGrouper)
{
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(bodyInputs(bodyAssets()), out, error)) << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    auto node = [&](int i) { return at(net, {"nodes", std::to_string(i).c_str()}); };

    // Each lists every animation input its behaviour takes, none connected
    // (0xFFFF): the runtime feeds those from the body's default pose, so a
    // Balance on its own still balances in a standing pose.
    constexpr long long kNone = 0xFFFF;
    const struct
    {
        int node;
        long long behaviour;
        std::vector<long long> inputs;
    } behaviours[] = {{4, 5, {kNone, kNone}}, {5, 1, {kNone}}, {7, 25, {kNone}}, {8, 17, {}}};
    for (const auto& b : behaviours)
    {
        EXPECT_EQ(integer(at(node(b.node), {"type"})), 117) << b.node;
        EXPECT_EQ(integer(at(node(b.node), {"attribs", "0", "behaviourSetup", "behaviourID"})), b.behaviour) << b.node;
        EXPECT_EQ(integers(at(node(b.node), {"attribs", "0", "behaviourSetup", "inputs"})), b.inputs) << b.node;
        // Without parameters of its own (Balance has some) the behaviour keeps
        // the library's defaults.
        if (b.behaviour != 5)
        {
            EXPECT_EQ(at(node(b.node), {"attribs", "1", "behaviourParameters"})->u.object.len, 0u) << b.node;
        }
    }
    // The grouper: its behaviours in name order, then the machine beside them;
    // it asks its first active child for what it generates.
    EXPECT_EQ(integers(at(node(3), {"children"})), (std::vector<long long>{5, 4, 6}));
    EXPECT_STREQ(YAJL_GET_STRING(at(node(3), {"findGeneratingNode"})),
                 "nodeBehaviourGrouperFindGeneratingNodeForSemantic");
    EXPECT_EQ(integer(at(node(10), {"type"})), 1); // an operator joins no grouper

    // The top machine: Stand, Held (its grouper), then the transitions.
    yajl_val sm = at(node(1), {"attribs", "0", "stateMachine"});
    EXPECT_EQ(integers(at(node(1), {"children"})), (std::vector<long long>{2, 3, 11, 12}));
    EXPECT_EQ(integers(at(node(11), {"children"})), (std::vector<long long>{3, 3}));
    EXPECT_EQ(integer(at(sm, {"anyState", "exits", "0", "to"})), 2);
    const long long any = integer(at(sm, {"anyState", "exits", "0", "conditions", "0"}));
    EXPECT_EQ(integer(at(sm, {"conditions", std::to_string(any).c_str(), "message", "id"})), 0);
    EXPECT_EQ(YAJL_GET_DOUBLE(at(node(12), {"attribs", "0", "transit", "duration"})), 0.0);
    // The machine over behaviours; Up_Down when Up's clip comes to its end:
    // its fraction position (semantic 4) crossing 0.98, found below the state.
    EXPECT_EQ(integers(at(node(6), {"children"})), (std::vector<long long>{7, 8, 9}));
    EXPECT_EQ(integer(at(node(9), {"type"})), 402);
    yajl_val end = at(node(6), {"attribs", "0", "stateMachine", "conditions", "0", "raw"});
    EXPECT_EQ(integer(at(end, {"type"})), 603);
    const std::vector<long long> bytes = integers(at(end, {"parameters"}));
    ASSERT_EQ(bytes.size(), 16u);
    EXPECT_EQ(std::vector<long long>(bytes.begin(), bytes.begin() + 6), (std::vector<long long>{255, 255, 255, 255, 4, 0}));
    float fraction = 0;
    const uint8_t raw[4] = {uint8_t(bytes[12]), uint8_t(bytes[13]), uint8_t(bytes[14]), uint8_t(bytes[15])};
    std::memcpy(&fraction, raw, 4);
    EXPECT_FLOAT_EQ(fraction, 0.98f);

    // Without a body the same names are pass-throughs that play nothing.
    ASSERT_TRUE(compileNetwork(bodyInputs(kAssets, false), out, error)) << error;
    EXPECT_NE(out.coverage.find("dormant 5 Held|Layers|Animate1"), std::string::npos) << out.coverage;
    EXPECT_NE(out.coverage.find("dormant 11 AS_Grab_Held (a transition between states the machine does not have)"),
              std::string::npos)
        << out.coverage;
}

// The joints drive is the keyframe drive with the joint motors beside it
// (method 5); a freeze is a leaf that replays the network's last pose, and a
// path with entries beneath it, or a clip, is no freeze.
TEST(NetworkCompilerBehaviours, AJointsDriveHoldsTheJointsAndAFreezeIsALeaf)
{
    Tree tree = compiledAssets(bodyWithBehaviours(R"({"node": "Held|Layers|Animate1", "drive": "joints", "input": "Held|Layers|Arms"})"));
    ASSERT_TRUE(tree);
    yajl_val drive = at(tree.get(), {"assets", "3", "networkDef", "nodes", "5"});
    EXPECT_EQ(integer(at(drive, {"type"})), 200);
    EXPECT_EQ(integer(at(drive, {"attribs", "0", "physicsNode", "method"})), 5);
    EXPECT_EQ(integer(at(drive, {"attribs", "0", "physicsNode", "rootControl"})), 1);
    EXPECT_GT(integer(at(drive, {"attribs", "1", "physicsNodeSet", "driveStrength"})), 1);

    for (const char* path : {"Held|Layers|Arms", "Stand|_00001_Idle", "Held|Nothing"})
    {
        CompileInputs refused = bodyInputs(bodyAssets());
        std::string text = refused.description.text;
        text.insert(text.size() - 1, std::string(R"(, "freezes": [")") + path + "\"]");
        refused.description.text = text;
        CompileOutput none;
        std::string error;
        EXPECT_FALSE(compileNetwork(refused, none, error)) << path;
        EXPECT_NE(error.find("$.freezes[0]"), std::string::npos) << error;
    }
}

// A keyframe drive (or a machine of them) beside behaviours in a grouper
// comes first, whatever the names: the drive holding the body onto its
// animation gives the pose and the root (a root kept from the drive's own
// motion), not a behaviour's root read off the body, about which the held
// pose would carry the body away.
TEST(NetworkCompilerBehaviours, AGrouperPutsItsDriveBeforeItsBehaviours)
{
    Tree tree = compiledAssets(bodyWithBehaviours(R"({"node": "Held|Layers|Balance2", "drive": "keyframe", "input": "Held|Layers|Arms"})"));
    ASSERT_TRUE(tree);
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    EXPECT_EQ(integer(at(net, {"nodes", "4", "type"})), 200);
    EXPECT_EQ(integers(at(net, {"nodes", "3", "children"})), (std::vector<long long>{4, 5}));
}

// A keyframe drive is a physics node (type 200) over its input, rooted on
// the body (root control 1), that gives the parts velocities onto the pose
// (method 2, colliding). A drive needs an input and is no behaviour besides.
TEST(NetworkCompilerBehaviours, AKeyframeDriveIsAPhysicsNodeDrivingTheBodyOntoItsInput)
{
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(
                    bodyWithBehaviours(R"({"node": "Held|Layers|Animate1", "drive": "keyframe", "input": "Held|Layers|Arms"})"),
                    out, error))
        << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    yajl_val drive = at(net, {"nodes", "5"});
    EXPECT_EQ(integer(at(drive, {"type"})), 200);
    EXPECT_EQ(integer(at(drive, {"children", "0"})), 6);
    EXPECT_EQ(integer(at(drive, {"attribs", "0", "physicsNode", "method"})), 2);
    EXPECT_EQ(integer(at(drive, {"attribs", "0", "physicsNode", "rootControl"})), 1);
    EXPECT_TRUE(YAJL_IS_TRUE(at(drive, {"attribs", "0", "physicsNode", "hasInput"})));
    EXPECT_TRUE(YAJL_IS_TRUE(at(drive, {"attribs", "0", "physicsNode", "collision"})));
    EXPECT_NE(out.assetsJson.find(R"("nodePhysicsQueueUpdateTransformsPrePhysics")"), std::string::npos);
    EXPECT_NE(out.assetsJson.find(R"("nodeType": 200)"), std::string::npos);

    for (const char* rule : {R"({"node": "Held|Layers|Animate1", "drive": "keyframe"})",
                             R"({"node": "Held|Layers|Animate1", "drive": "keyframe", "behaviour": 5, "input": "Held|Layers|Arms"})",
                             R"({"node": "Held|Layers|Animate1", "drive": "kinematic", "input": "Held|Layers|Arms"})"})
    {
        CompileInputs refused = bodyInputs(bodyAssets());
        std::string text = refused.description.text;
        text.insert(text.size() - 1, std::string(R"(, "behaviours": [)") + rule + "]");
        refused.description.text = text;
        CompileOutput out;
        std::string error;
        EXPECT_FALSE(compileNetwork(refused, out, error)) << rule;
        EXPECT_NE(error.find("$.behaviours[0]"), std::string::npos) << error;
    }
}

// The soft drive is the keyframe drive (method 2 about the body's root)
// whose bounds on a part's change of velocity are a tenth of the keyframe
// drive's: the body yields to a push and comes back over many steps.
TEST(NetworkCompilerBehaviours, ASoftDriveIsTheKeyframeDriveWithATenthOfItsBounds)
{
    const auto compiled = [](const char* drive, double& linear, double& angular, int& method, int& root) {
        Tree tree = compiledAssets(bodyWithBehaviours(std::string(R"({"node": "Held|Layers|Animate1", "drive": ")") +
                                                      drive + R"(", "input": "Held|Layers|Arms"})"));
        ASSERT_TRUE(tree);
        yajl_val node = at(tree.get(), {"assets", "3", "networkDef", "nodes", "5"});
        ASSERT_EQ(integer(at(node, {"type"})), 200);
        EXPECT_EQ(integer(at(node, {"children", "0"})), 6);
        method = static_cast<int>(integer(at(node, {"attribs", "0", "physicsNode", "method"})));
        root = static_cast<int>(integer(at(node, {"attribs", "0", "physicsNode", "rootControl"})));
        linear = YAJL_GET_DOUBLE(at(node, {"attribs", "1", "physicsNodeSet", "maxLinearAcceleration"}));
        angular = YAJL_GET_DOUBLE(at(node, {"attribs", "1", "physicsNodeSet", "maxAngularAcceleration"}));
    };
    double hardLinear = 0, hardAngular = 0, softLinear = 0, softAngular = 0;
    int hardMethod = 0, hardRoot = 0, softMethod = 0, softRoot = 0;
    compiled("keyframe", hardLinear, hardAngular, hardMethod, hardRoot);
    compiled("soft", softLinear, softAngular, softMethod, softRoot);
    EXPECT_EQ(softMethod, 2);
    EXPECT_EQ(softMethod, hardMethod);
    EXPECT_EQ(softRoot, 1);
    EXPECT_GT(softLinear, 0.0);
    EXPECT_GT(softAngular, 0.0);
    EXPECT_DOUBLE_EQ(softLinear * 10.0, hardLinear);
    EXPECT_DOUBLE_EQ(softAngular * 10.0, hardAngular);
}

// Drives may share their input: it keeps the first drive as its parent and
// both list it. A behaviour over another's input is refused.
TEST(NetworkCompilerBehaviours, DrivesShareAnInputABehaviourDoesNot)
{
    const auto inputs = [](const char* second) {
        return bodyWithBehaviours(
            std::string(R"({"node": "Held|Layers|Animate1", "drive": "keyframe", "input": "Held|Layers|Arms"}, )") + second);
    };
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(R"({"node": "Held|Layers|Balance2", "drive": "soft", "input": "Held|Layers|Arms"})"),
                               out, error))
        << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    EXPECT_EQ(integer(at(net, {"nodes", "5", "children", "0"})), 6);
    EXPECT_EQ(integer(at(net, {"nodes", "4", "children", "0"})), 6);
    EXPECT_EQ(integer(at(net, {"nodes", "6", "parent"})), 5);

    CompileOutput none;
    EXPECT_FALSE(compileNetwork(inputs(R"({"node": "Held|Layers|Balance2", "behaviour": 5, "input": "Held|Layers|Arms"})"),
                                none, error));
    EXPECT_NE(error.find("$.behaviours[1].input"), std::string::npos) << error;
}

// A behaviour's control values: every slot gets a pin, the integer slots
// first, so the runtime's packing in pin order puts each parameter in the
// slot named; slots no input names get pins nothing feeds and keep their
// starting values.
CompileInputs controlInputs(const std::string& controls)
{
    CompileInputs in = bodyInputs(bodyAssets());
    in.nodes.text = std::string(kBodyNodes) + "13 - ControlParameters|On\n14 - ControlParameters|Edge\n15 - ControlParameters|Amount\n";
    std::string text = in.description.text;
    text.insert(text.size() - 1, R"(, "parameters": {"bool": ["ControlParameters|On"], "vector3": ["ControlParameters|Edge"]},
                                  "behaviourControls": [)" + controls + "]");
    in.description.text = text;
    return in;
}

// A Balance node carries every float its behaviour reads: the values the
// description or the library gives, then the record's own values at
// creation, so its balance and readiness poses weigh their limbs as the
// record's copies of the twelve weights start (the poses' weights stayed 0,
// their last message values missing).
TEST(NetworkCompilerBehaviours, BalanceNodesCarryEveryFloatTheirBehaviourReads)
{
    const struct
    {
        const char* name;
        CompileInputs in;
        float assistOrientation; // control float 19, as given
    } cases[] = {
        {"the library's values", bodyInputs(bodyAssets()), 1.0f},
        {"the description's values",
         controlInputs(R"({"node": "Held|Layers|Balance2", "ints": [0, 0, 0],
                           "floats": [0, 0, 0, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0.25, 1], "inputs": []})"),
         0.25f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompileOutput out;
        std::string error;
        ASSERT_TRUE(compileNetwork(c.in, out, error)) << error;
        char message[256];
        Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
        ASSERT_TRUE(tree) << message;
        yajl_val node = at(tree.get(), {"assets", "3", "networkDef", "nodes", "4"});
        ASSERT_EQ(integer(at(node, {"attribs", "0", "behaviourSetup", "behaviourID"})), 5);
        yajl_val parameters = at(node, {"attribs", "1", "behaviourParameters"});
        yajl_val list = at(parameters, {"floats"});
        ASSERT_TRUE(list && YAJL_IS_ARRAY(list));
        std::vector<float> floats;
        for (size_t i = 0; i < list->u.array.len; ++i)
        {
            yajl_val v = list->u.array.values[i];
            ASSERT_TRUE(YAJL_IS_NUMBER(v)) << i;
            floats.push_back(static_cast<float>(YAJL_GET_DOUBLE(v)));
        }
        ASSERT_EQ(floats.size(), 91u);
        std::vector<int32_t> ints;
        for (long long v : integers(at(parameters, {"ints"})))
            ints.push_back(static_cast<int32_t>(v));
        const QMBipedBehaviours::BehaviourParamArrays arrays{ints.data(), static_cast<uint32_t>(ints.size()), floats.data(),
                                                            static_cast<uint32_t>(floats.size())};
        QMBipedBehaviours::BalanceBehaviourData balance;
        EXPECT_TRUE(balance.updateFromControlParams(arrays));
        balance.updateFromMessageParams(arrays);
        EXPECT_FLOAT_EQ(balance.assistOrientationStrength, c.assistOrientation);
        const float balanceWeights[6] = {0.3f, 0.3f, 1.0f, 1.0f, 1.0f, 1.0f};
        const float readinessWeights[6] = {1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        for (int limb = 0; limb < 6; ++limb)
        {
            EXPECT_FLOAT_EQ(balance.balancePose.limbWeights[limb], balanceWeights[limb]) << limb;
            EXPECT_FLOAT_EQ(balance.readinessPose.limbWeights[limb], readinessWeights[limb]) << limb;
        }
        // The values between keep the record's, to the float.
        EXPECT_EQ(balance.assistanceStrength, 1.0f);
        EXPECT_EQ(balance.leanGain, 490.144f);
        EXPECT_EQ(balance.stepDirectionThreshold, -0.589532f);
        EXPECT_EQ(balance.minRotationZ, -45.0f);
        EXPECT_EQ(balance.stepParam16, 0.003486f);
    }
}

TEST(NetworkCompilerBehaviours, ControlInputsFeedTheSlotsTheyName)
{
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(controlInputs(R"({"node": "Held|Layers|Animate1", "ints": [0, 7], "floats": [2, 0, 0, 0, 0.5],
        "inputs": [{"int": 0, "parameter": "ControlParameters|On"}, {"float": 1, "parameter": "ControlParameters|Edge"},
                   {"float": 4, "parameter": "ControlParameters|Amount"}]})"),
                               out, error))
        << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val node = at(tree.get(), {"assets", "3", "networkDef", "nodes", "5"});
    yajl_val pins = at(node, {"inputCPs"});
    ASSERT_TRUE(YAJL_IS_ARRAY(pins));
    std::vector<std::vector<long long>> sources;
    for (size_t i = 0; i < pins->u.array.len; ++i)
        sources.push_back(integers(pins->u.array.values[i]));
    EXPECT_EQ(sources, (std::vector<std::vector<long long>>{{13, 0}, {0xFFFF, 0}, {0xFFFF, 0}, {14, 0}, {15, 0}}));
    yajl_val parameters = at(node, {"attribs", "1", "behaviourParameters"});
    // Bool, int; float, vector3 (slots 1 to 3), float.
    EXPECT_EQ(integers(at(parameters, {"inputSemantics"})), (std::vector<long long>{21, 24, 25, 26, 25}));
    EXPECT_EQ(integers(at(parameters, {"ints"})), (std::vector<long long>{0, 7}));
    EXPECT_EQ(at(parameters, {"floats"})->u.array.len, 5u);

    const struct
    {
        const char* rule;
        const char* why;
    } refused[] = {
        {R"({"node": "Stand|_00001_Idle", "inputs": []})", "is no behaviour node"},
        {R"({"node": "Held|Layers|Animate1", "ints": [0], "inputs": [{"int": 0, "parameter": "ControlParameters|Off"}]})",
         "no control parameter"},
        {R"({"node": "Held|Layers|Animate1", "floats": [0], "inputs": [{"float": 0, "parameter": "ControlParameters|On"}]})",
         "feeds an integer slot"},
        {R"({"node": "Held|Layers|Animate1", "floats": [0, 0, 0], "inputs": [{"float": 1, "parameter": "ControlParameters|Edge"}]})",
         "past the node's starting values"},
        {R"({"node": "Held|Layers|Animate1", "floats": [0, 0, 0, 0],
             "inputs": [{"float": 0, "parameter": "ControlParameters|Edge"}, {"float": 2, "parameter": "ControlParameters|Amount"}]})",
         "fed twice"},
        {R"({"node": "Held|Layers|Animate1", "ints": [0], "inputs": [{"parameter": "ControlParameters|On"}]})",
         "names its slot"},
    };
    for (const auto& c : refused)
    {
        CompileOutput none;
        EXPECT_FALSE(compileNetwork(controlInputs(c.rule), none, error)) << c.rule;
        EXPECT_NE(error.find("$.behaviourControls[0]"), std::string::npos) << error;
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

// Each fault: the description (or list) changed, and the message expected.
TEST(NetworkCompilerRefusals, FaultsNameTheFileThePathAndTheReason)
{
    struct Case
    {
        const char* name;
        std::string description;
        std::string nodes;
        const char* message;
    };
    auto edit = [](std::string text, const std::string& from, const std::string& to) {
        const size_t where = text.find(from);
        EXPECT_NE(where, std::string::npos) << from;
        if (where != std::string::npos)
            text.replace(where, from.size(), to);
        return text;
    };
    const std::string d = kDescription;
    const Case cases[] = {
        {"unknown key", edit(d, "\"rig\"", "\"colour\": 1, \"rig\""), kNodes, "Test.json: $: unknown key \"colour\""},
        {"rule matching nothing", edit(d, "\"*_Idle\"", "\"*_Run\""), kNodes,
         "Test.json: $.clips[0].match: the pattern \"*_Run\" matches no clip node"},
        {"clip the library lacks", edit(d, "\"spin.qsa\"", "\"dance\""), kNodes,
         "Test.json: $.clips[1].clip: the motion library has no clip (or clip file) \"dance\""},
        {"transition rule matching nothing", edit(d, "\"Walk_Idle\"", "\"Walk_Jump\""), kNodes,
         "Test.json: $.transitions[0].match: the pattern \"Walk_Jump\" matches no transition"},
        {"unknown request", edit(d, "\"Halt\"", "\"Brake\""), kNodes,
         "Test.json: $.transitions[0].request: no request \"Brake\""},
        {"initial state that is none", edit(d, "\"initial\": \"Idle\"", "\"initial\": \"Run\""), kNodes,
         ".initial: \"Run\" is not a playable state"},
        {"another rig", edit(d, "\"Object\"", "\"Biped\""), kNodes, "Test.json: $.rig: the description is for"},
        {"parameter pattern matching nothing", edit(d, "ControlParameters|Count", "ControlParameters|Size"), kNodes,
         "Test.json: $.parameters.int[0]: the pattern \"ControlParameters|Size\" matches no control parameter"},
        {"read entry left dormant", d, edit(kNodes, "10 - Jump_Idle", "10 r Jump_Idle"),
         "entry 10 \"Jump_Idle\" is read by the game but compiled as a pass-through"},
        {"dormant pattern matching nothing", edit(d, "\"rig\"", "\"dormant\": [\"Jump*\"], \"rig\""), kNodes,
         "Test.json: $.dormant[0]: the pattern \"Jump*\" matches no read pass-through"},
        {"two conditions for one transition", edit(d, "\"request\": \"Halt\"", "\"request\": \"Halt\", \"clipEnd\": true"),
         kNodes, "Test.json: $.transitions[0]: a transition waits for one of request, compare, clipEnd, endOf or dormant"},
        {"end of what is no clip", edit(d, "\"request\": \"Halt\"", "\"endOf\": \"Walk|BlendN1\""), kNodes,
         "Test.json: $.transitions[0].endOf: \"Walk|BlendN1\" is no clip"},
        {"list out of order", d, edit(kNodes, "5 - Walk|_00003_Walk", "6 - Walk|_00003_Walk"), "test_nodes.txt"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompileOutput out;
        out.assetsJson = "untouched";
        std::string error;
        EXPECT_FALSE(compileNetwork(inputs(c.description, c.nodes), out, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(error.rfind(c.nodes == kNodes ? "Test.json: $" : "test_nodes.txt", 0), 0u) << error;
        EXPECT_EQ(out.assetsJson, "untouched");
    }
}

// The command writes nothing when it refuses.
TEST(NetworkCompilerCommand, ARefusalWritesNothing)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("anim_network_compiler_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    const std::string command = std::string(ANIM_NETWORK_COMPILER_COMMAND) + " --description " +
                                write("Test.json", "{\"rig\": \"Object\", \"clips\": [], \"extra\": 1}") +
                                " --nodes " + write("n.txt", kNodes) + " --requests " + write("r.txt", kRequests) +
                                " --assets " + write("a.json", kAssets) + " --out " + (dir / "out.json").string() +
                                " 2>/dev/null";
    std::filesystem::remove(dir / "out.json");
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.json.partial"));
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

// The queuing table entries that carry a node's sampled events.
size_t CountSampledEventQueues(const std::string& assetsJson)
{
    size_t count = 0;
    for (size_t at = assetsJson.find("\"SAMPLED_EVENTS_BUFFER\""); at != std::string::npos;
         at = assetsJson.find("\"SAMPLED_EVENTS_BUFFER\"", at + 1))
        ++count;
    return count;
}

} // namespace

// Every clip, machine, transition, pass-through, behaviour and physics
// drive queues its sampled events on the way to the output (a behaviour
// without an input an empty list); an expectation may wait for one, given as
// its two user values.
TEST(NetworkCompilerEvents, MarkupEventsAreSampledUpToTheOutput)
{
    std::string description = kDescription;
    description.insert(description.size() - 1,
                       ", \"expectations\": [{\"name\": \"Event\", \"steps\": [{\"event\": [100, 0], \"frames\": 5}]}]");
    CompileOutput sampled;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(description), sampled, error)) << error;
    // Clip, behaviour, machine, transit, pass-through, behaviour over an
    // input, blend, feather blend, mirror, row blend, grid blend, single
    // frame, additive blend, physics drive, freeze and the blend whose ends
    // play alone.
    EXPECT_EQ(CountSampledEventQueues(sampled.assetsJson), 16u);
    EXPECT_NE(sampled.expectations.find("\"event\""), std::string::npos) << sampled.expectations;
    EXPECT_NE(sampled.expectations.find("100"), std::string::npos) << sampled.expectations;

    std::string wrong = description;
    wrong.replace(wrong.find("[100, 0]"), 8, "[100]");
    CompileOutput refused;
    EXPECT_FALSE(compileNetwork(inputs(wrong), refused, error));
    EXPECT_NE(error.find("two user values"), std::string::npos) << error;
}

namespace {

// A blend rule and what its refusal says.
struct BlendRefusal
{
    const char* blend;
    const char* refusal;
};

// The compiled description writes a bundle.
void ExpectTheBundleWrites(const CompileOutput& out)
{
    std::string error;
    TavKinetra::Initialise(nullptr);
    KinetraTools::Bytes bytes;
    EXPECT_TRUE(KinetraTools::writeBundleFromJson(out.assetsJson, bytes, error)) << error;
    TavKinetra::Shutdown();
}

// The inputs are refused with `refusal` in the error and nothing written.
void ExpectRefused(const CompileInputs& in, const char* refusal)
{
    CompileOutput out;
    out.assetsJson = "untouched";
    std::string error;
    EXPECT_FALSE(compileNetwork(in, out, error)) << refusal;
    EXPECT_NE(error.find(refusal), std::string::npos) << error;
    EXPECT_EQ(out.assetsJson, "untouched");
}

std::string blendDescription(const char* blend)
{
    std::string description = kDescription;
    description.insert(description.size() - 1,
                       std::string(R"(, "wiring": [{"node": "Walk|BlendN1", "children": ["Walk|_00002_Amble", "Walk|_00003_Walk"],
                                       "blend": )") + blend + "}]");
    return description;
}

} // namespace

// A blend named by the wiring is the runtime's blend: both children play
// (their poses mixed, both children's sampled events passed on), by its
// control parameter through its two child weights, or by a fixed weight; with
// bone weights a feather blend over the rig's joints.
TEST(NetworkCompilerBlends, ABlendPlaysBothChildrenByItsWeight)
{
    const struct
    {
        const char* blend;
        long long type;
        std::vector<double> childWeights;
        std::vector<long long> inputCP; // empty: a fixed weight
        const char* update;
        const char* poses;
        std::vector<double> boneWeights;
        const char* events;
    } cases[] = {
        // A blend wholly on one child passes only that child's events on: the
        // other, at weight 0, contributes nothing and fires none of its marks.
        {R"({"parameter": "ControlParameters|Speed", "weights": [0, 2]})", 107, {0, 2}, {1, 0},
         "nodeBlend2UpdateConnections", "nodeBlend2QueueBlend2TransformBuffsInterpAttInterpPos", {},
         "nodeBlend2OptQueueSampledEventsBuffers"},
        // Its ends played alone: the other child is not played there at all.
        {R"({"parameter": "ControlParameters|Speed", "weights": [0, 2], "endsAlone": true})", 107, {0, 2}, {1, 0},
         "nodeBlend2OptUpdateConnectionsInterp", "nodeBlend2OptQueueBlend2TransformBuffsInterpAttInterpPos", {},
         "nodeBlend2OptQueueSampledEventsBuffers"},
        {R"({"weight": 0.5})", 107, {0, 2}, {}, "nodeBlend2UpdateConnectionsFixBlendWeight",
         "nodeBlend2QueueBlend2TransformBuffsInterpAttInterpPos", {}, "nodeBlend2OptQueueSampledEventsBuffers"},
        // A feather blend's first child still shapes the joints the weights
        // leave it, whatever the blend weight: both children's events.
        {R"({"weight": 1, "boneWeights": {"Object": 0.25}})", 109, {0, 1}, {},
         "nodeBlend2UpdateConnectionsFixBlendWeight",
         "nodeFeatherBlend2QueueFeatherBlend2TransformBuffsInterpAttInterpPos", {0.25},
         "nodeBlend2QueueSampledEventsBuffers"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.blend);
        CompileOutput out;
        std::string error;
        ASSERT_TRUE(compileNetwork(inputs(blendDescription(c.blend)), out, error)) << error;
        char message[256];
        Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
        ASSERT_TRUE(tree) << message;
        yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
        yajl_val blend = at(net, {"nodes", "7"});
        EXPECT_EQ(integer(at(blend, {"type"})), c.type);
        EXPECT_EQ(integers(at(blend, {"children"})), (std::vector<long long>{6, 5}));
        EXPECT_EQ(integer(at(net, {"nodes", "5", "parent"})), 7);
        EXPECT_EQ(integers(at(blend, {"inputCPs", "0"})), c.inputCP);
        EXPECT_EQ(std::string(YAJL_GET_STRING(at(blend, {"updateConnections"}))), c.update);
        std::vector<double> childWeights, boneWeights;
        for (auto [index, list] : {std::pair{"0", &childWeights}, std::pair{"1", &boneWeights}})
            if (yajl_val array = at(blend, {"attribs", index, "floatArray"}))
                for (size_t i = 0; i < array->u.array.len; ++i)
                    list->push_back(YAJL_GET_DOUBLE(array->u.array.values[i]));
        EXPECT_EQ(childWeights, c.childWeights);
        EXPECT_EQ(boneWeights, c.boneWeights);
        // Its queuing table mixes the poses and passes both children's
        // events on.
        yajl_val table = at(net, {"queuingTables", std::to_string(integer(at(blend, {"queuingTable"}))).c_str()});
        EXPECT_EQ(std::string(YAJL_GET_STRING(at(table, {"TRANSFORM_BUFFER"}))), c.poses);
        EXPECT_EQ(std::string(YAJL_GET_STRING(at(table, {"SAMPLED_EVENTS_BUFFER"}))), c.events);
        EXPECT_EQ(out.coverage.find("BlendN1"), std::string::npos) << out.coverage;
        ExpectTheBundleWrites(out);
    }

    const BlendRefusal refused[] = {
        {R"({"weight": 0})", "$.wiring[0].blend.weight: a fixed blend weight lies above 0, up to 1"},
        {R"({"weight": 1.5})", "$.wiring[0].blend.weight"},
        {R"({})", "$.wiring[0].blend.weight: expected a number"},
        {R"({"parameter": "ControlParameters|Count", "weights": [0, 1]})",
         "$.wiring[0].blend.parameter: \"ControlParameters|Count\" is not a float control parameter"},
        {R"({"parameter": "ControlParameters|Speed", "weights": [0]})", "a blend has one child weight a child"},
        {R"({"weight": 1, "boneWeights": {"Tail": 1}})", "$.wiring[0].blend.boneWeights: the rig has no joint \"Tail\""},
        {R"({"parameter": "ControlParameters|Speed", "weights": [1, 1]})", "weights: a blend's child weights rise or fall"},
        {R"({"weight": 0.5, "endsAlone": true})", "$.wiring[0].blend.endsAlone: a blend whose ends play alone has two"},
        {R"({"weight": 1, "boneWeights": {"Object": 0.25}, "endsAlone": true})", "$.wiring[0].blend.endsAlone"},
    };
    for (const auto& c : refused)
        ExpectRefused(inputs(blendDescription(c.blend)), c.refusal);
}

namespace {

// kAssets with a left and a right arm under the one joint.
std::string sidedAssets()
{
    std::string assets = kAssets;
    const std::string rig = R"("boneNames": ["Object"],
   "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]}]})";
    assets.replace(assets.find(rig), rig.size(), R"("boneNames": ["Object", "lf_arm", "rt_arm"],
   "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]}, {"position": [0.1, 0, 0], "attitude": [0, 0, 0, 1]},
                {"position": [-0.1, 0, 0], "attitude": [0, 0, 0, 1]}]})");
    assets.replace(assets.find(R"("parents": [-1])"), 15, R"("parents": [-1, 0, 0])");
    return assets;
}

const char* const kMirrorNodes = R"(0 - net
1 - ControlParameters|Speed
2 -
3 - Idle|_00001_Idle
4 - Left|_00002_Turn
5 - Right|_00002_Turn
6 - Right|MirrorTransforms1
7 - Idle_Left
8 - Idle_Right
)";

} // namespace

// A mirror node over one child reflects it left for right: node 0 carries the
// rig's side pairs (lf_ with rt_) for it; on a rig without sides it stays a
// pass-through.
TEST(NetworkCompilerMirrors, AMirrorReflectsItsChildByTheRigsSides)
{
    CompileInputs in;
    in.description = {"Mirror.json", R"({"rig": "Object", "machines": {"": {"initial": "Idle"}},
      "clips": [{"match": "*", "clip": "rest"}],
      "transitions": [{"match": "Idle_Left", "request": "Walk"}, {"match": "Idle_Right", "request": "Halt"}]})"};
    in.nodes = {"mirror_nodes.txt", kMirrorNodes};
    in.requests = {"test_requests.txt", kRequests};
    in.assets = {"object.assets.json", sidedAssets()};
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(in, out, error)) << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    yajl_val mirror = at(net, {"nodes", "6"});
    EXPECT_EQ(integer(at(mirror, {"type"})), 138);
    EXPECT_EQ(integers(at(mirror, {"children"})), (std::vector<long long>{5}));
    yajl_val table = at(net, {"queuingTables", std::to_string(integer(at(mirror, {"queuingTable"}))).c_str()});
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(table, {"TRANSFORM_BUFFER"}))), "nodeMirrorQueueTransformBuff");
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(table, {"TRAJECTORY_DELTA_TRANSFORM"}))),
              "nodeMirrorQueueTrajectoryDeltaTransform");
    // Node 0's mapping: type 70, 64 bytes and one pair of 48, channels 1 and 2.
    yajl_val attribs = at(net, {"nodes", "0", "attribs"});
    ASSERT_TRUE(attribs && YAJL_IS_ARRAY(attribs));
    yajl_val mapping = at(attribs, {std::to_string(attribs->u.array.len - 1).c_str(), "fixed"});
    EXPECT_EQ(integer(at(mapping, {"type"})), 70);
    EXPECT_EQ(integer(at(mapping, {"size"})), 112);
    const std::vector<long long> payload = integers(at(mapping, {"payload"}));
    ASSERT_EQ(payload.size(), 96u);
    EXPECT_EQ(payload[20 - 16], 1);           // one pair
    EXPECT_EQ(payload[24 - 16], 64);          // at 64
    EXPECT_EQ(payload[64 + 32 - 16], 1);      // lf_arm
    EXPECT_EQ(payload[64 + 36 - 16], 2);      // rt_arm
    EXPECT_EQ(integer(at(net, {"semanticLookupTables", "0", "entries", "MIRRORED_ANIM_MAPPING"})),
              static_cast<long long>(attribs->u.array.len - 1));
    EXPECT_EQ(out.coverage.find("MirrorTransforms1"), std::string::npos) << out.coverage;
    TavKinetra::Initialise(nullptr);
    KinetraTools::Bytes bytes;
    EXPECT_TRUE(KinetraTools::writeBundleFromJson(out.assetsJson, bytes, error)) << error;
    TavKinetra::Shutdown();

    in.assets = {"object.assets.json", kAssets};
    ASSERT_TRUE(compileNetwork(in, out, error)) << error;
    EXPECT_NE(out.coverage.find("pass-through 6 Right|MirrorTransforms1 (plays its first child)"), std::string::npos)
        << out.coverage;
    EXPECT_EQ(out.assetsJson.find("MIRRORED_ANIM_MAPPING"), std::string::npos);
}

namespace {

// A rig with hips and a head under its root, for the closest-anim node's
// comparison.
std::string hipsAndHeadAssets()
{
    std::string assets = kAssets;
    const std::string rig = R"("boneNames": ["Object"],
   "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]}]})";
    assets.replace(assets.find(rig), rig.size(), R"("boneNames": ["Object", "Hip", "head"],
   "bindPose": [{"position": [0, 0, 0], "attitude": [0, 0, 0, 1]}, {"position": [0, 0.4, 0], "attitude": [0, 0, 0, 1]},
                {"position": [0, 0.3, 0], "attitude": [0, 0, 0, 1]}]})");
    assets.replace(assets.find(R"("parents": [-1])"), 15, R"("parents": [-1, 0, 1])");
    return assets;
}

const char* const kClosestNodes = R"(0 - net
1 - ControlParameters|Speed
2 -
3 - Idle|_00001_Idle
4 - Up|_00002_FromBack
5 - Up|_00003_FromFront
6 - Up|ClosestAnim1
7 - Idle_Up
)";

} // namespace

// A closest-anim node over its clips is the runtime's: it starts the clip
// whose first frame lies closest to the last pose, compared by the rig's
// hips and head, turns it to the body's heading and eases the body's pose
// into it. A rig without those joints keeps it a pass-through, and a network
// without one has no closest-anim table or lookup.
TEST(NetworkCompilerClosestAnim, AClosestAnimComparesItsClipsByTheRigsJointsAndTurnsToTheBody)
{
    CompileInputs in;
    in.description = {"Closest.json", R"({"rig": "Object", "machines": {"": {"initial": "Idle"}},
      "clips": [{"match": "*", "clip": "rest"}],
      "transitions": [{"match": "Idle_Up", "request": "Walk"}]})"};
    in.nodes = {"closest_nodes.txt", kClosestNodes};
    in.requests = {"test_requests.txt", kRequests};
    in.assets = {"object.assets.json", hipsAndHeadAssets()};
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(in, out, error)) << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    yajl_val closest = at(net, {"nodes", "6"});
    EXPECT_EQ(integer(at(closest, {"type"})), 141);
    EXPECT_EQ(integers(at(closest, {"children"})), (std::vector<long long>{4, 5}));
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(closest, {"updateConnections"}))), "nodeClosestAnimUpdateConnections");
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(closest, {"deleteInstance"}))), "nodeClosestAnimDeleteInstance");
    yajl_val table = at(net, {"queuingTables", std::to_string(integer(at(closest, {"queuingTable"}))).c_str()});
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(table, {"TRANSFORM_BUFFER"}))), "nodeClosestAnimQueueTransforms");
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(table, {"TRAJECTORY_DELTA_TRANSFORM"}))),
              "nodeClosestAnimQueueTrajectoryDeltaTransform");
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(table, {"TIME_POS"}))), "queuePassThroughChild0");
    yajl_val def = at(closest, {"attribs", "0", "closestAnim"});
    EXPECT_TRUE(YAJL_IS_TRUE(at(def, {"alignHeading"})));
    EXPECT_EQ(integer(at(def, {"matchedJointCount"})), 2);
    EXPECT_EQ(integer(at(def, {"candidateCount"})), 2);
    yajl_val joints = at(closest, {"attribs", "1", "closestAnimJoints"});
    EXPECT_EQ(integers(at(joints, {"joints"})), (std::vector<long long>{1, 2}));
    EXPECT_EQ(integers(at(joints, {"slots"})), (std::vector<long long>{0, 1}));
    bool lookup = false;
    yajl_val lookups = at(net, {"semanticLookupTables"});
    for (size_t i = 0; lookups && i < lookups->u.array.len; ++i)
        lookup = lookup || integer(at(lookups->u.array.values[i], {"nodeType"})) == 141;
    EXPECT_TRUE(lookup);
    EXPECT_EQ(out.coverage.find("ClosestAnim1"), std::string::npos) << out.coverage;
    TavKinetra::Initialise(nullptr);
    KinetraTools::Bytes bytes;
    EXPECT_TRUE(KinetraTools::writeBundleFromJson(out.assetsJson, bytes, error)) << error;
    TavKinetra::Shutdown();
    const size_t tables = at(net, {"queuingTables"})->u.array.len;

    in.assets = {"object.assets.json", kAssets};
    ASSERT_TRUE(compileNetwork(in, out, error)) << error;
    EXPECT_NE(out.coverage.find("pass-through 6 Up|ClosestAnim1 (plays its first child)"), std::string::npos)
        << out.coverage;
    EXPECT_EQ(out.assetsJson.find("\"nodeType\": 141"), std::string::npos);
    Tree plain(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(plain) << message;
    EXPECT_EQ(at(plain.get(), {"assets", "3", "networkDef", "queuingTables"})->u.array.len, tables - 1);
}

// A blend of more than two children is the runtime's row blend: the two
// children whose weights bracket its parameter play.
TEST(NetworkCompilerBlends, ARowOfChildrenBlendsByItsParameter)
{
    const char* const nodes = R"(0 - net
1 - ControlParameters|Speed
2 -
3 - Idle|_00001_Idle
4 - Walk|_00002_Slow
5 - Walk|_00003_Mid
6 - Walk|_00004_Fast
7 - Walk|BlendN1
8 - Idle_Walk
)";
    auto description = [](const char* weights) {
        return std::string(R"({"rig": "Object", "machines": {"": {"initial": "Idle"}},
          "clips": [{"match": "*", "clip": "rest"}], "transitions": [{"match": "Idle_Walk", "request": "Walk"}],
          "wiring": [{"node": "Walk|BlendN1", "children": ["Walk|_00002_Slow", "Walk|_00003_Mid", "Walk|_00004_Fast"],
                      "blend": {"parameter": "ControlParameters|Speed", "weights": )") + weights + "}}]}";
    };
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(description("[0, 1, 2]"), nodes), out, error)) << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val blend = at(tree.get(), {"assets", "3", "networkDef", "nodes", "7"});
    EXPECT_EQ(integer(at(blend, {"type"})), 111);
    EXPECT_EQ(integers(at(blend, {"children"})), (std::vector<long long>{4, 5, 6}));
    EXPECT_EQ(integers(at(blend, {"inputCPs", "0"})), (std::vector<long long>{1, 0}));
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(blend, {"updateConnections"}))), "nodeBlendNUpdateConnections");
    EXPECT_EQ(integers(at(blend, {"attribs", "0", "floatArray"})), (std::vector<long long>{0, 1, 2}));
    TavKinetra::Initialise(nullptr);
    KinetraTools::Bytes bytes;
    EXPECT_TRUE(KinetraTools::writeBundleFromJson(out.assetsJson, bytes, error)) << error;
    TavKinetra::Shutdown();

    for (const char* weights : {"[0, 1]", "[0, 2, 1]"})
    {
        out.assetsJson = "untouched";
        EXPECT_FALSE(compileNetwork(inputs(description(weights), nodes), out, error)) << weights;
        EXPECT_NE(error.find("$.wiring[0].blend.weights"), std::string::npos) << error;
        EXPECT_EQ(out.assetsJson, "untouched");
    }
}

// A blend by two parameters over a grid of positions is the runtime's grid
// blend: its children make the grid row by row, each at its row's position
// along the first parameter and its column's along the second; it plays the
// corners of the cell the two fall in (fewer on an edge or a grid point).
TEST(NetworkCompilerBlends, AGridOfChildrenBlendsTheCellItsTwoParametersFallIn)
{
    const char* const nodes = R"(0 - net
1 - ControlParameters|Speed
2 - ControlParameters|Count
3 - ControlParameters|Turn
4 -
5 - Idle|_00001_Idle
6 - Aim|_00002_LowNear
7 - Aim|_00003_LowFar
8 - Aim|_00004_MidNear
9 - Aim|_00005_MidFar
10 - Aim|_00006_HighNear
11 - Aim|_00007_HighFar
12 - Aim|BlendNxM1
13 - Idle_Aim
)";
    auto description = [](const char* blend) {
        return std::string(R"({"rig": "Object", "machines": {"": {"initial": "Idle"}},
          "parameters": {"int": ["ControlParameters|Count"]},
          "clips": [{"match": "*", "clip": "rest"}], "transitions": [{"match": "Idle_Aim", "request": "Walk"}],
          "wiring": [{"node": "Aim|BlendNxM1", "children": ["Aim|_00002_LowNear", "Aim|_00003_LowFar",
                      "Aim|_00004_MidNear", "Aim|_00005_MidFar", "Aim|_00006_HighNear", "Aim|_00007_HighFar"],
                      "blend": )") + blend + "}]}";
    };
    const char* const grid =
        R"({"parameters": ["ControlParameters|Speed", "ControlParameters|Turn"], "grid": [[0, 0.5, 1], [-1, 2]]})";
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(description(grid), nodes), out, error)) << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    yajl_val blend = at(net, {"nodes", "12"});
    EXPECT_EQ(integer(at(blend, {"type"})), 112);
    EXPECT_EQ(integers(at(blend, {"children"})), (std::vector<long long>{6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(integers(at(blend, {"inputCPs", "0"})), (std::vector<long long>{1, 0}));
    EXPECT_EQ(integers(at(blend, {"inputCPs", "1"})), (std::vector<long long>{3, 0}));
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(blend, {"updateConnections"}))), "nodeBlendNXMUpdateConnectionsOpt");
    yajl_val def = at(blend, {"attribs", "0", "blendGrid"});
    EXPECT_EQ(integer(at(def, {"a"})), 3);
    EXPECT_EQ(integer(at(def, {"b"})), 2);
    std::vector<double> x, y;
    for (auto [key, list] : {std::pair{"x", &x}, std::pair{"y", &y}})
        if (yajl_val array = at(def, {key}))
            for (size_t i = 0; i < array->u.array.len; ++i)
                list->push_back(YAJL_GET_DOUBLE(array->u.array.values[i]));
    EXPECT_EQ(x, (std::vector<double>{0, 0, 0.5, 0.5, 1, 1}));
    EXPECT_EQ(y, (std::vector<double>{-1, 2, -1, 2, -1, 2}));
    yajl_val table = at(net, {"queuingTables", std::to_string(integer(at(blend, {"queuingTable"}))).c_str()});
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(table, {"TRANSFORM_BUFFER"}))),
              "nodeBlendNXMOptQueueBlendTransformBuffsInterpAttInterpPos");
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(table, {"TRAJECTORY_DELTA_TRANSFORM"}))),
              "nodeBlendNXMOptQueueTrajectoryDeltaTransformInterpAttInterpPos");
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(table, {"SAMPLED_EVENTS_BUFFER"}))),
              "nodeBlendNXMQueueSampledEventsBuffers");
    EXPECT_EQ(out.coverage.find("BlendNxM1"), std::string::npos) << out.coverage;
    ExpectTheBundleWrites(out);

    const BlendRefusal refused[] = {
        {R"({"parameters": ["ControlParameters|Speed"], "grid": [[0, 0.5, 1], [0, 1]]})",
         "$.wiring[0].blend.parameters: a grid blend has two parameters"},
        {R"({"parameters": ["ControlParameters|Speed", "ControlParameters|Turn"], "grid": [[0, 0.5, 1, 1.5, 2, 3]]})",
         "$.wiring[0].blend.grid: a grid has positions along each of its two parameters"},
        {R"({"parameters": ["ControlParameters|Speed", "ControlParameters|Turn"], "grid": [[0, 1, 0.5], [0, 1]]})",
         "$.wiring[0].blend.grid[0]: a grid has two positions or more along a parameter, rising"},
        {R"({"parameters": ["ControlParameters|Speed", "ControlParameters|Turn"], "grid": [[0, 1, 2], [1]]})",
         "$.wiring[0].blend.grid[1]: a grid has two positions or more along a parameter, rising"},
        {R"({"parameters": ["ControlParameters|Speed", "ControlParameters|Turn"], "grid": [[0, 1], [0, 1]]})",
         "$.wiring[0].children: a grid blend has a child at each of its positions"},
        {R"({"parameters": ["ControlParameters|Speed", "ControlParameters|Count"], "grid": [[0, 0.5, 1], [0, 1]]})",
         "$.wiring[0].blend.parameters[1]: \"ControlParameters|Count\" is not a float control parameter"},
        {R"({"parameters": ["ControlParameters|Speed", "ControlParameters|Turn"], "grid": [[0, 0.5, 1], [0, 1]],
             "weight": 1})",
         "$.wiring[0].blend.parameters: a grid blend takes no other weights"},
    };
    for (const auto& c : refused)
        ExpectRefused(inputs(description(c.blend), nodes), c.refusal);
}

namespace {

// A pose held at a frame its parameter picks, turned through two operators
// (Turn + 180, then / 360), laid over a resting clip by an additive blend.
const char* const kFrameNodes = R"(0 - net
1 - ControlParameters|Turn
2 - ControlParameters|Count
3 - _00001_Pose
4 - SingleFrame1
5 - Add180
6 - Divide360
7 - _00002_Rest
8 - Blend2_1
)";

const char* const kFrameDescription = R"({"rig": "Object", "output": "Blend2_1",
 "parameters": {"int": ["ControlParameters|Count"]},
 "clips": [{"match": "*_Pose", "clip": "spin.qsa"}, {"match": "*", "clip": "rest"}],
 "wiring": [{"node": "Blend2_1", "children": ["_00002_Rest", "SingleFrame1"], "blend": {"weight": 1, "additive": true}},
            {"node": "SingleFrame1", "children": ["_00001_Pose"], "singleFrame": {"parameter": "Divide360"}}],
 "operators": [{"node": "Add180", "input": "ControlParameters|Turn", "add": 180},
               {"node": "Divide360", "input": "Add180", "divide": 360}]})";

std::string edited(std::string text, const std::string& from, const std::string& to)
{
    const size_t where = text.find(from);
    EXPECT_NE(where, std::string::npos) << from;
    if (where != std::string::npos)
        text.replace(where, from.size(), to);
    return text;
}

// The operation code and the constant of an operator's definition payload
// (the bytes after the attribute's header: vector constant, code, constant).
std::pair<long long, float> operation(yajl_val node)
{
    const std::vector<long long> payload = integers(at(node, {"attribs", "0", "fixed", "payload"}));
    if (payload.size() != 24)
        return {-1, 0.0f};
    uint32_t code = 0, bits = 0;
    for (int b = 0; b < 4; ++b)
    {
        code |= static_cast<uint32_t>(payload[16 + size_t(b)]) << (8 * b);
        bits |= static_cast<uint32_t>(payload[20 + size_t(b)]) << (8 * b);
    }
    float constant;
    std::memcpy(&constant, &bits, sizeof constant);
    return {code, constant};
}

} // namespace

// A single frame holds its one child at the fraction its parameter gives:
// it hands the child its time from its input (brought up to date as it is
// reached) and passes the rest through. Operators compute that input from
// a control parameter and from each other; an additive blend turns its
// first child's joints by its second's.
TEST(NetworkCompilerSingleFrames, ASingleFrameHoldsItsChildAtTheFractionItsOperatorsGive)
{
    CompileOutput out;
    std::string error;
    ASSERT_TRUE(compileNetwork(inputs(kFrameDescription, kFrameNodes), out, error)) << error;
    char message[256];
    Tree tree(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    yajl_val net = at(tree.get(), {"assets", "3", "networkDef"});
    auto table = [&](yajl_val node, const char* semantic) {
        yajl_val t = at(net, {"queuingTables", std::to_string(integer(at(node, {"queuingTable"}))).c_str(), semantic});
        return std::string(t && YAJL_IS_STRING(t) ? YAJL_GET_STRING(t) : "");
    };

    yajl_val frame = at(net, {"nodes", "4"});
    EXPECT_EQ(integer(at(frame, {"type"})), 127);
    EXPECT_EQ(integers(at(frame, {"children"})), (std::vector<long long>{3}));
    EXPECT_EQ(integer(at(net, {"nodes", "3", "parent"})), 4);
    EXPECT_EQ(integers(at(frame, {"inputCPs", "0"})), (std::vector<long long>{6, 0}));
    EXPECT_EQ(std::string(YAJL_GET_STRING(at(frame, {"updateConnections"}))), "nodeShareUpdateConnections1Child1InputCP");
    EXPECT_EQ(table(frame, "UPDATE_TIME_POS"), "nodeSingleFrameQueueUpdateTimePos");
    for (const char* passed : {"TRANSFORM_BUFFER", "SAMPLED_EVENTS_BUFFER", "SYNC_EVENT_TRACK"})
        EXPECT_EQ(table(frame, passed), "queuePassThroughChild0") << passed;

    const struct
    {
        int node;
        long long input;
        long long code;
        float constant;
    } operators[] = {{5, 1, 1, 180.0f}, {6, 5, 2, 360.0f}};
    for (const auto& o : operators)
    {
        SCOPED_TRACE(o.node);
        yajl_val node = at(net, {"nodes", std::to_string(o.node).c_str()});
        EXPECT_EQ(integer(at(node, {"type"})), 201);
        EXPECT_EQ(integers(at(node, {"inputCPs", "0"})), (std::vector<long long>{o.input, 0}));
        EXPECT_EQ(integer(at(node, {"outputCPPins"})), 1);
        EXPECT_EQ(std::string(YAJL_GET_STRING(at(node, {"initInstance"}))),
                  "nodeShareInitInstanceCreateFloatOutputAttribute");
        yajl_val pin = at(net, {"outputCPTables", std::to_string(integer(at(node, {"outputCPTable"}))).c_str(), "0"});
        ASSERT_TRUE(pin && YAJL_IS_STRING(pin));
        EXPECT_EQ(std::string(YAJL_GET_STRING(pin)), "nodeOperatorOneInputArithmeticOutputCPUpdateFloat");
        EXPECT_EQ(integer(at(node, {"attribs", "0", "fixed", "size"})), 48);
        EXPECT_EQ(operation(node), (std::pair<long long, float>{o.code, o.constant}));
    }

    yajl_val blend = at(net, {"nodes", "8"});
    EXPECT_EQ(integer(at(blend, {"type"})), 107);
    EXPECT_EQ(integers(at(blend, {"children"})), (std::vector<long long>{7, 4}));
    EXPECT_EQ(table(blend, "TRANSFORM_BUFFER"), "nodeBlend2QueueBlend2TransformBuffsAddAttInterpPos");
    EXPECT_EQ(table(blend, "TRAJECTORY_DELTA_TRANSFORM"), "nodeBlend2QueueTrajectoryDeltaTransformAddAttAddPos");
    EXPECT_EQ(table(blend, "SAMPLED_EVENTS_BUFFER"), "nodeBlend2QueueSampledEventsBuffers");
    // Nothing of it is left to play its first child or to lie dormant.
    EXPECT_EQ(out.coverage, "") << out.coverage;
    TavKinetra::Initialise(nullptr);
    KinetraTools::Bytes bytes;
    EXPECT_TRUE(KinetraTools::writeBundleFromJson(out.assetsJson, bytes, error)) << error;
    TavKinetra::Shutdown();

    // Each operation is its runtime code, and a blend or a switch may read an
    // operator where it reads a float control parameter.
    const struct
    {
        const char* operation;
        long long code;
    } operations[] = {{"\"multiply\": 2", 0}, {"\"add\": 2", 1}, {"\"divide\": 2", 2}, {"\"subtract\": 2", 3}};
    for (const auto& o : operations)
    {
        SCOPED_TRACE(o.operation);
        const std::string description = edited(kFrameDescription, "\"divide\": 360", o.operation);
        ASSERT_TRUE(compileNetwork(inputs(description, kFrameNodes), out, error)) << error;
        tree.reset(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
        ASSERT_TRUE(tree) << message;
        EXPECT_EQ(operation(at(tree.get(), {"assets", "3", "networkDef", "nodes", "6"})),
                  (std::pair<long long, float>{o.code, 2.0f}));
    }
    const std::string byOperator =
        edited(kFrameDescription, R"("weight": 1, "additive": true)", R"("parameter": "Add180", "weights": [0, 360])");
    ASSERT_TRUE(compileNetwork(inputs(byOperator, kFrameNodes), out, error)) << error;
    tree.reset(yajl_tree_parse(out.assetsJson.c_str(), message, sizeof message));
    ASSERT_TRUE(tree) << message;
    EXPECT_EQ(integers(at(tree.get(), {"assets", "3", "networkDef", "nodes", "8", "inputCPs", "0"})),
              (std::vector<long long>{5, 0}));
}

// Bad single frames, operators and additive blends are refused with the
// JSON path of what is wrong, and nothing is written.
TEST(NetworkCompilerSingleFrames, BadSingleFramesAndOperatorsAreRefusedWithTheirPath)
{
    const std::string d = kFrameDescription;
    const std::string frame = R"("children": ["_00001_Pose"], "singleFrame": {"parameter": "Divide360"})";
    const std::string add = R"({"node": "Add180", "input": "ControlParameters|Turn", "add": 180})";
    const struct
    {
        const char* name;
        std::string description;
        const char* message;
    } cases[] = {
        {"two children", edited(d, frame, R"("children": ["_00001_Pose", "_00002_Rest"], "singleFrame": {"parameter": "Divide360"})"),
         "$.wiring[1].children: a single frame has one child"},
        {"an int parameter", edited(d, "\"parameter\": \"Divide360\"", "\"parameter\": \"ControlParameters|Count\""),
         "$.wiring[1].singleFrame.parameter: \"ControlParameters|Count\" is not a float control parameter or operator"},
        {"a clip for a parameter", edited(d, "\"parameter\": \"Divide360\"", "\"parameter\": \"_00002_Rest\""),
         "$.wiring[1].singleFrame.parameter: \"_00002_Rest\" is not a float control parameter or operator"},
        {"a blend as well", edited(d, frame, frame + R"(, "blend": {"weight": 1})"),
         "$.wiring[1].singleFrame: a node is a blend or a single frame, not both"},
        {"no parameter", edited(d, "{\"parameter\": \"Divide360\"}", "{}"),
         "$.wiring[1].singleFrame.parameter: expected a string"},
        {"an unknown input", edited(d, "\"ControlParameters|Turn\"", "\"ControlParameters|Nope\""),
         "$.operators[0].input: \"ControlParameters|Nope\" is not a float control parameter or operator"},
        {"an int input", edited(d, "\"ControlParameters|Turn\"", "\"ControlParameters|Count\""),
         "$.operators[0].input: \"ControlParameters|Count\" is not a float control parameter or operator"},
        {"a loop", edited(d, "\"ControlParameters|Turn\"", "\"Divide360\""),
         "$.operators[0].input: \"Divide360\" is computed from this operator"},
        {"itself", edited(d, "\"ControlParameters|Turn\"", "\"Add180\""),
         "$.operators[0].input: \"Add180\" is computed from this operator"},
        {"two operations", edited(d, "\"add\": 180", "\"add\": 180, \"subtract\": 1"),
         "$.operators[0]: an operator does one of add, subtract, multiply or divide"},
        {"no operation", edited(d, ", \"add\": 180", ""),
         "$.operators[0]: an operator does one of add, subtract, multiply or divide"},
        {"an unknown operation", edited(d, "\"add\": 180", "\"add\": 180, \"power\": 2"),
         "$.operators[0]: unknown key \"power\""},
        {"division by 0", edited(d, "\"divide\": 360", "\"divide\": 0"),
         "$.operators[1].divide: an operator divides by a number other than 0"},
        {"a clip to compute", edited(d, "\"node\": \"Add180\"", "\"node\": \"_00002_Rest\""),
         "$.operators[0].node: \"_00002_Rest\" is not a pass-through to compute"},
        {"no such node", edited(d, "\"node\": \"Add180\"", "\"node\": \"Add90\""),
         "$.operators[0].node: \"Add90\" is not a pass-through to compute"},
        {"an operator twice", edited(d, add, add + ", " + add), "$.operators[1].node: \"Add180\" is an operator already"},
        {"an operator for a child", edited(d, "[\"_00001_Pose\"]", "[\"Add180\"]"),
         "$.wiring[1].children[0]: \"Add180\" plays nothing or is taken"},
        {"an additive feather blend", edited(d, "\"additive\": true", "\"additive\": true, \"boneWeights\": {\"Object\": 1}"),
         "$.wiring[0].blend.additive: an additive blend has two children and no bone weights"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompileOutput out;
        out.assetsJson = "untouched";
        std::string error;
        EXPECT_FALSE(compileNetwork(inputs(c.description, kFrameNodes), out, error));
        EXPECT_NE(error.find(std::string("Test.json: ") + c.message), std::string::npos) << error;
        EXPECT_EQ(out.assetsJson, "untouched");
    }
}
