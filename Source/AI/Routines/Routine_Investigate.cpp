/*
 * Picks one target on activation and then steps a small state machine from Update: turn in place,
 * walk to a spot, start the animation through the network, wait for it to end. The navigator
 * drives the first two states and must be stopped between them, because its idle value of -1 is
 * what makes the next state issue its own move. Failures and refusals go to state 5, and the
 * following Update reports the routine done.
 */
#include "Routine_Investigate.h"

#include "RoutineSteps.h"

#include <algorithm>
#include <cmath>

using namespace RoutineSteps;

namespace {

// The horizontal direction from a to b, normalised (w = 1); +z when they
// share a spot.
QMP::Vector3 FlatDirection(const QMP::Vector3& a, const QMP::Vector3& b)
{
    const float x = b.x - a.x;
    const float z = b.z - a.z;
    const float length = std::sqrt(x * x + z * z);
    // Written as a negated test so that a NaN length also takes the fallback and never reaches the
    // division.
    if (!(length > 1e-6f))
        return QMP::Vector3(0.0f, 0.0f, 1.0f, 1.0f);
    return QMP::Vector3(x / length, 0.0f, z / length, 1.0f);
}

RoutineServices::Animal AnimalOf(int32_t type)
{
    // Callers ask only while m_animal is set, so the type is then either kChicken or kSquirrel.
    return type == Routine_Investigate::kChicken ? RoutineServices::kChicken : RoutineServices::kSquirrel;
}

} // namespace

void Routine_Investigate::AddObject(DynamicObject* object)
{
    // Each pointer is listed once and stays listed after being chosen; OnObjectRemoved is what
    // erases it.
    if (object && std::find(m_investigables.begin(), m_investigables.end(), object) == m_investigables.end())
        m_investigables.push_back(object);
}

void Routine_Investigate::OnObjectRemoved(DynamicObject* object)
{
    m_investigables.erase(std::remove(m_investigables.begin(), m_investigables.end(), object),
                          m_investigables.end());
    // The null check keeps a null argument from matching an empty m_target. m_animal is left set,
    // so OnDeactivate still ends the accepted investigation.
    if (object && object == m_target) {
        m_target = nullptr;
        RequestStop();
    }
}

void Routine_Investigate::ChooseTarget()
{
    RoutineServices& services = Services();
    m_type = kNone;
    if (!m_investigables.empty()) {
        const QMP::Vector3 here = services.GetPosition();
        float nearest = 0.0f;
        for (DynamicObject* object : m_investigables) {
            const QMP::Vector3 at = services.GetObjectPosition(object);
            const float d = (at.x - here.x) * (at.x - here.x) + (at.z - here.z) * (at.z - here.z);
            // An empty m_target marks the first candidate, which relies on OnActivate clearing it
            // beforehand. Squared distances are enough for comparing, and a tie keeps the earlier
            // entry.
            if (!m_target || d < nearest) {
                m_target = object;
                nearest = d;
            }
        }
        m_type = kListedObject;
        return;
    }
    // A roll above 0.5 tries the chicken first and falls through to the squirrel if there is none;
    // a lower roll looks for the squirrel only.
    if (services.RandomFloat() > 0.5f) {
        if (DynamicObject* chicken = services.FindInvestigableAnimal(RoutineServices::kChicken)) {
            m_target = m_animal = chicken;
            m_type = kChicken;
            return;
        }
    }
    if (DynamicObject* squirrel = services.FindInvestigableAnimal(RoutineServices::kSquirrel)) {
        m_target = m_animal = squirrel;
        m_type = kSquirrel;
    }
}

void Routine_Investigate::OnActivate()
{
    RoutineServices& services = Services();
    services.StopNavigator();
    m_target = nullptr;
    m_animal = nullptr;
    ChooseTarget();
    if (!m_target) {
        m_state = 5;
        return;
    }
    m_state = 0;
    m_faceTime = 0.0f;
    m_startWait.Reset();
    m_interest = RegisterLookInterest(kInterestDynamicObject, m_target);
    // On refusal m_animal is cleared too, so OnDeactivate does not end an investigation that was
    // never accepted.
    if (m_animal && !services.AcceptInvestigation(AnimalOf(m_type))) {
        m_target = m_animal = nullptr;
        m_state = 5;
        return;
    }
    if (m_type == kListedObject)
        services.RequestBallGunFire(m_target);
}

void Routine_Investigate::OnDeactivate()
{
    ReleaseInterest(m_interest);
    m_target = nullptr;
    if (m_animal)
        Services().EndInvestigation(AnimalOf(m_type));
    m_animal = nullptr;
}

void Routine_Investigate::Update(float dt)
{
    RoutineServices& services = Services();
    switch (m_state) {
    case 0:
        m_faceTime += dt;
        if (services.GetNavigatorState() == -1) {
            if (m_target) {
                const QMP::Vector3 here = services.GetPosition();
                // The destination is the character's own position, so this move only turns it.
                m_destination = QMP::Vector3(here.x, here.y, here.z, 1.0f);
                m_facing = FlatDirection(here, services.GetObjectPosition(m_target));
            }
            services.GoTo(m_destination, m_facing, 0);
        } else {
            services.UpdateNavigator(dt);
            // Turned to the target, or as near as the turn on the spot gets.
            if (services.GetNavigatorState() == 2 && m_faceTime >= 1.5f) {
                services.StopNavigator();
                m_state = 1;
            }
        }
        break;
    case 1:
        if (services.GetNavigatorState() != -1) {
            services.UpdateNavigator(dt);
            if (services.GetNavigatorState() == 2) {
                services.StopNavigator();
                m_state = 2;
                ReleaseInterest(m_interest);
            }
        } else if (m_target) {
            const QMP::Vector3 at = services.GetObjectPosition(m_target);
            QMP::Vector3 d = FlatDirection(services.GetPosition(), at);
            const int32_t sample = m_type == kSquirrel ? kSampleSquirrel
                                   : m_type == kChicken ? kSampleChicken
                                                        : kSampleBallGun;
            // The stand-off is the animation's own forward travel plus 0.7. With a travel of 1.3,
            // b is 2.0, and a target at x = 5 approached along +x gives a destination of x = 3.
            const float b = services.GetCachedSampleZTravel(sample) + 0.7f;
            if (m_type == kChicken) {
                // The chicken is approached from the side, along x.
                services.SetParameter("ControlParameters|MirrorInvestigateAnim", d.x < 0.0f ? 1.0f : 0.0f);
                d = QMP::Vector3(d.x < 0.0f ? -1.0f : 1.0f, 0.0f, 0.0f, 1.0f);
            }
            m_destination = QMP::Vector3(at.x - b * d.x, at.y, at.z - b * d.z, 1.0f);
            m_facing = d;
            services.GoTo(m_destination, m_facing, kMoveWalkToSpot);
        } else {
            m_state = 5;
        }
        break;
    case 2:
        // The request is repeated each update until the investigating flag shows up or the wait
        // expires.
        if (m_startWait.Expired(dt, GetKind())) {
            m_state = 5;
        } else if (InUnion(Flag::kInvestigating)) {
            m_state = 3;
        } else {
            Send("DoRoutine");
            services.SetParameter("ControlParameters|RoutineType", 6.0f);
            services.SetParameter("ControlParameters|InvestigateType", static_cast<float>(m_type));
        }
        break;
    case 3:
        if (!InUnion(Flag::kInvestigating)) {
            // The second condition needs a random value above 0.75, drawn only on updates where
            // the event is sampled.
            m_state = 5;
        } else if (m_type == kListedObject && m_target && services.HasSampledEvent(kFireEvent, kFireEvent) &&
                   2.0f * services.RandomFloat() - 1.0f > 0.5f) {
            services.StartBallGunFiring(m_target);
        }
        break;
    case 4:
        m_state = 5;
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}

void Routine_Investigate::OnStopRequested()
{
    // From state 2 on, a stop request changes nothing here: the animation runs until its flag
    // clears or the start wait expires.
    if (m_state == 0 || m_state == 1) {
        Services().StopNavigator();
        m_state = 5;
    }
}
