#pragma once

// The base of everything the game draws as 3D instances (world objects, the
// player character, hats, effect models). A renderable owns the instances it
// made from render assets and files each into an opaque pass list and a
// transparent pass list, by the geometry the instance has (an instance with
// both is in both lists and drawn twice a frame: flag 1, then flag 2). It
// carries a world matrix that it copies into its instances, up to two joint
// mappings (set by the character renderer, read by the frame update through
// a hook), and named animation controllers.
//
// Every renderable is in one global list for the per-frame update (creation
// order), and in a global list per pass while that pass list holds an
// instance; RenderAll draws the two pass lists. The lists are intrusive: the
// frame allocates nothing.
//
// Main thread only, except DestroyAll, which the shut-down worker calls while
// the frame loop is stopped. Matrices are row-vector (translation in row 3);
// quaternions x, y, z, w.

#include "TavMatrix.h"

#include <cstdint>
#include <vector>

class Tav3dDatabase;
class Tav3dInstance;
class Tav3dInstanceAnimationController;
class GameRenderable;

// A node of one of the global lists; `list` is null while unlinked.
struct GameRenderableLink {
    GameRenderable* owner = nullptr;
    GameRenderableLink* next = nullptr;
    GameRenderableLink* previous = nullptr;
    struct GameRenderableList* list = nullptr;
};

struct GameRenderableList {
    GameRenderableLink* head = nullptr;
    GameRenderableLink* tail = nullptr;
    int32_t count = 0;
};

// Axis-aligned bounds: corners w 1, centre w 1, half extent w 0.
struct GameRenderBounds {
    float min[4];
    float max[4];
    float centre[4];
    float halfExtent[4];
};

class GameRenderable {
public:
    enum : int32_t { kOpaquePass = 0, kTransparentPass = 1, kPassCount = 2 };

    GameRenderable();
    // The name is not kept.
    explicit GameRenderable(const char* name);
    // Deletes the animation entries and every owned instance and unlinks from
    // all three lists.
    virtual ~GameRenderable();
    GameRenderable(const GameRenderable&) = delete;
    GameRenderable& operator=(const GameRenderable&) = delete;

    // Removes the instance from both pass lists (leaving a global pass list
    // whose pass list became empty) and from the instance list, and deletes
    // it. An instance the renderable does not hold changes nothing.
    virtual void DestroyInstance(Tav3dInstance* instance);
    // Pass 0 or 1 (callers pass nothing else).
    virtual const std::vector<Tav3dInstance*>& GetPassList(int32_t pass) const;
    // First instance of pass list 0 or 1; null when it is empty.
    virtual Tav3dInstance* GetFirstInstance(int32_t pass) const;
    // Around each pass's draws: the shadow map this renderable was drawn
    // into this frame ("g_shadowMapIndex") and the game's shadow set made
    // current; Clear makes no set current.
    virtual void ApplyShadowSettings(int32_t pass);
    virtual void ClearShadowSettings(int32_t pass);
    // Extra render flags OR-ed into every instance draw.
    virtual uint32_t ExtraRenderFlags() const { return 0; }
    // True: not drawn this frame.
    virtual bool IsHidden() const { return false; }
    // Advances every animation controller by dt seconds.
    virtual void UpdateAnimations(float dt);
    // True: left out of the opaque pass of RenderAll.
    virtual bool SkipsOpaquePass() const { return false; }

    // A new instance of the asset's root scene `node` (memory id
    // "GameRenderable"), owned and filed by RegisterInstance; null, changing
    // nothing, when the asset has no such root scene.
    Tav3dInstance* AddInstance(Tav3dDatabase* asset, const char* node);
    // Files the instance in pass list 0 when it has opaque geometry and in
    // pass list 1 when it has transparent geometry (once each), linking the
    // renderable into the matching global pass list (once).
    void RegisterInstance(Tav3dInstance* instance);
    // Takes the instance out of both pass lists; it stays owned and the
    // renderable stays linked (it then draws nothing for that pass).
    void RemoveInstance(Tav3dInstance* instance);
    bool HasInstance(const Tav3dInstance* instance) const;

    // World matrix = rotation of the quaternion with row 3 = (x, y, z, 1),
    // copied into every instance of both pass lists.
    void SetTransform(const float position[4], const float rotation[4]);
    void SetMatrix(const TavMatrix& matrix);
    const TavMatrix& GetMatrix() const { return m_world; }
    // Applied to each instance about its bounding-box centre by UpdateAll
    // for the drawing transform only (identity: no change).
    TavMatrix& OffsetMatrix() { return m_offset; }

    void UpdateInstances();
    // The box over every instance's bounding box; without instances min is
    // +3.4028235e38 and max -3.4028235e38 (w 1) and the centre 0.
    void ComputeBounds(GameRenderBounds& out) const;
    // The largest bounding radius over both pass lists, 0 without instances.
    float GetMaxInstanceValue() const;

    // A controller on the instance, kept under a copy of the name.
    Tav3dInstanceAnimationController* AddAnimationController(Tav3dInstance* instance, const char* name);
    // The controller of the first entry of exactly that name, or null.
    Tav3dInstanceAnimationController* FindAnimationController(const char* name) const;

    // The shadow pass draws pass list 0 into the map being rendered.
    void RenderToShadowMap();

    // What poses the first instance of pass list 0 or 1 from a rig each
    // frame (a joint mapping and the pose it copies from).
    class JointDriver {
    public:
        virtual ~JointDriver() = default;
        virtual void Drive(Tav3dInstance* instance) = 0;
    };
    // Slots 0 and 1 (null: none), owned by whoever set them; it outlives
    // its slot. UpdateJointMappings drives each set slot's instance.
    JointDriver*& GetJointDriver(int32_t index) { return m_jointDrivers[index]; }
    void UpdateJointMappings();

    // Per-frame update of every renderable in list order: animations, then
    // for every instance of both passes the drawing transform (offset matrix
    // about the box centre), skeleton and deformed vertices.
    static void UpdateAll(float dt);
    // Draws the opaque-pass list, then the transparent-pass list, restoring
    // the device's render states at the end.
    static void RenderAll();
    // The two halves of RenderAll, each restoring the device's render states:
    // the world draws the opaque renderables before the level, so that the
    // level's pixels behind them fail the depth test instead of being shaded
    // and then painted over, and the transparent ones after it.
    static void RenderOpaqueAll();
    static void RenderTransparentAll();
    // One pass of one renderable: skipped when hidden, not visible or not
    // ready; every instance of the pass list drawn with ExtraRenderFlags OR
    // 1 (pass 0), 2 (pass 1) or 3 (any other).
    static void RenderPass(GameRenderable* renderable, int32_t pass);
    // Deletes every renderable still alive.
    static void DestroyAll();
    // The shader parameters of instance tinting, at their defaults.
    static void InitialiseShaderParameters();

    static const GameRenderableList& GetAllList();
    static const GameRenderableList& GetPassListHead(int32_t pass);

    // What RenderPass calls to draw one instance (the engine's instance draw
    // unless a test records the calls instead; null: the engine's).
    using DrawFunction = void (*)(Tav3dInstance* instance, uint32_t flags);
    // optional: the engine's instance draw is the real one; a test records instead
    static void SetDrawFunction(DrawFunction draw);

    // Drawn only when both are set; owners clear ready until their first
    // update. Visible false also keeps the shadow out.
    uint8_t visible = 1;
    uint8_t ready = 1;
    uint8_t castsShadow = 1;
    int32_t shadowMapIndex = 0;

protected:
    std::vector<Tav3dInstance*>& Instances() { return m_instances; }
    // After an instance joined or left the pass lists (or was deleted).
    virtual void InstancesChanged() {}

private:
    struct AnimationEntry;
    void Unlink(GameRenderableLink& link);

    TavMatrix m_world;
    TavMatrix m_offset;
    std::vector<Tav3dInstance*> m_instances;
    std::vector<Tav3dInstance*> m_passLists[kPassCount];
    std::vector<AnimationEntry*> m_animations;
    GameRenderableLink m_allLink;
    GameRenderableLink m_passLinks[kPassCount];
    JointDriver* m_jointDrivers[2] = {};
};
