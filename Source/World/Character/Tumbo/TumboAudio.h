#pragma once

// TumboAudio: the player character's sounds. It works on the audio
// component of the character's entity: two containers on the body
// ("Default" at the body, "Voice" at the head), the events of the
// character's audio file, sounds bound to the network's markup events
// (200, n), footsteps by surface, landings and falls as loud as the impact
// was hard, the tickle laughter, the stroke and wake-up voices and the
// attack voices of the fighting minigames.
//
// What it reads of the character comes through TumboAudioBody (the Tumbo
// implements it); what it asks of the game above (the minigame, the
// interactions) through TumboAudioGame, which the program implements. Main
// thread only.

#include "QMP/Vector3.h"

#include <cstdint>

class AnimNetworkInstance;
struct AnimSampledEvent;
class ObjectAudio;
struct MarkupEventCallbackData;
struct PhysicsContact;

// The character as its sounds read it.
class TumboAudioBody {
public:
    // Tracker names as the sounds use them.
    enum Tracker : int32_t { kHip = 0, kLeftAnkle, kRightAnkle, kCowl, kNumTrackers };

    virtual ~TumboAudioBody() = default;
    // The entity's (root) position.
    virtual QMP::Vector3 GetPosition() const = 0;
    virtual QMP::Vector3 GetTrackerPosition(Tracker tracker) const = 0;
    // The Hip tracker's average velocity (m/s).
    virtual QMP::Vector3 GetHipVelocity() const = 0;
    virtual QMP::Vector3 GetHeadDirection() const = 0;
    // A flag of one of the network's flag sets (AnimNetworkInstance::FlagSet).
    virtual bool HasFlag(uint32_t set, uint32_t flag) const = 0;
    // A float control parameter; 0 when the network lacks it.
    virtual float GetControlParameter(const char* name) const = 0;
    // The behaviour body's kind (0-3) of an actor with its limb and part; 4
    // for an actor that is no part of it.
    virtual int32_t ClassifyActor(const void* actor, int32_t* outLimb, int32_t* outPart) const = 0;
    // The physics scene's gravity along y (m/s², negative downwards).
    virtual float GetGravityY() const = 0;
};

// What the sounds ask of the game above, implemented by the program. Left as
// they are: no minigame runs and nothing holds the character.
class TumboAudioGame {
public:
    virtual ~TumboAudioGame() = default;
    // False without an active minigame; otherwise its intensity in [0, 1].
    virtual bool GetMinigameIntensity(float* /*outIntensity*/) { return false; }
    // An interaction holds the character.
    virtual bool IsCharacterHeld() { return false; }
};

class TumboAudio {
public:
    static constexpr const char* kAudioFile = "Media/Characters/Tumbo/TumboAudio.json";
    static constexpr int32_t kMarkupEventType = 200;

    explicit TumboAudio(const TumboAudioBody& body);
    // Removes the markup callbacks it registered from the network still
    // holding them. The component keeps its events.
    ~TumboAudio();
    TumboAudio(const TumboAudio&) = delete;
    TumboAudio& operator=(const TumboAudio&) = delete;

    // Creates the containers "Default" (0) and "Voice" (1) in `audio`, adds
    // the events of the audio file (a missing or unreadable one says "Tumbo
    // audio file missing." and leaves the character silent), binds the
    // markup events of `network` (null: none) and places the containers.
    // Once: a second call does nothing.
    void Initialise(ObjectAudio& audio, AnimNetworkInstance* network, const char* path = kAudioFile);
    bool IsInitialised() const { return m_audio != nullptr; }
    ObjectAudio* GetObjectAudio() const { return m_audio; }

    // Each frame: containers, the component's cooldowns, steps, laughter,
    // the stroked and wake-up voices. Nothing before Initialise.
    void Update(float dt);
    // A physics contact of the character (side: the character's side of
    // the record), while its body is limp: the voice of a landing and the
    // impact sound of the surface hit, as loud as the fall was hard.
    void OnContact(int32_t side, const PhysicsContact& contact);
    // An attack's voice: the forced one, else by the minigame's intensity.
    void PlayImpact(bool forced);

    // The markup-event effects (also called by the network's callbacks).
    void PlayFootstep();
    void PlayFall();
    void PlayLanding();

    // The player's audio, set by the character whose entity is the world's
    // (null: none), and the attack voice on it (nothing without one).
    static void SetPlayerAudio(TumboAudio* audio);
    static TumboAudio* GetPlayerAudio();
    static void PlayImpactEvent(bool forced);
    // The game (not owned; it outlives its use); null: the answers above.
    static void SetGame(TumboAudioGame* game);

private:
    void PlaceContainers();
    void UpdateSteps();
    void UpdateLaughter();
    // The surface's footstep sound under the point, played through the
    // event `played` (the footstep, or a foot's), else "FootstepOld" with
    // the level.
    void PlaySurfaceFootstep(uint32_t played, const QMP::Vector3& point);
    float ImpactForce(float speed) const;
    void AddCallback(AnimNetworkInstance* network, int32_t messageId,
                     void (*function)(MarkupEventCallbackData&, const AnimSampledEvent&));

    const TumboAudioBody& m_body;
    ObjectAudio* m_audio = nullptr;
    // Each foot's event may sound again once its step fraction fell to 0.9
    // or below.
    bool m_armed[2] = {true, true};
    // Handles to the callbacks of the footstep, fall and landing; a network
    // that goes first nulls them.
    static constexpr int32_t kMaxCallbacks = 4;
    MarkupEventCallbackData* m_callbacks[kMaxCallbacks] = {};
    int32_t m_numCallbacks = 0;
};
