#pragma once

// Customize: while the player dresses the character it walks to a spot,
// takes the customisation pose, reacts to each headband, suit, belt or
// outfit picked and to an outfit bought, and walks out of the pose when
// customisation ends. It changes nothing in the saved profile: the screens
// write the choices; the routine only shows the reactions.
//
// Sub-states, run in this order: 0 walk to the spot, 1 take the pose,
// 2 react to picks (as long as customisation goes on), 3 leave the pose.

#include "RoutineState.h"
#include "Routine.h"

#include "QMP/Vector3.h"

#include <cstdint>
#include <string>

class AIState_RequestUntilFlag final : public RoutineState {
public:
    AIState_RequestUntilFlag(int32_t index, Routine* routine, Tumbo* character)
        : RoutineState(index, routine, character)
    {
    }
    void Configure(uint32_t flag, const char* request);
    bool IsConfigured() const { return m_configured; }

    int32_t Enter() override { return 1; }
    // Done once the flag is in the union set; asks for it until then.
    int32_t Update(float dt) override;
    int32_t Exit() override;

private:
    bool m_configured = false;
    int32_t m_flag = -1;
    const char* m_request = "";
};

class Customize_StateIdle final : public RoutineState {
public:
    // Outfit animation indices the network has reactions for.
    static constexpr int32_t kOutfitAnimations = 7;

    Customize_StateIdle(int32_t index, Routine* routine, Tumbo* character) : RoutineState(index, routine, character) {}
    // Something bought: only an outfit gets a reaction.
    void HandleInput(const std::string& categoryName, const std::string& item);
    // The reaction for a pick's category (the network's reaction number).
    static float ReactionFor(const std::string& category);

    int32_t Enter() override;
    int32_t Update(float dt) override;
    int32_t Exit() override { return 1; }
};

class Routine_Customize final : public Routine {
public:
    enum StateIndex : int32_t { kWalk = 0, kTakePose, kReact, kLeavePose };

    explicit Routine_Customize(AIDirector& director);

    int32_t GetKind() const override { return RoutineKind::kCustomize; }
    const char* GetName() const { return "Customize"; }
    // Touches on the character do nothing else while customisation goes on.
    bool HandlesGesture(int32_t gesture) const override;
    void Prepare(const RoutineRequest& request) override { SetTarget(request.position, request.direction); }

    void SetTarget(const QMP::Vector3& position, const QMP::Vector3& facing);
    // A purchase during customisation: forwarded while the picks are shown.
    void HandleCustomisationInput(const std::string& categoryName, const std::string& item);

    const AIStateManager& GetStates() const { return m_states; }

protected:
    void OnActivate() override;
    void OnDeactivate() override {}
    void Update(float dt) override;
    void BackgroundUpdate(float dt) override;

private:
    AIStateManager m_states;
};
