#include "NavStrafeController.h"

#include "AnimationStateFlag.h"
#include "ClipSampleLookups.h"
#include "NavPath.h"

#include <cmath>

void NavStrafeController::Init(NavPath& path)
{
    NavController::Init(path);
    m_target = path.end;
    m_facing = path.facing;
}

void NavStrafeController::Update(float)
{
    NavCharacter& character = Character();
    RefreshFrame(true);
    m_direction = NavMath::HorizontalDirection(m_position, m_target);
    if (m_phase == 0) {
        const float a1 = SignedAngleTo(m_direction);
        const float a2 = SignedAngleTo(m_facing);
        if (Has(NavCharacter::kMain, IDLE)) {
            QMP::Vector3 step;
            float weight = 0.0f;
            float time = 0.0f;
            const float distance = std::sqrt(NavMath::HorizontalDistanceSquared(m_position, m_target));
            if (const AnimNetworkCache* cache = character.GetNetworkCache())
                ClipSampleLookups::GetStepTurnDisplacement(*cache, a1, distance, a2, &weight, time, step);
            const QMP::Vector3 moved = character.GetOrientation().rotateVector(step);
            m_correction = (m_target - m_position) - moved;
            m_correction.y = 0.0f;
            m_correction.w = 0.0f;
            // The network's step blends its turns about AngleIn, so the step
            // itself turns the character to the facing: the correction only
            // carries it the rest of the way.
            character.SendRequest(NavCharacter::Request::Strafe);
            character.SetParameter(NavCharacter::Param::StrafeAngle, a1);
            character.SetParameter(NavCharacter::Param::StrafeDistance, weight);
            character.SetParameter(NavCharacter::Param::AngleIn, a2);
            ApplyCorrection();
        } else if (Has(NavCharacter::kMain, FIGHTING)) {
            character.SendRequest(NavCharacter::Request::Stop);
        } else if (Has(NavCharacter::kMain, LOCOMOTION)) {
            character.SendRequest(NavCharacter::Request::Stop);
            character.SetParameter(NavCharacter::Param::AngleIn, a2);
        } else if (HasMainOrDestination(HIDE)) {
            character.SendRequest(NavCharacter::Request::Stop);
        } else if (Has(NavCharacter::kUnion, SHUFFLING)) {
            m_phase = 1;
        }
    } else if (m_phase == 1) {
        ApplyCorrection();
        // Back on its way to the idle, or already there: the step's own
        // correction may still be running as the network ends the step, and
        // the settle waits for it, past the frames of the transition.
        const bool backToIdle = Has(NavCharacter::kDestination, IDLE) ||
                                (Has(NavCharacter::kMain, IDLE) && !Has(NavCharacter::kUnion, SHUFFLING));
        if (backToIdle && SettleOntoTarget(0.2f))
            m_phase = 2;
    } else if (m_phase == 2) {
        ApplyCorrection();
        if (Has(NavCharacter::kMain, IDLE))
            m_phase = 3;
    }
}

void NavStrafeController::ApplyCorrection()
{
    NavCharacter& character = Character();
    const float length = std::hypot(m_correction.x, m_correction.z);
    if (character.HasSampledEvent(41, 41) && !character.IsRootMotionRunning() && length > 0.0f) {
        character.ClearRootMotion();
        character.SetRootMotion(m_correction, 0.0f, 0.25f);
        m_correction = QMP::Vector3(0.0f, 0.0f, 0.0f, 0.0f);
    }
}
