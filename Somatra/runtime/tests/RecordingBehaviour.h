#pragma once

// A behaviour that records what the behaviour node functions and tasks hand
// it, and a bare character (no body) holding it.

#include "SR/Character.h"

#include "KR/AttribData.h"
#include "QMP/Matrix34.h"

#include <cstring>
#include <vector>

namespace somatratest {

class RecordingBehaviour : public SR::Behaviour
{
public:
    explicit RecordingBehaviour(int32_t id, std::vector<bool> inputsUsed = {}) : m_id(id), m_used(std::move(inputsUsed))
    {
    }

    struct Input
    {
        uint32_t index;
        bool connected;
        uint32_t numParts;
        std::vector<QMP::Matrix34> partTMs;
    };
    bool isAnimationInputWanted(uint32_t index) const override { return index < m_used.size() && m_used[index]; }
    void applyControlParams(const KR::AttribData* attrib) override { controlParams.push_back(attrib); }
    void applyMessageParams(const KR::AttribData* attrib) override { messageParams.push_back(attrib); }
    void applyAnimationInput(const SR::AnimationInputRecord& in, SR::Body*) override
    {
        inputs.push_back({uint32_t(in.inputIndex), in.isConnected, uint32_t(in.numTransforms),
                          std::vector<QMP::Matrix34>(in.transforms, in.transforms + in.numTransforms)});
    }
    void writeOutputControlParams(SR::OutputControlParamSlot* slots, uint32_t count) override
    {
        outputs.assign(slots, slots + count);
    }
    void collectEmittedMessages(uint32_t& outMessages) override { outMessages = 0; }
    void activate() override
    {
        ++starts;
        Behaviour::activate();
    }
    void deactivate() override
    {
        ++stops;
        Behaviour::deactivate();
    }
    const char* getBehaviourName() const override { return "Recording"; }
    int32_t getBehaviourID() const override { return m_id; }
    bool saveState(KR::PhysicsSerialisationBuffer&) override { return true; }
    bool loadState(KR::PhysicsSerialisationBuffer&) override { return true; }

    std::vector<const KR::AttribData*> controlParams;
    std::vector<const KR::AttribData*> messageParams;
    std::vector<Input> inputs;
    std::vector<SR::OutputControlParamSlot> outputs;
    int starts = 0;
    int stops = 0;

private:
    int32_t m_id;
    std::vector<bool> m_used;
};

// A character without a body whose one behaviour records; the character
// owns the behaviour.
struct BareCharacter
{
    explicit BareCharacter(int32_t id, std::vector<bool> inputsUsed = {})
        : character(new SR::Character), behaviour(new RecordingBehaviour(id, std::move(inputsUsed)))
    {
        character->getBehaviourMap().insert(id, behaviour);
    }
    ~BareCharacter()
    {
        character->releaseBehaviours();
        delete character;
    }
    BareCharacter(const BareCharacter&) = delete;
    BareCharacter& operator=(const BareCharacter&) = delete;

    SR::Character* character;
    RecordingBehaviour* behaviour;
};

} // namespace somatratest
