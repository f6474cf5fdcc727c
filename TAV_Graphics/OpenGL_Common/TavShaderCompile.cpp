// Define sets to GL programs: preprocessed digests, compiles, links with
// attribute binding, program binaries, and the caches in the ShaderCache
// folder of the cache.

#include "GLSLOptimiser.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavGL.h"
#include "TavGraphicsDevice.h"
#include "TavMD5.h"
#include "TavShaderManager.h"
#include "TavShaderParser.h"
#include "TavShaderProduct.h"
#include "TavShadowMap.h"
#include "internal/TavShaderCacheFiles.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace tavshadercache;

namespace {

// The cache folder's own name: the file system keeps "CACHE:" paths inside
// the cache folder and so refuses the form with a leading slash.
constexpr const char kCacheFolder[] = "CACHE:ShaderCache";
constexpr const char kDigestFile[] = "ShaderPreprocessedCache.dict";
constexpr const char kAttributeFile[] = "ShaderAttributesCache.dict";

struct CacheState {
    Version version;
    bool versionChecked = false;
    bool digestsLoaded = false;
    DigestMap digests;
    bool attributesLoaded = false;
    AttributeMap attributes;
    int32_t programCount = 0;
    bool optimise = false;
    // Whether the GL gives program binaries (-1: not asked yet this start).
    int8_t binaries = -1;
    // What this run learned and has not written yet (see SaveCaches).
    bool versionUnsaved = false;
    bool digestsUnsaved = false;
    bool attributesUnsaved = false;
    std::map<std::string, ProgramBinary> binariesUnsaved; // by file key
};

CacheState& Cache()
{
    static CacheState s_cache;
    return s_cache;
}

// Guards the cache state: programs are built under the device's lock by
// whichever thread holds it (a loading worker too) while the main thread
// saves the caches without it. Taken last: never held while waiting for the
// device's lock (saving writes its files after letting it go).
std::mutex& CacheMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

std::string CachePath(const char* file)
{
    return std::string(kCacheFolder) + "/" + file;
}

bool LoadFile(const std::string& path, std::vector<char>& out)
{
    out.clear();
    TavFile file;
    if (!file.Load(path.c_str(), static_cast<int32_t>(kMaxCacheFileBytes)))
        return false;
    const char* data = static_cast<const char*>(file.GetData());
    out.assign(data, data + file.GetSize());
    return true;
}

// The caches' files are not synced to the disk: the main thread saves them
// between its frames (and at a quit), and each synced write waited for the
// disk twice (the file, then its folder), tens of milliseconds on a busy
// disk. A file lost or cut short by a power cut costs only a rebuild: a
// damaged digest or attribute file is rebuilt, a missing or short version
// empties the folder.
void SaveText(const char* file, const std::string& text)
{
    TavFile::SaveUnsynced(CachePath(file).c_str(), text.data(), static_cast<int32_t>(text.size()));
}

// The caches are valid only for the build and system that wrote them; a
// missing, short or different version file empties the folder.
void CheckCacheVersion()
{
    CacheState& cache = Cache();
    if (cache.versionChecked)
        return;
    std::vector<char> bytes;
    Version stored;
    const bool valid = LoadFile(CachePath("version"), bytes) &&
                       ReadVersion(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), stored) &&
                       stored == cache.version;
    if (!valid) {
        TavFile::DeleteDirectory(kCacheFolder);
        TavFile::CreateDirectory(kCacheFolder);
        // Written with the caches, first (SaveCaches).
        cache.versionUnsaved = true;
        // Anything read before the check belongs to the old caches.
        cache.digests.clear();
        cache.attributes.clear();
        cache.digestsLoaded = cache.attributesLoaded = false;
    }
    cache.versionChecked = true;
}

DigestMap& Digests()
{
    CacheState& cache = Cache();
    CheckCacheVersion();
    if (!cache.digestsLoaded) {
        cache.digestsLoaded = true;
        TavFile::CreateDirectory(kCacheFolder);
        std::vector<char> text;
        const char* reason = nullptr;
        if (LoadFile(CachePath(kDigestFile), text) && !ReadDigests(text.data(), text.size(), cache.digests, &reason))
            TavShaderManager::PrintMessage("Shader cache %s is damaged (%s); it is rebuilt", kDigestFile, reason);
    }
    return cache.digests;
}

AttributeMap& Attributes()
{
    CacheState& cache = Cache();
    CheckCacheVersion();
    if (!cache.attributesLoaded) {
        cache.attributesLoaded = true;
        TavFile::CreateDirectory(kCacheFolder);
        std::vector<char> text;
        const char* reason = nullptr;
        if (LoadFile(CachePath(kAttributeFile), text) &&
            !ReadAttributes(text.data(), text.size(), cache.attributes, &reason))
            TavShaderManager::PrintMessage("Shader cache %s is damaged (%s); it is rebuilt", kAttributeFile, reason);
    }
    return cache.attributes;
}

const std::string& StagePrelude(const TavShaderStage& stage)
{
    return stage.kind == TavShaderStage::kVertex ? TavShaderParser::GetVertexPrelude()
                                                 : TavShaderParser::GetPixelPrelude();
}

// "ERROR: 0:12: ..." (the device's form) or Mesa's "0:12(3): error: ...".
bool ParseErrorLine(const char* log, int32_t& outLine)
{
    int32_t string = 0;
    if (std::sscanf(log, "ERROR: %d:%d", &string, &outLine) == 2)
        return true;
    int32_t column = 0;
    return std::sscanf(log, "%d:%d(%d)", &string, &outLine, &column) == 3;
}

void ReportCompileError(const TavShaderStage& stage, uint32_t shader, const std::string& source)
{
    if (!TavShaderManager::GetMessageCallback())
        return;
    GLint length = 0;
    TavGL().GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1) + 1, '\0');
    TavGL().GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    int32_t line = 0;
    if (!ParseErrorLine(log.data(), line))
        return;
    std::string first(log.data());
    const size_t cut = first.find_first_of("\r\n");
    if (cut != std::string::npos)
        first.resize(cut);
    const char* kind = stage.kind == TavShaderStage::kVertex ? "VShader" : "PShader";
    const std::string& file = stage.parser ? stage.parser->GetFileName() : std::string();
    TavShaderManager::PrintMessage("Unable to compile %s %s - line %d: %s", kind, file.c_str(), line, first.c_str());
    // Lines numbered from 1, split at LF, CR or CR LF.
    int32_t number = 1;
    size_t start = 0;
    // The text after the last line break is a line only when it is not empty.
    for (int32_t examined = 0; examined < 5000 && start < source.size(); ++examined, ++number) {
        size_t end = source.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = source.size();
        if (number >= line - 3 && number <= line + 3)
            TavShaderManager::PrintMessage("%d: %.*s", number, static_cast<int>(end - start), source.data() + start);
        if (number > line + 3 || end >= source.size())
            break;
        start = end + (source[end] == '\r' && end + 1 < source.size() && source[end + 1] == '\n' ? 2 : 1);
    }
}

void Compile(TavShaderProduct& product)
{
    if (product.compiled)
        return;
    product.compiled = true;
    const std::string source = std::move(product.source);
    TavGraphicsLock lock;
    const TavGLFunctions& gl = TavGL();
    const uint32_t shader =
        gl.CreateShader(product.stage->kind == TavShaderStage::kVertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = source.c_str();
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint status = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (!status) {
        ReportCompileError(*product.stage, shader, source);
        gl.DeleteShader(shader);
        product.shader = 0;
        return;
    }
    product.shader = shader;
}

// Preprocessed text's digest, from the cache or from the preprocessor.
bool PreprocessedDigest(const TavShaderStage& stage, const TavShaderKeyValueArray& defines, uint8_t outDigest[16])
{
    const std::string& prelude = StagePrelude(stage);
    TavMD5 md5;
    md5.Update(prelude.data(), prelude.size());
    md5.Update(stage.code.data(), stage.code.size());
    for (size_t i = 0; i < defines.Count(); ++i) {
        md5.Update(defines.Pair(i).name.data(), defines.Pair(i).name.size());
        md5.Update(defines.Pair(i).value.data(), defines.Pair(i).value.size());
    }
    md5.Finish();
    const std::string key = ToHex(md5.GetDigest(), 16);
    {
        std::lock_guard<std::mutex> guard(CacheMutex());
        DigestMap& digests = Digests();
        const auto found = digests.find(key);
        if (found != digests.end() && FromHex(found->second, outDigest))
            return true;
    }

    const std::string source = TavShaderParser::CreateCombinedSourceCode(defines, prelude, stage.code);
    platform::glsl::Context* context = platform::glsl::CreateContext();
    platform::glsl::Result* result = platform::glsl::Preprocess(
        context, stage.kind == TavShaderStage::kVertex ? platform::glsl::Stage::Vertex : platform::glsl::Stage::Pixel,
        source.c_str());
    const bool ok = platform::glsl::Succeeded(result);
    if (ok) {
        const char* text = platform::glsl::Output(result);
        while (*text == '\t' || *text == '\n' || *text == '\r' || *text == ' ')
            ++text;
        TavMD5::ComputeDigest(outDigest, text, std::strlen(text) + 1);
    } else {
        TavShaderManager::PrintMessage("Unable to preprocess %s shader %s of %s: %s",
                                       stage.kind == TavShaderStage::kVertex ? "vertex" : "pixel",
                                       stage.shaderName.c_str(), stage.parser ? stage.parser->GetFileName().c_str() : "",
                                       platform::glsl::Log(result));
    }
    platform::glsl::DeleteResult(result);
    platform::glsl::DeleteContext(context);
    if (!ok)
        return false;
    std::lock_guard<std::mutex> guard(CacheMutex());
    Digests()[key] = ToHex(outDigest, 16);
    Cache().digestsUnsaved = true;
    return true;
}

std::vector<std::string> ActiveAttributes(uint32_t program)
{
    std::vector<std::string> names;
    GLint count = 0;
    TavGL().GetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count && i < 64; ++i) {
        char name[256] = {};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        TavGL().GetActiveAttrib(program, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        if (IsAttributeName(name))
            names.emplace_back(name);
    }
    return names;
}

bool Link(uint32_t program)
{
    TavGL().LinkProgram(program);
    GLint status = 0;
    TavGL().GetProgramiv(program, GL_LINK_STATUS, &status);
    return status != 0;
}

const TavProgramAttributeMapping* BindAttributes(const char* shaderName, uint32_t program,
                                                 const std::vector<std::string>& names)
{
    TavDictionary dictionary;
    for (const std::string& name : names)
        dictionary.AddInt(dictionary.GetRoot(), name.c_str(), 1);
    return TavGraphicsDevice::SetVertexAttributeMappingForProgram(shaderName, program, dictionary.GetRoot());
}

// Whether every attribute the program has is one of the names bound.
bool BindsAllOf(uint32_t program, const std::vector<std::string>& names)
{
    for (const std::string& name : ActiveAttributes(program))
        if (std::find(names.begin(), names.end(), name) == names.end())
            return false;
    return true;
}

// Whether programs can be kept as binaries: the extension, at least one
// format and both entry points. Asked once a start, under the device's lock.
bool ProgramBinariesUsable()
{
    {
        std::lock_guard<std::mutex> guard(CacheMutex());
        if (Cache().binaries >= 0)
            return Cache().binaries != 0;
    }
    const TavGLFunctions& gl = TavGL();
    GLint formats = 0;
    if (gl.GetProgramBinaryOES && gl.ProgramBinaryOES &&
        TavGraphicsDevice::GetGLExtensionSupported("GL_OES_get_program_binary"))
        gl.GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS_OES, &formats);
    std::lock_guard<std::mutex> guard(CacheMutex());
    Cache().binaries = formats > 0 ? 1 : 0;
    return formats > 0;
}

// A program's binary holds the attribute locations it was linked with,
// which the attribute names decide: the file is named by both.
std::string BinaryFileKey(const std::string& key, const std::vector<std::string>& names)
{
    TavMD5 md5;
    md5.Update(key.data(), key.size());
    for (const std::string& name : names)
        md5.Update(name.c_str(), name.size() + 1);
    md5.Finish();
    return ToHex(md5.GetDigest(), 16);
}

// A program made from its cached binary (0 when there is none, it is
// damaged, or the GL refuses it, as after a driver update: the program is
// then linked from its shaders and its binary replaced).
uint32_t ProgramFromBinary(const std::string& fileKey, const char* shaderName, const std::vector<std::string>& names,
                           const TavProgramAttributeMapping*& outMapping)
{
    std::vector<char> bytes;
    const std::string file = ProgramBinaryFileName(fileKey);
    if (!LoadFile(CachePath(file.c_str()), bytes))
        return 0;
    ProgramBinary binary;
    if (!ReadProgramBinary(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), binary)) {
        TavShaderManager::PrintMessage("Shader cache %s is damaged (not a program binary); it is rebuilt",
                                       file.c_str());
        return 0;
    }
    const TavGLFunctions& gl = TavGL();
    const uint32_t program = gl.CreateProgram();
    // The binary's locations are those bound when it was linked; the
    // device's table of them is made from the same names.
    outMapping = BindAttributes(shaderName, program, names);
    gl.ProgramBinaryOES(program, binary.format, binary.bytes.data(), static_cast<GLint>(binary.bytes.size()));
    GLint status = 0;
    gl.GetProgramiv(program, GL_LINK_STATUS, &status);
    if (!status || !BindsAllOf(program, names)) {
        gl.DeleteProgram(program);
        outMapping = nullptr;
        return 0;
    }
    return program;
}

// Keeps a linked program's binary for the next save.
void KeepBinary(uint32_t program, const std::string& fileKey)
{
    const TavGLFunctions& gl = TavGL();
    GLint length = 0;
    gl.GetProgramiv(program, GL_PROGRAM_BINARY_LENGTH_OES, &length);
    if (length <= 0 || static_cast<size_t>(length) > kMaxCacheFileBytes - 8)
        return;
    ProgramBinary binary;
    binary.bytes.resize(static_cast<size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    gl.GetProgramBinaryOES(program, length, &written, &format, binary.bytes.data());
    if (written <= 0)
        return;
    binary.bytes.resize(static_cast<size_t>(written));
    binary.format = format;
    std::lock_guard<std::mutex> guard(CacheMutex());
    Cache().binariesUnsaved[fileKey] = std::move(binary);
}

} // namespace

// ---- start and stop ---------------------------------------------------------

void TavShaderParser::Initialise(double buildVersion, double osVersion)
{
    BuildPreludes(TavGraphicsDevice::GetCapability(kTavCapShadowSamplers),
                  TavGraphicsDevice::GetCapability(kTavCapDepthTextures), TavGraphicsDevice::GetVertexAttributeCount(),
                  TavGraphicsDevice::GetMaxVaryingVectors(),
                  TavGraphicsDevice::GetCapability(kTavCapHighPrecisionFragment), 1,
                  TavGraphicsDevice::GetCapability(kTavCapSoftwareRasteriser),
                  TavShadowMap::ChooseMode() == TavShadowMap::kModeColour);
    SaveCaches();
    std::lock_guard<std::mutex> guard(CacheMutex());
    CacheState& cache = Cache();
    cache = CacheState();
    cache.version.format = 1;
    cache.version.build = buildVersion;
    cache.version.os = osVersion;
}

void TavShaderParser::Shutdown()
{
    SaveCaches();
    std::lock_guard<std::mutex> guard(CacheMutex());
    Cache() = CacheState();
}

void TavShaderParser::SaveCaches()
{
    // The files' texts are made under the cache's mutex; they are written
    // after it is let go, so that a program being built meanwhile does not
    // wait for the disk.
    std::vector<uint8_t> version;
    std::string digests;
    std::string attributes;
    std::map<std::string, ProgramBinary> binaries;
    {
        std::lock_guard<std::mutex> guard(CacheMutex());
        CacheState& cache = Cache();
        if (!cache.versionUnsaved && !cache.digestsUnsaved && !cache.attributesUnsaved &&
            cache.binariesUnsaved.empty())
            return;
        // Nothing to write to (a run or test without files): kept for later.
        if (!TavFile::IsFileSystemStarted())
            return;
        if (cache.versionUnsaved)
            version = WriteVersion(cache.version);
        if (cache.digestsUnsaved)
            digests = WriteDigests(cache.digests);
        if (cache.attributesUnsaved)
            attributes = WriteAttributes(cache.attributes);
        binaries.swap(cache.binariesUnsaved);
        cache.versionUnsaved = cache.digestsUnsaved = cache.attributesUnsaved = false;
    }
    TavFile::CreateDirectory(kCacheFolder);
    // The version first: caches without it are thrown away at the next start.
    if (!version.empty())
        TavFile::SaveUnsynced(CachePath("version").c_str(), version.data(), static_cast<int32_t>(version.size()));
    if (!digests.empty())
        SaveText(kDigestFile, digests);
    if (!attributes.empty())
        SaveText(kAttributeFile, attributes);
    // A first start links dozens of programs: waiting for the disk after
    // each binary stalled the frames that saved them. A binary lost or cut
    // short by a power cut is refused at the next start and linked again.
    for (const auto& [fileKey, binary] : binaries) {
        const std::vector<uint8_t> bytes = WriteProgramBinary(binary);
        TavFile::SaveUnsynced(CachePath(ProgramBinaryFileName(fileKey).c_str()).c_str(), bytes.data(),
                      static_cast<int32_t>(bytes.size()));
    }
}

int32_t TavShaderParser::GetLinkedProgramCount()
{
    std::lock_guard<std::mutex> guard(CacheMutex());
    return Cache().programCount;
}

void TavShaderParser::Destroy()
{
    bool holdsGL = false;
    for (auto& stages : {&m_vertexStages, &m_pixelStages})
        for (auto& stage : *stages)
            holdsGL = holdsGL || !stage->products.empty();
    if (!holdsGL) {
        m_techniques.clear();
        m_vertexStages.clear();
        m_pixelStages.clear();
        return;
    }
    TavGraphicsLock lock;
    for (auto& stages : {&m_vertexStages, &m_pixelStages})
        for (auto& stage : *stages)
            for (auto& product : stage->products)
                if (product->shader)
                    TavGL().DeleteShader(product->shader);
    for (auto& technique : m_techniques)
        for (auto& product : technique->products)
            if (product->program)
                TavGL().DeleteProgram(product->program);
    m_techniques.clear();
    m_vertexStages.clear();
    m_pixelStages.clear();
}

// ---- products ---------------------------------------------------------------

std::string TavShaderParser::CreateCombinedSourceCode(const TavShaderKeyValueArray& defines,
                                                      const std::string& prelude, const std::string& code)
{
    std::string text = prelude;
    for (size_t i = 0; i < defines.Count(); ++i)
        text += "#define " + defines.Pair(i).name + " " + defines.Pair(i).value + "\n";
    text += code;
    return text;
}

TavShaderProduct* TavShaderParser::FindOrCreateShaderProduct(TavShaderStage& stage,
                                                             const TavShaderKeyValueArray* defines, uint8_t create)
{
    TavShaderKeyValueArray empty;
    const TavShaderKeyValueArray& set = defines ? *defines : empty;
    for (auto& product : stage.products)
        for (const TavShaderKeyValueArray& known : product->defineSets)
            if (known.Equals(&set))
                return product.get();
    if (!create)
        return nullptr;
    uint8_t digest[16];
    if (!PreprocessedDigest(stage, set, digest))
        return nullptr;
    for (auto& product : stage.products) {
        if (std::memcmp(product->digest, digest, 16) == 0) {
            TavShaderKeyValueArray copy;
            copy.Copy(set);
            product->defineSets.insert(product->defineSets.begin(), std::move(copy));
            return product.get();
        }
    }
    auto product = std::make_unique<TavShaderProduct>();
    std::memcpy(product->digest, digest, 16);
    product->stage = &stage;
    TavShaderKeyValueArray copy;
    copy.Copy(set);
    product->defineSets.push_back(std::move(copy));
    {
        std::lock_guard<std::mutex> guard(CacheMutex());
        CheckCacheVersion();
    }
    // Optimisation is off unless switched on, and the kit offers none: the
    // combined source is what is compiled, when a program first needs it.
    product->source = CreateCombinedSourceCode(set, StagePrelude(stage), stage.code);
    stage.products.push_back(std::move(product));
    return stage.products.back().get();
}

TavShaderTechniqueProduct* TavShaderParser::FindOrCreateTechniqueProduct(const char* name,
                                                                         const TavShaderKeyValueArray* defines,
                                                                         uint8_t create)
{
    TavShaderTechniqueDefinition* definition = FindTechnique(name);
    if (!definition || !definition->vertexStage || !definition->pixelStage)
        return nullptr;
    TavShaderProduct* vertex = FindOrCreateShaderProduct(*definition->vertexStage, defines, create);
    TavShaderProduct* pixel = FindOrCreateShaderProduct(*definition->pixelStage, defines, create);
    if (!vertex || !pixel)
        return nullptr;
    for (auto& product : definition->products)
        if (product->vertex == vertex && product->pixel == pixel)
            return product.get();
    if (!create)
        return nullptr;
    auto product = std::make_unique<TavShaderTechniqueProduct>();
    product->definition = definition;
    product->vertex = vertex;
    product->pixel = pixel;
    if (!BuildTechniqueProduct(*product))
        return nullptr;
    definition->products.push_back(std::move(product));
    return definition->products.back().get();
}

uint8_t TavShaderParser::BuildTechniqueProduct(TavShaderTechniqueProduct& product)
{
    TavShaderTechniqueDefinition& definition = *product.definition;
    const char* shaderName = definition.parser ? definition.parser->GetFileName().c_str() : "";
    uint8_t pair[16];
    for (int i = 0; i < 16; ++i)
        pair[i] = product.vertex->digest[i] ^ product.pixel->digest[i];
    const std::string key = ToHex(pair, 16);
    // The cached names are copied out: the links run without the cache's
    // mutex.
    std::vector<std::string> names;
    bool known = false;
    {
        std::lock_guard<std::mutex> guard(CacheMutex());
        AttributeMap& attributes = Attributes();
        const auto entry = attributes.find(key);
        known = entry != attributes.end();
        if (known)
            names = entry->second;
    }
    TavGraphicsLock lock;
    const TavGLFunctions& gl = TavGL();
    // A program this GL linked before is taken as its binary: no compile and
    // no link (the driver's compiler is not even started).
    const bool binaries = ProgramBinariesUsable();
    if (known && binaries) {
        const uint32_t cached = ProgramFromBinary(BinaryFileKey(key, names), shaderName, names, product.mapping);
        if (cached) {
            product.program = cached;
            std::lock_guard<std::mutex> guard(CacheMutex());
            ++Cache().programCount;
            return 1;
        }
    }
    Compile(*product.vertex);
    Compile(*product.pixel);
    if (!product.vertex->shader || !product.pixel->shader)
        return 0;
    const uint32_t program = gl.CreateProgram();
    gl.AttachShader(program, product.vertex->shader);
    gl.AttachShader(program, product.pixel->shader);
    bool linked = true;
    if (!known) {
        linked = Link(program);
        if (linked) {
            names = ActiveAttributes(program);
            std::lock_guard<std::mutex> guard(CacheMutex());
            Attributes().emplace(key, names);
            Cache().attributesUnsaved = true;
        }
    }
    if (linked) {
        product.mapping = BindAttributes(shaderName, program, names);
        linked = Link(program);
        if (linked) {
            // A cache entry that misses one of the program's attributes is
            // stale: bind by the program's own names and relink.
            const std::vector<std::string> active = ActiveAttributes(program);
            bool complete = true;
            for (const std::string& name : active)
                complete = complete && std::find(names.begin(), names.end(), name) != names.end();
            if (!complete) {
                names = active;
                {
                    std::lock_guard<std::mutex> guard(CacheMutex());
                    Attributes()[key] = names;
                    Cache().attributesUnsaved = true;
                }
                product.mapping = BindAttributes(shaderName, program, names);
                linked = Link(program);
            }
        }
    }
    if (!linked) {
        GLint length = 0;
        gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        if (length > 1 && length <= 1024) {
            std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
            gl.GetProgramInfoLog(program, length, nullptr, log.data());
            TavShaderManager::PrintMessage("Unable to link a shader program. File: %s, Technique: %s", shaderName,
                                           definition.name.c_str());
            TavShaderManager::PrintMessage("Link log: %s", log.data());
        }
        gl.DeleteProgram(program);
        product.program = 0;
        product.mapping = nullptr;
        return 0;
    }
    product.program = program;
    if (binaries)
        KeepBinary(program, BinaryFileKey(key, names));
    std::lock_guard<std::mutex> guard(CacheMutex());
    ++Cache().programCount;
    return 1;
}
