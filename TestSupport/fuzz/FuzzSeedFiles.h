#pragma once

// The common tail of every seed writer: write each seed to its own file in
// the folder the writer was given.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

namespace tavtest {

// Writes seeds[i] byte for byte to <dir>/seed<i><extension>, in order.
// Returns the seed writer's exit code: 0 when every file was written whole,
// 1 (after naming the file on stderr) at the first one that was not.
int WriteSeedFiles(const char* dir, std::span<const std::string_view> seeds, const char* extension = ".json");

inline int WriteSeedFiles(const char* dir, std::initializer_list<std::string_view> seeds,
                          const char* extension = ".json")
{
    return WriteSeedFiles(dir, std::span<const std::string_view>(seeds.begin(), seeds.size()), extension);
}

// For seeds built as strings or byte vectors.
template <typename Seed>
int WriteSeedFiles(const char* dir, const std::vector<Seed>& seeds, const char* extension = ".json")
{
    std::vector<std::string_view> views;
    views.reserve(seeds.size());
    for (const Seed& seed : seeds)
        views.emplace_back(reinterpret_cast<const char*>(seed.data()), seed.size());
    return WriteSeedFiles(dir, std::span<const std::string_view>(views), extension);
}

} // namespace tavtest
