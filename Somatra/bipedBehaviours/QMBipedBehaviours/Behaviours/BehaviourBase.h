#pragma once

// The pieces every biped behaviour and definition shares: a behaviour holds
// its parameter record and, for the behaviours that take animation inputs,
// one flag per input (true from the start); the definitions hold nothing.
// BipedBehaviourDefs is the library's table of the 25 definitions, entry i
// for behaviour ID i + 1.

#include "QMBipedBehaviours/Behaviours/BehaviourData.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "SR/BehaviourDefArray.h"
#include "SR/Character.h"
#include "SR/PhysicsSerialisationBuffer.h"

#include "QMP/Memory.h"

#include <cstdint>
#include <cstring>

namespace QMBipedBehaviours {

// What the tests and the network's loader reach every biped behaviour
// through besides SR::Behaviour: its parameter copies from plain arrays. Each
// answers false when an element it reads lies past its array's end (that
// member keeps its value).
class ParamBehaviour : public SR::Behaviour
{
public:
    virtual bool applyControlArrays(const BehaviourParamArrays& params) = 0;
    virtual bool applyMessageArrays(const BehaviourParamArrays& params) = 0;
    virtual BehaviourParamNeeds getParamNeeds() const = 0;
    virtual uint32_t getNumAnimationInputs() const = 0;
};

// The integer and float arrays of a behaviour parameter attribute: the
// control-parameter state (type 96) or the message parameters (type 95, its
// integer and float default tables). Empty for any other attribute.
BehaviourParamArrays controlParamArrays(const KR::AttribData* attrib);
BehaviourParamArrays messageParamArrays(const KR::AttribData* attrib);

// Fills `pose` from an animation input: the end transform of each limb of the
// body, in the body definition's order, at most six (the record's limbs), and
// the pose weight (1 when the input is connected, else 0). A limb whose parts
// lie outside the input's transforms keeps its previous transform.
void fillPoseFromInput(BodyPoseData& pose, const SR::AnimationInputRecord& input, const SR::Body* body);

template <class Record>
concept HasPoses = requires { Record::kNumPoses; };
template <class Record>
concept HasOutputs = requires(Record& r, SR::OutputControlParamSlot* s, uint32_t n) { r.writeOutputs(s, n); };
template <class Record>
concept EmitsMessages = requires(Record& r) { r.emittedMessages; };

template <class Record, uint32_t NumAnimationInputs>
class BipedBehaviour : public ParamBehaviour
{
public:
    static constexpr uint32_t kNumAnimationInputs = NumAnimationInputs;

    BipedBehaviour()
    {
        for (uint32_t i = 0; i < NumAnimationInputs; ++i)
            m_animationInputWanted[i] = true;
    }

    // False for an index the behaviour has no input for.
    bool isAnimationInputWanted(uint32_t index) const override
    {
        if constexpr (NumAnimationInputs == 0)
            return false;
        else
            return index < NumAnimationInputs && m_animationInputWanted[index];
    }
    void setAnimationInputWanted(uint32_t index, bool wanted)
    {
        if (index < NumAnimationInputs)
            m_animationInputWanted[index] = wanted;
    }

    void applyControlParams(const KR::AttribData* attrib) override { applyControlArrays(controlParamArrays(attrib)); }
    void applyMessageParams(const KR::AttribData* attrib) override { applyMessageArrays(messageParamArrays(attrib)); }
    bool applyControlArrays(const BehaviourParamArrays& params) override { return m_data.updateFromControlParams(params); }
    bool applyMessageArrays(const BehaviourParamArrays& params) override { return m_data.updateFromMessageParams(params); }
    BehaviourParamNeeds getParamNeeds() const override { return Record::kParamNeeds; }
    uint32_t getNumAnimationInputs() const override { return NumAnimationInputs; }

    // Input i fills pose record i; an index without a record changes nothing.
    void applyAnimationInput(const SR::AnimationInputRecord& input, SR::Body* body) override
    {
        if constexpr (HasPoses<Record>)
        {
            if (input.inputIndex < 0)
                return;
            if (BodyPoseData* pose = m_data.poseRecord(uint32_t(input.inputIndex)))
                fillPoseFromInput(*pose, input, body);
        }
    }

    void writeOutputControlParams(SR::OutputControlParamSlot* slots, uint32_t count) override
    {
        if constexpr (HasOutputs<Record>)
            if (slots)
                m_data.writeOutputs(slots, count);
    }

    void collectEmittedMessages(uint32_t& outMessages) override
    {
        if constexpr (EmitsMessages<Record>)
        {
            outMessages = m_data.emittedMessages;
            m_data.emittedMessages = 0;
        }
    }

    // The record whole, then one byte per animation-input flag (a behaviour
    // without inputs writes one spare byte, 0, which loading skips). False,
    // with the buffer's cursor where it was, when any of it does not fit.
    bool saveState(KR::PhysicsSerialisationBuffer& buffer) override
    {
        if (buffer.remaining() < sizeof(Record) + kFlagBytes)
            return false;
        buffer.addValue(m_data);
        for (uint32_t i = 0; i < kFlagBytes; ++i)
        {
            const uint8_t byte = i < NumAnimationInputs && m_animationInputWanted[i] ? 1 : 0;
            buffer.addValue(byte);
        }
        return true;
    }

    // Reads the same back. All or nothing: on a short or corrupt buffer the
    // behaviour keeps its state and the answer is false.
    bool loadState(KR::PhysicsSerialisationBuffer& buffer) override
    {
        Record data;
        bool flags[kFlagBytes] = {};
        if (!buffer.getValue(data))
            return false;
        for (uint32_t i = 0; i < kFlagBytes; ++i)
        {
            uint8_t byte = 0;
            if (!buffer.getValue(byte) || (NumAnimationInputs > 0 && byte > 1))
                return false;
            flags[i] = byte != 0;
        }
        // Byte for byte, padding included, so a loaded behaviour saves back
        // exactly what it was given.
        std::memcpy(static_cast<void*>(&m_data), &data, sizeof(Record));
        for (uint32_t i = 0; i < NumAnimationInputs; ++i)
            m_animationInputWanted[i] = flags[i];
        return true;
    }

    Record& getData() { return m_data; }
    const Record& getData() const { return m_data; }

protected:
    static constexpr uint32_t kFlagBytes = NumAnimationInputs > 0 ? NumAnimationInputs : 1;

    Record m_data;
    bool m_animationInputWanted[kFlagBytes] = {};
};

// Definitions and their table come from the platform allocator (counted).
struct CountedAllocation
{
    static void* operator new(size_t size) noexcept { return QMP::Memory::allocateCounted(size, 16); }
    static void operator delete(void* block) { QMP::Memory::freeCounted(block); }
};

class BipedBehaviourDef : public SR::BehaviourDef, public CountedAllocation
{
public:
    template <size_t N>
    explicit BipedBehaviourDef(const ModuleEntry (&modules)[N])
        : m_modules(modules), m_numModules(uint32_t(N))
    {
    }

    const ModuleEntry* getModuleList(uint32_t& outCount) const override
    {
        outCount = m_numModules;
        return m_modules;
    }

private:
    const ModuleEntry* m_modules;
    uint32_t m_numModules;
};

class BipedBehaviourDefs final : public SR::BehaviourDefArray<25>, public CountedAllocation
{
public:
    // Makes the 25 definitions in ID order.
    BipedBehaviourDefs();
    ~BipedBehaviourDefs() override;
    // False when the platform allocator could not make every definition.
    bool isComplete() const;
};

} // namespace QMBipedBehaviours
