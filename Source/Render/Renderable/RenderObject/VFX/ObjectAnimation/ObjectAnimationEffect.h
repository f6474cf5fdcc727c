#pragma once

// Object animations: the prop animation database (rigid transform
// animations that move, turn and scale a whole object), its playback
// record, and three object effects: ObjectAnimation plays a named
// animation on the owner, AnimTell does the same with a camera-facing pulse
// at the object each time it plays, ObjectSkinnedAnimation drives a named
// scene-animation controller of the owner's model or of a model of its own.

#include "Renderable/RenderObject/GameRenderObject.h"
#include "Renderable/RenderObject/VFX/RenderObjectEffect.h"

class GameRenderable;
class Tav3dAnimation;
class Tav3dInstanceAnimationController;

// A playback record of one prop animation (the object renderer advances it).
class GameRenderObjectAnim final : public GameRenderObjectAnimation {
public:
    // Loads "Media\Effects\ObjectAnims\SK_PropAnimations.bof" (a missing
    // file leaves every animation unknown, with a message).
    static void LoadAsset();
    static void UnloadAsset();
    // Uses the given database instead (tests; not owned).
    static void SetDatabase(Tav3dDatabase* database);
    // A record of the named animation (case ignored), or null.
    static GameRenderObjectAnim* Create(const char* name);
    static void Delete(GameRenderObjectAnim* record) { delete record; }
    static void AdvanceTime(GameRenderObjectAnim& record, float dt) { record.time += dt; }
    // The transform at the record's time clamped to [0, duration]: scale
    // times the rotation rows, translation in row 3.
    static void Sample(GameRenderObjectAnim& record, TavMatrix& out);

    void Advance(float dt, TavMatrix& outSample) override;
    Tav3dAnimation* animation = nullptr;

private:
    explicit GameRenderObjectAnim(Tav3dAnimation* anim);
};

class ObjectAnimationEffect : public RenderObjectEffect {
public:
    explicit ObjectAnimationEffect(const char* name) : RenderObjectEffect(name) {}
    ~ObjectAnimationEffect() override;

    void Update(float dt, RenderObjectEffectSet& set) override;
    // "ActivateOnInit", "Animation", "Override"; then the record is made.
    void LoadParameters(const TavJSONValue* parameters) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "ObjectAnimation"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;

    // Replaces the record by one of the named animation (kept by the
    // effect: the owner only borrows it).
    void SetAnimationName(const char* name);
    void CopyFrom(const ObjectAnimationEffect& other);
    GameRenderObjectAnim* GetRecord() const { return m_record; }

    std::string animationName = "Invalid";
    bool override = false;

protected:
    void HandOver(RenderObjectEffectSet& set);
    GameRenderObjectAnim* m_record = nullptr;
};

class AnimTellEffect final : public ObjectAnimationEffect {
public:
    explicit AnimTellEffect(const char* name) : ObjectAnimationEffect(name) {}

    void Update(float dt, RenderObjectEffectSet& set) override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "AnimTell"; }
};

class ObjectSkinnedAnimEffect final : public RenderObjectEffect {
public:
    explicit ObjectSkinnedAnimEffect(const char* name) : RenderObjectEffect(name) {}
    ~ObjectSkinnedAnimEffect() override;

    void Update(float dt, RenderObjectEffectSet& set) override;
    void LoadParameters(const TavJSONValue* parameters) override;
    bool IsFinished() const override;
    std::unique_ptr<RenderObjectEffect> Clone() const override;
    const char* GetTypeKey() const override { return "ObjectSkinnedAnimation"; }
    void CopyFromTemplate(const RenderObjectEffect& source) override;

    // Finds or makes the controller (on the effect's own model when
    // BofPath is set; a model outside Media or without "CONFETTI" leaves
    // the effect without one).
    void CreateConfettiRenderable(RenderObjectEffectSet& set);
    void CopyFrom(const ObjectSkinnedAnimEffect& other);

    std::string instanceName;
    std::string transitionSource = "Invalid";
    std::string transitionTarget = "Invalid";
    std::string animationName;
    std::string controllerName = "Invalid";
    std::string bofPath;
    float positionOffset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool hasTransition = false;
    Tav3dInstanceAnimationController* GetController() const { return m_controller; }

private:
    Tav3dInstanceAnimationController* m_controller = nullptr;
    GameRenderable* m_renderable = nullptr;
    // The model whose scene animations the controller plays.
    Tav3dDatabase* m_database = nullptr;
};
