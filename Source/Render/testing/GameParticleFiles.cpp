/*
 * Writes one small particle description to each path in the particle table, and lists the live
 * engine instances that belong to that table. Paths and ids both come from GameRenderParticle, so
 * they follow its table.
 */
#include "GameParticleFiles.h"

#include "VFX/RenderParticle.h"

#include "TavParticleEffectInstance.h"

#include <cstdio>
#include <fstream>

namespace rendertest {

void WriteGameParticleFiles(const std::filesystem::path& root)
{
    static constexpr const char* kFile =
        R"({"Emitters": [{"ParticleType": "Dot", "EmissionRate": 10, "Lifespan": 1}],)"
        R"( "Particles": [{"Name": "Dot", "Lifespan": 0.5}]})";
    for (int32_t id = 0; id < GameRenderParticle::kEffectCount; ++id)
        for (bool lowEnd : {false, true}) {
            std::string relative = GameRenderParticle::GetEffectPath(id, lowEnd);
            // On POSIX systems a backslash is an ordinary character, so without the swap
            // "a\b.json" would be one file name instead of a folder and a file.
            for (char& c : relative)
                if (c == '\\')
                    c = '/';
            const std::filesystem::path path = root / relative;
            std::filesystem::create_directories(path.parent_path());
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the next one is begun.
            std::ofstream(path) << kFile;
        }
}

std::vector<std::string> LiveGameParticles()
{
    std::vector<std::string> live;
    for (int32_t n = 0; n < TavParticleEffectInstance::GetInstanceCount(); ++n) {
        const TavParticleEffectInstance* instance = TavParticleEffectInstance::GetInstance(n);
        // A null instance is treated like an effect from outside the table: a negative id, left
        // out of the list.
        const int32_t id = instance ? GameRenderParticle::GetEffectId(*instance) : -1;
        if (id < 0)
            continue;
        char text[96];
        std::snprintf(text, sizeof text, "%d,%g,%g,%g", id, static_cast<double>(instance->position[0]),
                      static_cast<double>(instance->position[1]), static_cast<double>(instance->position[2]));
        live.emplace_back(text);
    }
    return live;
}

} // namespace rendertest
