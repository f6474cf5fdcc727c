/*
 * Runs the training in which the player swipes a held ball at the Tumbo. OnUpdate asks for the
 * deflect routine, shows the ring once that routine is active, then creates a ball and holds it
 * before the camera until FireProjectile throws it. The throw attaches a ProjectileComponent,
 * whose reports come back through OnProjectileHit and OnProjectileFinished once
 * InstallProjectileHandlers has run. Settings, the ball selection, the panel state and the broken
 * balls are file-wide and outlive a session. A ball broken by a hit is just queued there;
 * DestroyBrokenBalls must free it after the report has returned.
 */
#include "Minigames/Minigame_Deflect.h"

#include "Minigames/MinigameManager.h"
#include "Minigames/MinigameZone.h"

#include "Routines/PlayerRoutines.h"
#include "CameraManager.h"
#include "Projectile/DeflectData.h"
#include "Projectile/ProjectileComponent.h"
#include "DynamicObject/DynamicObject.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameEvents.h"
#include "InventoryItem.h"
#include "InventoryManager.h"
#include "ObjectUsage.h"
#include "PhysXUtils.h"
#include "ProfileSource.h"
#include "ProfileSync.h"
#include "DeflectRoutineView.h"
#include "HudLink.h"
#include "TrainingProgressionData.h"
#include "PlayerSource.h"
#include "TumboAudio.h"
#include "UnlockManager.h"
#include "UserProfile.h"
#include "XP/XpOrb.h"

#include "Audio/ObjectAudio.h"
#include "BodyMotion.h"
#include "PoseMath.h"
#include "ShapeFilters.h"

#include "TavDebug.h"
#include "TavDictionary.h"
#include "TavHashId.h"
#include "TavRandom.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr const char* kHintName = "MiniGame_Deflect";
constexpr const char* kBallHitAudio = "BALL_HIT";
// Seconds the ball's item panel stays open.
constexpr float kBallInfoSeconds = 3.5f;
// Share of the way the ring follows the Tumbo sideways each frame.
constexpr float kZoneFollow = 0.05f;
// The held ball's load runs out by at least this much per second.
constexpr float kMinLoadFall = 0.05f;
// The height the ordinary aim point sits above the Tumbo's target point.
constexpr float kAimLift = 0.8f;
// Skill an ordinary throw costs at competency 0; the cost shrinks to nothing at competency 1.
constexpr float kSkillDrain = 0.8f;
// The largest sideways turn of a swipe, radians (27 degrees).
constexpr float kMaxTurn = 0.4712389f;
// Extra launch angle at a full forward swipe; it starts to build above y = 0.5.
constexpr float kFastSwipeLift = 0.17f; // radians
// Lower bound for the body's spin limit, not for the spin itself.
constexpr float kMinMaxSpin = 10.0f;    // rad/s
// The aim point is taken midway between these two trackers while the Tumbo's physical body is
// active.
constexpr int32_t kHipTracker = 0;
constexpr int32_t kSpineTracker = 1;
// The routine state in which a hit is counted.
constexpr int32_t kDeflectState = 1;

Minigame_Deflect::Settings g_settings;
// A copy of the loaded specification, meaningful while g_hasSelection is set.
BallSpecification g_selected;
bool g_hasSelection = false;
bool g_ballInfoShown = false;
// Also tells whether the panel has been open this session: it stays above 0 after the panel
// closes, until OnBegin clears it.
float g_ballInfoTime = 0.0f;
// Broken balls waiting to be freed after their component's report.
std::vector<DynamicObject*> g_brokenBalls;

// Accepts whole numbers as well as floats. A missing key or another type leaves *out as it was,
// which is how the defaults survive a partial file.
void ReadFloat(const TavDictionaryEntry* root, const char* key, float* out)
{
    const TavDictionaryEntry* value = TavDictionaryEntry::GetEntry(root, key, 1);
    if (value && value->type == kTavDictionaryFloat)
        *out = value->floatValue;
    else if (value && value->type == kTavDictionaryInt)
        *out = static_cast<float>(value->intValue);
}

// While this holds, new balls are marked as bonus balls and ChooseSpecial drops its unlock and
// skill conditions.
bool TumboJuiceRuns(const PlayerSource& player)
{
    return player.GetConsumableEffectTime("TumboJuice") > 0.0f;
}

// Null when there is no inventory; callers must also expect null for the item itself.
InventoryItem* BallEntry(const ProfileSource& profile, const char* shopId)
{
    InventoryManager* inventory = profile.GetInventory();
    return inventory ? inventory->GetItem(TavStringT(shopId)) : nullptr;
}

// Every shape's collision mask (the second word of both filter data).
void SetCollisionMask(platform::physics::RigidActor& actor, uint32_t mask)
{
    ShapeFilters::SetMaskBits(actor, UINT32_MAX, 0u, mask);
}

// The ball's root actor; null: none.
platform::physics::RigidActor* RootActor(const DynamicObject& ball)
{
    return ball.GetPhysics() ? ball.GetPhysics()->GetRootActor() : nullptr;
}

// The ball's root body when it is a dynamic one; null: none.
platform::physics::RigidActor* RootBody(const DynamicObject& ball)
{
    platform::physics::RigidActor* actor = RootActor(ball);
    return BodyMotion::IsDynamic(actor) ? actor : nullptr;
}

void BallPosition(const DynamicObject& ball, float out[3])
{
    float position[4];
    ball.GetRootPosition(position);
    std::copy(position, position + 3, out);
}

// Turns (dx, dz) about the vertical by a radians.
void Turn(float a, float& dx, float& dz)
{
    // Both results are worked out before either is stored, since each needs the old dx and dz. A
    // quarter turn takes (0, 1) to (1, 0), so positive angles turn +z towards +x.
    const float x = std::cos(a) * dx + std::sin(a) * dz;
    const float z = std::cos(a) * dz - std::sin(a) * dx;
    dx = x;
    dz = z;
}

void RandomOrientation(float out[4])
{
    const float tau = 2.0f * std::numbers::pi_v<float>;
    constexpr float kX[3] = {1.0f, 0.0f, 0.0f};
    constexpr float kY[3] = {0.0f, 1.0f, 0.0f};
    constexpr float kZ[3] = {0.0f, 0.0f, 1.0f};
    float qx[4];
    float qy[4];
    float qz[4];
    PoseMath::FromAxisAngle(kX, TavRandom::GlobalGetFloat() * tau, qx);
    PoseMath::FromAxisAngle(kY, TavRandom::GlobalGetFloat() * tau, qy);
    PoseMath::FromAxisAngle(kZ, TavRandom::GlobalGetFloat() * tau, qz);
    float turn[4];
    PoseMath::Compose(qz, qy, turn);
    PoseMath::Compose(turn, qx, turn);
    PoseMath::Normalise(turn, out);
}

// Replaces the position half of the actor's pose, keeps its turn, wakes it.
void PlaceAt(platform::physics::RigidActor* actor, const float position[3])
{
    float old[3];
    float rotation[4];
    // If no pose can be read, nothing is written, because rotation would be unset.
    if (BodyMotion::GetPose(actor, old, rotation))
        BodyMotion::SetPose(actor, position, rotation, true);
}

// Other kinds of unlock do not count, even when they name the same item.
bool IsItemUnlockOf(const UnlockDescription& description, const char* shopId)
{
    return description.type == kUnlockTrainingSession && description.UnlockItem == shopId;
}

} // namespace

void Minigame_Deflect::LoadData()
{
    TavDictionary file;
    // A file that fails to load is passed on as null, which leaves the default settings in force.
    LoadFrom(file.Load(kDataPath, nullptr, nullptr, nullptr, nullptr, nullptr) ? file.GetRoot() : nullptr);
}

void Minigame_Deflect::LoadFrom(const TavDictionaryEntry* root)
{
    // Reset before the checks, so a reload keeps nothing from the previous file, even when the new
    // root is null or not an object.
    g_settings = Settings{};
    if (!root || root->type != kTavDictionaryObject)
        return;
    ReadFloat(root, "SkillLevelForBlock", &g_settings.skillLevelForBlock);
    ReadFloat(root, "SkillLevelForPunch", &g_settings.skillLevelForPunch);
    ReadFloat(root, "SkillLevelForChop", &g_settings.skillLevelForChop);
    ReadFloat(root, "BallFiringPositionY", &g_settings.ballFiringPositionY);
    ReadFloat(root, "BallFiringPositionOffset", &g_settings.ballFiringPositionOffset);
    ReadFloat(root, "BallFiringLoadRate", &g_settings.ballFiringLoadRate);
    ReadFloat(root, "HorizontalOffset", &g_settings.horizontalOffset);
    ReadFloat(root, "SlowLaunchFactor", &g_settings.slowLaunchFactor);
    ReadFloat(root, "FastLaunchFactor", &g_settings.fastLaunchFactor);
    ReadFloat(root, "BallLifeSpan", &g_settings.ballLifeSpan);
}

const Minigame_Deflect::Settings& Minigame_Deflect::GetSettings()
{
    return g_settings;
}

// The components report to this object by plain pointer, so RemoveProjectileHandlers must run
// before it is destroyed.
void Minigame_Deflect::InstallProjectileHandlers(Minigame_Deflect& deflect)
{
    ProjectileComponent::SetDeflectTarget(&deflect);
}

void Minigame_Deflect::RemoveProjectileHandlers()
{
    // Cleared before the rest is torn down, so that components have no target while the balls are
    // deleted and the selection is emptied.
    ProjectileComponent::SetDeflectTarget(nullptr);
    DestroyBrokenBalls();
    g_hasSelection = false;
    g_selected = BallSpecification{};
    g_ballInfoShown = false;
    g_ballInfoTime = 0.0f;
}

// Must not be called from within a component's hit report, as that component still holds its ball.
// OnObjectRemoved reacts just to the held ball, so the deletions here do not feed back into the
// list.
void Minigame_Deflect::DestroyBrokenBalls()
{
    // A ball the world deleted meanwhile (its countdown, the shut-down) is
    // gone already.
    for (DynamicObject* ball : g_brokenBalls)
        if (DynamicObject::Exists(ball))
            DynamicObject::Delete(ball);
    g_brokenBalls.clear();
}

size_t Minigame_Deflect::GetBrokenBallCount()
{
    return g_brokenBalls.size();
}

MinigameZone& Minigame_Deflect::GetDeflectZone()
{
    // One ring serves the whole program; it joins the active list when OnUpdate activates it and
    // leaves it in OnEnd.
    static MinigameZone zone;
    return zone;
}

bool Minigame_Deflect::SelectBallSpec(const char* itemName)
{
    // The name comes from the synced inventory: it only ever selects one of
    // the ball specs already loaded, never names a file.
    const BallSpecification* found = nullptr;
    if (itemName && itemName[0]) {
        // Either the shop id or the name may match, and the first match in loading order wins.
        for (const BallSpecification& spec : BallSpecification::GetLoaded())
            if (spec.shopId == itemName || spec.name == itemName) {
                found = &spec;
                break;
            }
    }
    if (!found) {
        TavDebug::Printf("Minigame_Deflect: \"%s\" is no known ball; the selection stays", itemName ? itemName : "");
        return false;
    }
    // The cached training records belong to the previous ball, so they are dropped before the
    // selection changes. The new ball then gets its own progression entry below.
    MinigameManager::ClearItems();
    g_selected = *found;
    g_hasSelection = true;
    TrainingProgressionData::GetOrCreateEntry(g_selected.shopId.c_str());
    return true;
}

const BallSpecification* Minigame_Deflect::GetSelectedBallSpec()
{
    return g_hasSelection ? &g_selected : nullptr;
}

bool Minigame_Deflect::IsBallInfoShown()
{
    return g_ballInfoShown;
}

float Minigame_Deflect::GetBallInfoTime()
{
    return g_ballInfoTime;
}

const char* Minigame_Deflect::GetItemName() const
{
    // Points into the selection, so it is good until the next SelectBallSpec or
    // RemoveProjectileHandlers; copy it to keep it longer.
    return g_selected.name.c_str();
}

bool Minigame_Deflect::HasItemSpec() const
{
    return g_hasSelection;
}

const char* Minigame_Deflect::GetItemShopName() const
{
    return g_hasSelection ? g_selected.shopId.c_str() : "";
}

bool Minigame_Deflect::GetUnlockGroupName(TavStringT* out) const
{
    *out = DeflectData::GetSpecialsUnlockableGroupName();
    return true;
}

void Minigame_Deflect::OnObjectRemoved(DynamicObject* object)
{
    // The null test matters because m_heldBall is itself null between a throw and the next ball.
    // Once the pointer is dropped, the next OnUpdate creates a replacement.
    if (object && object == m_heldBall) {
        m_heldBall->SetHeld(false);
        m_heldBall = nullptr;
    }
}

void Minigame_Deflect::OnBegin()
{
    // Just forgotten, not deleted: OnEnd has already disposed of the ball of the session before.
    m_heldBall = nullptr;
    m_ballLoad = 0.0f;
    // The Tumbo stands where the selected ball wants it.
    if (DeflectRoutineView* routine = m_routines.Find())
        routine->SetStandingOffset(g_hasSelection ? g_selected.tumboOffset : 0.0f);
    GameEventString name(GetItemName());
    GameEvents::Broadcast1(10, &name);
    MinigameZone& zone = GetDeflectZone();
    zone.SetLevelScaling(false);
    zone.SetName("Deflect Zone");
    m_bonusBall = false;
    // With the juice running or the target already reached, the very first ball is a bonus ball.
    m_nextBonusBall = TumboJuiceRuns(GetPlayerSource()) || IsTargetReached();
    m_hintPending = IdleHints::IsUnseen(kHintName);
    // A time of 0 lets the panel open with the first ball of this session.
    g_ballInfoTime = 0.0f;
    g_ballInfoShown = false;
}

void Minigame_Deflect::CloseBallInfo()
{
    // The timeout, a throw and the session's end all call this, so the action is sent just when
    // the panel is open.
    if (g_ballInfoShown)
        HudLink::InventoryPlacementAction();
    g_ballInfoShown = false;
}

void Minigame_Deflect::OnUpdate(float dt)
{
    MinigameZone& zone = GetDeflectZone();
    zone.Update(dt, GetPlayerSource());
    if (g_ballInfoShown) {
        g_ballInfoTime += dt;
        if (g_ballInfoTime > kBallInfoSeconds)
            CloseBallInfo();
    }
    // Read once before the ball and ring are handled, and compared at the end of this update.
    const int32_t routineKind = GetPlayerRoutines().GetCurrentRoutineKind();
    if (!m_heldBall) {
        // A ball waits for the ring. The ring is activated further down, so the first ball appears
        // one update after it. If CreateProjectile fails, m_heldBall stays null and the next
        // update tries again.
        if (zone.IsActive()) {
            // The ball's panel opens with the session's first ball only.
            if (!(g_ballInfoTime > 0.0f)) {
                HudLink::InventoryPlaceModeForItem(GetItemShopName());
                g_ballInfoShown = true;
            }
            CreateProjectile();
        }
        const DeflectRoutineView* routine = m_routines.FindActive();
        if (routine && !zone.IsActive()) {
            float position[4];
            routine->GetPosition(position);
            // The zone is not marked as fixed, but with an interval of FLT_MAX its timer does not
            // come due, so it does not relocate by itself.
            zone.Activate(position, kZoneRadius, FLT_MAX, false, false);
        }
    } else {
        UpdateHeldBall(dt);
    }
    float tumbo[3];
    if (zone.IsActive() && GetPlayerSource().GetPosition(tumbo)) {
        float centre[4];
        std::copy(zone.GetCentre(), zone.GetCentre() + 4, centre);
        // Frame by frame, not by time: the ring trails the Tumbo sideways.
        centre[0] += (tumbo[0] - centre[0]) * kZoneFollow;
        // The ring closes 5% of the remaining gap in x per update: 1 m becomes 0.95, then 0.9025.
        // Writing the centre directly works because this ring is not gliding; a glide would
        // overwrite it.
        zone.SetCentre(centre);
    }
    // Asked again on each update until the deflect routine is the current one, so a routine that
    // interrupts it does not end the training.
    if (routineKind != DeflectRoutineView::kKind)
        GetPlayerRoutines().RequestDeflect();
}

// Counts a deflection in stages: it checks that the hit belongs to the running session, records
// the move, gives feedback, decides on the next bonus ball, and finally breaks the ball if its
// usage has run out. level is the kind of move, with kLevelSpecial for a special.
void Minigame_Deflect::OnProjectileHit(ProjectileComponent* component, int32_t level)
{
    // A ball thrown earlier may still land after the session has stopped; that hit is dropped.
    if (MinigameManager::GetActiveMinigame() != this)
        return;
    const int32_t routineKind = GetPlayerRoutines().GetCurrentRoutineKind();
    const DeflectRoutineView* routine = m_routines.FindActive();
    if (!(routineKind == 0 || (routine && routine->GetState() == kDeflectState)))
        return;
    // Once the target is reached only a special move counts.
    if (!IsTargetReached() || level == kLevelSpecial) {
        // Stands in as the move's position when the component no longer has a ball.
        float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        if (component && component->GetBall())
            component->GetBall()->GetRootPosition(position);
        RecordSuccessfulMove(position, level == kLevelSpecial);
    }
    GetDeflectZone().StartPulse();
    DynamicObject* ball = component ? component->GetBall() : nullptr;
    if (ball)
        ObjectAudio::PlayEvent(&ball->GetAudio(), TavHashId(kBallHitAudio), 0);
    TumboAudio::PlayImpactEvent(level == kLevelSpecial);

    // The flag is read by the next CreateProjectile. A ball already in hand, created on the update
    // after the throw, keeps the kind it was given. Apart from the juice and the target, a bonus
    // needs a session count of at least 1 and a move interval that completes with one move more
    // than the session has now.
    if (TumboJuiceRuns(GetPlayerSource()) || IsTargetReached())
        m_nextBonusBall = true;
    else if (TrainingProgressionData::GetSessionCount(GetItemShopName()) >= 1 && !m_bonusBall &&
             IsMoveIntervalComplete(GetSessionMoves() + 1))
        m_nextBonusBall = true;

    // The events and the break name the ball by a copy: the session's end
    // below may change the selection's state.
    const BallSpecification spec = g_selected;
    GameEventString name(spec.name.c_str());
    GameEvents::Broadcast1(11, &name);
    GameEventInt consecutive(static_cast<int32_t>(GetConsecutiveMoves()));
    GameEvents::Broadcast1(45, &consecutive);

    // From here on the code runs just for an inventory item whose usage has dropped to 0 or below;
    // with usage left, the hit ends here.
    InventoryItem* entry = BallEntry(GetProfileSource(), spec.shopId.c_str());
    if (!entry || entry->usage.GetUsageValue() > 0.0f)
        return;
    // This deflection used up the ball's training: the ball breaks.
    if (ball) {
        // Taken while the ball is still at hand, before it is queued for deletion and the session
        // stops.
        float position[4];
        ball->GetRootPosition(position);
        SetItemPosition(position);
    }
    if (entry->usage.active && ball)
        XpOrb::SpawnAtObject(ball, entry->usage.xpCap);
    if (ball) {
        // The component reporting this still holds its ball: free it later.
        ball->SetHeld(false);
        g_brokenBalls.push_back(ball);
    }
    // The end still sees the used-up record, so it completes the training.
    MinigameManager::StopActiveMinigame();
    // entry is used on both sides of the stop above, so the session's end must leave this item in
    // the inventory. Marking it broken and refilling its usage have to follow the stop.
    entry->SetBroken(true, 0);
    entry->usage.SetUsageValue(entry->usage.GetUsageMax());
    GameEventString broken(spec.name.c_str());
    GameEvents::Broadcast1(17, &broken);
    // The end's save came before the broken mark and the refill.
    ProfileSync::RequestSave();
}

// Breaks the run of consecutive moves, on which the interval for bonus balls in CreateProjectile
// depends. A report that arrives while another minigame or none is running is ignored.
void Minigame_Deflect::OnProjectileFinished(ProjectileComponent*)
{
    if (MinigameManager::GetActiveMinigame() != this)
        return;
    ResetConsecutiveMoves();
    GameEventString name(GetItemName());
    GameEvents::Broadcast1(13, &name);
}

// Removes the ball in hand, the ring and the panel. Balls already thrown are not tracked here;
// they go by the countdown that FireProjectile gave them.
void Minigame_Deflect::OnEnd()
{
    if (DynamicObject* ball = m_heldBall) {
        // Forgotten first: the deletion tells the removal back to us.
        m_heldBall = nullptr;
        ball->SetHeld(false);
        DynamicObject::Delete(ball);
    }
    GameEventString name(GetItemName());
    GameEvents::Broadcast1(16, &name);
    GetDeflectZone().Deactivate();
    CloseBallInfo();
}

void Minigame_Deflect::FillPrompt(IdleHints::HintRecord* prompt)
{
    // The prompt is left untouched unless a ball is in hand and the hint is still unseen; the
    // first throw clears m_hintPending.
    if (!m_hintPending || !m_heldBall)
        return;
    // Static, so that the text pointer stored in the prompt stays valid after the return.
    static const TavStringT clip("mc_swipe");
    float position[3];
    BallPosition(*m_heldBall, position);
    std::copy(position, position + 3, prompt->anchor);
    prompt->kind = IdleHints::kPoint;
    prompt->textId = clip.CStr();
}

// Finds the spot from the view ray through the middle of the screen at full viewport height. Where
// that ray meets the firing height gives the depth. The offset is built in camera space and
// rotated into the world, so the ball follows the camera. m_ballLoad shifts it along the camera's
// z axis and fades to 0 as the ball slides into place.
void Minigame_Deflect::GetHeldBallPosition(float out[3]) const
{
    float width = 0.0f;
    float height = 0.0f;
    CameraManager::GetViewportSize(&width, &height);
    float origin[3];
    float direction[3];
    CameraManager::ScreenToWorldRay(0.5f * width, height, origin, direction);
    float cameraPosition[3];
    float orientation[4];
    CameraManager::GetViewTransform(cameraPosition, orientation);
    // Follow the ray down to the firing height below the camera.
    const float firingHeight = cameraPosition[1] + g_settings.ballFiringPositionY;
    const float along = direction[1] != 0.0f ? (firingHeight - origin[1]) / direction[1] : 0.0f;
    // With the camera at height 1.5 and ballFiringPositionY at -0.5, the firing height is 1. A ray
    // from height 1.4 that falls 0.4 per unit reaches it at along = 1. A level ray has no
    // crossing, so along is 0 and the ray's origin is used.
    const float pointZ = origin[2] + direction[2] * along;
    const float depth = cameraPosition[2] - pointZ;
    const float local[3] = {0.0f, g_settings.ballFiringPositionY, depth - m_ballLoad};
    float offset[3];
    PoseMath::Rotate(orientation, local, offset);
    out[0] = cameraPosition[0] + offset[0];
    out[1] = cameraPosition[1] + offset[1];
    out[2] = cameraPosition[2] + offset[2];
}

void Minigame_Deflect::CreateProjectile()
{
    m_heldBall = nullptr;
    // Set before GetHeldBallPosition, which reads it, so that the ball starts at its pulled-out
    // position.
    m_ballLoad = g_settings.ballFiringPositionOffset;
    // The throw reads this copy, so a selection changed while the ball is in hand does not alter
    // its angle, spin or bonus ball.
    m_projectileData = g_selected;
    float position[3];
    GetHeldBallPosition(position);
    float orientation[4];
    RandomOrientation(orientation);

    // Hands the flag over: this ball takes the bonus, and the next one is decided anew. It stays
    // on while the juice runs or the target is reached, or when the consecutive moves complete an
    // interval.
    if (m_nextBonusBall) {
        m_bonusBall = true;
        m_nextBonusBall =
            TumboJuiceRuns(GetPlayerSource()) || IsMoveIntervalComplete(GetConsecutiveMoves()) || IsTargetReached();
    } else {
        m_bonusBall = false;
    }

    // The ball specs name their object file; the factory takes its path.
    const DynamicObjectSpecification* spec = DynamicObjectSpecification::FindByName(g_selected.name.c_str());
    DynamicObject* ball =
        spec ? DynamicObject::CreateFromSpecification(spec->path.CStr(), position, nullptr) : nullptr;
    // No specification or no object: m_heldBall remains null and OnUpdate tries again.
    if (!ball)
        return;
    float rootPosition[3];
    float rootRotation[4];
    if (BodyMotion::GetPose(RootActor(*ball), rootPosition, rootRotation))
        BodyMotion::SetPose(RootActor(*ball), rootPosition, orientation, true);
    // Held: it never expires.
    ball->SetHeld(true);
    ball->SetDestroyCountdown(-1.0f);
    if (platform::physics::RigidActor* actor = RootBody(*ball)) {
        BodyMotion::SetPose(actor, position, orientation, true);
        // Without gravity the ball does not sink between two updates; ReleaseBallPhysics turns it
        // back on for the throw.
        BodyMotion::SetGravity(actor, false);
        SetCollisionMask(*actor, 0xffffffffu);
    }
    m_heldBall = ball;
}

void Minigame_Deflect::UpdateHeldBall(float dt)
{
    // Both terms are negative, so min takes the larger fall. With a rate of 5 and dt of 0.02, a
    // load of 0.5 falls by 0.05; a load of 0.005 would fall by 0.0005, so the least fall of 0.001
    // applies. Without that floor the load would creep towards 0 without arriving. A small
    // overshoot below 0 is reset on the next update.
    if (m_ballLoad > 0.0f)
        m_ballLoad += std::min(-m_ballLoad * g_settings.ballFiringLoadRate * dt, -kMinLoadFall * dt);
    else
        m_ballLoad = 0.0f;
    float position[3];
    GetHeldBallPosition(position);
    if (platform::physics::RigidActor* actor = RootBody(*m_heldBall)) {
        PlaceAt(actor, position);
        constexpr float kStill[3] = {0.0f, 0.0f, 0.0f};
        // The ball is moved by its pose, so speed picked up from contacts must not carry it off
        // between updates.
        BodyMotion::SetLinearVelocity(actor, kStill, true);
    } else {
        PlaceAt(RootActor(*m_heldBall), position);
    }
}

// Undoes the hold set up in CreateProjectile. It works through m_heldBall, so it has to run before
// that pointer is cleared, and it does nothing for a ball without a dynamic body.
void Minigame_Deflect::ReleaseBallPhysics()
{
    platform::physics::RigidActor* actor = m_heldBall ? RootBody(*m_heldBall) : nullptr;
    if (!actor)
        return;
    BodyMotion::SetGravity(actor, true);
    SetCollisionMask(*actor, kThrownMask);
}

// Returns an index into DeflectData's specials, or -1 for an ordinary throw. If the target is
// reached and the item's next unlock is one session away, the choice is limited to that unlock's
// special; otherwise it is drawn from the specials that qualify.
int32_t Minigame_Deflect::ChooseSpecial() const
{
    const uint32_t specialCount = DeflectData::GetSpecialCount();
    const TavStringT& group = DeflectData::GetSpecialsUnlockableGroupName();
    const char* shopId = GetItemShopName();
    const float competency = GetCompetency();
    std::vector<int32_t> candidates;

    TavStringT nextUnlock("");
    if (IsTargetReached()) {
        const int32_t sessions = static_cast<int32_t>(TrainingProgressionData::GetSessionCount(shopId));
        // With 2 sessions done, an unlock at level 3 is shown, while one at level 4 is not.
        if (UnlockManager::GetNextUnlockLevelForItem(TavStringT(shopId), sessions) == sessions + 1)
            UnlockManager::GetNextUnlockForItem(&nextUnlock, TavStringT(shopId), sessions, false);
    }
    if (!nextUnlock.IsEmpty()) {
        // The item's last move shows the special the player is about to
        // unlock.
        for (uint32_t i = 0; i < specialCount; ++i) {
            const DeflectSpecial& special = *DeflectData::GetSpecial(static_cast<int32_t>(i));
            const UnlockDescription* description = UnlockManager::GetUnlockDescription(group, special.unlockableItemName);
            if (description && description->Name == nextUnlock)
                candidates.push_back(static_cast<int32_t>(i));
        }
        if (DeflectRoutineView* routine = m_routines.Find())
            routine->ClearUnlockSpecialFlag();
    } else {
        const bool juiced = TumboJuiceRuns(GetPlayerSource());
        for (uint32_t i = 0; i < specialCount; ++i) {
            const DeflectSpecial& special = *DeflectData::GetSpecial(static_cast<int32_t>(i));
            const TavStringT& name = special.unlockableItemName;
            const UnlockDescription* description = UnlockManager::GetUnlockDescription(group, name);
            if (!description)
                continue;
            // The juice admits any special that has an unlock description. Without it, the special
            // must be a training unlock of this very item, be unlocked, and have the competency
            // within its limits, both ends included.
            if (juiced || (IsItemUnlockOf(*description, shopId) && UnlockManager::IsUnlocked(group, name) &&
                           special.minSkillLevel <= competency && competency <= special.maxSkillLevel))
                candidates.push_back(static_cast<int32_t>(i));
        }
    }
    // An empty list must leave here, since the draw below takes a remainder by its size.
    if (candidates.empty())
        return -1;
    return candidates[TavRandom::GlobalNext() % candidates.size()];
}

// Turns a swipe into a throw: x steers, y sets the strength, and both are clamped to -1..1. It
// picks an aim point on the Tumbo, solves the arc that passes through it, bends that by the swipe,
// and then hands the ball to a component that reports the outcome. Without a ball in hand the
// swipe is ignored.
void Minigame_Deflect::FireProjectile(float x, float y)
{
    if (!m_heldBall)
        return;
    x = std::clamp(x, -1.0f, 1.0f);
    y = std::clamp(y, -1.0f, 1.0f);
    DynamicObject* ball = m_heldBall;
    ReleaseBallPhysics();

    DeflectRoutineView* routine = m_routines.Find();
    // With the target reached, the ball in hand becomes a bonus ball even if it was created as an
    // ordinary one. Bonus balls cost no skill; an ordinary one at competency 0.25 costs 0.8 * 0.75
    // = 0.6.
    if (IsTargetReached())
        m_bonusBall = true;
    else if (!m_bonusBall && routine)
        routine->ReduceSkill(kSkillDrain * (1.0f - std::clamp(GetCompetency(), 0.0f, 1.0f)));

    float angle = m_projectileData.angle;
    const float spin = m_projectileData.spin;
    // Swipes within 0.25 of the centre sweep the aim across the Tumbo.
    const float t = std::clamp(2.0f * (x + 0.25f), 0.0f, 1.0f);
    // x = -0.25 aims a full horizontalOffset to one side, 0 at the middle and 0.25 to the other
    // side; x = 0.1 gives t = 0.7 and 0.4 of the offset.
    float offset[3] = {g_settings.horizontalOffset * (2.0f * t - 1.0f), m_projectileData.heightOffset + kAimLift, 0.0f};

    int32_t special = -1;
    if (m_bonusBall) {
        // If the named bonus ball is not found, the ball's own angle stays.
        if (const BallSpecification* bonus = BallSpecification::FindByName(m_projectileData.bonusBall.c_str()))
            angle = bonus->angle;
        special = ChooseSpecial();
        if (special >= 0) {
            const QMP::Vector3& contact = DeflectData::GetSpecial(special)->contactPosition;
            offset[0] = contact.x;
            offset[1] = contact.y;
            offset[2] = contact.z;
            // Mirrors the contact point for swipes to the right, in step with specialOnLeft below.
            if (x > 0.0f)
                offset[0] = -offset[0];
        }
    }

    float target[3] = {};
    float hip[3];
    float spine[3];
    if (GetPlayerSource().IsPhysicalBodyActive() && GetPlayerSource().GetJointTrackerPosition(kHipTracker, hip) &&
        GetPlayerSource().GetJointTrackerPosition(kSpineTracker, spine)) {
        for (int i = 0; i < 3; ++i)
            target[i] = 0.5f * (hip[i] + spine[i]) + offset[i];
        // For an ordinary throw this takes out the kAimLift already in offset, as the midpoint of
        // the trackers lies on the body itself.
        target[1] -= kAimLift;
    } else {
        GetPlayerSource().GetPosition(target);
        for (int i = 0; i < 3; ++i)
            target[i] += offset[i];
    }

    float from[3];
    BallPosition(*ball, from);
    float dx = target[0] - from[0];
    float dz = target[2] - from[2];
    const float distance = std::sqrt(dx * dx + dz * dz);
    const float rise = target[1] - from[1];
    float theta = angle * std::numbers::pi_v<float> / 180.0f;

    // The speed at which a ball thrown at theta passes through the target.
    const float gravity = PhysXUtils::GetGravityY();
    // From rise = distance * tan(theta) + gravity * t * t / 2, with gravity negative. For a
    // distance of 5, no rise, 45 degrees and gravity -10, the squared time is 1 and the speed 5 /
    // 0.707 = 7.07.
    const float flightSquared = 2.0f * (rise - distance * std::tan(theta)) / gravity;
    // Used when the target lies on or above the straight line at theta, where no arc at that angle
    // passes through it.
    float speed = kMaxLaunchSpeed;
    if (flightSquared > 0.0f)
        speed = std::min(distance / (std::cos(theta) * std::sqrt(flightSquared)), kMaxLaunchSpeed);

    // A special keeps the solved speed and angle. Otherwise y scales the speed between the two
    // factors: at speed 10, a slow factor of 0.5 and a fast factor of 1.5, y = -0.5 gives 7.5, 0
    // gives 10 and 0.5 gives 12.5.
    if (special < 0) {
        if (y > 0.0f)
            speed += (speed * g_settings.fastLaunchFactor - speed) * y;
        else
            speed = speed * g_settings.slowLaunchFactor + (speed - speed * g_settings.slowLaunchFactor) * (y + 1.0f);
        theta += kFastSwipeLift * std::clamp(2.0f * (y - 0.5f), 0.0f, 1.0f);
    }

    // Swipes beyond 0.25 of the centre turn the throw aside.
    Turn(kMaxTurn * std::clamp(-4.0f * (x + 0.25f), 0.0f, 1.0f), dx, dz);
    // The turn grows from 0 at 0.25 to the full angle at 0.5 and stays there, so x = 0.375 turns
    // by 13.5 degrees. At most one of the two turns is non-zero.
    Turn(-kMaxTurn * std::clamp(4.0f * (x - 0.25f), 0.0f, 1.0f), dx, dz);
    const float length = std::sqrt(dx * dx + dz * dz);
    // A ball directly above or below its target has no horizontal direction; zero avoids the
    // division.
    const float nx = length > 0.0f ? dx / length : 0.0f;
    const float nz = length > 0.0f ? dz / length : 0.0f;

    // A harder forward swipe adds spin about x, a sideways one about y. With spin 20, x = 0.5 and
    // y = 0 this is (-10, 10, 0), a rate of about 14.1.
    const float spinVelocity[3] = {-0.5f * (y + 1.0f) * spin, x * spin, 0.0f};
    if (platform::physics::RigidActor* actor = RootBody(*ball)) {
        const float velocity[3] = {nx * speed * std::cos(theta), speed * std::sin(theta),
                                   nz * speed * std::cos(theta)};
        BodyMotion::SetLinearVelocity(actor, velocity, true);
        const float spinRate = std::sqrt(spinVelocity[0] * spinVelocity[0] + spinVelocity[1] * spinVelocity[1] +
                                         spinVelocity[2] * spinVelocity[2]);
        // The limit is raised before the spin is set, so that a fast spin is not held to a lower
        // one.
        BodyMotion::SetMaxAngularVelocity(actor, std::max(spinRate, kMinMaxSpin));
        BodyMotion::SetAngularVelocity(actor, spinVelocity, true);
    }

    // The ball's component flies at the world's character; deleted with the
    // ball.
    auto* component = new ProjectileComponent(ball, nullptr, QMP::Vector3(offset[0], offset[1], offset[2]));
    component->minigameBall = true;
    if (special >= 0) {
        component->deflectKind = kLevelSpecial;
        component->specialIndex = special;
        component->specialOnLeft = x > 0.0f;
    } else {
        // With no routine to ask, the Tumbo counts as fully skilled.
        const float skill = routine ? routine->GetSkill() : DeflectRoutineView::kMaxSkill;
        const float competency = GetCompetency();
        // A skill of -0.3 gives strength 1 and a skill of 0.4 gives 2.
        component->strength = (skill + 0.3f) / 0.7f + 1.0f;
        int32_t level = kLevelNone;
        // The first match wins, so low skill or competency overrides the moves. With competency
        // above the three thresholds, about half the throws become chops, a quarter punches and
        // the rest blocks. Below the block threshold the level stays kLevelNone.
        if (skill < -0.75f)
            level = kLevelExhausted;
        else if (competency <= 0.35f)
            level = kLevelUnskilled;
        else if (skill < 0.0f)
            level = kLevelNone;
        else if (competency > g_settings.skillLevelForChop && TavRandom::GlobalGetFloat() < 0.5f)
            level = kLevelChop;
        else if (competency > g_settings.skillLevelForPunch && TavRandom::GlobalGetFloat() < 0.5f)
            level = kLevelPunch;
        else if (competency > g_settings.skillLevelForBlock)
            level = kLevelBlock;
        component->deflectKind = level;
    }

    // A life span of 0 or less keeps the ball for ever.
    ball->SetDestroyCountdown(g_settings.ballLifeSpan > 0.0f ? g_settings.ballLifeSpan : -1.0f);
    ball->SetHeld(false);
    // The ball now belongs to its flight; the empty pointer makes the next OnUpdate load another
    // one.
    m_heldBall = nullptr;
    GameEvents::Broadcast(18, nullptr, 0);
    // One throw shows that the swipe is understood, so the hint is dropped for this session and
    // marked as seen.
    m_hintPending = false;
    IdleHints::MarkSeen(kHintName);
    CloseBallInfo();
}
