// model_writer DESCRIPTION.json OUTPUT.bof [--plain]
// model_writer --level DESCRIPTION.json MODEL.bof COLLISION.json
// Writes the model a JSON description gives. By default the file is one zlib
// stream (the form the game loads); --plain writes it uncompressed. The level
// mode writes a level's environment model and its collision file from one
// level description (tools/model_writer/TavLevelWriter.h).

#include "TavLevelWriter.h"
#include "TavModelWriter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// An empty file gives an empty string and true, which leaves the JSON parser to judge it.
bool ReadWhole(const char* path, std::string* out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "model_writer: cannot read %s\n", path);
        return false;
    }
    // Stream buffer iterators copy raw bytes with no whitespace skipped, and assign replaces
    // whatever the string held.
    out->assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

// Written aside and renamed, so a failed run never leaves half a file.
bool WriteWhole(const char* path, const void* data, size_t size)
{
    // The temporary sits beside the target, so the rename stays within one folder.
    const std::string temporary = std::string(path) + ".tmp";
    {
        // A failed open is not tested here: it sets the stream's fail state, the write then does
        // nothing, and the check after close catches it.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        // Closing flushes buffered bytes, so a full disk may show only now; the state must be
        // tested after this.
        out.close();
        if (!out) {
            std::fprintf(stderr, "model_writer: cannot write %s\n", temporary.c_str());
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path) != 0) {
        std::fprintf(stderr, "model_writer: cannot replace %s\n", path);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// Serialises, optionally compresses, then writes, so the target is not touched until both earlier
// steps have succeeded. The description path is used only in messages.
bool WriteModelFile(const tavmodel::Model& model, const char* description, const char* path, bool plain)
{
    std::string error;
    std::vector<uint8_t> bytes;
    if (!tavmodel::WriteModel(model, &bytes, &error)) {
        std::fprintf(stderr, "model_writer: %s: %s\n", description, error.c_str());
        return false;
    }
    if (!plain) {
        std::vector<uint8_t> packed;
        if (!tavmodel::Deflate(bytes, &packed)) {
            std::fprintf(stderr, "model_writer: compression failed\n");
            return false;
        }
        // After the swap one write serves both the packed and the plain form.
        bytes.swap(packed);
    }
    return WriteWhole(path, bytes.data(), bytes.size());
}

int WriteLevel(const char* description, const char* modelPath, const char* collisionPath)
{
    std::string text, error;
    if (!ReadWhole(description, &text))
        return 1;
    tavmodel::Level level;
    if (!tavmodel::LevelFromJSON(text.data(), text.size(), &level, &error)) {
        std::fprintf(stderr, "model_writer: %s: %s\n", description, error.c_str());
        return 1;
    }
    const std::string collision = tavmodel::CollisionJSON(level.collision);
    // Short-circuit order matters: the collision file is written only once the model file is in
    // place. The model is always compressed here.
    if (!WriteModelFile(level.model, description, modelPath, false) ||
        !WriteWhole(collisionPath, collision.data(), collision.size()))
        return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Tested first because the usage check below turns away five arguments.
    if (argc == 5 && std::strcmp(argv[1], "--level") == 0)
        return WriteLevel(argv[2], argv[3], argv[4]);
    // Past this check a count of 4 can only mean --plain, which is why the last line passes argc
    // == 4 as the flag. Bad usage exits with 2, a failed run with 1.
    if (argc < 3 || argc > 4 || (argc == 4 && std::strcmp(argv[3], "--plain") != 0)) {
        std::fprintf(stderr, "usage: model_writer DESCRIPTION.json OUTPUT.bof [--plain]\n"
                             "       model_writer --level DESCRIPTION.json MODEL.bof COLLISION.json\n");
        return 2;
    }
    std::string text, error;
    if (!ReadWhole(argv[1], &text))
        return 1;
    tavmodel::Model model;
    if (!tavmodel::ModelFromJSON(text.data(), text.size(), &model, &error)) {
        std::fprintf(stderr, "model_writer: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return WriteModelFile(model, argv[1], argv[2], argc == 4) ? 0 : 1;
}
