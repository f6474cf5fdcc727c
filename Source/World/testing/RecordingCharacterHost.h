/*
 * Stands in for the character behind a CharacterEntity, so a test can drive the entity without a
 * real one. The test fills the public fields first, the entity's queries read them back unchanged,
 * and its requests are appended to the logs for the test to inspect afterwards. Most requests
 * become a line of text in one shared list, while impulses, move targets and landing points go to
 * typed lists that keep the full values. Requests don't alter the answers, so a test that expects
 * a reaction must set the matching field itself.
 */
#pragma once

// A player character for tests of its entity: it answers what the test set
// (body, root, body parts by actor, routine, emotion level, node flags) and
// records every request the entity makes of it, in order, as text.

#include "Character/CharacterEntity.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace worldtest {

class RecordingCharacterHost final : public CharacterEntityHost {
public:
    QMP::Vector3 GetBodyPosition() const override { return bodyPosition; }
    QMP::Quat GetBodyOrientation() const override { return bodyOrientation; }
    QMP::Vector3 GetBodyVelocity() const override { return bodyVelocity; }
    QMP::Vector3 GetRootPosition() const override { return rootPosition; }
    void ApplyImpulseToAllParts(const QMP::Vector3& impulse) override
    {
        // Kept by value and not noted in calls, so the text log doesn't show where an impulse fell
        // among the other requests.
        impulses.push_back(impulse);
    }
    bool FindBodyPart(const platform::physics::Shape*, const platform::physics::RigidActor* actor, int32_t* outLimb,
                      int32_t* outPart) const override
    {
        // Looks up by actor alone and ignores the shape. An actor the test didn't register returns
        // false and leaves both outputs untouched.
        const auto found = parts.find(actor);
        if (found == parts.end())
            return false;
        *outLimb = found->second.first;
        *outPart = found->second.second;
        return true;
    }
    int32_t GetRunningRoutineKind() const override { return routine; }
    bool HasOnHighPlaceRoutine() const override { return onHighPlace; }
    void OnHighPlaceRelease(Entity*) override { Note("OnHighPlaceRelease"); }
    void OnHighPlaceHideMarker() override { Note("OnHighPlaceHideMarker"); }
    void CustomizeSelect(const char* item, const char* category) override
    {
        // Both names must be non-null, because they are appended to a std::string as C strings.
        Note(std::string("CustomizeSelect(") + item + "," + category + ")");
    }
    void ApplyEmotionStimulus(int32_t emotion, float amount) override
    {
        // An emotion of 3 with an amount of 0.5 is logged as "Stimulus(3,0.5)".
        Note("Stimulus(" + std::to_string(emotion) + "," + Number(amount) + ")");
    }
    // One level answers for all emotions, whichever index is asked for.
    float GetEmotionLevel(int32_t) const override { return emotionLevel; }
    void RaiseStruckInterest() override { Note("RaiseStruckInterest"); }
    void RequestHitObject(DynamicObject*) override { Note("RequestHitObject"); }
    void RequestPanic() override { Note("RequestPanic"); }
    void RequestMoveTo(const QMP::Vector3& p, const QMP::Vector3& facing, float a, float b, float c) override
    {
        // Logged twice: the vectors here and the three numbers as text, so the nth entry of moves
        // belongs to the nth RequestMoveTo line in calls.
        moves.push_back({p, facing});
        Note("RequestMoveTo(" + Number(a) + "," + Number(b) + "," + Number(c) + ")");
    }
    bool IsEnteringFollowAnimation() const override { return enteringFollowAnimation; }
    // The flag is a bit index, not a mask: nodeFlags of 4 is binary 100 and answers true for the
    // flag of value 2. The index must stay below 32 for the shift to be defined.
    bool HasNodeFlag(NodeFlag flag) const override { return (nodeFlags >> flag) & 1u; }
    void RaiseLandingFlag() override { Note("RaiseLandingFlag"); }
    void AddLandingPoint(const QMP::Vector3& position, float weight) override
    {
        landingPoints.push_back({position, weight});
    }
    bool IsTouchedByPlayer() const override { return touched; }
    void ReactToContact(int32_t side, const PhysicsContact&) override { Note("Audio(" + std::to_string(side) + ")"); }

    // Gives the short form that expected strings in tests must match: up to six significant digits
    // without trailing zeros, so 2.0f becomes "2" and 0.25f becomes "0.25".
    static std::string Number(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
        return text;
    }
    void Note(const std::string& call) { calls.push_back(call); }

    QMP::Vector3 bodyPosition;
    QMP::Quat bodyOrientation;
    QMP::Vector3 bodyVelocity;
    QMP::Vector3 rootPosition;
    // Maps an actor to its limb and part, in that order. The actors are compared by address and
    // not owned.
    std::map<const platform::physics::RigidActor*, std::pair<int32_t, int32_t>> parts;
    int32_t routine = -1;
    bool onHighPlace = false;
    float emotionLevel = 0.0f;
    bool enteringFollowAnimation = false;
    uint32_t nodeFlags = 0;
    bool touched = false;

    // These logs only grow. A test that checks one step at a time clears them itself.
    std::vector<std::string> calls;
    std::vector<QMP::Vector3> impulses;
    std::vector<std::pair<QMP::Vector3, QMP::Vector3>> moves;
    std::vector<std::pair<QMP::Vector3, float>> landingPoints;
};

} // namespace worldtest
