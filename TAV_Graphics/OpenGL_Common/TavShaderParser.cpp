/*
 * Turns a .glshad file into techniques, each a pairing of a vertex and a pixel stage with its
 * assembled GLSL text. LoadShaderFile reads the file, PreprocessShaderData splices in #include
 * files by recursing through ExpandInclude, and ParseShaderFile then walks the result once,
 * gathering code blocks and building each technique from the blocks read before it. Stages are
 * shared between techniques and stay owned by the parser, which hands out plain pointers to them.
 * The device-dependent preludes are static, common to all parsers, and are not added to a stage's
 * code here. Problems are reported through TavShaderManager::PrintMessage.
 */
#include "TavShaderParser.h"

#include "TavFile.h"
#include "TavGraphicsDevice.h"
#include "TavShaderManager.h"
#include "TavShaderProduct.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Both preludes are empty until BuildPreludes has run, and nothing here locks them.
std::string s_vertexPrelude;
// Include files still allowed in the current top-level expansion: a file
// that includes itself many times per line would otherwise cost an
// exponential number of reads before the depth limit stops each chain.
thread_local int32_t t_includesLeft = 0;
std::string s_pixelPrelude;

// Each stage defines both names, one as 1 and the other as 0, so shared code can test either with
// #if and get a value in both stages.
constexpr const char kVertexStagePrelude[] = "#define TAV_VSH 1\n#define TAV_PSH 0\n";
constexpr const char kPixelStagePrelude[] = "#define TAV_VSH 0\n#define TAV_PSH 1\n";

bool SameText(const std::string& a, const std::string& b)
{
    // The size test keeps "Lit" from matching "LitSkin"; case is ignored, so "Lit" and "LIT" name
    // the same block, stage or technique.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// An include name that stays inside the shader folders: not absolute, no
// device prefix ("DOCUMENTS:"), no ".." component. Backslashes are already
// turned into slashes.
bool IsSafeIncludeName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    // The bound is <= so that an empty last component ("inc/") is still a valid position for
    // compare, and the step past it then ends the loop.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        // Only a whole component counts: "a/../b" is refused, "a..b" passes.
        if (name.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

// The folder of the top shader: its name up to and including the last
// separator, when that is not its first character.
std::string ShaderFolder(const char* shaderName)
{
    const char* slash = std::strrchr(shaderName, '/');
    const char* backslash = std::strrchr(shaderName, '\\');
    // Shader names may use either separator and the later one decides: "Shaders/Lit" gives
    // "Shaders/", while "Lit" and "/Lit" give an empty folder.
    const char* last = slash > backslash ? slash : backslash;
    if (!last || last == shaderName)
        return {};
    return std::string(shaderName, static_cast<size_t>(last - shaderName) + 1);
}

bool ReadWholeFile(const char* path, std::vector<char>& out)
{
    // Cleared first, so that a failed load and an empty file both leave out empty and only the
    // return value tells them apart.
    out.clear();
    TavFile file;
    // An empty file is read without error: an empty text.
    if (!file.Load(path, static_cast<int32_t>(TavShaderParser::kMaxShaderTextBytes)))
        return file.GetError() == 0;
    const char* data = static_cast<const char*>(file.GetData());
    out.assign(data, data + file.GetSize());
    return true;
}

// Expands one directive whose name has been read. 1 and the expanded text
// (without its NUL) on success.
bool ExpandInclude(const char* shaderName, const std::string& name, int32_t& depth, std::vector<char>& outText)
{
    // The name is checked before it is used for any path, so both lookups below can rely on it.
    if (!IsSafeIncludeName(name)) {
        TavShaderManager::PrintMessage(
            "%s: trying to load #include file %s - absolute names and names with '..' are not allowed", shaderName,
            name.c_str());
        return false;
    }
    // The name is tried as given first, then beside the top shader. The folder comes from
    // shaderName and not from the including file: if "Shaders/Lit" includes "inc/a.h", which
    // includes "b.h", the places tried for it are "b.h" and "Shaders/b.h", not "Shaders/inc/b.h".
    std::string path = name;
    if (!TavFile::Exists(path.c_str())) {
        path = ShaderFolder(shaderName) + name;
        if (!TavFile::Exists(path.c_str())) {
            TavShaderManager::PrintMessage("%s: trying to load #include file %s - file does not exist", shaderName,
                                           name.c_str());
            return false;
        }
    }
    // PreprocessShaderData has already counted the including text, so depth is 1 for an include in
    // the top file. With a limit of 3, depths 1, 2 and 3 would pass and 4 would be refused: three
    // nested files below the top one.
    if (depth > TavShaderParser::kMaxIncludeDepth) {
        TavShaderManager::PrintMessage("%s: trying to load #include file %s - maximum recursion depth reached (%d)",
                                       shaderName, name.c_str(), TavShaderParser::kMaxIncludeDepth);
        return false;
    }
    std::vector<char> contents;
    if (!ReadWholeFile(path.c_str(), contents)) {
        TavShaderManager::PrintMessage("%s: trying to load #include file %s - file cannot be read or is too large",
                                       shaderName, name.c_str());
        return false;
    }
    // The other half of the recursion: the included text is expanded in full before it returns.
    // shaderName stays that of the top shader, so messages name that shader and its folder keeps
    // serving the lookups.
    if (!TavShaderParser::PreprocessShaderData(shaderName, contents.data(), contents.size(), outText, depth))
        return false;
    // PreprocessShaderData ends its output with a NUL. Left in, it would land in the middle of the
    // including text and, not being a delimiter, stick to the next token, so that a keyword there
    // would no longer match.
    outText.pop_back(); // the NUL
    return true;
}

} // namespace

// ---- records ----------------------------------------------------------------

TavShaderStage::~TavShaderStage() = default;
TavShaderTechniqueDefinition::~TavShaderTechniqueDefinition() = default;

TavShaderParser::TavShaderParser() = default;

TavShaderParser::~TavShaderParser()
{
    Destroy();
}

// ---- preludes ---------------------------------------------------------------

void TavShaderParser::BuildPreludes(uint8_t shadowSamplers, uint8_t depthTextures, int32_t maxVertexAttributes,
                                    int32_t maxVaryingVectors, uint8_t highPrecisionPixel,
                                    uint8_t mediumPrecisionPixel, uint8_t softwareRasteriser,
                                    uint8_t packedShadowMaps)
{
    char text[2048];
    std::snprintf(text, sizeof(text),
                  "#define TAV_SHADER_PC %d\n#define TAV_SHADER_IOS %d\n#define TAV_SHADOW_SAMPLER_SUPPORTED %d\n"
                  "#define TAV_DEPTHTEXTURE_SUPPORTED %d\n#define TAV_MAX_VERTEX_ATTRIBUTES %d\n"
                  "#define TAV_MAX_VARYING_VECTORS %d\n#define TAV_PSH_HIGH_PRECISION %d\n"
                  "#define TAV_PSH_MEDIUM_PRECISION %d\n",
                  0, 1, shadowSamplers ? 1 : 0, depthTextures ? 1 : 0, maxVertexAttributes, maxVaryingVectors,
                  highPrecisionPixel ? 1 : 0, mediumPrecisionPixel ? 1 : 0);
    // Plain assignment here and for the pixel prelude lets a second call replace the old text
    // instead of adding to it.
    s_vertexPrelude = text;
    // A software rasteriser computes in single precision whatever a shader
    // asks: it gives mediump and lowp their half-precision results by
    // rounding after every operation, two conversions more each, and the
    // shading comes out coarser for it (stripes of shadow across the lit
    // tops of the courtyard's mats and crates). Every precision is full
    // there.
    if (softwareRasteriser)
        s_vertexPrelude += "#define mediump highp\n#define lowp highp\n";
    // The pixel prelude starts as a copy, so what is added to the vertex prelude above this line
    // reaches both stages and what is added below reaches the pixel stage alone.
    s_pixelPrelude = s_vertexPrelude;
    // Samplers left to the pixel stage's default (lowp) would round what
    // they read the same way.
    if (softwareRasteriser)
        s_pixelPrelude += "precision highp sampler2D;\nprecision highp samplerCube;\n";
    s_pixelPrelude += "#define tavShadow2D(SAMPLER,COORDS) shadow2DEXT((SAMPLER),(COORDS))\n";
    s_pixelPrelude += "#define tavShadow2DProj(SAMPLER,COORDS) shadow2DProjEXT((SAMPLER),(COORDS))\n";
    if (shadowSamplers)
        s_pixelPrelude += "#extension GL_EXT_shadow_samplers: require\n";
    // How a shadow map's texel holds its depth is the device's, the same for
    // every draw: decided here, a lookup reads only what the map keeps (a
    // selection made per fragment would have a software rasteriser, which
    // runs both sides of it, read and convert all four channels of every
    // texel for the packed side and throw them away).
    if (packedShadowMaps)
        s_pixelPrelude += "#define TAV_SHADOW_MAP_PACKED 1\n";
}

const std::string& TavShaderParser::GetVertexPrelude()
{
    // The reference is to the shared string itself, so a later BuildPreludes changes what the
    // holder sees.
    return s_vertexPrelude;
}

const std::string& TavShaderParser::GetPixelPrelude()
{
    return s_pixelPrelude;
}

// ---- include expansion --------------------------------------------------------

int32_t TavShaderParser::PreprocessShaderData(const char* shaderName, const char* data, size_t size,
                                              std::vector<char>& outText, int32_t& depth)
{
    // Only a call with depth 0 starts a new include budget; nested calls share what is left of it.
    // A top-level caller must therefore pass a counter set to 0.
    if (depth == 0)
        t_includesLeft = kMaxIncludeFiles;
    // Matched by the decrement near the end. A return added between the two would leave the
    // caller's counter too high, which would shorten the allowed nesting and keep the budget from
    // being renewed.
    ++depth;
    std::vector<char> text;
    text.reserve(size + 2);
    // An empty vector may hand over a null data pointer, so nothing is copied for size 0.
    if (size)
        text.assign(data, data + size);
    // The added break closes the last line. Without it, an included file ending in a // comment
    // would swallow the text that follows the directive, and ParseShaderFile would have no
    // delimiter to end a last token.
    text.push_back('\n');
    text.push_back('\0');
    // The expansion is built line by line beside the text, so that each
    // byte is copied once however many includes there are.
    std::vector<char> out;
    out.reserve(text.size());
    bool ok = true;
    size_t position = 0;
    // The text always ends with a NUL, so every scan below stops inside it.
    while (text[position] != '\0') {
        size_t lineEnd = position;
        while (text[lineEnd] != '\0' && !IsLineBreak(text[lineEnd]))
            ++lineEnd;
        // A run of breaks is taken with the line before it: in "a\r\n\r\nb" the line ends at 1 and
        // the next starts at 5. At least one character is consumed each time, even on a blank
        // line, so the outer loop moves on.
        size_t nextLine = lineEnd;
        while (IsLineBreak(text[nextLine]))
            ++nextLine;
        size_t directive = std::string::npos;
        // Looks for the first directive anywhere in the line, stopping at "//" so that a
        // commented-out include stays unexpanded. Block comments are not tracked: an #include on a
        // line inside one is expanded. Reading text[i + 1] is in range because i is below lineEnd,
        // which is itself a valid index.
        for (size_t i = position; i < lineEnd; ++i) {
            if (text[i] == '/' && text[i + 1] == '/')
                break;
            // The eight characters must stand together, in any case: "#INCLUDE" matches, "#
            // include" is left as ordinary text.
            if (text[i] == '#' && lineEnd - i >= 8 && strncasecmp(&text[i], "#include", 8) == 0) {
                directive = i;
                break;
            }
        }
        bool expandedLine = false;
        if (directive != std::string::npos) {
            // Finds the quotes on this line. For a line holding just #include "a.h", open is 9 and
            // close is 13, giving a name of 13 - 9 - 1 = 3 characters. If a quote is missing, open
            // or close reaches lineEnd and the directive is reported; the <a.h> form ends there
            // too.
            size_t open = directive + 8;
            while (open < lineEnd && text[open] != '"')
                ++open;
            size_t close = open + 1;
            while (close < lineEnd && text[close] != '"')
                ++close;
            std::vector<char> expanded;
            if (open >= lineEnd || close >= lineEnd) {
                TavShaderManager::PrintMessage("%s: Unable to parse filename from #include", shaderName);
            } else if (close - open - 1 > kMaxIncludeName) {
                TavShaderManager::PrintMessage("%s: #include file name longer than %zu characters", shaderName,
                                               kMaxIncludeName);
            } else {
                std::string name(&text[open + 1], close - open - 1);
                // Has to come before ExpandInclude, whose name check splits on '/' alone and would
                // not see the ".." in "..\\a.h".
                for (char& c : name)
                    if (c == '\\')
                        c = '/';
                // An include uses up one unit of the budget before it is tried, so files that turn
                // out to be missing or refused count as well.
                if (t_includesLeft <= 0) {
                    TavShaderManager::PrintMessage("%s: trying to load #include file %s - more than %d #include "
                                                   "files",
                                                   shaderName, name.c_str(), kMaxIncludeFiles);
                } else if (--t_includesLeft, ExpandInclude(shaderName, name, depth, expanded)) {
                    // Measures the whole result as it would stand now: text already written, the
                    // part before the directive, the expansion, and the unread remainder. With
                    // 100, 4, 50 and 200 bytes, 354 is held against the limit. Counting the
                    // remainder early means that copying later lines as they are cannot push the
                    // text over it.
                    if (out.size() + (directive - position) + expanded.size() + (text.size() - nextLine) >
                        kMaxShaderTextBytes) {
                        TavShaderManager::PrintMessage(
                            "%s: trying to load #include file %s - the expanded text is too large", shaderName,
                            name.c_str());
                    } else {
                        // Keeps what precedes the directive and drops the rest of its line along
                        // with the breaks after it. The expansion brings its own final break, so
                        // the next line still starts fresh.
                        out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(position),
                                   text.begin() + static_cast<std::ptrdiff_t>(directive));
                        out.insert(out.end(), expanded.begin(), expanded.end());
                        expandedLine = true;
                    }
                }
            }
            // A failed include does not stop the loop; later lines are still expanded, so one run
            // can report several problems.
            ok = ok && expandedLine;
        }
        // Ordinary lines and directives that failed are copied unchanged, breaks included.
        if (!expandedLine)
            out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(position),
                       text.begin() + static_cast<std::ptrdiff_t>(nextLine));
        position = nextLine;
    }
    // Whatever follows a NUL inside the text is kept as it stands.
    out.insert(out.end(), text.begin() + static_cast<std::ptrdiff_t>(position), text.end());
    --depth;
    // The output is handed over on failure too, with the failed directives still in it, so callers
    // must go by the return value.
    outText.swap(out);
    return ok ? 1 : 0;
}

// ---- file parse -----------------------------------------------------------------

struct TavShaderParser::CodeBlocks {
    // Blocks are kept in file order and under their written names. Find returns the first match,
    // so of two blocks with the same name the earlier one is used. Its pointer goes into the
    // vector and holds only until the next block is added to that list.
    struct Block {
        std::string name;
        std::string text;
    };
    std::vector<Block> vertex;
    std::vector<Block> interpolators;
    std::vector<Block> pixel;
    // These bodies have no names: a stage receives all those collected by the time it is created.
    std::vector<std::string> common;

    static const Block* Find(const std::vector<Block>& list, const std::string& name)
    {
        for (const Block& block : list)
            if (SameText(block.name, name))
                return &block;
        return nullptr;
    }
};

namespace {

// Where the parser stands between two delimiters. The Keyword states wait for the bracket that
// must follow, the technique's name states wait for a token, and the Body states wait for a
// closing brace. TechniqueClose lasts only within one character: the ')' that ends the pixel
// shader name enters it and also completes the technique.
enum class State {
    TopLevel,
    TechniqueKeyword,
    TechniqueName,
    VertexShaderName,
    InterpolatorsName,
    PixelShaderName,
    TechniqueClose,
    ShadersKeyword,
    CommonKeyword,
    CommonBody,
    ShadersBody,
    BlockKeyword,
    BlockName,
    BlockNameClose,
    BlockOpen,
    BlockBody,
    Failed,
};

enum class BlockKind { Vertex, Interpolators, Pixel };

// Characters that end a token. '/', '"' and '#' are not among them, so "//TavTechnique" is a
// single token and matches no keyword.
bool IsDelimiter(char c)
{
    switch (c) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '(':
    case ')':
    case ',':
    case ':':
    case ';':
    case '{':
    case '}': return true;
    default: return false;
    }
}

bool IsKeyword(const std::string& token, const char* keyword)
{
    // strcasecmp stops at a NUL, so the length is compared as well to refuse a token that has a
    // NUL after the keyword.
    return strcasecmp(token.c_str(), keyword) == 0 && token.size() == std::strlen(keyword);
}

} // namespace

// A state machine over single characters. A delimiter is used twice: first it ends the token,
// which may change the state, and then it acts itself on the new state. In
// "TavTechnique(Lit,VS,I,PS)" the '(' ends the keyword and opens the name list, the commas store
// Lit, VS and I, and the ')' both stores PS and creates the technique.
void TavShaderParser::ParseShaderFile(const char* shaderName, const char* text, size_t size)
{
    m_fileName = shaderName ? shaderName : "";
    // Destroys the earlier definitions, so pointers obtained from FindTechnique do not survive a
    // new parse.
    m_techniques.clear();
    const char* name = m_fileName.c_str();
    CodeBlocks blocks;
    State state = State::TopLevel;
    BlockKind kind = BlockKind::Vertex;
    std::string technique[4];
    std::string blockName;
    std::string token;
    // bodyStart is the index just after a body's opening brace, and depth counts the braces open
    // inside that body; it has nothing to do with include depth.
    size_t bodyStart = 0;
    int32_t depth = 0;
    for (size_t i = 0; i < size && state != State::Failed; ++i) {
        const char c = text[i];
        if (!IsDelimiter(c)) {
            // Longer tokens are cut, so names that differ only beyond the limit become the same
            // name. Shader bodies pass through here too but lose nothing, as they are copied from
            // text by position.
            if (token.size() < kMaxTokenCharacters)
                token.push_back(c);
            continue;
        }
        // The token the delimiter ends.
        switch (state) {
        case State::TopLevel:
            if (IsKeyword(token, "TavTechnique")) {
                for (std::string& part : technique)
                    part.clear();
                state = State::TechniqueKeyword;
            } else if (IsKeyword(token, "TavShaders")) {
                state = State::ShadersKeyword;
            } else if (IsKeyword(token, "TavCommon")) {
                state = State::CommonKeyword;
            }
            break;
        case State::TechniqueName:
            // An empty token comes from delimiters in a row, such as the space in ", VS". Skipping
            // it lets parameters be preceded by spaces and line breaks.
            if (!token.empty()) {
                technique[0] = token;
                state = State::VertexShaderName;
            }
            break;
        case State::VertexShaderName:
            if (!token.empty()) {
                if (c == ')') {
                    TavShaderManager::PrintMessage("File: %s, technique: %s - parameters end after vertex shader "
                                                   "name, expecting interpolators and pixel shader name",
                                                   name, technique[0].c_str());
                    state = State::Failed;
                } else {
                    technique[1] = token;
                    state = State::InterpolatorsName;
                }
            }
            break;
        case State::InterpolatorsName:
            if (!token.empty()) {
                if (c == ')') {
                    TavShaderManager::PrintMessage("File: %s, technique: %s - parameters end after interpolators "
                                                   "name, expecting pixel shader name",
                                                   name, technique[0].c_str());
                    state = State::Failed;
                } else {
                    technique[2] = token;
                    state = State::PixelShaderName;
                }
            }
            break;
        case State::PixelShaderName:
            if (!token.empty()) {
                // The ')' must follow the name directly. In "PS )" the space ends the token, and
                // the technique is refused as if a further parameter came next.
                if (c == ')') {
                    technique[3] = token;
                    state = State::TechniqueClose;
                } else {
                    TavShaderManager::PrintMessage("File: %s, technique: %s - parameters don't end after pixel "
                                                   "shader name, expecting this to be the last parameter",
                                                   name, technique[0].c_str());
                    state = State::Failed;
                }
            }
            break;
        case State::ShadersBody:
            if (IsKeyword(token, "TavVertexShader")) {
                kind = BlockKind::Vertex;
                state = State::BlockKeyword;
            } else if (IsKeyword(token, "TavInterpolators")) {
                kind = BlockKind::Interpolators;
                state = State::BlockKeyword;
            } else if (IsKeyword(token, "TavPixelShader")) {
                kind = BlockKind::Pixel;
                state = State::BlockKeyword;
            }
            break;
        case State::BlockName:
            // Taken even when empty, unlike a technique's parameters, so the name has to stand
            // right after the '('.
            blockName = token;
            state = State::BlockNameClose;
            break;
        default: break;
        }
        token.clear();
        // Leaves before the delimiter can act. The check after the loop then adds the "Incomplete
        // shader file" message to the specific one, and techniques created earlier in the file
        // remain.
        if (state == State::Failed)
            break;
        // The delimiter itself.
        switch (c) {
        case '(':
            if (state == State::TechniqueKeyword)
                state = State::TechniqueName;
            else if (state == State::BlockKeyword)
                state = State::BlockName;
            else if (state == State::BlockOpen)
                state = State::ShadersBody;
            break;
        case ')':
            // Reached only for an empty name, since a token would already have moved the state on.
            // The return skips the closing checks, which is why both messages are printed here.
            if (state == State::TechniqueName) {
                TavShaderManager::PrintMessage("Unable to get technique name from shader: %s", name);
                TavShaderManager::PrintMessage("Incomplete shader file: %s", name);
                return;
            }
            if (state == State::TechniqueClose) {
                // Runs as soon as the closing bracket is read, so the technique sees just the
                // blocks above it in the file; a TavCommon block further down does not reach
                // stages created here.
                if (!technique[0].empty() && !technique[1].empty() && !technique[2].empty() &&
                    !technique[3].empty())
                    CreateTechnique(blocks, technique[0], technique[1], technique[2], technique[3]);
                for (std::string& part : technique)
                    part.clear();
                state = State::TopLevel;
            } else if (state == State::BlockNameClose) {
                state = State::BlockOpen;
            }
            break;
        // The first brace opens the body and later ones nest. In "{ void main() { } }" depth goes
        // to 1 and back to 0, and the last brace ends the block. Braces inside an interpolators
        // block are not counted, so its first '}' closes it.
        case '{':
            if (state == State::ShadersKeyword) {
                state = State::ShadersBody;
            } else if (state == State::CommonKeyword || state == State::BlockOpen) {
                state = state == State::CommonKeyword ? State::CommonBody : State::BlockBody;
                bodyStart = i + 1;
                depth = 0;
            } else if (state == State::CommonBody || (state == State::BlockBody && kind != BlockKind::Interpolators)) {
                ++depth;
            }
            break;
        case '}':
            if (state == State::CommonBody || state == State::BlockBody) {
                if (depth > 0) {
                    --depth;
                    break;
                }
                // Neither outer brace is part of the body.
                std::string body(text + bodyStart, i - bodyStart);
                if (state == State::CommonBody) {
                    // Drops bodies of fewer than three characters, such as the single space of "{
                    // }".
                    if (body.size() >= 3)
                        blocks.common.push_back(std::move(body));
                    state = State::TopLevel;
                } else {
                    std::vector<CodeBlocks::Block>& list = kind == BlockKind::Vertex ? blocks.vertex
                                                           : kind == BlockKind::Pixel ? blocks.pixel
                                                                                      : blocks.interpolators;
                    list.push_back({blockName, std::move(body)});
                    state = State::ShadersBody;
                }
            } else if (state == State::ShadersBody) {
                state = State::TopLevel;
            }
            break;
        default: break;
        }
    }
    // Reaching the end anywhere but at the top level means a construct was left open. This is only
    // reported: what was created before stays available.
    if (state == State::ShadersBody)
        TavShaderManager::PrintMessage("Incomplete shader file %s - not finished parsing the TavShaders block", name);
    else if (state != State::TopLevel)
        TavShaderManager::PrintMessage("Incomplete shader file: %s", name);
}

void TavShaderParser::CreateTechnique(const CodeBlocks& blocks, const std::string& name, const std::string& vertexName,
                                      const std::string& interpolatorsName, const std::string& pixelName)
{
    // No stage can be built from a block that is not there, so such a
    // technique is reported and left out.
    if (!CodeBlocks::Find(blocks.vertex, vertexName) || !CodeBlocks::Find(blocks.pixel, pixelName)) {
        // If both blocks are missing, the message names the vertex block alone. Missing
        // interpolators do not count here; the stages are then built without them.
        TavShaderManager::PrintMessage("File: %s, technique: %s - %s shader block %s not found before the technique",
                                       m_fileName.c_str(), name.c_str(),
                                       CodeBlocks::Find(blocks.vertex, vertexName) ? "pixel" : "vertex",
                                       CodeBlocks::Find(blocks.vertex, vertexName) ? pixelName.c_str()
                                                                                  : vertexName.c_str());
        return;
    }
    auto definition = std::make_unique<TavShaderTechniqueDefinition>();
    definition->parser = this;
    definition->name = name;
    definition->vertexShaderName = vertexName;
    definition->interpolatorsName = interpolatorsName;
    definition->pixelShaderName = pixelName;
    // Both stages get the same interpolators name, so the block's text is put into each of them
    // and their declarations agree.
    definition->vertexStage = CreateStage(TavShaderStage::kVertex, blocks, vertexName, interpolatorsName);
    definition->pixelStage = CreateStage(TavShaderStage::kPixel, blocks, pixelName, interpolatorsName);
    m_techniques.push_back(std::move(definition));
}

TavShaderStage* TavShaderParser::CreateStage(int32_t kind, const CodeBlocks& blocks, const std::string& shaderName,
                                             const std::string& interpolatorsName)
{
    auto& stages = kind == TavShaderStage::kVertex ? m_vertexStages : m_pixelStages;
    // Techniques share a stage when both names match: A(VS,I,P1) and B(VS,I,P2) use one vertex
    // stage and two pixel stages. The interpolators name is part of the key because that block's
    // text is part of the code.
    for (const auto& stage : stages)
        if (SameText(stage->shaderName, shaderName) && SameText(stage->interpolatorsName, interpolatorsName))
            return stage.get();
    auto stage = std::make_unique<TavShaderStage>();
    stage->parser = this;
    stage->kind = kind;
    stage->shaderName = shaderName;
    stage->interpolatorsName = interpolatorsName;
    // The order matters to GLSL: the stage defines come first so that the common code can test
    // them, and the common code and interpolators precede the shader that uses their declarations.
    stage->code = kind == TavShaderStage::kVertex ? kVertexStagePrelude : kPixelStagePrelude;
    for (const std::string& common : blocks.common)
        stage->code += common;
    if (const CodeBlocks::Block* interpolators = CodeBlocks::Find(blocks.interpolators, interpolatorsName))
        stage->code += interpolators->text;
    const CodeBlocks::Block* code =
        CodeBlocks::Find(kind == TavShaderStage::kVertex ? blocks.vertex : blocks.pixel, shaderName);
    if (code)
        stage->code += code->text;
    // The list owns the stage through a unique_ptr, so the plain pointer returned stays valid when
    // the list grows.
    stages.push_back(std::move(stage));
    return stages.back().get();
}

uint8_t TavShaderParser::HasTechnique(const char* name) const
{
    return FindTechnique(name) ? 1 : 0;
}

TavShaderTechniqueDefinition* TavShaderParser::FindTechnique(const char* name) const
{
    if (!name)
        return nullptr;
    const std::string wanted(name);
    // Searched from the end, so of several techniques with the same name the last one defined is
    // found, whereas blocks resolve to the first.
    for (auto it = m_techniques.rbegin(); it != m_techniques.rend(); ++it)
        if (SameText((*it)->name, wanted))
            return it->get();
    return nullptr;
}

int32_t TavShaderParser::LoadShaderFile(const char* shaderName)
{
    // The extension is added only for reading; the parser and the include lookup get the name
    // without it. shaderName must not be null here, though ParseShaderFile accepts null.
    const std::string path = std::string(shaderName) + ".glshad";
    std::vector<char> contents;
    if (!ReadWholeFile(path.c_str(), contents)) {
        TavShaderManager::PrintMessage("Unable to load shader: %s - file does not exist", path.c_str());
        m_fileName = shaderName;
        return 0;
    }
    int32_t depth = 0;
    std::vector<char> expanded;
    // An incomplete expansion is never parsed. The techniques of an earlier load are left as they
    // were and only the file name changes.
    if (!PreprocessShaderData(shaderName, contents.data(), contents.size(), expanded, depth)) {
        m_fileName = shaderName;
        return 0;
    }
    // Parsing returns no result, so the 1 below means that the text was read and expanded, not
    // that it held a valid technique. An empty file also ends here, with no techniques.
    ParseShaderFile(shaderName, expanded.data(), expanded.size());
    return 1;
}
