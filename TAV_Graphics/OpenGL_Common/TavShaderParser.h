#pragma once

// Shader technique files (".glshad"): named blocks of GLSL ES code and a
// list of techniques, each naming a vertex shader block, an interpolators
// block (the varyings both stages share) and a pixel shader block.
//
//   TavCommon { precision mediump float; }
//   TavShaders {
//       TavVertexShader(LitVS) { ... }
//       TavInterpolators(LitInterp) { varying vec2 v_uv; }
//       TavPixelShader(LitPS) { ... }
//   }
//   TavTechnique(Lit, LitVS, LitInterp, LitPS)
//
// Keywords are matched without regard to case; other tokens between blocks
// are ignored. "#include "name"" lines are expanded before the parse (at most
// eight nested levels), names looked up as written and then in the folder of
// the top file; absolute names and names that climb out with ".." are
// refused. Every problem is reported through TavShaderManager::PrintMessage;
// a file with problems simply has fewer techniques.
//
// Each stage's code text is the stage prelude, every common block before the
// technique in file order, the interpolators block and the shader block.
// Techniques see only the blocks that stand before them in the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TavShaderKeyValueArray;
struct TavShaderProduct;
struct TavShaderTechniqueProduct;
class TavShaderParser;

struct TavShaderStage {
    enum : int32_t { kVertex = 1, kPixel = 2 };

    TavShaderParser* parser = nullptr;
    int32_t kind = kVertex;
    std::string shaderName;
    std::string interpolatorsName;
    // The stage code text (without a terminating NUL in the count).
    std::string code;
    // Compiled products, one per distinct preprocessed text. Owned.
    std::vector<std::unique_ptr<TavShaderProduct>> products;

    ~TavShaderStage();
};

struct TavShaderTechniqueDefinition {
    TavShaderParser* parser = nullptr;
    std::string name;
    std::string vertexShaderName;
    std::string interpolatorsName;
    std::string pixelShaderName;
    TavShaderStage* pixelStage = nullptr;
    TavShaderStage* vertexStage = nullptr;
    // Linked programs, one per pair of stage products. Owned.
    std::vector<std::unique_ptr<TavShaderTechniqueProduct>> products;

    ~TavShaderTechniqueDefinition();
};

class TavShaderParser {
public:
    // Longest include name kept, and the deepest nesting of included files.
    static constexpr size_t kMaxIncludeName = 1023;
    static constexpr int32_t kMaxIncludeDepth = 8;
    // Include files read by one top-level expansion, nested ones included.
    static constexpr int32_t kMaxIncludeFiles = 256;
    // A shader file, and the text it expands to with its includes, are at
    // most this long; anything larger is refused.
    static constexpr size_t kMaxShaderTextBytes = 4u << 20;
    // Longest token kept by the file parse; further characters are dropped.
    static constexpr size_t kMaxTokenCharacters = 255;

    TavShaderParser();
    ~TavShaderParser();
    TavShaderParser(const TavShaderParser&) = delete;
    TavShaderParser& operator=(const TavShaderParser&) = delete;

    // Builds the device preludes from the device capabilities and starts the
    // shader caches for this build and system version (the caches written
    // under other versions are emptied before their first use). Called once
    // after the device is initialised.
    static void Initialise(double buildVersion = 0.0, double osVersion = 0.0);
    static void Shutdown();
    // Writes what the caches learned since their last save (the version
    // file, then each changed cache file, each in one crash-consistent
    // write). Compiles only note what they learn, so a start that compiles
    // many programs writes each file once, when the caller says. Shutdown
    // saves too. Nothing is written while the file system is not started.
    static void SaveCaches();
    // Programs linked since Initialise.
    static int32_t GetLinkedProgramCount();
    // The device preludes (empty before Initialise).
    static const std::string& GetVertexPrelude();
    static const std::string& GetPixelPrelude();
    // The preludes from explicit capability values (tests and Initialise).
    // A software rasteriser's preludes make every precision full (see
    // BuildPreludes). Where the shadow maps keep their depth packed in an
    // RGBA colour (TavShadowMap's colour mode) the pixel prelude defines
    // TAV_SHADOW_MAP_PACKED.
    static void BuildPreludes(uint8_t shadowSamplers, uint8_t depthTextures, int32_t maxVertexAttributes,
                              int32_t maxVaryingVectors, uint8_t highPrecisionPixel, uint8_t mediumPrecisionPixel,
                              uint8_t softwareRasteriser = 0, uint8_t packedShadowMaps = 0);

    // Reads "<shaderName>.glshad", expands its includes and parses it. 1 when
    // the file was read and expanded (it may still hold no technique).
    int32_t LoadShaderFile(const char* shaderName);

    // Include expansion. outText receives the expanded text followed by a
    // line feed and a NUL (its size counts the NUL). 1 on success, 0 when any
    // include failed (outText then still holds the text with the failed
    // directives left as they were).
    static int32_t PreprocessShaderData(const char* shaderName, const char* data, size_t size,
                                        std::vector<char>& outText, int32_t& depth);

    // Stores the shader name, runs the parse and replaces the technique list
    // with the techniques found.
    void ParseShaderFile(const char* shaderName, const char* text, size_t size);

    uint8_t HasTechnique(const char* name) const;
    // The last definition of that name (case ignored), or null.
    TavShaderTechniqueDefinition* FindTechnique(const char* name) const;

    const std::string& GetFileName() const { return m_fileName; }
    size_t GetTechniqueCount() const { return m_techniques.size(); }
    TavShaderTechniqueDefinition* GetTechnique(size_t index) const { return m_techniques[index].get(); }
    size_t GetStageCount(int32_t kind) const
    {
        return kind == TavShaderStage::kVertex ? m_vertexStages.size() : m_pixelStages.size();
    }

    // Frees every product's GL objects, every stage and every technique.
    void Destroy();

    // ---- define sets to programs ----
    // The technique's program for the define set (null: none): each stage
    // compiled once per distinct preprocessed text, the pair linked once.
    // Without create only what exists is returned. Null when the technique is
    // missing or a compile or link failed (a failed compile is not retried).
    TavShaderTechniqueProduct* FindOrCreateTechniqueProduct(const char* name, const TavShaderKeyValueArray* defines,
                                                            uint8_t create);
    static TavShaderProduct* FindOrCreateShaderProduct(TavShaderStage& stage, const TavShaderKeyValueArray* defines,
                                                       uint8_t create);
    static uint8_t BuildTechniqueProduct(TavShaderTechniqueProduct& product);
    // Prelude, one "#define name value" line per pair in set order, code.
    static std::string CreateCombinedSourceCode(const TavShaderKeyValueArray& defines, const std::string& prelude,
                                                const std::string& code);

    // Internal to the parse.
    struct CodeBlocks;
    void CreateTechnique(const CodeBlocks& blocks, const std::string& name, const std::string& vertexName,
                         const std::string& interpolatorsName, const std::string& pixelName);
    TavShaderStage* CreateStage(int32_t kind, const CodeBlocks& blocks, const std::string& shaderName,
                                const std::string& interpolatorsName);

private:
    std::vector<std::unique_ptr<TavShaderStage>> m_pixelStages;
    std::vector<std::unique_ptr<TavShaderStage>> m_vertexStages;
    std::vector<std::unique_ptr<TavShaderTechniqueDefinition>> m_techniques;
    std::string m_fileName;
};
