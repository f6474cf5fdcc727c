// The shader caches against doing the work they save, in the same run, on
// the GL call recorder (so GL compile time does not hide the difference).
//
// Pair (run with --benchmark_filter=ShaderProduct):
//   BM_ShaderProductWarmCache  a technique's program for a define set with the
//                              digest and attribute caches filled: no
//                              preprocessing, one link
//   BM_ShaderProductNoCache    the same with the caches emptied each time:
//                              glslang preprocesses both stages, two links
// The ratio is the warm row's time over the no-cache row's time.
// Measure in a Release build.

#include "TavAppStartUp.h"
#include "TavFile.h"
#include "TavGLRecorder.h"
#include "TavGraphicsDevice.h"
#include "TavShaderParser.h"
#include "TavShaderProduct.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const char kShader[] = "TavCommon {\n#if TAV_PSH\nprecision mediump float;\n#endif\n}\n"
                       "TavShaders {\n"
                       "TavVertexShader(VS) { attribute vec3 VSPosition; uniform mat4 g_m;\n"
                       "void main() {\n#ifdef WIDE\ngl_Position = g_m * vec4(VSPosition * 2.0, 1.0);\n#else\n"
                       "gl_Position = g_m * vec4(VSPosition, 1.0);\n#endif\n} }\n"
                       "TavInterpolators(I) { varying vec2 v_uv; }\n"
                       "TavPixelShader(PS) { void main() { gl_FragColor = vec4(v_uv, 0.0, 1.0); } }\n"
                       "}\nTavTechnique(Flat, VS, I, PS)\n";

struct Setup {
    TavGLRecorder gl;
    std::filesystem::path folder;
    TavShaderKeyValueArray defines;

    Setup()
    {
        folder = std::filesystem::temp_directory_path() / ("tav_shader_bench_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        TavFile::SetResourceDirectory(folder.string().c_str());
        TavFile::SetCacheDirectory(folder.string().c_str());
        TavFile::InitialiseFileSystem();
        gl.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
        gl.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        gl.integers[GL_MAX_VARYING_VECTORS] = 8;
        gl.activeAttributes = {"VSPosition"};
        TavBackBufferDesc desc;
        desc.framebuffer = 1;
        desc.colourRenderbuffer = 2;
        desc.depthFormat = 66;
        TavGraphicsDevice::Initialise(desc);
        defines.AddKeyValuePair("WIDE", "1");
    }
    ~Setup()
    {
        TavShaderParser::Shutdown();
        TavGraphicsDevice::Shutdown();
        TavFile::ShutdownFileSystem();
        std::filesystem::remove_all(folder);
    }
};

Setup& Shared()
{
    static Setup s_setup;
    return s_setup;
}

void Product(benchmark::State& state)
{
    TavShaderParser parser;
    parser.ParseShaderFile("bench", kShader, sizeof(kShader));
    TavShaderTechniqueProduct* product = parser.FindOrCreateTechniqueProduct("Flat", &Shared().defines, 1);
    if (!product)
        state.SkipWithError("no program");
    benchmark::DoNotOptimize(product);
    Shared().gl.ClearCalls();
    Shared().gl.shaderSources.clear();
}

void BM_ShaderProductWarmCache(benchmark::State& state)
{
    Shared();
    TavShaderParser::Initialise(1.0, 1.0);
    Product(state); // fills the caches
    for (auto _ : state)
        Product(state);
    TavShaderParser::Shutdown();
}
BENCHMARK(BM_ShaderProductWarmCache);

void BM_ShaderProductNoCache(benchmark::State& state)
{
    Shared();
    double version = 100.0;
    for (auto _ : state) {
        // A new system version empties the caches before the first use.
        TavShaderParser::Initialise(1.0, version += 1.0);
        Product(state);
        TavShaderParser::Shutdown();
    }
}
BENCHMARK(BM_ShaderProductNoCache);

} // namespace
