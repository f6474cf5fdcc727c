// Replay driver for fuzz targets in the normal test build:
// `fuzz_replay NAME PATH...` runs fuzz target NAME. Each path is a file or a
// folder of files; every file is fed to the target as it is, then
// as a fixed set of hostile variants: every truncation (all of them for small
// inputs, a spread for large ones) and single-word changes at a spread of
// offsets. The variants are deterministic, so a failure reproduces exactly.
#include "FuzzTargetTable.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

int (*g_input)(const uint8_t* data, size_t size) = nullptr;

std::vector<uint8_t> readFile(const std::filesystem::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Feeds a copy of exactly `size` bytes so that reads past the end are caught.
void feed(const uint8_t* data, size_t size)
{
  std::vector<uint8_t> copy(data, data + size);
  g_input(copy.empty() ? nullptr : copy.data(), copy.size());
}

constexpr size_t kMaxOffsets = 256;

std::vector<size_t> spreadOffsets(size_t size)
{
  std::vector<size_t> out;
  if (size <= kMaxOffsets) {
    for (size_t i = 0; i < size; ++i)
      out.push_back(i);
  } else {
    for (size_t i = 0; i < kMaxOffsets; ++i)
      out.push_back(i * size / kMaxOffsets);
  }
  return out;
}

void replay(const std::vector<uint8_t>& input)
{
  feed(input.data(), input.size());
  for (size_t cut : spreadOffsets(input.size()))
    feed(input.data(), cut);

  static const uint32_t kHostile[] = {0u, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 1u, 0x7FC00000u /* NaN */};
  std::vector<uint8_t> mutated = input;
  for (size_t at : spreadOffsets(input.size())) {
    for (uint32_t value : kHostile) {
      const size_t n = std::min<size_t>(4, input.size() - at);
      std::memcpy(mutated.data() + at, &value, n);
      feed(mutated.data(), mutated.size());
      std::memcpy(mutated.data() + at, input.data() + at, n);
    }
    mutated[at] ^= 0x80;
    feed(mutated.data(), mutated.size());
    mutated[at] = input[at];
  }
}

} // namespace

int main(int argc, char** argv)
{
  const tavtest::FuzzTarget* target = argc >= 2 ? tavtest::FindFuzzEntry(tavtest::kFuzzTargets, argv[1]) : nullptr;
  if (!target) {
    std::fprintf(stderr, "usage: %s NAME [FILE|FOLDER]... (NAME: a fuzz target)\n", argv[0]);
    if (argc >= 2)
      std::fprintf(stderr, "%s: no fuzz target named %s\n", argv[0], argv[1]);
    return 2;
  }
  g_input = target->input;
  size_t files = 0;
  for (int i = 2; i < argc; ++i) {
    std::filesystem::path arg(argv[i]);
    std::vector<std::filesystem::path> paths;
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file())
          paths.push_back(entry.path());
      std::sort(paths.begin(), paths.end());
    } else {
      paths.push_back(arg);
    }
    for (const auto& path : paths) {
      replay(readFile(path));
      ++files;
    }
  }
  // An empty input always runs: every reader must refuse it cleanly.
  feed(nullptr, 0);
  std::printf("replayed %zu seed file(s) with their variants\n", files);
  return 0;
}
