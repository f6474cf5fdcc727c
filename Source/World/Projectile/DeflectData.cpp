/*
 * Builds the tables by which a deflection is timed and aimed, and hands them out by reference from
 * process-wide statics. A special gets its strings and skill range from the JSON document, but its
 * contact position and time only from CacheContactPoints, so loading the document again zeroes
 * those two until that pass is repeated. The grids take a separate path: cached joint samples are
 * moved into the frame of a reference pose and then reduced to angles. Nothing here locks, so a
 * write must not overlap a read.
 */
#include "Projectile/DeflectData.h"

#include "AnimNetworkCache.h"
#include "KR/AttribAddress.h"
#include "KR/NetworkDef.h"
#include "JsonHelpers.h"
#include "TavDebug.h"
#include "TavJSON.h"

#include <algorithm>
#include <cmath>

namespace {

// A function-local static is built on its first call, so the table is ready even if another file's
// static initialiser asks for it.
TavArray<DeflectSpecial>& Specials()
{
    static TavArray<DeflectSpecial> specials;
    return specials;
}

TavStringT& GroupName()
{
    static TavStringT name("");
    return name;
}

DeflectContactGrid g_grids[4];
const DeflectContactGrid kNoGrid{};
BumbloDeflectTable g_bumblo;

constexpr const char* kBumbloStates[6] = {
    "VeryBumbloDeflect_Bottom_R",     "VeryBumbloDeflect_BottomFront", "VeryBumbloDeflect_Mid_R",
    "VeryBumbloDeflect_Front_R_v2",   "VeryBumbloDeflect_TopCorner_R", "VeryBumbloDeflect_Top_R_v2",
};
// The stored order of the angles: across, forward, out columns.
constexpr int kAngleOrder[9] = {2, 5, 8, 1, 4, 7, 0, 3, 6};

// The count becomes n: grow by reserving the larger of n and one and a half
// times the capacity, then default records; shrink from the end.
bool ResizeSpecials(uint32_t n)
{
    // With capacity 8 and n 9 this asks for 12; with capacity 0 the larger value is n itself. A
    // failure can leave the count part way, which is why LoadDocument empties the table when this
    // answers false.
    TavArray<DeflectSpecial>& specials = Specials();
    if (n > specials.GetCapacity()) {
        const uint32_t grown = specials.GetCapacity() + specials.GetCapacity() / 2;
        if (!specials.Reserve(std::max(n, grown)))
            return false;
    }
    while (specials.GetCount() > n)
        specials.PopBack();
    while (specials.GetCount() < n)
        if (!specials.PushBack(DeflectSpecial{}))
            return false;
    return true;
}

void ReadRecord(const TavJSONValue* element, DeflectSpecial& out)
{
    // The table's records are reused by a second load, so each is reset first; otherwise a field
    // absent from the new document would keep its old value.
    out = DeflectSpecial{};
    out.special.AssignCString("");
    out.unlockableItemName.AssignCString("");
    out.kinetraPath.AssignCString("");
    out.kinetraJoint.AssignCString("");
    out.kinetraJoint2.AssignCString("");
    JsonHelpers::GetString(element, "Special", &out.special);
    JsonHelpers::GetString(element, "KinetraPath", &out.kinetraPath);
    JsonHelpers::GetInt(element, "KinetraIndex", &out.kinetraIndex);
    JsonHelpers::GetString(element, "KinetraJoint", &out.kinetraJoint);
    // The flag follows the reader's answer rather than the text, and CacheContactPoints decides by
    // it whether to average two joints.
    out.hasKinetraJoint2 = JsonHelpers::GetString(element, "KinetraJoint2", &out.kinetraJoint2) != 0;
    JsonHelpers::GetFloat(element, "MinSkillLevel", &out.minSkillLevel);
    JsonHelpers::GetFloat(element, "MaxSkillLevel", &out.maxSkillLevel);
    JsonHelpers::GetString(element, "UnlockableItemName", &out.unlockableItemName);
}

// The rows of the orientation's rotation scaled by its squared length, so
// that a zero (never filled) orientation gives a zero frame.
void RotationRows(const QMP::Quat& q, float m[3][3])
{
    const float ww = q.w * q.w, xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    m[0][0] = ww + xx - yy - zz;
    m[0][1] = 2.0f * (q.x * q.y + q.w * q.z);
    m[0][2] = 2.0f * (q.x * q.z - q.w * q.y);
    m[1][0] = 2.0f * (q.x * q.y - q.w * q.z);
    m[1][1] = ww - xx + yy - zz;
    m[1][2] = 2.0f * (q.y * q.z + q.w * q.x);
    m[2][0] = 2.0f * (q.x * q.z + q.w * q.y);
    m[2][1] = 2.0f * (q.y * q.z - q.w * q.x);
    m[2][2] = ww - xx - yy + zz;
}

} // namespace

bool NetworkCacheContactSampler::SampleContact(const char* statePath, const char* joint, QMP::Vector3& outPosition,
                                               float& outTime)
{
    const KR::NetworkDef* definition = m_cache.GetNetworkDef();
    if (!definition || !statePath || !joint)
        return false;
    const uint16_t node = definition->getNodeIDFromNodeName(statePath);
    if (node == KR::kInvalidNodeID)
        return false;
    float start = 0.0f;
    float length = 0.0f;
    if (!m_cache.GetDurationEvent(0, node, DeflectData::kContactEventUserData, 0, start, length))
        return false;
    // The event's start is a fraction of the clip, so it is scaled to seconds: a start of 0.4 in a
    // 1.5 second clip gives 0.6. The outputs are written only after the last lookup has succeeded.
    const float time = start * m_cache.GetNodeClipDuration(node);
    QMP::Vector3 position;
    QMP::Quat orientation;
    float sampled = 0.0f;
    if (!m_cache.SampleJointPoseAtTime(node, joint, time, 0, position, orientation, sampled))
        return false;
    outPosition = position;
    outTime = time;
    return true;
}

float DeflectData::HorizontalAngle(float a, float b)
{
    // The angle is measured from the b axis toward a: a 3 and b 4 give asin(0.6), about 0.64. The
    // negated test also catches a NaN length, and the clamp keeps rounding from pushing asin out
    // of its domain.
    const float length = std::sqrt(a * a + b * b);
    if (!(length > 0.0f))
        return 0.0f;
    return std::asin(std::clamp(a / length, -1.0f, 1.0f));
}

int32_t DeflectData::Load()
{
    TavJSON document;
    if (!JsonHelpers::LoadFile(kFilePath, &document, 0, nullptr)) {
        TavDebug::Printf("DeflectData: %s is missing or not JSON; no specials\n", kFilePath);
        // Loading a null root clears what an earlier load left behind. On success the answer is 1
        // whatever LoadDocument answers, so a readable file without the array still counts as
        // read.
        LoadDocument(nullptr);
        return 0;
    }
    LoadDocument(document.GetRoot());
    return 1;
}

int32_t DeflectData::LoadDocument(const TavJSONValue* root)
{
    GroupName().AssignCString("");
    JsonHelpers::GetString(root, "SpecialsUnlockableGroupName", &GroupName());
    const TavJSONValue* array = nullptr;
    if (!JsonHelpers::GetArray(root, "Specials", &array) || !array) {
        TavDebug::Printf("DeflectData: no \"Specials\" array; no specials\n");
        ResizeSpecials(0);
        return 0;
    }
    // Capped at half the 32-bit range so that growing by one and a half times in ResizeSpecials
    // cannot overflow.
    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(array->count, UINT32_MAX / 2));
    if (!ResizeSpecials(count)) {
        TavDebug::Printf("DeflectData: no memory for %u specials; no specials\n", count);
        ResizeSpecials(0);
        return 0;
    }
    for (uint32_t i = 0; i < count; ++i)
        ReadRecord(array->values[i], Specials()[i]);
    return 1;
}

void DeflectData::BuildContactGrids(const AnimNetworkCache& cache)
{
    // The first entries do not rise with the kind (Block starts at 163, Punch at 141), so the
    // table must be used, not arithmetic on the kind. Only Normal measures its angles with z.
    for (int32_t kind = 0; kind < 4; ++kind)
        BuildContactGrid(g_grids[kind], cache, kGridFirstEntry[kind], kind == kDeflectNormal);
}

void DeflectData::BuildContactGrid(DeflectContactGrid& grid, const AnimNetworkCache& cache, uint32_t first,
                                   bool zOverHorizontal)
{
    // Cleared before the frame is checked, so the early return leaves zeros and not the previous
    // grid.
    grid = DeflectContactGrid{};
    const QMP::Vector3& origin = cache.GetCachedJointPosition(first + 10);
    float m[3][3];
    RotationRows(cache.GetCachedJointOrientation(first + 10), m);
    // The frame maps a local row vector p to p * M + origin; its inverse
    // takes (world - origin) * M^-1.
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    // A unit quaternion gives 1. One of length 0.25 gives rows of length 0.0625 and a determinant
    // of about 0.00024, which is rejected; the reciprocal test likewise rejects determinants above
    // 2000.
    const float determinant = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    // The inverse's determinant is the frame's reciprocal.
    if (!(std::fabs(determinant) > 0.0f) || std::fabs(1.0f / determinant) < kMinFrameDeterminant ||
        std::fabs(determinant) < kMinFrameDeterminant) {
        TavDebug::Printf("DeflectData: the reference pose of entry %u is no frame; its grid stays zero\n",
                         first + 10);
        return;
    }
    const float inv = 1.0f / determinant;
    float r[3][3];
    // The transposed cofactors over the determinant. A plain transpose would do only for unit
    // rows, and these carry the quaternion's squared length.
    r[0][0] = c00 * inv;
    r[1][0] = c01 * inv;
    r[2][0] = c02 * inv;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * inv;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * inv;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * inv;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * inv;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * inv;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * inv;
    for (uint32_t i = 0; i < 9; ++i) {
        const QMP::Vector3& p = cache.GetCachedJointPosition(first + 1 + i);
        const float d[3] = {p.x - origin.x, p.y - origin.y, p.z - origin.z};
        QMP::Vector3& out = grid.samples[i];
        out.x = d[0] * r[0][0] + d[1] * r[1][0] + d[2] * r[2][0];
        out.y = d[0] * r[0][1] + d[1] * r[1][1] + d[2] * r[2][1];
        out.z = d[0] * r[0][2] + d[1] * r[1][2] + d[2] * r[2][2];
        out.w = 1.0f;
    }
    for (int i = 0; i < 9; ++i) {
        // The samples are stored by row and the angles by column: angles[3] comes from sample 1,
        // the low pose of the forward column. AimDeflect relies on this by reading the columns at
        // offsets 0, 3 and 6.
        const QMP::Vector3& s = grid.samples[kAngleOrder[i]];
        grid.angles[i] = zOverHorizontal ? HorizontalAngle(s.z, s.x) : HorizontalAngle(s.x, s.z);
    }
    grid.contactTime = cache.GetCachedJointSampleTime(first);
}

void DeflectData::CacheContactPoints(DeflectContactSampler& sampler)
{
    TavStringT path;
    TavArray<DeflectSpecial>& specials = Specials();
    for (uint32_t i = 0; i < specials.GetCount(); ++i) {
        DeflectSpecial& special = specials[i];
        path.AssignCString(kSpecialStatePrefix);
        path.AppendCString(special.kinetraPath.CStr());
        QMP::Vector3 first;
        float time = 0.0f;
        // Zeroed before sampling, so both early exits below leave no contact point from a previous
        // network.
        special.contactPosition = QMP::Vector3();
        special.contactTime = 0.0f;
        if (!sampler.SampleContact(path.CStr(), special.kinetraJoint.CStr(), first, time))
            continue;
        // Both joints must be found, or the special keeps its zero point and time. The time kept
        // is the first joint's; the second one is read and dropped.
        if (special.hasKinetraJoint2) {
            QMP::Vector3 second;
            float secondTime = 0.0f;
            if (!sampler.SampleContact(path.CStr(), special.kinetraJoint2.CStr(), second, secondTime))
                continue;
            first = QMP::Vector3(0.5f * (first.x + second.x), 0.5f * (first.y + second.y),
                                 0.5f * (first.z + second.z));
        }
        special.contactPosition = QMP::Vector3(first.x, first.y, first.z);
        special.contactTime = time;
    }
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i) {
        path.AssignCString(kBumbloStatePrefix);
        path.AppendCString(kBumbloStates[i]);
        QMP::Vector3 position;
        float time = 0.0f;
        if (!sampler.SampleContact(path.CStr(), kBumbloJoint, position, time)) {
            position = QMP::Vector3();
            time = 0.0f;
        }
        g_bumblo.samples[i] = QMP::Vector3(position.x, position.y, position.z);
        // A state that cannot be sampled adds zero but still counts as one of the six: six times
        // of 0.3 give about 0.3, five of them about 0.25.
        sum += time;
    }
    // The authored mean, kept as it was tuned against.
    g_bumblo.contactTime = 0.1667f * sum;
}

void DeflectData::Release() {}

const TavStringT& DeflectData::GetSpecialsUnlockableGroupName()
{
    return GroupName();
}

void DeflectData::SetSpecialsUnlockableGroupName(const char* name)
{
    GroupName().AssignCString(name ? name : "");
}

uint32_t DeflectData::GetSpecialCount()
{
    return Specials().GetCount();
}

const DeflectSpecial* DeflectData::GetSpecial(int32_t index)
{
    // Negative indices are turned away before the cast, which would otherwise make them large
    // unsigned values; -1 can therefore stand for no special.
    if (index < 0 || static_cast<uint32_t>(index) >= Specials().GetCount())
        return nullptr;
    return &Specials()[static_cast<uint32_t>(index)];
}

DeflectSpecial* DeflectData::AddSpecial()
{
    if (!ResizeSpecials(Specials().GetCount() + 1))
        return nullptr;
    return &Specials()[Specials().GetCount() - 1];
}

void DeflectData::ClearSpecials()
{
    ResizeSpecials(0);
}

const DeflectContactGrid& DeflectData::GetGrid(int32_t kind)
{
    // An unknown kind reads a contact time of 0, so a test for less time left than the move needs
    // fails for any time of zero or more.
    return kind >= 0 && kind < 4 ? g_grids[kind] : kNoGrid;
}

DeflectContactGrid& DeflectData::GetGridForWriting(int32_t kind)
{
    // Unlike the read, an unknown kind is clamped to a real grid: -1 writes into Normal and 7 into
    // Chop.
    return g_grids[std::clamp(kind, 0, 3)];
}

const BumbloDeflectTable& DeflectData::GetBumbloTable()
{
    return g_bumblo;
}

BumbloDeflectTable& DeflectData::GetBumbloTableForWriting()
{
    return g_bumblo;
}

void DeflectData::Reset()
{
    // The sampled data goes as well, so after this the document, the grids and the contact points
    // must all be filled again.
    ClearSpecials();
    GroupName().AssignCString("");
    for (DeflectContactGrid& grid : g_grids)
        grid = DeflectContactGrid{};
    g_bumblo = BumbloDeflectTable{};
}
