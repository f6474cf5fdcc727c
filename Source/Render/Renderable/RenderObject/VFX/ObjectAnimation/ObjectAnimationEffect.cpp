/*
 * Plays rigid prop animations and skinned scene animations on behalf of object effects. The rigid
 * half looks names up in one file-wide database, so LoadAsset or SetDatabase has to run before an
 * effect reads its parameters; a lookup made earlier yields a null record until the name is set
 * again. Each rigid effect keeps a record of its own, Update hands it to the owner, and Advance
 * turns elapsed time into a matrix. The skinned effect uses neither database nor records: its
 * first active Update finds or adds a controller, which it then drives by name.
 */
#include "Renderable/RenderObject/VFX/ObjectAnimation/ObjectAnimationEffect.h"

#include "GameRender.h"
#include "Renderable/GameRenderable.h"
#include "VFX/Render2DEffect.h"

#include "JsonHelpers.h"

#include "Tav3dAnimation.h"
#include "Tav3dAnimationController.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "TavJSON.h"
#include "TavMemory.h"
#include "TavString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The id is built on the first call, so it does not depend on the order in which static objects of
// other source files are constructed.
TavMemoryId& RecordId()
{
    static TavMemoryId s_id("GameRenderObjectAnim");
    return s_id;
}

constexpr const char* kPropAnimations = "Media\\Effects\\ObjectAnims\\SK_PropAnimations.bof";

Tav3dDatabase* g_database = nullptr;
// True only for a database that LoadAsset created. One passed to SetDatabase stays false and is
// never destroyed here.
bool g_ownsDatabase = false;

GameRenderObjectAnimation* MakeByName(const char* name)
{
    GameRenderObjectAnim* record = GameRenderObjectAnim::Create(name);
    return record;
}

// When GetString fails, out keeps its value, so the defaults set in the class survive a missing
// key. A null text becomes an empty string.
void ReadText(const TavJSONValue* object, const char* key, std::string& out)
{
    TavStringT text;
    if (JsonHelpers::GetString(object, key, &text))
        out = text.CStr() ? text.CStr() : "";
}

} // namespace

// ---- the record -------------------------------------------------------------

GameRenderObjectAnim::GameRenderObjectAnim(Tav3dAnimation* anim) : animation(anim)
{
    // The length is copied here because Sample clamps against the record, not the animation. The
    // animation pointer itself is borrowed from the database.
    duration = anim->duration;
    owned = true;
}

void GameRenderObjectAnim::LoadAsset()
{
    // Unloading first lets LoadAsset be called again: an owned database is destroyed, a borrowed
    // one merely forgotten.
    UnloadAsset();
    g_database = Tav3dDatabase::Create(&RecordId(), kPropAnimations, 0);
    g_ownsDatabase = g_database != nullptr;
    if (!g_database)
        std::printf("Object animations off: %s did not load\n", kPropAnimations);
    // The maker is registered even if loading failed; Create then returns null for every name, as
    // it also does after UnloadAsset.
    GameRenderObject::SetAnimationMaker(MakeByName);
}

// Records point into the database's animation list, so none may be sampled once an owned database
// has been destroyed here.
void GameRenderObjectAnim::UnloadAsset()
{
    if (g_ownsDatabase)
        Tav3dDatabase::Destroy(g_database);
    g_database = nullptr;
    g_ownsDatabase = false;
}

void GameRenderObjectAnim::SetDatabase(Tav3dDatabase* database)
{
    UnloadAsset();
    g_database = database;
}

GameRenderObjectAnim* GameRenderObjectAnim::Create(const char* name)
{
    if (!g_database || !name)
        return nullptr;
    // The name table and the animation list are separate, so the index is checked against the list
    // too, not just for a negative "not found".
    const int32_t index = g_database->GetNameTable(Tav3dNameTable::kAnimations).Find(name);
    if (index < 0 || static_cast<size_t>(index) >= g_database->animations.size())
        return nullptr;
    return new GameRenderObjectAnim(&g_database->animations[static_cast<size_t>(index)]);
}

// Clamping applies to the sampled time only; record.time itself runs on. With a duration of 2, a
// time of 2.5 samples at 2, so the last pose holds, and -0.5 samples at 0.
void GameRenderObjectAnim::Sample(GameRenderObjectAnim& record, TavMatrix& out)
{
    const float t = record.time < 0.0f ? 0.0f : std::min(record.time, record.duration);
    const Tav3dTransformKey& key = record.animation->Sample(t, 0);
    const float x = key.rotation[0], y = key.rotation[1], z = key.rotation[2], w = key.rotation[3];
    // Quaternion to matrix for row vectors: row r is where axis r ends up. A quarter turn about z,
    // (0, 0, 0.707, 0.707), gives row 0 = (0, 1, 0), so x turns into y. With scale[0] = 2 that row
    // becomes (0, 2, 0): scale acts along the object's own axes, before the rotation.
    const float rows[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
                              {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
                              {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}};
    out = TavMatrix();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out.rows[r][c] = key.scale[r] * rows[r][c];
        out.rows[r][3] = 0.0f;
    }
    out.rows[3][0] = key.translation[0];
    out.rows[3][1] = key.translation[1];
    out.rows[3][2] = key.translation[2];
    out.rows[3][3] = 1.0f;
}

void GameRenderObjectAnim::Advance(float dt, TavMatrix& outSample)
{
    // Time moves before sampling, so the matrix already includes this step's dt.
    AdvanceTime(*this, dt);
    Sample(*this, outSample);
}

// ---- object animation and tell ----------------------------------------------

ObjectAnimationEffect::~ObjectAnimationEffect()
{
    GameRenderObjectAnim::Delete(m_record);
}

// The old record is deleted here, so an owner that borrowed it must not use it afterwards. An
// unknown name leaves m_record null.
void ObjectAnimationEffect::SetAnimationName(const char* name)
{
    GameRenderObjectAnim::Delete(m_record);
    m_record = nullptr;
    animationName = name ? name : "";
    m_record = GameRenderObjectAnim::Create(animationName.c_str());
    // The effect keeps its record and hands it to the owner again and again.
    if (m_record)
        m_record->owned = false;
}

void ObjectAnimationEffect::LoadParameters(const TavJSONValue* parameters)
{
    RenderObjectEffect::LoadParameters(parameters);
    ReadText(parameters, "Animation", animationName);
    JsonHelpers::GetBool(parameters, "Override", &override);
    SetAnimationName(animationName.c_str());
}

// The record is made anew from the name instead of copying the pointer: each effect deletes its
// own, and each copy has its own playback time.
void ObjectAnimationEffect::CopyFrom(const ObjectAnimationEffect& other)
{
    m_state = other.m_state;
    override = other.override;
    SetAnimationName(other.animationName.c_str());
}

void ObjectAnimationEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    // The cast is unchecked: source must be an ObjectAnimationEffect or a class derived from it.
    CopyFrom(static_cast<const ObjectAnimationEffect&>(source));
}

std::unique_ptr<RenderObjectEffect> ObjectAnimationEffect::Clone() const
{
    auto copy = std::make_unique<ObjectAnimationEffect>(m_name.c_str());
    copy->CopyFrom(*this);
    return copy;
}

void ObjectAnimationEffect::HandOver(RenderObjectEffectSet& set)
{
    if (RenderObjectEffectOwner* owner = set.GetOwner())
        owner->SetObjectAnimation(m_record, override ? 1 : 0);
}

void ObjectAnimationEffect::Update(float, RenderObjectEffectSet& set)
{
    if (m_state == kInactive)
        return;
    HandOver(set);
    // Play-once ends after a single hand-over, not when the animation ends; from then on the
    // record is advanced without this effect. Any other active state hands the record over on
    // every update.
    if (m_state == kPlayOnce)
        SetActive(kInactive);
}

void AnimTellEffect::Update(float, RenderObjectEffectSet& set)
{
    if (m_state == kInactive)
        return;
    HandOver(set);
    if (RenderObjectEffectOwner* owner = set.GetOwner()) {
        GameRenderBounds bounds;
        owner->GetWorldCentre(bounds);
        RenderPulse::Create(bounds, "ENVIRONMENT", false);
    }
    if (m_state == kPlayOnce)
        SetActive(kInactive);
}

std::unique_ptr<RenderObjectEffect> AnimTellEffect::Clone() const
{
    // Without this override a clone would be a plain ObjectAnimationEffect and lose the pulse.
    auto copy = std::make_unique<AnimTellEffect>(m_name.c_str());
    copy->CopyFrom(*this);
    return copy;
}

// ---- skinned ----------------------------------------------------------------

ObjectSkinnedAnimEffect::~ObjectSkinnedAnimEffect()
{
    // Only the effect's own model is deleted. The controller and the database are borrowed.
    delete m_renderable;
}

void ObjectSkinnedAnimEffect::LoadParameters(const TavJSONValue* parameters)
{
    RenderObjectEffect::LoadParameters(parameters);
    ReadText(parameters, "Controller", controllerName);
    const TavJSONValue* transition = nullptr;
    if (JsonHelpers::GetObject(parameters, "Transition", &transition)) {
        // The mere presence of the "Transition" object selects the transition path in Update, even
        // if it lacks a source or target.
        hasTransition = true;
        ReadText(transition, "Source", transitionSource);
        ReadText(transition, "Target", transitionTarget);
    }
    ReadText(parameters, "Animation", animationName);
    const TavJSONValue* renderable = nullptr;
    if (JsonHelpers::GetObject(parameters, "Renderable", &renderable)) {
        ReadText(renderable, "BofPath", bofPath);
        JsonHelpers::GetVector3(renderable, "PositionOffset", positionOffset);
    }
    ReadText(parameters, "InstanceName", instanceName);
}

void ObjectSkinnedAnimEffect::CopyFrom(const ObjectSkinnedAnimEffect& other)
{
    m_state = other.m_state;
    instanceName = other.instanceName;
    transitionSource = other.transitionSource;
    transitionTarget = other.transitionTarget;
    animationName = other.animationName;
    controllerName = other.controllerName;
    bofPath = other.bofPath;
    std::copy(other.positionOffset, other.positionOffset + 4, positionOffset);
    hasTransition = other.hasTransition;
    // Templates are never updated: they hold no controller or model.
}

void ObjectSkinnedAnimEffect::CopyFromTemplate(const RenderObjectEffect& source)
{
    CopyFrom(static_cast<const ObjectSkinnedAnimEffect&>(source));
}

std::unique_ptr<RenderObjectEffect> ObjectSkinnedAnimEffect::Clone() const
{
    auto copy = std::make_unique<ObjectSkinnedAnimEffect>(m_name.c_str());
    copy->CopyFrom(*this);
    return copy;
}

// Every early return leaves m_controller null, which Update takes as failure and answers by
// switching the effect off.
void ObjectSkinnedAnimEffect::CreateConfettiRenderable(RenderObjectEffectSet& set)
{
    RenderObjectEffectOwner* owner = set.GetOwner();
    if (!owner)
        return;
    GameRenderable* renderable = nullptr;
    Tav3dInstance* instance = nullptr;
    if (!bofPath.empty()) {
        // A model can remain from an earlier attempt that found no scene; it is freed before
        // another is made.
        delete m_renderable;
        m_renderable = nullptr;
        // The path comes from a data file: only models inside Media.
        Tav3dDatabase* model = GameRender::IsMediaPath(bofPath.c_str()) ? GameRender::GetAsset(bofPath.c_str(), false)
                                                                         : nullptr;
        if (!model) {
            std::printf("Skinned effect \"%s\": model %s refused or missing\n", m_name.c_str(), bofPath.c_str());
            return;
        }
        m_renderable = new GameRenderable(m_name.c_str());
        instance = m_renderable->AddInstance(model, "CONFETTI");
        if (!instance) {
            std::printf("Skinned effect \"%s\": %s has no CONFETTI scene\n", m_name.c_str(), bofPath.c_str());
            return;
        }
        // The place is computed once, at creation: an owner at (10, 0, 5) with an offset of (0, 2,
        // 0) puts the model at (10, 2, 5). The fourth offset component is not used.
        float position[3] = {0.0f, 0.0f, 0.0f};
        owner->GetEntityPosition(position);
        TavMatrix place;
        for (int i = 0; i < 3; ++i)
            place.rows[3][i] = position[i] + positionOffset[i];
        m_renderable->SetMatrix(place);
        renderable = m_renderable;
        m_database = model;
    } else {
        renderable = owner->GetOwnerRenderable();
        instance = renderable ? renderable->GetFirstInstance(GameRenderable::kOpaquePass) : nullptr;
        m_database = owner->GetOwnerAsset();
    }
    if (!renderable || !instance)
        return;
    // A controller of the same name is reused, so effects that name the same one on a shared model
    // drive it together.
    m_controller = renderable->FindAnimationController(controllerName.c_str());
    if (!m_controller)
        m_controller = renderable->AddAnimationController(instance, controllerName.c_str());
}

void ObjectSkinnedAnimEffect::Update(float, RenderObjectEffectSet& set)
{
    if (m_state == kInactive)
        return;
    if (!m_controller)
        CreateConfettiRenderable(set);
    if (!m_controller) {
        SetActive(kInactive);
        return;
    }
    const uint8_t loop = m_state == kRepeat ? 1 : 0;
    if (hasTransition) {
        // A running transition is not interrupted; the effect stays active and tries again on the
        // next update.
        if (m_controller->state == Tav3dInstanceAnimationController::kTransition)
            return;
        const Tav3dDatabase* database = m_database;
        const char* current = nullptr;
        // The controller's index is checked against the name table first; out of range, or without
        // a database, it counts as no current animation.
        if (database && m_controller->current >= 0 &&
            m_controller->current < database->GetNameTable(Tav3dNameTable::kSceneAnimations).count)
            current = database->GetNameTable(Tav3dNameTable::kSceneAnimations).GetName(m_controller->current);
        if (current && *current) {
            // The match is exact, including case. With source "Idle" and target "Open", a
            // controller playing "Idle" starts the transition, while one already in "Open" is left
            // alone. If nothing is playing, animationName starts directly.
            if (transitionSource == current)
                m_controller->SetTransition(transitionSource.c_str(), transitionTarget.c_str(), 1, loop);
        } else if (!animationName.empty()) {
            m_controller->SetAnimation(animationName.c_str(), loop);
        }
        // A transition request is made once, so the effect goes inactive even in the repeat state;
        // repetition lives on in the loop flag given to the controller.
        SetActive(kInactive);
        return;
    }
    m_controller->time = 0.0;
    m_controller->SetAnimation(animationName.c_str(), loop);
    if (m_state == kPlayOnce)
        SetActive(kInactive);
}

// Only a running transition counts as unfinished, even after the effect itself went inactive. A
// plain or looping animation reports finished at once, as does an effect without a controller.
bool ObjectSkinnedAnimEffect::IsFinished() const
{
    return !m_controller || m_controller->state != Tav3dInstanceAnimationController::kTransition;
}
