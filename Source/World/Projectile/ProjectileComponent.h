#pragma once

// Follows one thrown ball that flies at the player character (the deflect
// minigame's balls, the ball gun's): while it flies it predicts when and
// where the ball reaches the character, lets the character choose and aim a
// deflection (the reaction step), and when the ball touches the character
// it pays the minigame, plays the impact, pushes the character and, when
// the character was deflecting, sends the ball away.
//
// Every live component sits in one process-wide list that the world walks
// once per physics sub-step (UpdateAll), after the object updates. The list
// does not own them: the creator allocates a component right after making
// the ball, and DestroyAllFor (from DynamicObject::DetachFromSystems)
// deletes it with its ball. Main thread only; the list has no lock.

#include "Projectile/DeflectData.h"

#include "PhysicsContact.h"

#include "QMP/Vector3.h"

#include <cstdint>

class DynamicObject;
class ProjectileComponent;
class ProjectileTarget;

namespace platform::physics {
class RigidActor;
class RigidDynamic;
} // namespace platform::physics

// A thrower's own list of its balls' components (the ball gun's).
struct ProjectileOwnerList {
    ProjectileComponent* head = nullptr;
    ProjectileComponent* tail = nullptr;
    int32_t count = 0;
};

// What the projectiles ask of the game above the world, implemented by the
// program. Left as it is no impact is shown.
class ProjectileGame {
public:
    virtual ~ProjectileGame() = default;
    // An impact ring at a position (w 1), "LEVEL_3" or "LEVEL_4".
    virtual void StrikeImpact(const float /*position*/[4], const char* /*level*/) {}
};

class ProjectileComponent {
public:
    // The spawn filter bit: shapes whose word 1 has it ignore a new ball.
    static constexpr uint32_t kSpawnFilterBit = 1u;
    static constexpr int32_t kSpawnFilterSteps = 2;
    static constexpr float kInterestPriority = 1000.0f;
    static constexpr int32_t kHitReactLimb = 2;
    // The event user data that ends a deflection's window.
    static constexpr uint32_t kDeflectEndEventUserData = 44;

    // The deflect minigame, which the component sits below: told what became
    // of a minigame ball.
    class DeflectTarget {
    public:
        virtual ~DeflectTarget() = default;
        // A minigame ball was met with a deflection of that kind.
        virtual void OnProjectileHit(ProjectileComponent* component, int32_t deflectKind) = 0;
        // A ball passed the character undeflected.
        virtual void OnProjectileFinished(ProjectileComponent* component) = 0;
    };
    // Not owned; it outlives its use. Null: nobody is told.
    static void SetDeflectTarget(DeflectTarget* target);

    // Tracks `ball` for `character` (null: the world's target), aiming at the
    // character's root plus the offset. Registers the Projectile interest,
    // has the radar track and ignore the ball, appends the component to the
    // list and sets the spawn bit on the ball's shapes. Deleted by
    // DestroyAllFor (or delete).
    ProjectileComponent(DynamicObject* ball, ProjectileTarget* character, const QMP::Vector3& aimOffset);
    // Undoes the interest, the radar and both list links.
    ~ProjectileComponent();
    ProjectileComponent(const ProjectileComponent&) = delete;
    ProjectileComponent& operator=(const ProjectileComponent&) = delete;

    // Every listed component's Update, head first (the world, once per
    // physics sub-step of `dt` seconds).
    static void UpdateAll(float dt);
    // Deletes every listed component whose ball is that object.
    static void DestroyAllFor(const DynamicObject* object);
    // The first listed component whose ball's root actor is that actor.
    static ProjectileComponent* FindByActor(const platform::physics::RigidActor* actor);
    // The list lets go of every component without deleting any (exit).
    static void UnlinkAll();
    static ProjectileComponent* GetHead();
    static int32_t GetCount();
    ProjectileComponent* GetNext() const { return m_next; }

    // The character projectiles fly at unless their creator names one (the
    // player character installs itself; null: none).
    static void SetWorldTarget(ProjectileTarget* character);
    // The character goes: every component flying at it lets go of its
    // interest and radar and flies at nothing from now on.
    static void ForgetCharacter(ProjectileTarget* character);
    static ProjectileTarget* GetWorldTarget();
    // The game (not owned; it outlives its use); null: the answer above.
    static void SetGame(ProjectileGame* game);
    // The draw in [0, 1) that picks a skilled move's hand at random
    // (default: the process-wide generator).
    // optional: the process-wide generator is the real draw; tests fix theirs
    static void SetRandomSource(float (*draw)());

    // Links the component into a thrower's list and names the thrower.
    void SetOwner(DynamicObject* thrower, ProjectileOwnerList* list);
    DynamicObject* GetOwner() const { return owner; }

    // One physics step of `dt` seconds: the spawn filter, the prediction,
    // the reaction step, the contact step or the pass test, a pending hit
    // reaction.
    void Update(float dt);
    // The deflect minigame hears of a deflected minigame ball, or of a ball
    // that passed the character.
    void ReportHitToMinigame();
    void ReportFinishedToMinigame();

    // The reaction step's aim of a move's hand at Q (world): side 0 left,
    // 1 right; kind 0-3. Writes the side's UD, LR and skill-type parameters.
    void AimDeflect(const QMP::Vector3& q, int32_t side, int32_t kind);
    // The untrained swipe's aim from the Bumblo table.
    void AimBumbloDeflect(const QMP::Vector3& q, bool rightSide, bool wide);

    DynamicObject* GetBall() const { return projectile; }
    ProjectileTarget* GetCharacter() const { return character; }
    // The ball's centre of mass at the end of the last update (w 0).
    const QMP::Vector3& GetPreviousPosition() const { return previousPosition; }

    // The state the reaction and contact steps share; the creator sets the
    // minigame's fields, the character's contact handler the contact.
    ProjectileTarget* character = nullptr;
    DynamicObject* projectile = nullptr;
    bool tracking = true;
    QMP::Vector3 aimOffset;
    QMP::Vector3 expectedVelocity;
    QMP::Vector3 previousPosition;
    bool committed = false;
    bool reactionStarted = false;
    bool leftSide = false;
    bool contact = false;
    bool hitReactPending = false;
    bool minigameBall = false;
    float strength = 1.0f;
    int32_t deflectKind = kDeflectNormal;
    int32_t specialIndex = -1;
    bool specialOnLeft = false;
    float timeToTarget = 0.0f;
    float rawTimeToTarget = 0.0f;
    void* interest = nullptr;
    PhysicsContact lastContact;
    int32_t filterSteps = kSpawnFilterSteps;

private:
    struct Inputs;
    void ReactionStep(const Inputs& in);
    void ContactStep(platform::physics::RigidDynamic& body, const QMP::Vector3& p, float dt);
    void SetSpawnFilter(bool on);
    void Unlink();

    ProjectileComponent* m_next = nullptr;
    ProjectileComponent* m_previous = nullptr;
    bool m_linked = false;
    ProjectileComponent* m_ownerNext = nullptr;
    ProjectileComponent* m_ownerPrevious = nullptr;
    ProjectileOwnerList* m_ownerList = nullptr;
    DynamicObject* owner = nullptr;
};
