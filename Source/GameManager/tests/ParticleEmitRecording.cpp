// Every game particle the game code under test fires is written to the
// stand-ins' call record ("GameRenderParticle::Emit(id,x,y,z)" with the
// position), for the whole test program.

#include "StandInRecord.h"
#include "VFX/RenderParticle.h"

#include <gtest/gtest.h>

namespace {

void RecordEmit(int32_t id, const float*, const float position[4], float, float, bool)
{
    standins::RecordF("GameRenderParticle::Emit", "%d,%g,%g,%g", id, static_cast<double>(position[0]),
                      static_cast<double>(position[1]), static_cast<double>(position[2]));
}

class EmitRecording : public ::testing::Environment {
public:
    void SetUp() override { GameRenderParticle::SetEmitObserver(RecordEmit); }
    void TearDown() override { GameRenderParticle::SetEmitObserver(nullptr); }
};

[[maybe_unused]] ::testing::Environment* const g_emitRecording =
    ::testing::AddGlobalTestEnvironment(new EmitRecording);

} // namespace
