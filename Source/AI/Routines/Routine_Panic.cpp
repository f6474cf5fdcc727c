/*
 * Sends the character running to cover or to a fixed spot, lets it hide there for a set time and
 * brings it out again. Setup chooses the place, puts a barrel down when no cover was chosen, and
 * can redirect a run already under way. Update takes m_state from the run (1) through the wait for
 * the hide (2) and the hiding (3) to leaving (5, 6) and done (7); state 4 gets the character up
 * for a new run. The barrel and the objects taken out of the physics scene are put right on
 * deactivation and destruction.
 */
#include "Routine_Panic.h"

#include "AnimationStateFlag.h"
#include "DriveMode.h"
#include "RoutineSteps.h"

#include <algorithm>

using namespace RoutineSteps;

namespace {

constexpr uint32_t kRunToCover = 0x5;
constexpr uint32_t kRunThroughObjects = 0x85;
// The drive bits a run through objects keeps off.
constexpr uint32_t kRunSuppressedDrives = DriveMode::kAllRequests | DriveMode::Bit(DriveMode::kProDrive);
// The soft drive, asked for beside an object (its barrel, its cover), does
// not hold the body up: the hiding Tumbo and the one getting up to leave
// keep the keyframe drive, or they would slump and slide over.
constexpr uint32_t kHideSuppressedDrives = DriveMode::Bit(DriveMode::kDriveSK);
constexpr float kReachesGround = 0.3f;
constexpr float kCoverHeight = 0.4f;
constexpr float kNavigationReach = 0.5f;
constexpr float kFarthestCover = 999999.0f;
constexpr float kLeaveBeyondCover = 1.3f;
constexpr float kLeaveBeforeCamera = 5.0f;

const QMP::Vector3 kSpotLeft(-4.0f, 0.0f, -2.0f, 1.0f);
const QMP::Vector3 kSpotRight(4.0f, 0.0f, -2.0f, 1.0f);

float FlatDistanceSquared(const QMP::Vector3& a, const QMP::Vector3& b)
{
    return (a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z);
}

// The box's lower face is relaxed by kReachesGround, so a box slightly above the feet still
// counts. With a centre y of 1.0 and a height of 1.0 it begins at 0.5, and a point at y 0.25 is
// inside.
bool Inside(const ObjectRoutineWorld::Bounds& box, const QMP::Vector3& p)
{
    return p.x >= box.centre.x - 0.5f * box.size.x && p.x <= box.centre.x + 0.5f * box.size.x &&
           p.z >= box.centre.z - 0.5f * box.size.z && p.z <= box.centre.z + 0.5f * box.size.z &&
           p.y + kReachesGround >= box.centre.y - 0.5f * box.size.y && p.y <= box.centre.y + 0.5f * box.size.y;
}

void Erase(std::vector<DynamicObject*>& list, DynamicObject* object)
{
    list.erase(std::remove(list.begin(), list.end(), object), list.end());
}

} // namespace

Routine_Panic::~Routine_Panic()
{
    DropSpawnedCover();
    RestorePhysics();
}

void Routine_Panic::Prepare(const RoutineRequest& request)
{
    Setup(request.values[0], request.mode);
}

void Routine_Panic::OnObjectRemoved(DynamicObject* object)
{
    if (!object)
        return;
    // Both lists hold plain pointers, so a removed object has to leave them before RestorePhysics
    // or the run uses them again.
    Erase(m_staticObjects, object);
    Erase(m_outOfScene, object);
    if (object == m_cover) {
        m_cover = nullptr;
        // Cleared with the pointer: the barrel is already gone and must not be destroyed again.
        m_spawnedCover = false;
    }
}

DynamicObject* Routine_Panic::FindCover(const QMP::Vector3& from) const
{
    const ObjectRoutineWorld& world = ObjectWorld();
    std::vector<DynamicObject*> objects;
    world.GetAllObjects(&objects);
    DynamicObject* best = nullptr;
    float bestDistance = kFarthestCover;
    for (DynamicObject* object : objects) {
        ObjectRoutineWorld::Bounds box;
        // An object without a Hideable entry counts as hideable, since the flag defaults to true.
        if (!object || world.IsAnimal(object) || !world.GetSpecificationFlag(object, "Hideable", true) ||
            world.CountAttachedBalloons(object) >= 1 || !world.GetBounds(object, &box))
            continue;
        // The underside must lie below a height of 0.3, which rules out things that hang or stand
        // on top of others.
        if (box.centre.y - 0.5f * box.size.y >= kReachesGround)
            continue;
        // The same spot ChoosePlace will run to. Only objects with physics need a navigation point
        // near it; others are accepted without one.
        const QMP::Vector3 behind(box.centre.x, box.centre.y, box.centre.z - box.size.z, 1.0f);
        if (world.HasPhysics(object) && !world.HasNavigationPointNear(behind, kNavigationReach))
            continue;
        if (box.size.y <= kCoverHeight)
            continue;
        const float dx = box.centre.x - from.x;
        const float dy = box.centre.y - from.y;
        const float dz = box.centre.z - from.z;
        // A squared distance compared with kFarthestCover, so cover about 1000 units away or
        // farther is never chosen.
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < bestDistance) {
            bestDistance = d;
            best = object;
        }
    }
    return best;
}

void Routine_Panic::ChoosePlace()
{
    const ObjectRoutineWorld& world = ObjectWorld();
    const QMP::Vector3 c = Services().GetPosition();
    DynamicObject* cover = m_mode == kCover ? FindCover(c) : nullptr;
    ObjectRoutineWorld::Bounds box;
    if (cover && world.GetBounds(cover, &box)) {
        // A full depth behind the centre, on the -z side: with the centre at z 2 and a depth of 1
        // the place is z 1, half a unit clear of the back face at 1.5.
        m_place = QMP::Vector3(box.centre.x, box.centre.y, box.centre.z - box.size.z, 1.0f);
    } else {
        cover = nullptr;
        // Takes the farther spot. From (1, 0, 0) the squared distances are 29 to the left and 13
        // to the right, so it runs left; a tie also goes left.
        m_place = FlatDistanceSquared(c, kSpotLeft) < FlatDistanceSquared(c, kSpotRight) ? kSpotRight : kSpotLeft;
    }
    // A barrel put down before that is not the new cover goes now, so at
    // most one stands.
    if (m_spawnedCover && cover != m_cover)
        DropSpawnedCover();
    // A barrel still marked as spawned here is the cover the search chose, so m_cover already
    // holds it.
    if (!m_spawnedCover)
        m_cover = cover;
    m_placeFacing = m_place.x <= c.x ? QMP::Vector3(-1.0f, 0.0f, 0.0f, 0.0f) : QMP::Vector3(1.0f, 0.0f, 0.0f, 0.0f);
    m_placeValid = true;
}

void Routine_Panic::Setup(float duration, int32_t mode)
{
    m_hideDuration = duration;
    m_mode = mode;
    ChoosePlace();
    // Reached in fixed-spot mode too, where no cover is searched for. If the barrel can't be
    // created, m_spawnedCover stays false and the character runs to the bare spot.
    if (!m_cover && m_placeValid) {
        // The barrel lies tipped over about the z axis.
        static const QMP::Vector3 kTipped[3] = {QMP::Vector3(0.52532f, 0.8509035f, 0.0f, 0.0f),
                                                QMP::Vector3(-0.8509035f, 0.52532f, 0.0f, 0.0f),
                                                QMP::Vector3(0.0f, 0.0f, 1.0f, 0.0f)};
        const QMP::Vector3 at(m_place.x + 0.5f, 1.0f, m_place.z + 1.5f, 1.0f);
        m_cover = ObjectWorld().CreateDecor(kBarrelSpecification, at, kTipped);
        m_spawnedCover = m_cover != nullptr;
    }
    // Before activation only the plan is stored, and OnActivate starts the run. During a run the
    // navigator is redirected at once; in other states the character must first get up, through
    // state 4.
    if (GetDirector()->GetCurrentRoutine() != this)
        return;
    if (m_state == 1)
        ObjectWorld().SetNavigatorDestination(m_place, m_placeFacing);
    else
        m_state = 4;
}

void Routine_Panic::DropSpawnedCover()
{
    // Only a barrel this routine put down is destroyed; cover found in the world is merely
    // forgotten.
    if (m_spawnedCover && m_cover)
        ObjectWorld().DestroyObject(m_cover);
    m_spawnedCover = false;
    m_cover = nullptr;
}

void Routine_Panic::RestorePhysics()
{
    ObjectRoutineWorld& world = ObjectWorld();
    for (DynamicObject* object : m_outOfScene)
        world.SetPhysicsInScene(object, true);
    // Emptied so that a second call, as from the destructor after a deactivation, does nothing.
    m_outOfScene.clear();
}

void Routine_Panic::OnActivate()
{
    m_state = 1;
    m_hideTime = 0.0f;
    const ObjectRoutineWorld& world = ObjectWorld();
    std::vector<DynamicObject*> objects;
    world.GetAllObjects(&objects);
    // The candidates a fixed-spot run may pass through, gathered once per activation; objects that
    // appear later are not among them.
    m_staticObjects.clear();
    for (DynamicObject* object : objects)
        if (object && world.HasStaticRoot(object))
            m_staticObjects.push_back(object);
}

void Routine_Panic::OnDeactivate()
{
    // Undoes the value StartRun set, which would otherwise outlast the routine.
    Services().SetParameter("ControlParameters|ScrambleAmount", 0.0f);
    DropSpawnedCover();
    m_cover = nullptr;
    m_placeValid = false;
    // The objects the run went through stand solid again.
    RestorePhysics();
    m_staticObjects.clear();
}

// Update repeats this while a stop is requested. Leaving ends at once; a hiding character has its
// time filled up so that it still gets StopHide before the routine ends. A run goes on until it
// reaches the hide, and the next call then cuts that short.
void Routine_Panic::OnStopRequested()
{
    if (m_state >= 4)
        m_state = 7;
    else if (m_state == 2 || m_state == 3)
        m_hideTime = m_hideDuration;
}

void Routine_Panic::StartRun()
{
    RoutineServices& services = Services();
    services.GoTo(m_place, m_placeFacing, m_mode == kCover ? kRunToCover : kRunThroughObjects);
    services.SetParameter("ControlParameters|ScrambleAmount", 1.0f);
}

void Routine_Panic::Update(float dt)
{
    RoutineServices& services = Services();
    ObjectRoutineWorld& world = ObjectWorld();
    if (IsStopRequested())
        OnStopRequested();
    switch (m_state) {
    case 0:
        if (InMain(LOCOMOTION)) {
            services.SetParameter("ControlParameters|AngleIn", 0.0f);
            Send("StopHide");
        } else if (InMain(IDLE_IDLE)) {
            m_state = 1;
        }
        break;
    case 1:
        if (services.GetNavigatorState() == -1) {
            StartRun();
            break;
        }
        services.UpdateNavigator(dt);
        // Objects are taken out of the physics scene one by one as the character enters their
        // boxes. Moving each to the other list means it is taken out once and RestorePhysics can
        // find it.
        if (m_mode == kFixedSpot) {
            const QMP::Vector3 here = services.GetPosition();
            for (size_t i = 0; i < m_staticObjects.size();) {
                ObjectRoutineWorld::Bounds box;
                DynamicObject* object = m_staticObjects[i];
                if (world.GetBounds(object, &box) && Inside(box, here)) {
                    world.SetPhysicsInScene(object, false);
                    m_outOfScene.push_back(object);
                    // The index stays put, because the next object has moved into this slot.
                    m_staticObjects.erase(m_staticObjects.begin() + static_cast<std::ptrdiff_t>(i));
                } else {
                    ++i;
                }
            }
        }
        services.SuppressDrive(kRunSuppressedDrives);
        world.SetRadarThresholds({100.0f, 20.0f});
        // The hide flag ends the run too, even short of the destination.
        if (services.GetNavigatorState() == 2 || InMain(HIDE)) {
            services.StopNavigator();
            m_state = 2;
        }
        break;
    case 2:
        services.SuppressDrive(kHideSuppressedDrives);
        if (InMain(HIDE)) {
            m_state = 3;
            // Once per hiding, as it starts.
            Post(kEventHiding, GetKind());
        } else if (InMain(IDLE) && InMain(IDLE_IDLE)) {
            Send("ForceHide");
        }
        break;
    case 3:
        services.SuppressDrive(kHideSuppressedDrives);
        // Cleared only on activation, so a character sent running again from its hide goes on
        // counting from the time already spent.
        m_hideTime += dt;
        if (m_hideTime >= m_hideDuration) {
            m_state = 5;
            Send("StopHide");
        }
        break;
    case 4:
        // StopHide is repeated until the character is idle. The run then starts in the same
        // update, so state 1 finds the navigator already busy.
        if (!InMain(IDLE_IDLE)) {
            Send("StopHide");
            break;
        }
        services.StopNavigator();
        m_state = 1;
        StartRun();
        break;
    case 5:
        services.SuppressDrive(kHideSuppressedDrives);
        // The first updates wait for idle, one then sets the destination, and from there on this
        // branch steps the walk until it arrives.
        if (services.GetNavigatorState() != -1) {
            services.UpdateNavigator(dt);
            if (services.GetNavigatorState() == 2) {
                services.StopNavigator();
                m_state = 6;
            }
        } else if (InMain(IDLE_IDLE)) {
            QMP::Vector3 destination;
            ObjectRoutineWorld::Bounds box;
            if (m_cover && world.GetBounds(m_cover, &box)) {
                // Out on the +z side, opposite the hiding place: with the centre at z 2 and a
                // depth of 1 it walks to 2 + 1 + 1.3 = 4.3. If the cover has gone meanwhile, it
                // walks to a point before the camera instead.
                destination = QMP::Vector3(box.centre.x, box.centre.y, box.centre.z + box.size.z + kLeaveBeyondCover, 1.0f);
            } else {
                const QMP::Vector3 camera = services.GetCameraPosition();
                destination = QMP::Vector3(camera.x, camera.y, camera.z - kLeaveBeforeCamera, 1.0f);
            }
            services.GoTo(destination, QMP::Vector3(0.0f, 0.0f, 1.0f, 1.0f), 0);
        }
        break;
    case 6:
        // Arrival alone is not enough: the character must have settled into idle before the
        // routine is reported done.
        if (InMain(IDLE_IDLE))
            m_state = 7;
        break;
    default:
        SetDone();
        break;
    }
    SetStarted(true);
}
