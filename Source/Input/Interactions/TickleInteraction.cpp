/*
 * Turns swipes across the Tumbo's torso into tickling parameters for its animation network.
 * TickleController does the measuring: each Step cuts the torso with the plane swept between the
 * last two touch rays, raises the intensity on a hit, sends the parameters and then lets the
 * intensity decay. TickleInteraction drives it with a sphere that follows the finger,
 * ToolDragInteraction with a dragged object. Each creates its own controller and deletes it in its
 * destructor, which makes a Tumbo still in the tickle state get up.
 */
#include "TickleInteraction.h"

#include "InteractionCamera.h"
#include "InteractionNetwork.h"
#include "InteractionGame.h"
#include "Character/Tumbo/Tumbo.h"

#include "AnimationStateFlag.h"
#include "AnimNetworkInstance.h"
#include "BodyMotion.h"
#include "Character/Tumbo/TumboQueries.h"
#include "DynamicObject/DynamicObject.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GrabHandle.h"
#include "TavMemory.h"
#include "TavRandom.h"


#include <algorithm>
#include <cmath>

namespace pp = platform::physics;

int32_t TickleController::s_liveCount = 0;

namespace {

constexpr float kSmallestNormal = 1.17549435e-38f;
constexpr float kHalfPi = 1.57079637f;
constexpr float kHazardLevel = 1.0f;

QMP::Vector3 V3(const Vector4& v)
{
    return QMP::Vector3(v.x, v.y, v.z);
}

} // namespace

TickleController::TickleController(Tumbo* inTumbo, InteractionCamera::View& camera)
    : tumbo(inTumbo), m_camera(camera)
{
    // The parameters go first so that the tickle starts from this controller's values and not from
    // those an earlier one left.
    ApplyToNetwork();
    InteractionNetwork::SetFloat(tumbo, "ControlParameters|Random", TavRandom::GlobalGetFloat());
    InteractionNetwork::Request(tumbo, "Tickle");
    ++s_liveCount;
}

TickleController::~TickleController()
{
    InteractionNetwork::SetFloat(tumbo, "ControlParameters|Tickle_Intensity", 0.0f);
    if (tumbo && tumbo->HasFlag(AnimNetworkInstance::kAllFlags, TICKLE))
        InteractionNetwork::Request(tumbo, "GetUp");
    --s_liveCount;
}

bool TickleController::ReadTorso(const Tumbo* who, Torso* out)
{
    bool found = false;
    QMP::Vector3 spineRoot;
    QMP::Vector3 spineEnd;
    if (!out || !who || !TumboQueries::BodySpineEnds(*who, found, spineRoot, spineEnd))
        return false;
    // The rig's root transform stands on the ground; the swipes are tested
    // against the hips, the middle of the body.
    out->centre = who->GetJointTracker(Tumbo::kTrackerHip).GetPosition();
    out->spine = QMP::Vector3(1.0f, 0.0f, 0.0f);
    const QMP::Vector3 across =
        who->GetJointTracker(Tumbo::kTrackerHip).GetOrientation().rotateVector(QMP::Vector3(1.0f, 0.0f, 0.0f));
    out->side = across;
    // Without spine ends the defaults above still make a usable torso, so this counts as success.
    if (!found)
        return true;
    QMP::Vector3 a = spineEnd - spineRoot;
    const float length = a.magnitude();
    a = length < kSmallestNormal ? QMP::Vector3(1.0f, 0.0f, 0.0f) : a * (1.0f / length);
    out->spine = a;
    // Across the hips, square to the spine.
    out->side = across - a * a.dot(across);
    return true;
}

void TickleController::Update(float dt, GrabInteraction& interaction)
{
    Torso torso;
    const bool haveTorso = ReadTorso(tumbo, &torso);
    float p[3];
    float q[4];
    if (BodyMotion::GetPose(interaction.dragActor, p, q))
        fingerPosition = QMP::Vector3(p[0], p[1], p[2]);
    Step(dt, haveTorso ? &torso : nullptr, interaction.currentPixelPosition);
}

// A hit lifts the intensity to at least hitIntensity, adds rampRate times dt and caps the result
// at 1.
void TickleController::Step(float dt, const Torso* torso, const Vector4& pixel)
{
    // The movement is compared squared, so kSwipeMovement is a squared pixel distance.
    const float dx = previousTouch[0] - pixel.x, dy = previousTouch[1] - pixel.y, dz = previousTouch[2];
    Vector4 o0, d0, o1, d1;
    if (torso && dx * dx + dy * dy + dz * dz > kSwipeMovement &&
        m_camera.ScreenToWorldRay(previousTouch[0], previousTouch[1], &o0, &d0) &&
        m_camera.ScreenToWorldRay(pixel.x, pixel.y, &o1, &d1)) {
        const QMP::Vector3 origin0 = V3(o0), dir0 = V3(d0), origin1 = V3(o1), dir1 = V3(d1);
        QMP::Vector3 n = dir1.cross(dir0);
        const float nLength = n.magnitude();
        // Parallel rays span no plane: nothing is cut.
        if (nLength > 0.0f) {
            n = n * (1.0f / nLength);
            const QMP::Vector3& c = torso->centre;
            // Signed distance of the torso's centre from the swipe's plane; q below is the point
            // of that plane nearest the centre.
            const float distance = n.dot(c - origin0);
            if (std::fabs(distance) <= bodyRadius) {
                const QMP::Vector3 q = c - n * distance;
                // Both cross products lie in the swept plane and point into the wedge between the
                // rays, so q must lie between the old ray and the new one, with one bodyRadius of
                // slack on either side. TestTorsoHit stands last because it writes the tickle
                // targets when it succeeds.
                if (dir0.cross(n).dot(q - origin0) > -bodyRadius && n.cross(dir1).dot(q - origin1) > -bodyRadius &&
                    TestTorsoHit(*torso, q))
                    intensity = std::min(1.0f, std::max(hitIntensity, intensity) + rampRate * dt);
            }
        }
    }
    previousTouch[0] = pixel.x;
    previousTouch[1] = pixel.y;
    previousTouch[2] = 0.0f;
    // With the rate at zero a hit still reaches hitIntensity, but repeated hits no longer build
    // up.
    if (tumbo && tumbo->GetControlParameterByName("ControlParameters|ScrambleAmount") > 0.0f)
        rampRate = 0.0f;
    // Sent before the decay, so the network gets the full value of this step's hit. The stagger is
    // cleared only after sending and so lasts a single step.
    ApplyToNetwork();
    // An intensity above zero does not sink below intensityFloor, while one at zero stays there
    // until a hit.
    if (intensity > 0.0f)
        intensity = std::max(intensityFloor, std::max(intensity - decayRate * dt, 0.0f));
    staggerVelocity = QMP::Vector3();
}

bool TickleController::TestTorsoHit(const Torso& torso, const QMP::Vector3& q)
{
    const QMP::Vector3 v = q - torso.centre;
    const float u = v.dot(torso.side) / bodyRadius;
    const float w = v.dot(torso.spine) / bodyRadius;
    if (!(u >= -1.0f && u <= 1.0f && w >= -1.0f && w <= 1.0f))
        return false;
    // The torso's centre maps to 0.5 on both axes. Sideways follows a sine, so a scaled offset of
    // 0.5 gives (0.707 + 1) / 2 = 0.854; along the spine the mapping is linear and gives 0.75.
    const float x = (std::sin(std::clamp(positionScaleX * u, -1.0f, 1.0f) * kHalfPi) + 1.0f) * 0.5f;
    const float y = (std::clamp(positionScaleY * w, -1.0f, 1.0f) + 1.0f) * 0.5f;
    const QMP::Vector3& c = torso.centre;
    ticklePosition = QMP::Vector3(x, y, 0.0f);
    reachTarget = QMP::Vector3(c.x + x - 0.5f, c.y + y - 0.4f, c.z + 1.0f);
    reachNormal = QMP::Vector3(0.0f, -0.0995037f, -0.995037f);
    // Half the reach normal, scaled by the intensity as it was before Step raises it for this hit.
    staggerVelocity = QMP::Vector3(0.0f, -0.0497519f, -0.497519f) * intensity;
    return true;
}

void TickleController::ApplyToNetwork()
{
    // Recorded before the early return, so both hold the latest values even when there is no
    // network to take them.
    sentIntensity = intensity;
    sentStagger = staggerVelocity;
    if (!tumbo || !tumbo->GetNetworkInstance())
        return;
    InteractionNetwork::SetFloat(tumbo, "ControlParameters|Tickle_Intensity", intensity);
    InteractionNetwork::SetVector(tumbo, "ControlParameters|Tickle_Position", ticklePosition);
    InteractionNetwork::SetVector(tumbo, "ControlParameters|Tickle_ReachTarget", reachTarget);
    InteractionNetwork::SetVector(tumbo, "ControlParameters|Tickle_ReachNormal", reachNormal);
    InteractionNetwork::SetVector(tumbo, "ControlParameters|Tickle_StaggerVelocity", staggerVelocity);
    InteractionNetwork::SetFloat(tumbo, "ControlParameters|HazardLevel", kHazardLevel);
    InteractionNetwork::SetVector(tumbo, "ControlParameters|Position", fingerPosition);
}

// --- The finger.

TickleInteraction::TickleInteraction(Interaction& parent, InteractionGame::World& game)
    : GrabInteraction(parent, game.GetCamera()), m_game(game)
{
    tickle = TAV_NEW(GetMemoryId()) TickleController(m_game.GetPlayer(), GetCamera());
    // The finger's sphere starts at the origin: the first update places it.
    constexpr float kOrigin[3] = {0.0f, 0.0f, 0.0f};
    constexpr float kUnturned[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    pp::RigidDynamic* sphere = GrabHandles::CreateSphere(kOrigin, kUnturned, kSphereRadius);
    if (!sphere)
        return;
    dragActor = sphere;
}

TickleInteraction::~TickleInteraction()
{
    TAV_DELETE(tickle);
    tickle = nullptr;
}

void* TickleInteraction::GetTargetActor()
{
    return m_game.GetPlayer();
}

void TickleInteraction::Update(float dt)
{
    Vector4 origin, direction;
    if (GetCamera().ScreenToWorldRay(currentPixelPosition.x, currentPixelPosition.y, &origin, &direction)) {
        Vector4 hip;
        GetDraggedPosition(&hip);
        // The sphere is steered to the x and y of the ray's origin, no lower than the minimum
        // height, at the z of the hips.
        SetTargetPose(pp::Transform(pp::Vec3(origin.x, std::max(origin.y, kMinimumTargetHeight), hip.z), pp::Quat()));
    }
    if (tickle)
        tickle->Update(dt, *this);
}

void TickleInteraction::GetDraggedVelocity(Vector4* out)
{
    if (!out)
        return;
    const Tumbo* tumbo = m_game.GetPlayer();
    const QMP::Vector3 v = tumbo ? TumboQueries::BodyRigCentreOfMassVelocity(*tumbo) : QMP::Vector3();
    *out = Vector4(v.x, v.y, v.z, 0.0f);
}

void TickleInteraction::GetDraggedPosition(Vector4* out)
{
    if (!out)
        return;
    const Tumbo* tumbo = m_game.GetPlayer();
    const QMP::Vector3 p = tumbo ? tumbo->GetJointTracker(Tumbo::kTrackerHip).GetPosition() : QMP::Vector3();
    *out = Vector4(p.x, p.y, p.z, 0.0f);
}

// --- The tool.

ToolDragInteraction::ToolDragInteraction(const ExtendedTouchEvent& touch, DynamicObject* inTool,
                                         const TouchHitRecord& record, InteractionGame::World& game)
    : ObjectDragInteraction(touch, inTool, record, 1, game), tool(inTool)
{
    tickle = TAV_NEW(GetMemoryId()) TickleController(GetGame().GetPlayer(), GetCamera());
    if (tool)
        tool->SetShapeFilterFlag10(false);
}

ToolDragInteraction::~ToolDragInteraction()
{
    TAV_DELETE(tickle);
    tickle = nullptr;
    // Undoes the constructor's change, so the tool must still exist when the interaction is
    // destroyed.
    if (tool)
        tool->SetShapeFilterFlag10(true);
}

void ToolDragInteraction::Update(float dt)
{
    // Runs before the drag, so the controller reads the pose from before this update's drag step.
    if (tickle)
        tickle->Update(dt, *this);
    ObjectDragInteraction::Update(dt);
}
