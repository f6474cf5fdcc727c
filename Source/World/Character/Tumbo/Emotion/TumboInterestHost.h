#pragma once

// TumboInterestHost: the Tumbo as its interest director sees it (network
// flags, events and parameters, its joint trackers, the things it looks at
// in the world). The camera and the deflect training sit above the
// character: the program answers for them through TumboInterestHost::Game
// (without it the camera stands at the origin and no training runs).

#include "InterestDirector.h"

class Tumbo;

class TumboInterestHost final : public InterestHost {
public:
    // What the interest director's host asks of the game above the
    // character, implemented by the program.
    class Game {
    public:
        virtual ~Game() = default;
        // False without an active camera; otherwise its position.
        virtual bool GetCameraPosition(QMP::Vector3* /*out*/) { return false; }
        // How good the Tumbo's deflect routine has become (0 without one).
        virtual float GetDeflectSkill() { return 0.0f; }
    };
    // The game (not owned; it outlives its use); null: the answers above.
    static void SetGame(Game* game);

    explicit TumboInterestHost(Tumbo& tumbo) : m_tumbo(tumbo) {}

    bool HasFlag(uint32_t set, uint32_t flag) const override;
    bool HasSampledEvent(int32_t value) const override;
    float GetControlParameter(const char* name) const override;
    void SetControlParameter(const char* name, float value) override;
    QMP::Vector3 GetControlParameterVector(const char* name) const override;
    void SetControlParameterVector(const char* name, const QMP::Vector3& value) override;
    QMP::Vector3 GetJointPosition(int32_t tracker) const override;
    QMP::Quat GetJointOrientation(int32_t tracker) const override;
    QMP::Vector3 GetRootForward() const override;
    bool GetHeadFrame(QMP::Vector3* outPosition, QMP::Quat* outRotation) const override;
    QMP::Vector3 GetCameraPosition() const override;
    int32_t GetCurrentRoutineKind() const override;
    float GetDeflectSkill() const override;
    void ReadSubjects(const int32_t* types, const void* const* subjects, int32_t count,
                      InterestSubject* out) const override;
    float Random() override;
    uint32_t Answer(const InterestQuestion* questions, int32_t count) const override;

private:
    Tumbo& m_tumbo;
};
