#pragma once

// The game's seven particle effects as files of a test's own (one emitter
// each, no texture), and what the engine holds of them: a test loads the
// table with GameRenderParticle::Initialise over a folder these files were
// written into, then reads the live instances game code made.

#include <filesystem>
#include <string>
#include <vector>

namespace rendertest {

// Writes every table entry's file (both device classes) under `root`.
void WriteGameParticleFiles(const std::filesystem::path& root);
// Every live engine instance of a table effect, oldest first, as
// "id,x,y,z" (the position with %g).
std::vector<std::string> LiveGameParticles();

} // namespace rendertest
