// Writes seed inputs for the audio fuzz targets: banks, projects and WAV
// files from the bank writer. Usage: <seeds> <folder> [bank|project|wav|ogg]
#include "AudioBankWriter.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace aw = audiowriter;

namespace {
void save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, so the file is flushed and closed by the end of this statement.
    // Binary mode keeps the bytes as they are.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}
// Goes through the byte version, so the text is written without a terminator or newline
// translation.
void save(const std::filesystem::path& path, const std::string& text)
{
    save(path, std::vector<uint8_t>(text.begin(), text.end()));
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // Without a second argument the kind comes from the SEED_KIND macro, which has to be defined
    // when this is built.
    const std::string kind = argc > 2 ? argv[2] : SEED_KIND;
    if (kind == "bank") {
        // One bank with both codecs, so a single seed leads to the WAV and the Ogg paths.
        save(dir / "mixed.fsb", aw::WriteBank({aw::WavSample("tone", aw::Tone(440.0f, 0.02f, 0.5f)),
                                               aw::OggSample("chirp", aw::Chirp(200.0f, 2000.0f, 0.05f, 0.5f))}));
        save(dir / "stereo24.fsb", aw::WriteBank({aw::WavSample("s", aw::Tone(300.0f, 0.01f, 0.5f, 22050, 2), 24)}));
    } else if (kind == "project") {
        // The names agree with each other: events use listed banks and categories, UI comes after
        // its parent SFX, and the curve drives the declared parameter p with rising points.
        save(dir / "game.sndproj", std::string(R"({"project": "Game",
  "banks": [{"name": "sfx", "load": "memory"}, {"name": "amb", "load": 0}],
  "categories": [{"name": "SFX"}, {"name": "UI", "parent": "SFX", "volume": 0.5}],
  "events": [{"path": "a/b", "category": "UI", "sounds": [{"bank": "sfx", "sample": "s", "weight": 2},
             {"bank": "amb", "sample": "w"}], "pick": "sequential", "loop": true, "maxPlaybacks": 2,
             "onLimit": "stealQuietest", "3d": {"min": 1, "max": 20},
             "parameters": [{"name": "p", "min": 0, "max": 2, "value": 1}],
             "curves": [{"param": "p", "target": "pitch", "points": [[0, -1], [2, 1]]}]}],
  "music": {"parameters": [{"name": "intensity"}],
            "cues": [{"name": "c", "fadeIn": 1, "layers": [{"bank": "amb", "sample": "w", "param": "intensity",
                      "points": [[0, 0], [1, 1]]}]}]}})"));
    } else if (kind == "ogg") {
        // The claims byte, the length, its shift and the loop byte, then
        // the stream: as a bank states them, and with a loop.
        const auto ogg = [&](const char* name, std::vector<uint8_t> claims, const aw::Pcm& pcm) {
            // The four claim bytes go first because FuzzOgg cuts them off and takes the rest as
            // the stream.
            std::vector<uint8_t> bytes = std::move(claims);
            const std::vector<uint8_t> stream = aw::EncodeOgg(pcm);
            bytes.insert(bytes.end(), stream.begin(), stream.end());
            save(dir / name, bytes);
        };
        // The first byte holds the channels in its low two bits and a rate index above them: 1
        // channel and index 2, which is 48000. The length is 75 << 5 = 2400 frames, or 0.05
        // seconds at that rate.
        ogg("mono.bin", {0x01 | (2 << 2), 75, 5, 0}, aw::Chirp(200.0f, 2000.0f, 0.05f, 0.5f));
        // Two channels at index 1, 22050, and 110 << 2 = 440 frames. The loop byte 3 is odd, so
        // the sample loops, from 440 / (1 + 1) = 220 to 440.
        ogg("stereo-loop.bin", {0x02 | (1 << 2), 110, 2, 3}, aw::Tone(300.0f, 0.02f, 0.5f, 22050, 2));
    } else {
        // Any other kind word lands here too, not just "wav".
        for (int bits : {8, 16, 24, 32})
            save(dir / ("tone" + std::to_string(bits) + ".wav"), aw::EncodeWav(aw::Tone(440.0f, 0.005f, 0.5f, 8000, 2), bits));
    }
    return 0;
}
