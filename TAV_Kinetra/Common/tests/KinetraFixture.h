#pragma once

// A started TavKinetra over a file system on a temporary folder, a type
// manager whose types the test lists, and bundles written from the asset
// writer's example network (one clip, "walk.nsa", and duration tracks).

#include "AnimNetworkCache.h"
#include "AnimNetworkTypeManager.h"
#include "TavKinetra.h"

#include "AssetWriter.h"
#include "QMP/Memory.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kinetratest {

// A cache with one flag set per node and two joint samples, recording its
// derived-class calls.
class TestCache final : public AnimNetworkCache {
public:
    explicit TestCache(uint32_t nodes) : m_nodes(nodes) {}
    uint32_t GetNumNodeFlagSets() const override { return m_nodes; }
    uint32_t GetNumJointSamples() const override { return 2; }
    uint32_t GetNumFlags() const override { return 0; }
    int initialised = 0;
    int released = 0;

protected:
    void OnInitialise() override { ++initialised; }
    void OnRelease() override { ++released; }

private:
    uint32_t m_nodes;
};

class FakeTypeManager final : public AnimNetworkTypeManager {
public:
    struct Type {
        std::string folder;
        std::string file;
    };
    std::vector<Type> types;
    uint32_t cacheNodes = 3;

    int32_t GetNumTypes() const override { return static_cast<int32_t>(types.size()); }
    const char* GetFolder(int32_t type) const override { return types[static_cast<size_t>(type)].folder.c_str(); }
    const char* GetBundleFileName(int32_t type) const override
    {
        return types[static_cast<size_t>(type)].file.c_str();
    }
    AnimNetworkCache* CreateAnimNetworkCache(int32_t) override { return new TestCache(cacheNodes); }
};

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The example network, with `edit` applied to its text (find, replace).
inline std::string WalkerJson(const std::vector<std::pair<std::string, std::string>>& edits = {})
{
    std::string json = ReadText(std::string(KINETRA_EXAMPLES_DIR) + "/walker.json");
    for (const auto& [from, to] : edits) {
        const size_t at = json.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            json.replace(at, from.size(), to);
    }
    return json;
}

class KinetraTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_startBytes = QMP::Memory::allocatedBytes();
        std::filesystem::create_directories(m_temp.Path() / "res");
        TavFile::SetResourceDirectory((m_temp.Path() / "res").c_str());
        TavFile::InitialiseFileSystem();
        TavKinetra::Initialise(nullptr);
    }

    void TearDown() override
    {
        TavKinetra::UnloadNetworkDefinitions();
        TavKinetra::Shutdown();
        TavFile::ShutdownFileSystem();
    }

    // Writes the description's bundle (and clips beside it) into the
    // resource folder's `folder`.
    void WriteBundle(const std::string& folder, const std::string& file, const std::string& json,
                     bool withClips = true)
    {
        KinetraTools::BundleDescription description;
        std::string error;
        ASSERT_TRUE(KinetraTools::readBundleDescription(json, description, error)) << error;
        const std::filesystem::path dir = m_temp.Path() / "res" / folder;
        std::filesystem::create_directories(dir);
        Write(dir / file, KinetraTools::writeBundle(description.assets));
        if (withClips)
            for (const KinetraTools::ClipFile& clip : description.clips)
                Write(dir / clip.fileName, clip.bytes);
    }

    static void Write(const std::filesystem::path& path, const KinetraTools::Bytes& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    tavtest::TempDir m_temp;
    int64_t m_startBytes = 0;
};

} // namespace kinetratest
