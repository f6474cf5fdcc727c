#pragma once

// The pieces every biped behaviour and definition shares: a behaviour holds
// its parameter record and, for the behaviours that take animation inputs,
// one flag per input (true from the start); the definitions hold nothing.
// BipedBehaviourDefs is the library's table of the 25 definitions, entry i
// for behaviour ID i + 1.

#include "QMBipedBehaviours/BehaviourData.h"
#include "SR/BehaviourDefArray.h"
#include "SR/Character.h"
#include "SR/PhysicsSerialisationBuffer.h"

#include <cstdint>
#include <cstring>

namespace QMBipedBehaviours {

// What the behaviour nodes reach every biped behaviour through: its
// parameter copies. Each answers false, and changes nothing, when the arrays
// are shorter than the highest index it reads.
class ParamBehaviour : public SR::Behaviour
{
public:
    virtual bool applyControlParams(const BehaviourParamArrays& params) = 0;
    virtual bool applyMessageParams(const BehaviourParamArrays& params) = 0;
    virtual BehaviourParamNeeds getParamNeeds() const = 0;
};

template <class Record, uint32_t NumAnimationInputs>
class BipedBehaviour : public ParamBehaviour
{
public:
    static constexpr uint32_t kNumAnimationInputs = NumAnimationInputs;

    BipedBehaviour()
    {
        for (uint32_t i = 0; i < NumAnimationInputs; ++i)
            m_animationInputs[i] = true;
    }

    // True for an animation input the behaviour has and uses; false for any
    // other index.
    bool isAnimationInputUsed(uint32_t index) const override
    {
        if constexpr (NumAnimationInputs == 0)
            return false;
        else
            return index < NumAnimationInputs && m_animationInputs[index];
    }

    // The parameter attributes reach the record through the behaviour
    // nodes, which hand their arrays to applyControlParams and
    // applyMessageParams.
    void handleControlParams(const KR::AttribData*) override {}
    void handleMessageParams(const KR::AttribData*) override {}
    void handleAnimationInput(const void*, SR::Body*) override {}
    void* getOutputControlParam(const SR::OutputControlParam*, uint32_t) override { return nullptr; }
    uint32_t getEmittedMessages(void*) override { return 0; }

    bool applyControlParams(const BehaviourParamArrays& params) override { return m_data.updateFromControlParams(params); }
    bool applyMessageParams(const BehaviourParamArrays& params) override { return m_data.updateFromMessageParams(params); }
    BehaviourParamNeeds getParamNeeds() const override { return Record::kParamNeeds; }

    // The record, then the animation-input flags. False at the first block
    // that does not fit.
    bool storeState(KR::PhysicsSerialisationBuffer& buffer) override
    {
        if (!buffer.addValue(m_data))
            return false;
        for (uint32_t i = 0; i < NumAnimationInputs; ++i)
            if (!buffer.addValue(m_animationInputs[i]))
                return false;
        return true;
    }

    // Reads the same back. All or nothing: on a short or corrupt buffer the
    // behaviour keeps its state and the answer is false.
    bool restoreState(KR::PhysicsSerialisationBuffer& buffer) override
    {
        Record data;
        bool flags[NumAnimationInputs > 0 ? NumAnimationInputs : 1] = {};
        if (!buffer.getValue(data))
            return false;
        for (uint32_t i = 0; i < NumAnimationInputs; ++i)
        {
            uint8_t byte = 0;
            if (!buffer.getValue(byte) || byte > 1)
                return false;
            flags[i] = byte != 0;
        }
        // Byte for byte, padding included, so a restored behaviour stores
        // back exactly what it was given.
        std::memcpy(static_cast<void*>(&m_data), &data, sizeof(Record));
        for (uint32_t i = 0; i < NumAnimationInputs; ++i)
            m_animationInputs[i] = flags[i];
        return true;
    }

    Record& getData() { return m_data; }
    const Record& getData() const { return m_data; }

protected:
    Record m_data;
    bool m_animationInputs[NumAnimationInputs > 0 ? NumAnimationInputs : 1] = {};
};

class BipedBehaviourDef : public SR::BehaviourDef
{
public:
    // The modules each behaviour needs are listed with the network's
    // module logic; until then a behaviour names none.
    const ModuleEntry* getModuleList(uint32_t& outCount) const override
    {
        outCount = 0;
        return nullptr;
    }
};

class BipedBehaviourDefs final : public SR::BehaviourDefArray<25>
{
public:
    // Makes the 25 definitions in ID order.
    BipedBehaviourDefs();
    ~BipedBehaviourDefs() override;
};

} // namespace QMBipedBehaviours
