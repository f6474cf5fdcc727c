/*
 * Runs one shader text at a time through glslang's preprocessor and hands back heap-allocated
 * results that the caller frees. Preprocess starts glslang itself and ignores its context, so it
 * works without CreateContext. A failure is told by the result's flag and log, not by a null
 * pointer.
 */
#include "GLSLOptimiser.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <mutex>
#include <string>

namespace platform::glsl {

struct Context {
    int32_t unused = 0;
};

struct Result {
    bool ok = false;
    std::string output;
    std::string log;
};

namespace {

// glslang's process-wide tables are made once and kept for the process.
void StartGlslang()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// glslang's lock serialises its own pools; the kit's callers may come from
// more than one thread.
std::mutex& GlslangMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

Context* CreateContext()
{
    StartGlslang();
    return new Context();
}

void DeleteContext(Context* context)
{
    delete context;
}

Result* Preprocess(Context*, Stage stage, const char* source)
{
    auto* result = new Result();
    if (!source) {
        result->log = "no source";
        return result;
    }
    StartGlslang();
    // Covers the shader's whole life: it is declared after the lock, so it is destroyed before the
    // mutex is released.
    std::lock_guard<std::mutex> lock(GlslangMutex());
    glslang::TShader shader(stage == Stage::Vertex ? EShLangVertex : EShLangFragment);
    const char* strings[] = {source};
    shader.setStrings(strings, 1);
    glslang::TShader::ForbidIncluder includer;
    std::string output;
    // Version 100 with the ES profile is the default for text without a #version line; the first
    // false lets a #version in the text win.
    const bool ok = shader.preprocess(GetDefaultResources(), 100, EEsProfile, false, false, EShMsgDefault, &output,
                                      includer);
    result->ok = ok;
    if (ok)
        result->output = std::move(output);
    result->log = shader.getInfoLog();
    return result;
}

Result* Optimise(Context*, Stage, const char*, uint32_t)
{
    auto* result = new Result();
    result->log = "optimisation is not available";
    return result;
}

void DeleteResult(Result* result)
{
    delete result;
}

bool Succeeded(const Result* result)
{
    return result && result->ok;
}

const char* Output(const Result* result)
{
    // The pointer belongs to the result and dies with DeleteResult.
    return result ? result->output.c_str() : "";
}

const char* Log(const Result* result)
{
    return result ? result->log.c_str() : "";
}

} // namespace platform::glsl
