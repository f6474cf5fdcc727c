// The rig's full-body impulse on the game's biped in the Bullet-backed
// physics: the impulse moves the whole ragdoll as one rigid body. The biped
// hangs at rest in the air, so that in one step without the impulse every
// part would only gain gravity's g·dt (uniform gravity loads no joint): what
// the step adds beyond that is the impulse's doing.

#include "StandingBiped.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Motion
{
    QMP::Vector3 momentum;        // kg m/s
    QMP::Vector3 angularMomentum; // kg m²/s about the rig's centre of mass
    QMP::Vector3 pelvisVelocity;
};

// The change one step makes to the biped's motion beyond gravity's.
class FullBodyImpulse : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(biped.create(error)) << error;
        biped.lift(1.0f);
        centre = biped.rig->calculateCOMPosition();
    }

    // One physics step, and the motion it gave beyond gravity's (the biped
    // starts at rest).
    Motion stepAndMeasure()
    {
        biped.stepPhysicsOnly();
        const QMP::Vector3 gravityStep(0.0f, -9.81f * standingbiped::StandingBiped::kStep, 0.0f);
        Motion out;
        for (uint32_t p = 0; p < biped.rig->getNumParts(); ++p)
        {
            const auto& part = biped.part(p);
            const QMP::Vector3 dv = part.getVel() - gravityStep;
            QMP::Vector3 spin = part.getAngVel();
            part.getWorldInertiaTensor().rotateVector(spin);
            out.momentum = out.momentum + dv * part.getMass();
            out.angularMomentum = out.angularMomentum + (part.getCOMPosition() - centre).cross(dv) * part.getMass() + spin;
        }
        out.pelvisVelocity = biped.part(biped.pelvisPart()).getVel() - gravityStep;
        return out;
    }

    standingbiped::StandingBiped biped;
    QMP::Vector3 centre;
};

void expectNear(const QMP::Vector3& a, const QMP::Vector3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// 5 N s along z through a point 0.2 m above the centre of mass: the body
// takes the impulse's momentum and, about its centre of mass, the moment
// of it (r x J, here about +x).
TEST_F(FullBodyImpulse, GivesTheRagdollTheImpulsesMomentumAndMoment)
{
    const QMP::Vector3 hit = centre + QMP::Vector3(0.0f, 0.2f, 0.0f);
    const QMP::Vector3 impulse(0.0f, 0.0f, 5.0f);
    biped.rig->receiveImpulse(int32_t(biped.pelvisPart()), hit, QMP::Vector3(0.0f, 0.0f, 1.0f), 0.0f, 1.0f, 0.0f,
                              5.0f, 1.0f, 1.0f, 0.0f, true, true, false);
    const Motion m = stepAndMeasure();
    // Within a few per cent: the solver's joint rows see the changed motion
    // for one step.
    expectNear(m.momentum, impulse, 0.1f, "momentum");
    const QMP::Vector3 moment = (hit - centre).cross(impulse);
    ASSERT_GT(moment.x, 0.9f);
    expectNear(m.angularMomentum, moment, 0.05f, "angular momentum");
}

// Linear and angular multipliers scale the two parts apart: linear 0
// leaves only the turn, angular 0 only the push.
TEST_F(FullBodyImpulse, ItsMultipliersScaleThePushAndTheTurnApart)
{
    const QMP::Vector3 hit = centre + QMP::Vector3(0.0f, 0.2f, 0.0f);
    biped.rig->receiveImpulse(int32_t(biped.pelvisPart()), hit, QMP::Vector3(0.0f, 0.0f, 1.0f), 0.0f, 1.0f, 0.0f,
                              5.0f, 0.5f, 0.0f, 0.0f, true, true, false);
    const Motion m = stepAndMeasure();
    expectNear(m.momentum, QMP::Vector3(0.0f, 0.0f, 0.0f), 0.1f, "no push");
    expectNear(m.angularMomentum, QMP::Vector3(0.5f, 0.0f, 0.0f), 0.05f, "half the turn");
}

// As a velocity change, the magnitude is what the struck point's velocity
// changes by along the direction: here the pelvis's centre, so the
// pelvis's velocity changes by it.
TEST_F(FullBodyImpulse, AsAVelocityChangeTheStruckPointChangesByTheMagnitude)
{
    const QMP::Vector3 hit = biped.part(biped.pelvisPart()).getCOMPosition();
    biped.rig->receiveImpulse(int32_t(biped.pelvisPart()), hit, QMP::Vector3(1.0f, 0.0f, 0.0f), 0.0f, 1.0f, 0.0f,
                              0.5f, 1.0f, 1.0f, 0.0f, true, true, true);
    const Motion m = stepAndMeasure();
    EXPECT_NEAR(m.pelvisVelocity.x, 0.5f, 0.03f);
    // The whole body's share of it: the momentum is M / (1 + M r·(I⁻¹(r×d))×d)
    // times the magnitude, less than M times it.
    const float mass = biped.rig->calculateMass();
    EXPECT_GT(m.momentum.x, 0.0f);
    EXPECT_LE(m.momentum.x, 0.5f * mass * 1.02f);
}

} // namespace
