// kinetra_asset_writer DESCRIPTION.json OUTPUT.qmb
//   Writes the animation asset bundle a JSON description gives (SCHEMA.md),
//   and the clip files it names beside OUTPUT. Nothing is written when the
//   description is refused.
// kinetra_asset_writer dump BUNDLE.qmb
//   Prints each asset of a bundle as the runtime reads it.

#include "AssetWriter.h"
#include "BundleDump.h"

#include "TavKinetra.h"
#include "ToolFiles.h"

#include <cstdio>
#include <filesystem>

namespace {

using KinetraTools::readFile;

bool writeBytes(const std::filesystem::path& path, const KinetraTools::Bytes& bytes)
{
    return KinetraTools::writeFileWhole(path, bytes.data(), bytes.size());
}

int usage(const char* self)
{
    std::fprintf(stderr, "usage: %s DESCRIPTION.json OUTPUT.qmb\n       %s dump BUNDLE.qmb\n", self, self);
    return 2;
}

int dump(const char* path)
{
    std::string text;
    if (!readFile(path, text))
    {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    const KinetraTools::Bytes bytes(text.begin(), text.end());
    std::string out, error;
    const bool ok = KinetraTools::dumpBundle(bytes, out, error);
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (!ok)
    {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return 1;
    }
    return 0;
}

} // namespace

static int run(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "dump")
        return dump(argv[2]);
    if (argc != 3)
        return usage(argv[0]);
    std::string text;
    if (!readFile(argv[1], text))
    {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    KinetraTools::BundleDescription description;
    std::string error;
    if (!KinetraTools::readBundleDescription(text, description, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path output(argv[2]);
    if (!writeBytes(output, KinetraTools::writeBundle(description.assets)))
    {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    for (const KinetraTools::ClipFile& clip : description.clips)
    {
        const std::filesystem::path path = output.parent_path() / clip.fileName;
        if (!writeBytes(path, clip.bytes))
        {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int main(int argc, char** argv)
{
    // The game's registration of the runtimes, so every function, semantic
    // and attribute identifier written into a bundle is the one the game
    // resolves. The physics kit is not needed to write assets.
    if (!TavKinetra::RegisterRuntimes(false))
    {
        std::fprintf(stderr, "the animation runtime did not start\n");
        return 1;
    }
    const int result = run(argc, argv);
    TavKinetra::ReleaseRuntimes();
    return result;
}
