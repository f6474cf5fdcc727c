/*
 * Keeps a process-wide list of mote clouds whose geometry is written once, at creation, and
 * afterwards moved only through an angle, a centroid and a colour. Create checks the description,
 * makes and fills the buffers and adds the cloud to the list last, so a listed cloud is complete.
 * UpdateAll then advances the angles, and Destroy takes a cloud off the list before releasing its
 * buffers. The particle module must be initialised before the first Create.
 */
#include "TavParticleAtmosphere.h"

#include "TavDebug.h"
#include "TavMemory.h"
#include "TavParticleRender.h"
#include "TavRandom.h"
#include "TavVertexBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kTurn = 6.2831853f;

TavMemoryId& AtmosphereId()
{
    static TavMemoryId id("ParticleEffect");
    return id;
}

// Holds the clouds by raw pointer; each stays allocated until Destroy removes it.
std::vector<TavParticleAtmosphere*>& List()
{
    static std::vector<TavParticleAtmosphere*> list;
    return list;
}

TavParticleAtmosphere* Refuse(const char* reason)
{
    TavDebug::Printf("particle atmosphere refused: %s", reason);
    return nullptr;
}

// Fills the vertex buffer: one position a point, or four corners a quad
// (the order the quad index buffer expects: (-h,-h), (+h,-h), (+h,+h),
// (-h,+h)).
bool FillVertices(TavParticleAtmosphere& a, const TavParticleAtmosphere::Desc& desc)
{
    auto* out = static_cast<float*>(a.vertices->Lock(1));
    if (!out)
        return false;
    // Seeded from the description, so the same seed and extents scatter the motes alike. Numbers
    // are drawn only when no positions are given.
    TavRandom random = TavRandom::TavRandomSeeded(desc.seed, 0);
    const float half = a.size / 2.0f;
    static constexpr float kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int32_t i = 0; i < a.count; ++i) {
        float p[3];
        for (int c = 0; c < 3; ++c)
            p[c] = desc.positions ? desc.positions[3 * i + c] : random.GetFloatSigned() * desc.extent[c];
        if (a.kind == TavParticleAtmosphere::kPoints) {
            std::memcpy(out, p, sizeof p);
            out += 3;
            continue;
        }
        // A quad lies flat in x and y around its mote: size 2 at (5, 1, 0) gives (4, 0), (6, 0),
        // (6, 2) and (4, 2), all with z 0.
        for (const auto& corner : kCorners) {
            out[0] = p[0] + corner[0] * half;
            out[1] = p[1] + corner[1] * half;
            out[2] = p[2];
            out += 3;
        }
    }
    a.vertices->Unlock();
    if (a.kind != TavParticleAtmosphere::kPoints)
        return true;
    auto* index = static_cast<uint16_t*>(a.indices->Lock(1));
    if (!index)
        return false;
    // Points are indexed one to one, index i naming vertex i.
    for (int32_t i = 0; i < a.count; ++i)
        index[i] = static_cast<uint16_t>(i);
    a.indices->Unlock();
    return true;
}

} // namespace

TavParticleAtmosphere* TavParticleAtmosphere::Create(const Desc& desc)
{
    if (!TavParticleRender::IsInitialised())
        return Refuse("the particle module is not set up");
    if (desc.kind != kPoints && desc.kind != kQuads)
        return Refuse("unknown kind");
    if (desc.count < 1 || desc.count > kMaxMotes)
        return Refuse("mote count out of range");
    // Written as a negated comparison so that NaN is refused too; the second test catches
    // infinity.
    if (!(desc.size > 0.0f) || !std::isfinite(desc.size))
        return Refuse("size not positive");
    auto* a = TAV_NEW(&AtmosphereId()) TavParticleAtmosphere();
    a->kind = desc.kind;
    a->count = desc.count;
    std::memcpy(a->centroid, desc.centroid, 3 * sizeof(float));
    a->centroid[3] = 1.0f;
    std::memcpy(a->colour, desc.colour, sizeof a->colour);
    a->size = desc.size;
    // A NaN or infinite speed would spoil the angle at the first update and for good, so it
    // becomes 0.
    a->rotationSpeed = std::isfinite(desc.rotationSpeed) ? desc.rotationSpeed : 0.0f;
    a->blendMode = desc.blendMode;
    // 100 motes take 100 vertices as points or 400 as quads, each 12 bytes: three floats.
    const int32_t vertexCount = desc.kind == kPoints ? desc.count : desc.count * 4;
    a->vertices = TavVertexBuffer::Create(&AtmosphereId(), vertexCount, 12, 0);
    if (desc.kind == kPoints)
        a->indices = TavIndexBuffer::Create(&AtmosphereId(), desc.count, 2, 0);
    // The tests run left to right, so FillVertices is reached only with its buffers present. The
    // cloud is not listed yet, so it is released here directly.
    if (!a->vertices || (desc.kind == kPoints && !a->indices) || !FillVertices(*a, desc)) {
        TavVertexBuffer::Destroy(a->vertices);
        TavIndexBuffer::Destroy(a->indices);
        TAV_DELETE(a);
        return Refuse("no buffer for the motes");
    }
    List().push_back(a);
    return a;
}

void TavParticleAtmosphere::Destroy(TavParticleAtmosphere* atmosphere)
{
    if (!atmosphere)
        return;
    std::vector<TavParticleAtmosphere*>& list = List();
    // A pointer that is not in the list leaves the list as it was.
    list.erase(std::remove(list.begin(), list.end(), atmosphere), list.end());
    TavVertexBuffer::Destroy(atmosphere->vertices);
    TavIndexBuffer::Destroy(atmosphere->indices);
    TAV_DELETE(atmosphere);
}

void TavParticleAtmosphere::DestroyAll()
{
    while (!List().empty())
        Destroy(List().back());
    // Swapping with an empty vector also gives back the list's storage, which clear() would keep.
    std::vector<TavParticleAtmosphere*>().swap(List());
}

int32_t TavParticleAtmosphere::GetCount()
{
    return static_cast<int32_t>(List().size());
}

// Destroying a cloud moves the later ones down by one, so an index is good only until the next
// Destroy.
TavParticleAtmosphere* TavParticleAtmosphere::Get(int32_t index)
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return List()[static_cast<size_t>(index)];
}

void TavParticleAtmosphere::UpdateAll(float dt)
{
    for (TavParticleAtmosphere* a : List())
        a->Update(dt);
}

void TavParticleAtmosphere::Update(float dt)
{
    // Only point clouds turn. A non-finite step is dropped, because a NaN angle would never
    // recover.
    if (kind != kPoints || !std::isfinite(dt))
        return;
    // Kept within one turn so a long run does not lose the angle's precision.
    rotation = std::fmod(rotation + rotationSpeed * dt, kTurn);
}

void TavParticleAtmosphere::SetColour(const float rgba[4])
{
    std::memcpy(colour, rgba, sizeof colour);
}

void TavParticleAtmosphere::SetCentroid(const float xyz[3])
{
    // Copies x, y and z only, so the fourth component keeps the 1 that Create gave it.
    std::memcpy(centroid, xyz, 3 * sizeof(float));
}
