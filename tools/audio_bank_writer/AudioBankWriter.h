#pragma once

// Writes the audio kit's content: WAV and Ogg Vorbis samples (synthesised or
// read from files), "SBNK" banks and sound projects, from a readable JSON
// description. Tests build their fixtures with it.

#include <cstdint>
#include <string>
#include <vector>

namespace audiowriter {

// Interleaved float samples.
struct Pcm {
    uint32_t rate = 48000;
    uint16_t channels = 1;
    std::vector<float> samples;
    uint32_t Frames() const { return channels ? static_cast<uint32_t>(samples.size() / channels) : 0; }
};

// ---- Synthesised sounds (deterministic).
Pcm Tone(float frequency, float seconds, float amplitude, uint32_t rate = 48000, uint16_t channels = 1);
// Uniform white noise with a 5 ms linear fade in and out.
Pcm NoiseBurst(float seconds, float amplitude, uint32_t seed, uint32_t rate = 48000);
// A sine sweeping linearly in frequency from f0 to f1.
Pcm Chirp(float f0, float f1, float seconds, float amplitude, uint32_t rate = 48000);
// A low sine dropping in pitch under an exponential decay, with a click.
Pcm Thud(float seconds, float amplitude, uint32_t rate = 48000);

// ---- Sample files.
// bits: 8, 16, 24 (integer PCM) or 32 (float).
std::vector<uint8_t> EncodeWav(const Pcm& pcm, int bits = 16);
// Ogg Vorbis at a VBR quality in -0.1..1; empty on failure.
std::vector<uint8_t> EncodeOgg(const Pcm& pcm, float quality = 0.4f, uint32_t serial = 1);

// ---- Banks.
struct BankSample {
    std::string name;            // < 32 bytes
    uint16_t codec = 0;          // 0 WAV, 1 Ogg Vorbis
    std::vector<uint8_t> bytes;  // the whole WAV file or Ogg stream
    uint16_t channels = 1;
    uint32_t rate = 48000;
    uint32_t frames = 0;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;  // 0: frames
};
// A WAV sample of the given PCM.
BankSample WavSample(const std::string& name, const Pcm& pcm, int bits = 16);
// An Ogg Vorbis sample of the given PCM.
BankSample OggSample(const std::string& name, const Pcm& pcm, float quality = 0.4f);
// A sample from a WAV or Ogg file's bytes; false with a message when the file
// cannot be read.
bool SampleFromFile(const std::string& name, const std::vector<uint8_t>& bytes, BankSample* out, std::string* error);

std::vector<uint8_t> WriteBank(const std::vector<BankSample>& samples);

// ---- Descriptions.
// {"banks": [{"name": "sfx", "samples": [
//     {"name": "beep", "codec": "wav"|"ogg", "bits": 16,
//      "synth": {"kind": "tone"|"noise"|"chirp"|"thud", "frequency", "to", "seconds", "amplitude",
//                "channels", "rate", "seed"}},
//     {"name": "door", "file": "door.wav"}]}],
//  "projects": [{"file": "Game.sndproj", "project": { ...the project... }}],
//  "files": [{"file": "FilesList.json", "json": { ... }}]}
// Writes <bank>.fsb, the projects and the plain JSON files into outDir; input
// files are read from inDir (plain relative names only).
bool BuildFromDescription(const std::string& description, const std::string& inDir, const std::string& outDir,
                          std::string* error);

}  // namespace audiowriter
