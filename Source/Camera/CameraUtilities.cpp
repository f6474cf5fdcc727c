/*
 * Turns screen pixels into world rays and tests those rays against the physics scene, the custom
 * grab points and the parts of a character's body. A pixel is unprojected through the inverse of
 * the camera's view-projection matrix, and a failure travels back up as false or null. The ray
 * builders return true even when the matrix can't be inverted, so the physics casts first reject a
 * non-finite origin or a zero direction. Body queries read the limbs' actors into a stack record
 * and work on spans over it. InteractionView offers these operations for the main camera and owns
 * the boxes used to frame points.
 */
#include "CameraUtilities.h"

#include "Camera/Camera.h"
#include "Camera/CameraMath.h"
#include "Camera/CameraProjection.h"
#include "AI/CameraGameView.h"
#include "CameraManager.h"
#include "MarginBounds.h"
#include "Controllers/CameraControllerFramer.h"
#include "DynamicObject/CustomGrabPoint.h"
#include "Character.h"
#include "GameWorld.h"
#include "Interactions/Interaction.h"
#include "Interactions/InteractionCamera.h"
#include "TouchManager.h"
#include "PhysXUtils.h"
#include "SceneQueries.h"
#include "Entity/Entity.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "TavDevice.h"
#include "TavMatrix.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

namespace pp = platform::physics;

namespace {

constexpr float kDeterminantGuard = 0.0005f;

// Treats v as a row vector: component j of the result is v dotted with column j. A translation
// therefore sits in rows[3] and is picked up by a point with w = 1, but not by a direction with w
// = 0.
Vector4 RowTimesMatrix(const Vector4& v, const TavMatrix& m)
{
    const float in[4] = {v.x, v.y, v.z, v.w};
    float out[4];
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m.rows[0][j] + in[1] * m.rows[1][j] + in[2] * m.rows[2][j] + in[3] * m.rows[3][j];
    return {out[0], out[1], out[2], out[3]};
}

// Computes the adjugate divided by the determinant. A determinant nearer to zero than
// kDeterminantGuard, of either sign, fills the result with NaN instead; the NaN carries through
// Unproject, and callers detect it with IsFinite.
void Inverse(const TavMatrix& m, TavMatrix* out)
{
    const float determinant = TavMatrix::Determinant(m);
    if (std::fabs(determinant) < kDeterminantGuard) {
        for (auto& row : out->rows)
            for (float& value : row)
                value = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    TavMatrix::Adjugate(out, m);
    const float scale = 1.0f / determinant;
    for (auto& row : out->rows)
        for (float& value : row)
            value *= scale;
}

// The inverse gives a homogeneous point, so it is divided by its own w to reach world space. For
// example, p = (2, 4, 6, 2) becomes (1, 2, 3, 1).
Vector4 Unproject(const TavMatrix& inverse, float ndcX, float ndcY, float depth)
{
    const Vector4 p = RowTimesMatrix(Vector4(ndcX, ndcY, depth, 1.0f), inverse);
    const float invW = 1.0f / p.w;
    return Vector4(p.x * invW, p.y * invW, p.z * invW, p.w * invW);
}

Vector4 Direction(const Vector4& from, const Vector4& to)
{
    const Vector4 d(to.x - from.x, to.y - from.y, to.z - from.z, 0.0f);
    const float d2 = LengthSquared3(d);
    // The negated comparison also catches a NaN length, which a plain d2 <= 0 test would let
    // through. Two equal points end here as well, which avoids a division by zero.
    if (!(d2 > 0.0f))
        return Vector4();
    const float inv = 1.0f / std::sqrt(d2);
    return Vector4(d.x * inv, d.y * inv, d.z * inv, 0.0f);
}

// Tells a usable unprojected point from the NaN one a singular matrix leaves; w is not looked at.
bool IsFinite(const Vector4& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Nearest t >= 0 where the ray meets the sphere.
bool IntersectSphere(const CameraRay& ray, const Vector4& centre, float radius, Vector4* outPoint, float* outT)
{
    // Solves |m + t * direction| = radius with the quadratic's leading coefficient taken as 1, so
    // the ray's direction must have unit length.
    const Vector4 m(ray.origin.x - centre.x, ray.origin.y - centre.y, ray.origin.z - centre.z, 0.0f);
    const float b = Dot3(m, ray.direction);
    const float c = Dot3(m, m) - radius * radius;
    // The origin is outside the sphere (c > 0) and the ray leads away from the centre (b > 0), so
    // both roots would lie behind the origin.
    if (c > 0.0f && b > 0.0f)
        return false;
    const float discriminant = b * b - c;
    if (discriminant < 0.0f)
        return false;
    // The smaller root is where the ray enters. It is negative when the origin is already inside,
    // so it is clamped to 0 and the hit point becomes the origin itself. Example: starting 5 units
    // before the centre of a sphere of radius 1 gives b = -5, c = 24, a discriminant of 1 and t =
    // 4.
    const float t = std::max(0.0f, -b - std::sqrt(discriminant));
    *outT = t;
    *outPoint = Vector4(ray.origin.x + t * ray.direction.x, ray.origin.y + t * ray.direction.y,
                        ray.origin.z + t * ray.direction.z, 1.0f);
    return true;
}

float Distance3(const Vector4& a, const Vector4& b)
{
    const Vector4 d(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f);
    return std::sqrt(LengthSquared3(d));
}

} // namespace

Camera* CameraUtilities::GetMainCamera()
{
    return CameraManager::GetActiveCamera();
}

bool CameraUtilities::ScreenToWorldRay(const Camera* camera, float x, float y, CameraRay* outRay)
{
    if (!camera || !outRay)
        return false;
    TavMatrix inverse;
    Inverse(camera->viewProjection, &inverse);
    // Maps 0..width to -1..1, and below it 0..height to 1..-1, because pixel y grows downwards
    // while normalized y grows upwards. On a 1920 x 1080 viewport, pixel (1440, 270) becomes (0.5,
    // 0.5).
    const float ndcX = x / (camera->viewportWidth * 0.5f) - 1.0f;
    const float ndcY = 1.0f - y / (camera->viewportHeight * 0.5f);
    const Vector4 origin = Unproject(inverse, ndcX, ndcY, 0.0f);
    outRay->origin = origin;
    outRay->direction = IsFinite(origin) ? Direction(camera->position, origin) : Vector4();
    // True says only that a camera and an output were given. The caller still has to check the ray
    // for a NaN origin or a zero direction.
    return true;
}

bool CameraUtilities::ScreenPointToWorldRay(const Camera* camera, const Vector4& screenPoint, CameraRay* outRay)
{
    if (!camera || !outRay)
        return false;
    TavMatrix inverse;
    Inverse(camera->viewProjection, &inverse);
    const float ndcX = screenPoint.x / (camera->viewportWidth * 0.5f) - 1.0f;
    const float ndcY = 1.0f - screenPoint.y / (camera->viewportHeight * 0.5f);
    // The two points share the same normalized x and y and differ only in depth, so the line
    // through them is the pixel's line of sight, found without camera->position.
    const Vector4 origin = Unproject(inverse, ndcX, ndcY, screenPoint.z);
    const Vector4 far = Unproject(inverse, ndcX, ndcY, 1.0f);
    outRay->origin = origin;
    outRay->direction = IsFinite(origin) && IsFinite(far) ? Direction(origin, far) : Vector4();
    return true;
}

bool CameraUtilities::WorldToScreenPixels(const Camera* camera, const Vector4& worldPoint, float width, float height,
                                          Vector4* outPixels)
{
    return camera && CameraMath::ProjectToPixels(camera->viewProjection, worldPoint, width, height, outPixels);
}

bool CameraUtilities::WorldToScreenPixels(const Camera* camera, const Vector4& worldPoint, Vector4* outPixels)
{
    return WorldToScreenPixels(camera, worldPoint, static_cast<float>(TavDevice::GetScreenWidth()),
                               static_cast<float>(TavDevice::GetScreenHeight()), outPixels);
}

bool CameraUtilities::RaycastFromScreenFiltered(float x, float y, Vector4* outPoint, uint32_t filterWord)
{
    if (!outPoint)
        return false;
    *outPoint = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    CameraRay ray;
    pp::Scene* scene = PhysXUtils::GetScene();
    if (!scene || !ScreenToWorldRay(GetMainCamera(), x, y, &ray) || !IsFinite(ray.origin))
        return false;
    // Normalizes the ray's direction again by treating it as a point seen from the origin. A zero
    // direction stays zero and is refused below, before it can reach the scene query.
    const Vector4 d = Direction(Vector4(), ray.direction);
    if (LengthSquared3(d) == 0.0f)
        return false;
    CollisionFilterWords filter;
    filter.word3 = filterWord;
    const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float direction[3] = {d.x, d.y, d.z};
    RayHit hit;
    // The cast length counts from the ray's origin on the near plane, not from the camera's
    // position.
    if (!SceneQueries::RaycastFirstStatic(*scene, origin, direction, kGroundCastLength, filter, hit))
        return false;
    *outPoint = Vector4(hit.position[0], hit.position[1], hit.position[2], 1.0f);
    return true;
}

bool CameraUtilities::RaycastFromScreen(float x, float y, Vector4* outPoint)
{
    return RaycastFromScreenFiltered(x, y, outPoint, kGroundFilterWord);
}

// Collects up to kObjectPickHits hits and searches them for the nearest that qualifies, so the
// order in which the query returns them doesn't matter. Only requireFlag == 1 turns on the
// touchable filter; other values accept each actor whose record has an entity.
void* CameraUtilities::PickObjectAtScreenPoint(const Vector4& screenPoint, PickHit* outHit, int32_t requireFlag)
{
    CameraRay ray;
    pp::Scene* scene = PhysXUtils::GetScene();
    if (!scene || !ScreenPointToWorldRay(GetMainCamera(), screenPoint, &ray) || !IsFinite(ray.origin))
        return nullptr;
    const Vector4 d = Direction(Vector4(), ray.direction);
    if (LengthSquared3(d) == 0.0f)
        return nullptr;
    CollisionFilterWords filter;
    filter.word3 = kObjectPickFilterWord;
    const float origin[3] = {ray.origin.x, ray.origin.y, ray.origin.z};
    const float direction[3] = {d.x, d.y, d.z};
    RayHit hits[kObjectPickHits];
    int32_t count = SceneQueries::RaycastAll(*scene, origin, direction, kObjectPickLength, filter, hits);
    // A negative count is taken to mean that the whole buffer was filled, so all 32 entries are
    // examined.
    if (count < 0)
        count = kObjectPickHits;
    const RayHit* best = nullptr;
    PhysicsActorRecord* bestRecord = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const RayHit& hit = hits[i];
        auto* record = static_cast<PhysicsActorRecord*>(hit.actorData);
        if (!record || !record->entity)
            continue;
        // The flag marks the actors a hold may drag.
        if (requireFlag == 1 && !record->touchable)
            continue;
        // The strict comparison keeps the earlier of two hits at equal distance.
        if (!best || hit.distance < best->distance) {
            best = &hit;
            bestRecord = record;
        }
    }
    // The owner is checked only after the nearest hit is chosen. If that entity has no owner the
    // pick gives null, and hits further back are not tried.
    if (!best || !bestRecord->entity->GetOwner())
        return nullptr;
    if (outHit) {
        // The position is stored with w = 0 here, unlike the ground cast, which returns w = 1.
        outHit->hitPosition = Vector4(best->position[0], best->position[1], best->position[2], 0.0f);
        outHit->actorRecord = bestRecord;
        outHit->shapeData = best->shapeData;
    }
    return bestRecord->entity->GetOwner();
}

// outHit arrives untyped and is cast without a check, so passing anything but a
// CustomGrabPointResult or null would be undefined behaviour.
void* CameraUtilities::PickGrabPointAtScreenPoint(const Vector4& screenPoint, void* outHit)
{
    CameraRay ray;
    if (!ScreenPointToWorldRay(GetMainCamera(), screenPoint, &ray))
        return nullptr;
    const float origin[4] = {ray.origin.x, ray.origin.y, ray.origin.z, ray.origin.w};
    const float direction[4] = {ray.direction.x, ray.direction.y, ray.direction.z, ray.direction.w};
    return CustomGrabPointManager::FindNearest(origin, direction, kGrabPointSearchLimit,
                                               static_cast<CustomGrabPointResult*>(outHit));
}

void CameraUtilities::GetCharacterBounds(std::span<const LimbParts> limbs, Aabb* outBox)
{
    if (!outBox)
        return;
    // Starts from an inverted box so that the first shape replaces both corners. With no shapes at
    // all it stays inverted, which is how an empty result can be recognised.
    Vector4 lo(FLT_MAX, FLT_MAX, FLT_MAX, 0.0f), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX, 0.0f);
    for (const LimbParts& limb : limbs) {
        for (pp::RigidActor* actor : limb.parts) {
            if (!actor)
                continue;
            WorldBox boxes[kShapesPerPart];
            const uint32_t count = SceneQueries::ShapeBoundsOf(*actor, kShapesPerPart, boxes);
            for (uint32_t s = 0; s < count; ++s) {
                const WorldBox& b = boxes[s];
                lo = Vector4(std::min(lo.x, b.minimum[0]), std::min(lo.y, b.minimum[1]), std::min(lo.z, b.minimum[2]),
                             0);
                hi = Vector4(std::max(hi.x, b.maximum[0]), std::max(hi.y, b.maximum[1]), std::max(hi.z, b.maximum[2]),
                             0);
            }
        }
    }
    outBox->min = lo;
    outBox->max = hi;
}

int32_t CameraUtilities::ClassifyHeadSpot(const Vector4& hitPoint, const Vector4& facePosition,
                                          const Quaternion& faceRotation)
{
    const Vector4 ax = RotateVectorByQuaternion(faceRotation, Vector4(1.0f, 0.0f, 0.0f, 0.0f));
    if (Distance3(hitPoint, facePosition) <= kHeadCentreRadius)
        return 8;
    const Vector4 right(facePosition.x + kHeadSideOffset * ax.x, facePosition.y + kHeadSideOffset * ax.y,
                        facePosition.z + kHeadSideOffset * ax.z, 1.0f);
    if (Distance3(hitPoint, right) <= kHeadSideRadius)
        return 6;
    const Vector4 left(facePosition.x - kHeadSideOffset * ax.x, facePosition.y - kHeadSideOffset * ax.y,
                       facePosition.z - kHeadSideOffset * ax.z, 1.0f);
    if (Distance3(hitPoint, left) <= kHeadSideRadius)
        return 7;
    return -1;
}

bool CameraUtilities::GetTouchedLimb(const CameraRay& ray, const Vector4& characterPosition,
                                     std::span<const LimbParts> limbs, const Vector4* facePosition,
                                     const Quaternion* faceRotation, TouchedLimb* out)
{
    if (!out)
        return false;
    *out = TouchedLimb();
    Vector4 point;
    float t = 0.0f;
    // A cheap early exit before any shape bounds are read; point and t are not used afterwards.
    if (!IntersectSphere(ray, characterPosition, kCharacterSphereRadius, &point, &t))
        return false;
    // The score is a cosine between -1 and 1, so starting at -1 lets practically any struck part
    // become the first best.
    float bestScore = -1.0f;
    for (size_t limb = 0; limb < limbs.size(); ++limb) {
        const auto& parts = limbs[limb].parts;
        if (parts.size() < 2)
            continue;
        // Lower part indices are passed over and can't be reported. On limbs 0 and 1 a limb with
        // exactly two parts therefore contributes nothing.
        for (size_t part = limb < 2 ? 2 : 1; part < parts.size(); ++part) {
            pp::RigidActor* actor = parts[part];
            if (!actor)
                continue;
            WorldBox boxes[kShapesPerPart];
            const uint32_t count = SceneQueries::ShapeBoundsOf(*actor, kShapesPerPart, boxes);
            for (uint32_t s = 0; s < count; ++s) {
                const WorldBox& b = boxes[s];
                const Vector4 lo(b.minimum[0] - kPartBoundsWidening, b.minimum[1] - kPartBoundsWidening,
                                 b.minimum[2] - kPartBoundsWidening, 0.0f);
                const Vector4 hi(b.maximum[0] + kPartBoundsWidening, b.maximum[1] + kPartBoundsWidening,
                                 b.maximum[2] + kPartBoundsWidening, 0.0f);
                const Vector4 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f, 1.0f);
                // The radius is half the longest widened side, not half the diagonal, so the box's
                // corners can stick out of the sphere. A 0.1 x 0.2 x 0.1 box widens to 0.14 x 0.24
                // x 0.14 and gets a radius of 0.12.
                const float radius = 0.5f * std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
                Vector4 hit;
                float distance = 0.0f;
                if (!IntersectSphere(ray, centre, radius, &hit, &distance))
                    continue;
                const Vector4 toCentre = Direction(hit, centre);
                // Compares the ray with the line from the entry point to the sphere's centre: 1
                // for a ray through the centre, near 0 for a graze. A ray passing 0.06 from the
                // centre of a 0.12 sphere scores about 0.87. Distance plays no part, so a farther
                // part struck squarely beats a nearer one that is only grazed.
                const float score = Dot3(ray.direction, toCentre);
                if (score > bestScore) {
                    bestScore = score;
                    out->limbIndex = static_cast<int32_t>(limb);
                    out->partIndex = static_cast<int32_t>(part);
                    out->distance = distance;
                    out->hitPoint = hit;
                }
            }
        }
    }
    // Runs after the loop so that the spot is worked out from the final winner's hit point, not
    // from a candidate that was later replaced.
    if (out->limbIndex == 2 && facePosition && faceRotation)
        out->headSpot = ClassifyHeadSpot(out->hitPoint, *facePosition, *faceRotation);
    return out->limbIndex != -1;
}

bool CameraUtilities::IsBoxFullyInView(const Camera* camera, const Aabb& box)
{
    return camera && camera->TestBoxInView(box) == Frustum::kInside;
}

namespace {

// The behaviour body's limbs and their parts' actors, held on the stack.
struct PlayerBody {
    static constexpr uint32_t kMaxLimbs = 16;
    static constexpr uint32_t kMaxParts = 128;
    pp::RigidActor* actors[kMaxParts] = {};
    CameraUtilities::LimbParts limbs[kMaxLimbs];
    uint32_t limbCount = 0;
};

// The player character's behaviour body; false without one.
bool ReadPlayerBody(const Character& character, PlayerBody* out)
{
    uint32_t partsPerLimb[PlayerBody::kMaxLimbs] = {};
    const int32_t limbs = character.GetBodyLimbActors(out->actors, partsPerLimb);
    if (limbs < 0)
        return false;
    // The actors come packed limb after limb, so a running offset cuts them into spans. Part
    // counts of 3, 2 and 4 start their limbs at 0, 3 and 5.
    uint32_t first = 0;
    for (int32_t i = 0; i < limbs; ++i) {
        out->limbs[i].parts = std::span<pp::RigidActor* const>(out->actors + first, partsPerLimb[i]);
        first += partsPerLimb[i];
    }
    out->limbCount = static_cast<uint32_t>(limbs);
    return true;
}

// The behaviour body's head limb, whose last part is the head.
constexpr uint32_t kHeadLimb = 2;
// The middle of the face in the head part's frame (the head joint's: x to
// the character's left, y up, z forward): just below and between the eyes,
// at the front of the head. The head's reaction spots are measured about it:
// carried by the head's physics part, they go where the body puts the head,
// and no clip's channel moves them.
constexpr float kFaceOnHeadPart[3] = {0.0f, 0.05f, 0.09f};

// The face point and the head part's rotation; false without a head part.
bool ReadFacePoint(const PlayerBody& body, Vector4* outPosition, Quaternion* outRotation)
{
    // The limb count is tested first, because entries past it hold only empty spans, and back() on
    // an empty span is undefined.
    if (body.limbCount <= kHeadLimb || body.limbs[kHeadLimb].parts.empty() || !body.limbs[kHeadLimb].parts.back())
        return false;
    float face[3];
    float rotation[4];
    SceneQueries::PointOnActor(*body.limbs[kHeadLimb].parts.back(), kFaceOnHeadPart, face, rotation);
    *outPosition = Vector4(face[0], face[1], face[2], 1.0f);
    *outRotation = Quaternion(rotation[0], rotation[1], rotation[2], rotation[3]);
    return true;
}

} // namespace

bool CameraUtilities::GetTouchedLimb(const Camera* camera, const Character& character, float x, float y,
                                     TouchedLimb* out)
{
    if (!out)
        return false;
    *out = TouchedLimb();
    CameraRay ray;
    PlayerBody body;
    if (!ScreenToWorldRay(camera, x, y, &ray) || !ReadPlayerBody(character, &body))
        return false;
    const QMP::Vector3& root = character.GetRootPosition();
    Vector4 face;
    Quaternion rotation;
    // A body without a head part can still be touched: null face arguments merely leave headSpot
    // at -1.
    const bool hasHead = ReadFacePoint(body, &face, &rotation);
    return GetTouchedLimb(ray, Vector4(root.x, root.y, root.z, 1.0f),
                          std::span<const LimbParts>(body.limbs, body.limbCount), hasHead ? &face : nullptr,
                          hasHead ? &rotation : nullptr, out);
}

bool CameraUtilities::GetTouchedLimb(float x, float y, TouchedLimb* out)
{
    // Resets the result here too, since the call below is skipped when there is no player.
    if (out)
        *out = TouchedLimb();
    const Character* player = GameWorld::GetPlayerCharacter();
    return player && GetTouchedLimb(GetMainCamera(), *player, x, y, out);
}

bool CameraUtilities::GetCharacterBounds(const Character& character, Aabb* outBox)
{
    // Writes the empty box before anything can fail, so a false return never leaves stale bounds
    // behind. A null outBox is tolerated by this call and refused below.
    GetCharacterBounds({}, outBox);
    PlayerBody body;
    if (!outBox || !ReadPlayerBody(character, &body))
        return false;
    GetCharacterBounds(std::span<const LimbParts>(body.limbs, body.limbCount), outBox);
    return true;
}

bool CameraUtilities::GetPlayerBounds(Aabb* outBox)
{
    GetCharacterBounds({}, outBox);
    const Character* player = GameWorld::GetPlayerCharacter();
    return player && GetCharacterBounds(*player, outBox);
}

bool CameraUtilities::IsTumboFullyInView(const Camera* camera)
{
    Aabb box;
    return camera && GetPlayerBounds(&box) && IsBoxFullyInView(camera, box);
}

// Not the opposite of IsTumboFullyInView: a box that straddles the edge of the view makes both
// false, and so does having no bounds to test.
bool CameraUtilities::IsTumboOffScreen(const Camera* camera)
{
    Aabb box;
    return camera && GetPlayerBounds(&box) && camera->TestBoxInView(box) == Frustum::kOutside;
}

// Keeps a reference to game, which must therefore outlive this view.
CameraUtilities::InteractionView::InteractionView(CameraGameView& game) : m_game(game) {}

// Defined here because the header only forward-declares ScreenMarginBounds, and destroying the
// map's unique_ptrs needs the complete type.
CameraUtilities::InteractionView::~InteractionView() = default;

bool CameraUtilities::InteractionView::ScreenToWorldRay(float x, float y, Vector4* outOrigin, Vector4* outDirection)
{
    CameraRay ray;
    // The namespace must be spelled out, since the bare name would find this class's own method of
    // that name.
    if (!CameraUtilities::ScreenToWorldRay(GetMainCamera(), x, y, &ray))
        return false;
    *outOrigin = ray.origin;
    *outDirection = ray.direction;
    return true;
}

bool CameraUtilities::InteractionView::RaycastFromScreen(float x, float y, Vector4* outPoint)
{
    return CameraUtilities::RaycastFromScreen(x, y, outPoint);
}

bool CameraUtilities::InteractionView::GetPosition(Vector4* out)
{
    const Camera* camera = GetMainCamera();
    if (!camera)
        return false;
    *out = camera->position;
    return true;
}

bool CameraUtilities::InteractionView::AddFrameTarget(CameraFrameTargetRecord* record, MarginBounds* data)
{
    return CameraControllerFramer::AddFrameTarget(CameraManager::GetRegistry().framerController, record, data, 1);
}

bool CameraUtilities::InteractionView::RemoveFrameTarget(CameraFrameTargetRecord* record)
{
    // The framer lets go of the record first, because it was handed a raw pointer to the box that
    // the erase below destroys. Erasing a record that never framed a point does nothing.
    const bool removed =
        CameraControllerFramer::RemoveFrameTarget(CameraManager::GetRegistry().framerController, record);
    m_pointBounds.erase(record);
    return removed;
}

bool CameraUtilities::InteractionView::FramePoint(CameraFrameTargetRecord* record, const Vector4& point)
{
    // Looking up a new record inserts an empty pointer, which is filled just below. Later calls
    // reuse the same box, so the address given to the framer stays the same until the record is
    // removed.
    std::unique_ptr<ScreenMarginBounds>& bounds = m_pointBounds[record];
    if (!bounds) {
        bounds = std::make_unique<ScreenMarginBounds>();
        bounds->widthFraction = 0.25f;
        bounds->heightFraction = 0.25f;
    }
    // The point has to be set before Compute, so that the box is worked out for the new position.
    bounds->trackedPoint = point;
    bounds->Compute();
    return CameraControllerFramer::AddFrameTarget(CameraManager::GetRegistry().framerController, record, bounds.get(),
                                                  0);
}

bool CameraUtilities::InteractionView::GetTouchedLimb(float x, float y, InteractionCamera::TouchedLimb* out)
{
    TouchedLimb limb;
    // The result is copied only on a hit, so a miss leaves out as the caller had it.
    if (!CameraUtilities::GetTouchedLimb(x, y, &limb))
        return false;
    out->limbIndex = limb.limbIndex;
    out->partIndex = limb.partIndex;
    out->headSpot = limb.headSpot;
    out->hitPoint = limb.hitPoint;
    return true;
}

void* CameraUtilities::InteractionView::PickObject(float x, float y, int32_t requireFlag,
                                                   InteractionCamera::ObjectPick* out)
{
    PickHit hit;
    // Depth 0 starts the pick on the near plane.
    void* entity = PickObjectAtScreenPoint(Vector4(x, y, 0.0f, 0.0f), &hit, requireFlag);
    if (entity) {
        out->hitPoint = hit.hitPosition;
        out->actorRecord = hit.actorRecord;
        out->shapeRecord = hit.shapeData;
    }
    return entity;
}

bool CameraUtilities::InteractionView::WorldToScreenPixels(const Vector4& point, Vector4* outPixels)
{
    return CameraUtilities::WorldToScreenPixels(GetMainCamera(), point, outPixels);
}

float CameraUtilities::InteractionView::GetViewportHeight()
{
    // Uses the device's screen height, matching the pixels from WorldToScreenPixels, rather than
    // the camera's viewport height that the ray functions divide by.
    return static_cast<float>(TavDevice::GetScreenHeight());
}

bool CameraUtilities::InteractionView::CreateInteraction(ExtendedTouchEvent* touch)
{
    Interaction* interaction = CameraManager::CreateInteraction(touch);
    if (!interaction)
        return false;
    // Only an interaction that was really created is handed to the touch manager.
    TouchManager::AddExtendedTouchEvent(interaction);
    return true;
}

bool CameraUtilities::InteractionView::FrameHeld(CameraFrameTargetRecord* record, const void* object)
{
    CameraGameView& view = m_game;
    // A null object means the character is held. A non-null one must really point to a
    // DynamicObject, as the cast from void isn't checked.
    ObjectFramingBounds* bounds = object ? view.GetObjectFramingBounds(static_cast<const DynamicObject*>(object))
                                         : view.GetCharacterFramingBounds();
    return bounds && CameraControllerFramer::AddFrameTarget(CameraManager::GetRegistry().framerController, record,
                                                            &bounds->objectBounds, 1);
}
