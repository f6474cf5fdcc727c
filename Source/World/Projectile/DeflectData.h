#pragma once

// What the game knows of the player character's deflection moves, to pick
// and aim them:
// - the deflect specials: named special moves read from
//   "Media/GlobalData/DeflectData.json", each unlocked as an item of one
//   unlock group and allowed within a skill range; their contact point and
//   time come from the character's network when it loads;
// - the four contact grids (Normal, Block, Punch, Chop, indexed by the
//   DeflectKind of the move): where the hand is at the moment of contact in
//   each of the move's nine variants, and how long the move takes to reach
//   that moment;
// - the Bumblo table: the hand positions and the mean contact time of the
//   six untrained variants.
//
// Process-wide tables, written at game start (Load), at world population
// (BuildContactGrids) and when the main network loads
// (CacheContactPoints); read by the projectile components and the deflect
// minigame. Main thread, or a state worker while the main thread only shows
// the loading screen.

#include "TavArray.h"
#include "TavString.h"

#include "QMP/Vector3.h"

#include <cstdint>

class AnimNetworkCache;
struct TavJSONValue;

// The character's ways of meeting a ball. Block, Punch and Chop are the
// skilled kinds; kinds 0-3 index the contact grids (Normal uses grid 0).
enum DeflectKind : int32_t {
    kDeflectBumblo = -3,
    kDeflectPassive = -2,
    kDeflectSpecial = -1,
    kDeflectNormal = 0,
    kDeflectBlock = 1,
    kDeflectPunch = 2,
    kDeflectChop = 3,
};

struct DeflectSpecial {
    TavStringT special;
    TavStringT unlockableItemName;
    // The animation state, relative to kSpecialStatePrefix.
    TavStringT kinetraPath;
    // The joint whose position is the contact point; with a second joint,
    // the midpoint of the two.
    TavStringT kinetraJoint;
    TavStringT kinetraJoint2;
    bool hasKinetraJoint2 = false;
    int32_t kinetraIndex = 0; // kept as read; nothing uses it
    // The character's space; filled when the main network loads (zero until
    // then, or when the network lacks the state).
    QMP::Vector3 contactPosition;
    float contactTime = 0.0f; // seconds from the move's start
    // The deflect routine's skill range in which the special may be chosen.
    float minSkillLevel = 0.0f;
    float maxSkillLevel = 0.0f;
};

struct DeflectContactGrid {
    // Hand positions in the grid's reference frame (w 1); index = row * 3 +
    // column, rows low, middle, high, columns out, forward, across.
    QMP::Vector3 samples[9];
    // Three columns of three (across, forward, out; each low, middle,
    // high): samples 2, 5, 8, 1, 4, 7, 0, 3, 6. Radians in [-pi/2, pi/2].
    float angles[9] = {};
    float contactTime = 0.0f; // seconds
};

struct BumbloDeflectTable {
    // The right hand at contact: Bottom_R, BottomFront, Mid_R, Front_R_v2,
    // TopCorner_R, Top_R_v2 (character space).
    QMP::Vector3 samples[6];
    float contactTime = 0.0f; // 0.1667 x the sum of the six times
};

// What the main network's cache answers for one deflect state: the time of
// the state's first duration event with the contact user data and a joint's
// position then. The character's network cache implements it.
class DeflectContactSampler {
public:
    virtual ~DeflectContactSampler() = default;
    // False, outputs untouched, when the network lacks the state, the event
    // or the joint.
    virtual bool SampleContact(const char* statePath, const char* joint, QMP::Vector3& outPosition,
                               float& outTime) = 0;
};

// The sampler over a loaded network's cache: the state's node by its path,
// its first duration event on the contact track, the joint sampled then.
class NetworkCacheContactSampler final : public DeflectContactSampler {
public:
    explicit NetworkCacheContactSampler(const AnimNetworkCache& cache) : m_cache(cache) {}
    bool SampleContact(const char* statePath, const char* joint, QMP::Vector3& outPosition, float& outTime) override;

private:
    const AnimNetworkCache& m_cache;
};

namespace DeflectData {

inline constexpr const char* kFilePath = "Media/GlobalData/DeflectData.json";
inline constexpr const char* kSpecialStatePrefix = "AnimationStates|Routines|Deflect|Deflect|SpecialRight|";
inline constexpr const char* kBumbloStatePrefix = "AnimationStates|Routines|Deflect|Deflect|BumbloRight|";
inline constexpr const char* kBumbloJoint = "rt_middle_a";
// The event user data that marks a move's contact.
inline constexpr uint32_t kContactEventUserData = 26;
// The main network cache's first joint-sample entry of each grid's move.
inline constexpr uint32_t kGridFirstEntry[4] = {130, 163, 141, 152};
// Below this determinant magnitude a reference pose is no frame.
inline constexpr float kMinFrameDeterminant = 0.0005f;

// Reads kFilePath into the group name and the specials table (see
// LoadDocument). A missing or unreadable file empties both, with a message.
// Answers 1 when the file was read.
int32_t Load();
// The same from a parsed root. "Specials" not an array (or a null root):
// an empty table, with a message. A record's absent string reads empty, an
// absent number 0. A second load reuses the table: its count becomes the
// new array's length.
int32_t LoadDocument(const TavJSONValue* root);

// Fills the four grids from the main network cache's joint samples (entries
// kGridFirstEntry[kind] to + 10). Called at world population, after the
// player character exists.
void BuildContactGrids(const AnimNetworkCache& cache);
// One grid from entries a to a + 10: entry a's time is the contact time,
// a + 1 to a + 9 the nine hand poses, a + 10 the reference pose. Normal
// (`zOverHorizontal`) measures angles with z over the horizontal length,
// the skilled grids with x. A reference whose determinant is below
// kMinFrameDeterminant leaves the grid zero (with a message).
void BuildContactGrid(DeflectContactGrid& grid, const AnimNetworkCache& cache, uint32_t first, bool zOverHorizontal);
// asin(clamp(a / sqrt(a^2 + b^2), -1, 1)); 0 for a point with no horizontal
// length.
float HorizontalAngle(float a, float b);

// The specials' contact points and the Bumblo table from the main network
// (when it loads). A state the network lacks leaves its point zero.
void CacheContactPoints(DeflectContactSampler& sampler);

// Nothing to release: the tables live for the process.
void Release();

const TavStringT& GetSpecialsUnlockableGroupName();
void SetSpecialsUnlockableGroupName(const char* name);
uint32_t GetSpecialCount();
// Null for an index out of range.
const DeflectSpecial* GetSpecial(int32_t index);
// Tests and the minigame's own fixtures add specials by hand.
DeflectSpecial* AddSpecial();
void ClearSpecials();
// Kinds 0-3; any other kind reads an all-zero grid.
const DeflectContactGrid& GetGrid(int32_t kind);
DeflectContactGrid& GetGridForWriting(int32_t kind);
const BumbloDeflectTable& GetBumbloTable();
BumbloDeflectTable& GetBumbloTableForWriting();
// Zero grids, zero Bumblo table, no specials, empty group name.
void Reset();

} // namespace DeflectData
