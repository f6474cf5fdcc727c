#pragma once

// The animation network compiler: builds a network definition from a
// network's name lists (content/networks/<list>_nodes.txt and _requests.txt)
// and a compact description (content/networks/<Type>.json) that says only
// what the paths leave open, over a character's generated assets
// (kinetra_character's output). What comes out is the character's asset
// description with its network definition replaced, ready for
// kinetra_asset_writer.
//
// Node i of the definition is named by node entry i (an empty entry is an
// empty-named node), so the node count is the table's length; message i is
// request entry i. Structure comes from the paths (COMPILER.md): an entry
// with entries beneath it is a state machine, a component without an entry
// a state or a group, a leaf directly under a machine a transition; the kind
// of every other node comes from its name. Anything without a template of
// its own is compiled as a pass-through and listed in the coverage report
// with the transitions left dormant.
//
// The same inputs always give the same text.

#include <string>
#include <vector>

namespace AnimNetworkCompiler {

struct SourceText
{
    std::string file; // named in refusals
    std::string text;
};

struct CompileInputs
{
    SourceText description; // the compact description
    SourceText nodes;       // the node name list
    SourceText requests;    // the request name list
    SourceText assets;      // the character's asset description
    // Why each node that never plays stays so (content/networks/
    // <Type>_dormant.txt, COMPILER.md); no file name when the type has none.
    SourceText dormantReasons;
};

struct CompileOutput
{
    std::string assetsJson; // the asset writer's description
    std::string coverage;   // pass-throughs and dormant transitions, one a line
    std::string expectations; // the description's expectations, as JSON
    // With reasons given: each dormant node no reason explains, "PATH (why)",
    // and each reason that explains none, "file:line: PATTERN (CAUSE)".
    std::vector<std::string> unexplained;
    std::vector<std::string> unusedReasons;
};

// False with "file: $.path: reason" (or "file:line: reason" for a list) when
// an input is refused; the output is then left as it was.
bool compileNetwork(const CompileInputs& inputs, CompileOutput& outOutput, std::string& outError);

} // namespace AnimNetworkCompiler
