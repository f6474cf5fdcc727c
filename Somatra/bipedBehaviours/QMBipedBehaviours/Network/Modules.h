#pragma once

// The module classes of the biped behaviour network: the root, MyNetwork, and
// the 85 classes below it, 113 modules in all (Arm and Leg appear twice under
// the root, BodySection as upperBody and lowerBody; each instance owns its own
// children and blocks).
//
// Every module follows one pattern. Its owner's constructor makes it; its own
// constructor takes its blocks from the network's data allocator (kinds in
// the order data, feedbackInputs, inputs, userInputs, feedbackOutputs,
// outputs; 32-byte aligned; never freed by the module) and then makes its
// children, depth first. `create` runs from the root down once the whole tree
// exists: it stores the owner and the array index and builds the module's
// junctions through its wiring (a module that receives none has no wiring).
// A module saves and loads its own blocks, in that kind order, then its
// children's, last child first.
//
// The module logic (update, feedback and start values per class, the block
// records not laid out yet and the wiring tables) is filled in class by
// class; until a class has it, its update and feedback do nothing, its start
// values are its cleared blocks and a block without a record is a
// PendingBlock.

#include "QMBipedBehaviours/Environment/ProbeChoiceState.h"
#include "QMBipedBehaviours/Environment/SceneProbeScratch.h"
#include "QMBipedBehaviours/Limbs/LimbContact.h"
#include "QMBipedBehaviours/Network/BlockDeclarations.h"
#include "QMBipedBehaviours/Network/ModuleWiring.h"
#include "SR/Module.h"
#include "SR/PhysicsSerialisationBuffer.h"

#include "QMP/Assert.h"
#include "QMP/Memory.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace KR {
class InstanceDebugInterface;
}

namespace SR {
struct BodyDef;
class Body;
}

namespace QMBipedBehaviours {

// Named by the root's limb hand-over below; the logic that fills them
// includes their headers (ValueTypes.h, LimbControlHandOver.h).
struct BodyControlModifiers;
struct EndConstraintControl;
struct LimbControl;

// The kinds of data block a module can own, each with its own area of the
// network's data allocator (the kind is the area index). A block type is
// named after its class and kind: ArmBraceInputs, MyNetworkData.
enum BlockKind : uint8_t
{
    kBlockData = 0,
    kBlockInputs = 1,
    kBlockUserInputs = 2,
    kBlockOutputs = 3,
    kBlockFeedbackInputs = 4,
    kBlockFeedbackOutputs = 5,
    kNumBlockKinds = 6
};

// The order in which a module takes, saves and loads its blocks.
inline constexpr uint32_t kBlockOrder[kNumBlockKinds] = {kBlockData, kBlockFeedbackInputs, kBlockInputs,
                                                         kBlockUserInputs, kBlockFeedbackOutputs, kBlockOutputs};

// One entry per module class: its name, its children's names and their
// classes, and which kinds of block it owns (bit k for kind k).
struct ModuleClassInfo
{
    const char* className;
    int32_t numChildren;
    const char* const* childNames;
    const char* const* childClassNames;
    uint8_t blockKinds;
};

// The 86 classes, the root first, each before its children.
const ModuleClassInfo* const* getModuleClassInfos(uint32_t& outCount);
// Null for a name that is not a module class.
const ModuleClassInfo* findModuleClassInfo(const char* className);

namespace moduleinfo {

extern const ModuleClassInfo kMyNetwork;
extern const ModuleClassInfo kCharacteristicsBehaviourInterface;
extern const ModuleClassInfo kSomatraRagdollBehaviourInterface;
extern const ModuleClassInfo kEyesBehaviourInterface;
extern const ModuleClassInfo kArmsBraceBehaviourInterface;
extern const ModuleClassInfo kArmsPlacementBehaviourInterface;
extern const ModuleClassInfo kHeadDodgeBehaviourInterface;
extern const ModuleClassInfo kReachForBodyBehaviourInterface;
extern const ModuleClassInfo kReachForWorldBehaviourInterface;
extern const ModuleClassInfo kAnimateBehaviourInterface;
extern const ModuleClassInfo kBalanceBehaviourInterface;
extern const ModuleClassInfo kBalancePoserBehaviourInterface;
extern const ModuleClassInfo kProtectBehaviourInterface;
extern const ModuleClassInfo kHazardAwarenessBehaviourInterface;
extern const ModuleClassInfo kObserveBehaviourInterface;
extern const ModuleClassInfo kIdleAwakeBehaviourInterface;
extern const ModuleClassInfo kLookBehaviourInterface;
extern const ModuleClassInfo kHeadAvoidBehaviourInterface;
extern const ModuleClassInfo kShieldBehaviourInterface;
extern const ModuleClassInfo kHoldBehaviourInterface;
extern const ModuleClassInfo kHoldActionBehaviourInterface;
extern const ModuleClassInfo kFreeFallBehaviourInterface;
extern const ModuleClassInfo kArmsWindmillBehaviourInterface;
extern const ModuleClassInfo kLegsPedalBehaviourInterface;
extern const ModuleClassInfo kShieldActionBehaviourInterface;
extern const ModuleClassInfo kWritheBehaviourInterface;
extern const ModuleClassInfo kRandomLook;
extern const ModuleClassInfo kHazardManagement;
extern const ModuleClassInfo kGrabDetection;
extern const ModuleClassInfo kGrab;
extern const ModuleClassInfo kHazardResponse;
extern const ModuleClassInfo kFreeFallManagement;
extern const ModuleClassInfo kImpactPredictor;
extern const ModuleClassInfo kShieldManagement;
extern const ModuleClassInfo kBalanceManagement;
extern const ModuleClassInfo kStaticBalance;
extern const ModuleClassInfo kSteppingBalance;
extern const ModuleClassInfo kBalancePoser;
extern const ModuleClassInfo kEnvironmentAwareness;
extern const ModuleClassInfo kBodyFrame;
extern const ModuleClassInfo kBodyBalance;
extern const ModuleClassInfo kSupportPolygon;
extern const ModuleClassInfo kReachForBody;
extern const ModuleClassInfo kBalanceAssistant;
extern const ModuleClassInfo kBodySection;
extern const ModuleClassInfo kRotateCore;
extern const ModuleClassInfo kPositionCore;
extern const ModuleClassInfo kBraceChooser;
extern const ModuleClassInfo kArm;
extern const ModuleClassInfo kArmGrab;
extern const ModuleClassInfo kArmHold;
extern const ModuleClassInfo kArmBrace;
extern const ModuleClassInfo kArmSupport;
extern const ModuleClassInfo kArmStep;
extern const ModuleClassInfo kArmSpin;
extern const ModuleClassInfo kArmSwing;
extern const ModuleClassInfo kArmReachForBodyPart;
extern const ModuleClassInfo kArmReachForWorld;
extern const ModuleClassInfo kArmPlacement;
extern const ModuleClassInfo kArmPose;
extern const ModuleClassInfo kArmReachReaction;
extern const ModuleClassInfo kArmWrithe;
extern const ModuleClassInfo kHead;
extern const ModuleClassInfo kHeadEyes;
extern const ModuleClassInfo kHeadAvoid;
extern const ModuleClassInfo kHeadDodge;
extern const ModuleClassInfo kHeadPoint;
extern const ModuleClassInfo kHeadSupport;
extern const ModuleClassInfo kHeadPose;
extern const ModuleClassInfo kLeg;
extern const ModuleClassInfo kLegBrace;
extern const ModuleClassInfo kLegSupport;
extern const ModuleClassInfo kLegStep;
extern const ModuleClassInfo kLegSwing;
extern const ModuleClassInfo kLegPose;
extern const ModuleClassInfo kLegSpin;
extern const ModuleClassInfo kLegReachReaction;
extern const ModuleClassInfo kLegWrithe;
extern const ModuleClassInfo kSpine;
extern const ModuleClassInfo kSpineSupport;
extern const ModuleClassInfo kSpinePose;
extern const ModuleClassInfo kSpineControl;
extern const ModuleClassInfo kSpineReachReaction;
extern const ModuleClassInfo kSpineWrithe;
extern const ModuleClassInfo kApplyImpulse;
extern const ModuleClassInfo kSceneProbes;
} // namespace moduleinfo

// A block whose record the module's logic has not laid out yet.
struct alignas(16) PendingBlock
{
    uint32_t words[8] = {};
};

// The record type of block `Kind` of module class `M`.
template <class M, uint32_t Kind>
struct BlockRecord
{
    using type = PendingBlock;
};

// The network's data allocator: one area per block kind, so that one call
// zeroes a kind for the whole network. Areas are 128-byte aligned and come
// from the platform allocator (counted); blocks are carved from them in
// order and never given back one by one.
class MyNetworkDataAllocator final : public SR::RootModule::DataAllocator
{
public:
    MyNetworkDataAllocator() = default;
    MyNetworkDataAllocator(const MyNetworkDataAllocator&) = delete;
    MyNetworkDataAllocator& operator=(const MyNetworkDataAllocator&) = delete;
    ~MyNetworkDataAllocator() override { term(); }

    // Takes the six areas (kinds 0, 4, 1, 2, 5, 3 in that order) of the given
    // sizes, each rounded up to 128 bytes and zeroed; a size of 0 takes no
    // area. False,
    // with nothing held, when the platform allocator runs out.
    bool init(const uint32_t sizes[kNumBlockKinds]);
    // `size` bytes of area `kind` at the used count rounded up to
    // `alignment` (a power of two); null, with nothing taken, when the block
    // would pass the area's end.
    void* alloc(uint32_t kind, uint32_t size, uint32_t alignment);
    // Zeroes the whole area of `kind` (not only the used part).
    void clear(uint32_t kind) override;
    // Frees the areas; used counts and sizes go to 0. Safe to repeat.
    void term();

    uint8_t* getArea(uint32_t kind) const { return m_areas[kind]; }
    uint32_t getUsed(uint32_t kind) const { return m_used[kind]; }
    uint32_t getSize(uint32_t kind) const { return m_sizes[kind]; }

private:
    uint8_t* m_areas[kNumBlockKinds] = {};
    uint32_t m_used[kNumBlockKinds] = {};
    uint32_t m_sizes[kNumBlockKinds] = {};
};


// What the root's passes do to one module, in the order they do it; a
// PassTrace attached to the root hears each call before it is made.
enum class PassCall : uint8_t
{
    update,
    feedback,
    combineInputs,
    combineOutputs,
    combineFeedbackInputs,
    combineFeedbackOutputs
};

class PassTrace
{
public:
    virtual ~PassTrace() = default;
    virtual void onPassCall(int32_t moduleId, PassCall call) = 0;
};

class MyNetwork;


// The records through which a module's logic reaches blocks: its own (read
// only in the API record, writable in the packages) and, through the chain of
// owner API records, those of all its ancestors. A pointer is null for a
// block the module does not have; `inputs` is the module's inputs or, for
// the three interfaces that have them instead, its user inputs. The root's
// API record holds only its data. Made with the module, filled by `create`.
struct ModuleAPIBase
{
    const void* data = nullptr;
    const void* inputs = nullptr;
    const void* feedbackInputs = nullptr;
    const SR::Module* owner = nullptr;
    const ModuleAPIBase* ownerAPI = nullptr;
};

struct ModuleUpdatePackage : ModuleAPIBase
{
    void* mutableData = nullptr;
    void* outputs = nullptr;
};

struct ModuleFeedbackPackage : ModuleAPIBase
{
    void* mutableData = nullptr;
    void* feedbackOutputs = nullptr;
};

// False for the modules whose update and feedback take the module itself.
template <class M>
struct HasPackages : std::true_type
{
};
template <>
struct HasPackages<MyNetwork> : std::false_type
{
};

// The scene probes of all characters take turns at querying the physics
// scene: of four successive probing feedbacks one queries and three only
// refresh, and characters probing in the same step get different phases.
// The two counters are held by whatever owns the networks (the behaviour
// library), shared by all its characters, so that tests can reset them.
class SceneProbeTurns
{
public:
    // Every scene-probe update starts the step's count again.
    void startStep() { m_probeCounter = 0; }
    // The phase (0 to 3; 0 queries) of a feedback, or -1 when it does not
    // probe. A set phaseReset (a freshly entered character) is cleared and
    // sets the offset so that this feedback falls on phase 3 and the
    // character's next step, at the same place in the step, queries.
    int32_t takePhase(bool& phaseReset, bool probing)
    {
        if (m_probeCounter == 0)
            ++m_phaseOffset;
        if (phaseReset)
        {
            m_phaseOffset = 3u - (m_probeCounter & 3u);
            phaseReset = false;
        }
        if (!probing)
            return -1;
        return int32_t((m_probeCounter++ + m_phaseOffset) & 3u);
    }
    void reset()
    {
        m_probeCounter = 0;
        m_phaseOffset = 0;
    }
    uint32_t getProbeCounter() const { return m_probeCounter; }
    uint32_t getPhaseOffset() const { return m_phaseOffset; }

private:
    uint32_t m_probeCounter = 0;
    uint32_t m_phaseOffset = 0;
};

// The blocks of one module, for code that holds it as an SR::Module (see
// blocksOf).
class ModuleBlocks
{
public:
    virtual ~ModuleBlocks() = default;
    // Null until `create`; the packages are null for the modules that have
    // none.
    const ModuleAPIBase* getAPIBase() const { return m_api; }
    const ModuleUpdatePackage* getUpdatePackage() const { return m_updatePackage; }
    const ModuleFeedbackPackage* getFeedbackPackage() const { return m_feedbackPackage; }
    // 0 for a kind the module does not own.
    virtual uint32_t getBlockSize(uint32_t kind) const = 0;
    // Null for a kind the module does not own.
    void* getBlock(uint32_t kind) const { return kind < kNumBlockKinds ? m_blocks[kind] : nullptr; }

protected:
    void* m_blocks[kNumBlockKinds] = {};
    ModuleAPIBase* m_api = nullptr;
    ModuleUpdatePackage* m_updatePackage = nullptr;
    ModuleFeedbackPackage* m_feedbackPackage = nullptr;
};

// Counted records of the platform allocator, 16-byte aligned; null when it
// runs out.
template <class T>
T* makeCountedRecord()
{
    void* memory = QMP::Memory::allocateCounted(sizeof(T), 16);
    return memory ? new (memory) T() : nullptr;
}
template <class T>
void freeCountedRecord(T*& record)
{
    if (record)
    {
        record->~T();
        QMP::Memory::freeCounted(record);
        record = nullptr;
    }
}

// The blocks of a module of this network; null for any other module.
inline ModuleBlocks* blocksOf(SR::Module* module)
{
    return dynamic_cast<ModuleBlocks*>(module);
}

// The pattern every module class follows. `Kinds` has bit k set for each
// block kind k the class owns; `Children` are the child classes in child
// order.
template <class Derived, const ModuleClassInfo& Info, uint8_t Kinds, class Base, class... Children>
class ModuleNode : public Base, public ModuleBlocks
{
public:
    static constexpr int32_t kNumChildren = int32_t(sizeof...(Children));
    static constexpr uint8_t kBlockKinds = Kinds;
    template <uint32_t K>
    using Block = typename BlockRecord<Derived, K>::type;

    // Keeps the wiring (null for none), makes the blocks and then the
    // children.
    explicit ModuleNode(MyNetworkDataAllocator& allocator, ModuleWiring* wiring = nullptr)
    {
        this->m_wiring = wiring;
        construct(allocator);
    }
    ~ModuleNode() override
    {
        destroyChildren();
        m_owner = nullptr;
        freeCountedRecord(m_api);
        freeCountedRecord(m_updatePackage);
        freeCountedRecord(m_feedbackPackage);
    }

    int32_t getNumChildren() const final { return kNumChildren; }
    SR::Module* getChild(int32_t i) const final
    {
        if constexpr (kNumChildren == 0)
            return nullptr;
        else
            return (i >= 0 && i < kNumChildren) ? m_children[i] : nullptr;
    }
    const char* getChildLabel(int32_t i) const final
    {
        return (i >= 0 && i < kNumChildren) ? Info.childNames[i] : nullptr;
    }
    SR::Module* getOwner() const final { return m_owner; }
    const char* getClassName() const final { return Info.className; }

    // Stores the owner and index, builds the junctions, then creates the
    // children (index -1: only the root has array children).
    void create(SR::Module* owner, int32_t index) override
    {
        m_owner = owner;
        SR::Module::create(owner, index);
        if (ModuleWiring* wiring = moduleWiring())
            wiring->create(this, owner);
        for (int32_t i = 0; i < kNumChildren; ++i)
            if (m_children[i])
                m_children[i]->create(this, -1);
        fillRecords(owner);
    }
    void clearBlocks() override
    {
        for (uint32_t k = 0; k < kNumBlockKinds; ++k)
            if (m_blocks[k])
                std::memset(m_blocks[k], 0, blockSize(k));
    }
    void setStartValues() override {}

    // The blocks in kind order, then the children. False at the first block
    // that does not fit (nothing of it written, nothing after it tried).
    bool saveState(KR::PhysicsSerialisationBuffer& buffer) override
    {
        return saveBlock<kBlockData>(buffer) && saveBlock<kBlockFeedbackInputs>(buffer)
               && saveBlock<kBlockInputs>(buffer) && saveBlock<kBlockUserInputs>(buffer)
               && saveBlock<kBlockFeedbackOutputs>(buffer) && saveBlock<kBlockOutputs>(buffer)
               && this->saveChildrenState(buffer);
    }
    // The same back. False at the first block the buffer cannot supply
    // (short, or a flag byte that is not 0 or 1); that block keeps its
    // contents.
    bool loadState(KR::PhysicsSerialisationBuffer& buffer) override
    {
        return loadBlock<kBlockData>(buffer) && loadBlock<kBlockFeedbackInputs>(buffer)
               && loadBlock<kBlockInputs>(buffer) && loadBlock<kBlockUserInputs>(buffer)
               && loadBlock<kBlockFeedbackOutputs>(buffer) && loadBlock<kBlockOutputs>(buffer)
               && this->loadChildrenState(buffer);
    }

    // The module logic's entry points; nothing until the class has logic.
    void update(float, KR::InstanceDebugInterface*) {}
    void feedback(float, KR::InstanceDebugInterface*) {}

    ModuleWiring* moduleWiring() const { return static_cast<ModuleWiring*>(this->m_wiring); }

    uint32_t getBlockSize(uint32_t kind) const final { return blockSize(kind); }
    template <uint32_t K>
    Block<K>* block() const
    {
        static_assert(Kinds & (1u << K), "the class has no block of this kind");
        return static_cast<Block<K>*>(m_blocks[K]);
    }

    static constexpr uint32_t blockSize(uint32_t kind)
    {
        constexpr uint32_t sizes[kNumBlockKinds] = {sizeOf<0>(), sizeOf<1>(), sizeOf<2>(),
                                                    sizeOf<3>(), sizeOf<4>(), sizeOf<5>()};
        return kind < kNumBlockKinds ? sizes[kind] : 0;
    }
    // Adds what this module and its subtree take from each area (each block
    // rounded up to 32 bytes).
    static void addAreaSizes(uint32_t sizes[kNumBlockKinds])
    {
        for (uint32_t k = 0; k < kNumBlockKinds; ++k)
            sizes[k] += QMP::Memory::alignUp(blockSize(k), 32u);
        (Children::addAreaSizes(sizes), ...);
    }

protected:
    // For the root, which sets up its allocator before it constructs.
    ModuleNode() = default;

    void construct(MyNetworkDataAllocator& allocator)
    {
        for (uint32_t k : kBlockOrder)
            if (k < kNumBlockKinds && (Kinds & (1u << k)))
            {
                m_blocks[k] = allocator.alloc(k, blockSize(k), 32);
                QMP_ASSERT(m_blocks[k], "data allocator area %u too small for %s", k, Info.className);
            }
        constructChildren(allocator, std::index_sequence_for<Children...>{});
        m_api = makeCountedRecord<ModuleAPIBase>();
        if constexpr (HasPackages<Derived>::value)
        {
            m_updatePackage = makeCountedRecord<ModuleUpdatePackage>();
            m_feedbackPackage = makeCountedRecord<ModuleFeedbackPackage>();
        }
    }

    // The API record from the blocks and the owner's record, then the
    // packages from the API record.
    void fillRecords(SR::Module* owner)
    {
        ModuleAPIBase api;
        api.data = m_blocks[kBlockData];
        api.inputs = m_blocks[kBlockInputs] ? m_blocks[kBlockInputs] : m_blocks[kBlockUserInputs];
        api.feedbackInputs = m_blocks[kBlockFeedbackInputs];
        api.owner = owner;
        const ModuleBlocks* ownerBlocks = owner ? dynamic_cast<const ModuleBlocks*>(owner) : nullptr;
        api.ownerAPI = ownerBlocks ? ownerBlocks->getAPIBase() : nullptr;
        if (m_api)
            *m_api = api;
        if (m_updatePackage)
        {
            static_cast<ModuleAPIBase&>(*m_updatePackage) = api;
            m_updatePackage->mutableData = m_blocks[kBlockData];
            m_updatePackage->outputs = m_blocks[kBlockOutputs];
        }
        if (m_feedbackPackage)
        {
            static_cast<ModuleAPIBase&>(*m_feedbackPackage) = api;
            m_feedbackPackage->mutableData = m_blocks[kBlockData];
            m_feedbackPackage->feedbackOutputs = m_blocks[kBlockFeedbackOutputs];
        }
    }

    // Last child first; each child's wiring goes before the child.
    void destroyChildren()
    {
        for (int32_t i = kNumChildren - 1; i >= 0; --i)
            destroyChild(i);
    }
    void destroyChild(int32_t i)
    {
        SR::Module* child = m_children[i];
        if (!child)
            return;
        if (ModuleWiring* wiring = wiringOf(child))
        {
            wiring->~ModuleWiring();
            QMP::Memory::freeCounted(wiring);
        }
        child->~Module();
        QMP::Memory::freeCounted(child);
        m_children[i] = nullptr;
    }

    template <size_t I>
    auto* child() const
    {
        using C = std::tuple_element_t<I, std::tuple<Children...>>;
        return static_cast<C*>(m_children[I]);
    }

    SR::Module* m_owner = nullptr;
    SR::Module* m_children[kNumChildren > 0 ? kNumChildren : 1] = {};

private:
    template <uint32_t K>
    static constexpr uint32_t sizeOf()
    {
        if constexpr ((Kinds & (1u << K)) != 0)
            return uint32_t(sizeof(Block<K>));
        else
            return 0;
    }
    template <uint32_t K>
    bool saveBlock(KR::PhysicsSerialisationBuffer& buffer) const
    {
        if constexpr ((Kinds & (1u << K)) != 0)
            return buffer.addValue(*static_cast<const Block<K>*>(m_blocks[K]));
        else
            return true;
    }
    template <uint32_t K>
    bool loadBlock(KR::PhysicsSerialisationBuffer& buffer)
    {
        if constexpr ((Kinds & (1u << K)) != 0)
            return buffer.getValue(*static_cast<Block<K>*>(m_blocks[K]));
        else
            return true;
    }
    template <size_t... I>
    void constructChildren(MyNetworkDataAllocator& allocator, std::index_sequence<I...>)
    {
        (makeChild<I>(allocator), ...);
    }
    template <size_t I>
    void makeChild(MyNetworkDataAllocator& allocator)
    {
        using C = std::tuple_element_t<I, std::tuple<Children...>>;
        using W = typename WiringFor<Derived, int32_t(I)>::type;
        // An incomplete AllWiringsDeclared here means Network/AllWirings.h is
        // missing where the tree is built.
        static_assert(sizeof(std::conditional_t<I == 0, AllWiringsDeclared, AllWiringsDeclared>) > 0);
        ModuleWiring* wiring = nullptr;
        if constexpr (!std::is_void_v<W>)
        {
            void* memory = QMP::Memory::allocateCounted(sizeof(W), 16);
            QMP_ASSERT(memory, "out of memory for the wiring of %s", Info.childNames[I]);
            wiring = memory ? new (memory) W() : nullptr;
        }
        void* memory = QMP::Memory::allocateCounted(sizeof(C), 16);
        QMP_ASSERT(memory, "out of memory for module %s", Info.childClassNames[I]);
        if (!memory && wiring)
        {
            wiring->~ModuleWiring();
            QMP::Memory::freeCounted(wiring);
            wiring = nullptr;
        }
        m_children[I] = memory ? new (memory) C(allocator, wiring) : nullptr;
    }
    static ModuleWiring* wiringOf(SR::Module* module) { return static_cast<ModuleWiring*>(module->getWiring()); }
};

// clang-format off
#include "QMBipedBehaviours/Network/ModuleClasses.inc"
// clang-format on

// The root: owns the data allocator, makes the whole tree, numbers it in
// depth-first pre-order (itself 0, each module before its children, children
// in child order), keeps one enable entry per module and runs every module's
// update and feedback in one fixed order.
class MyNetwork final
    : public ModuleNode<MyNetwork, moduleinfo::kMyNetwork, 0x01, SR::RootModule, CharacteristicsBehaviourInterface, SomatraRagdollBehaviourInterface, EyesBehaviourInterface, ArmsBraceBehaviourInterface, ArmsPlacementBehaviourInterface, HeadDodgeBehaviourInterface, ReachForBodyBehaviourInterface, ReachForWorldBehaviourInterface, AnimateBehaviourInterface, BalanceBehaviourInterface, BalancePoserBehaviourInterface, ProtectBehaviourInterface, HazardAwarenessBehaviourInterface, ObserveBehaviourInterface, IdleAwakeBehaviourInterface, LookBehaviourInterface, HeadAvoidBehaviourInterface, ShieldBehaviourInterface, HoldBehaviourInterface, HoldActionBehaviourInterface, FreeFallBehaviourInterface, ArmsWindmillBehaviourInterface, LegsPedalBehaviourInterface, ShieldActionBehaviourInterface, WritheBehaviourInterface, RandomLook, HazardManagement, BalanceManagement, EnvironmentAwareness, BodyFrame, BodySection, BodySection, Arm, Arm, Head, Leg, Leg, Spine, ApplyImpulse, SceneProbes>
{
public:
    static constexpr uint32_t kNumModules = 113;

    // The random seed from the wall clock.
    MyNetwork();
    // A given seed, so that a run can be repeated.
    explicit MyNetwork(uint32_t randomSeed);
    ~MyNetwork() override;

    // Creates the children, passing 0 and 1 to the array elements.
    void create(SR::Module* owner, int32_t index) override;
    // The entry: MyNetworkData from the character's body (its scales,
    // gravity, spine frame, limb set-up and the network's default gains),
    // the body-wide limits, and clears limbPresent for the limbs the body
    // lacks.
    void setStartValues() override;

    // The update pass, then each limb module's winning control (or the
    // default control) handed to the body's limb.
    void runUpdateStep(float dt) override;
    // The body measured into the limb modules' limb states, then the
    // feedback pass.
    void runFeedbackStep(float dt) override;
    void bindLimbs() override;
    SR::RootModule::DataAllocator* getDataAllocator() override { return &m_dataAllocator; }
    void runUpdatePass(float dt) override;
    void runFeedbackPass(float dt) override;

    MyNetworkDataAllocator& dataAllocator() { return m_dataAllocator; }
    MyNetworkData* data() const { return block<kBlockData>(); }
    // The limb set-up of MyNetworkData from a body definition: counts,
    // indices, the reference ends and lengths; with the runtime body also the
    // chain lengths and the body's limb processing order (heads, arms,
    // spines, legs).
    void bindLimbsFrom(const SR::BodyDef& body, SR::Body* runtimeBody = nullptr);
    // The entry's values from a body (the limb set-up included).
    void enterBody(SR::Body& body);
    // What the entry and every feedback step take from the body afresh:
    // spine frame, character height, gravity and the up and down directions.
    void refreshBodyState(const SR::Body& body);

    // What the update step gathers from one limb module's outputs.
    struct LimbRequest
    {
        const LimbControl* control = nullptr; // null or importance 0: the default control
        float importance = 0.0f;
        const EndConstraintControl* endConstraint = nullptr;
        float endConstraintImportance = 0.0f;
        float releaseRequest = 0.0f;
        float endJointWeight = 1.0f; // the runtime limb's grip on its end joint
    };
    // The hand-over half of the update step, over the limb slots (0, 1 arms,
    // 2 head, 3, 4 legs, 5 spine) with the Characteristics modifiers.
    void applyLimbRequests(SR::Body& body, const LimbRequest (&requests)[6], const BodyControlModifiers& modifiers);
    // The wake check of the update step: an active behaviour other than
    // Animate and SomatraRagdoll, the ragdoll interface's flag or the
    // animate interface's pose flag (each with a weight above 0).
    bool keepsRigAwake(const SR::Character& character) const;
    // The body lean correction of the update step: the body's support offset
    // from the body frame's centre-of-mass offset, and the spine as the
    // body's reference limb.
    void correctBodyLean(SR::Body& body);
    // The measuring half of the feedback step.
    void measureLimbs(SR::Body& body, float dt);
    // A body section's nearest-contact query (0 upper body, 1 lower body):
    // a direction with a weight; the answer is the contact summary of the
    // section's touching limb part whose normal lies nearest the direction,
    // its weight 1 once written. Nothing is written while no part touches.
    struct SectionContact
    {
        QMP::Vector3 request;
        float requestWeight = 0.0f;
        LimbContact contact;
        float contactWeight = 0.0f;
    };
    SectionContact& sectionContact(int32_t section) { return m_sectionContacts[section & 1]; }
    // The feedback step's answer to the sections' queries whose weight is
    // above 0.
    void findSectionContacts(SR::Body& body, float dt);
    // Null to stop tracing.
    void setPassTrace(PassTrace* trace) { m_trace = trace; }
    // The shared turn counter of the scene probes; a network nobody shares
    // one with uses its own.
    void setSceneProbeTurns(SceneProbeTurns* turns) { m_sceneProbeTurns = turns ? turns : &m_ownSceneProbeTurns; }
    SceneProbeTurns& sceneProbeTurns() const { return *m_sceneProbeTurns; }
    SR::RootModule::EnableRecord& enableEntry(int32_t moduleId) { return m_enables[moduleId]; }

    CharacteristicsBehaviourInterface* characteristicsBehaviourInterface() const { return child<0>(); }
    SomatraRagdollBehaviourInterface* somatraRagdollBehaviourInterface() const { return child<1>(); }
    EyesBehaviourInterface* eyesBehaviourInterface() const { return child<2>(); }
    ArmsBraceBehaviourInterface* armsBraceBehaviourInterface() const { return child<3>(); }
    ArmsPlacementBehaviourInterface* armsPlacementBehaviourInterface() const { return child<4>(); }
    HeadDodgeBehaviourInterface* headDodgeBehaviourInterface() const { return child<5>(); }
    ReachForBodyBehaviourInterface* reachForBodyBehaviourInterface() const { return child<6>(); }
    ReachForWorldBehaviourInterface* reachForWorldBehaviourInterface() const { return child<7>(); }
    AnimateBehaviourInterface* animateBehaviourInterface() const { return child<8>(); }
    BalanceBehaviourInterface* balanceBehaviourInterface() const { return child<9>(); }
    BalancePoserBehaviourInterface* balancePoserBehaviourInterface() const { return child<10>(); }
    ProtectBehaviourInterface* protectBehaviourInterface() const { return child<11>(); }
    HazardAwarenessBehaviourInterface* hazardAwarenessBehaviourInterface() const { return child<12>(); }
    ObserveBehaviourInterface* observeBehaviourInterface() const { return child<13>(); }
    IdleAwakeBehaviourInterface* idleAwakeBehaviourInterface() const { return child<14>(); }
    LookBehaviourInterface* lookBehaviourInterface() const { return child<15>(); }
    HeadAvoidBehaviourInterface* headAvoidBehaviourInterface() const { return child<16>(); }
    ShieldBehaviourInterface* shieldBehaviourInterface() const { return child<17>(); }
    HoldBehaviourInterface* holdBehaviourInterface() const { return child<18>(); }
    HoldActionBehaviourInterface* holdActionBehaviourInterface() const { return child<19>(); }
    FreeFallBehaviourInterface* freeFallBehaviourInterface() const { return child<20>(); }
    ArmsWindmillBehaviourInterface* armsWindmillBehaviourInterface() const { return child<21>(); }
    LegsPedalBehaviourInterface* legsPedalBehaviourInterface() const { return child<22>(); }
    ShieldActionBehaviourInterface* shieldActionBehaviourInterface() const { return child<23>(); }
    WritheBehaviourInterface* writheBehaviourInterface() const { return child<24>(); }
    RandomLook* randomLook() const { return child<25>(); }
    HazardManagement* hazardManagement() const { return child<26>(); }
    BalanceManagement* balanceManagement() const { return child<27>(); }
    EnvironmentAwareness* environmentAwareness() const { return child<28>(); }
    BodyFrame* bodyFrame() const { return child<29>(); }
    BodySection* upperBody() const { return child<30>(); }
    BodySection* lowerBody() const { return child<31>(); }
    // Element i of an array child; i must be below the array's length.
    Arm* arms(int32_t i) const { return static_cast<Arm*>(m_children[32 + i]); }
    Head* heads(int32_t i) const { return static_cast<Head*>(m_children[34 + i]); }
    Leg* legs(int32_t i) const { return static_cast<Leg*>(m_children[35 + i]); }
    Spine* spines(int32_t i) const { return static_cast<Spine*>(m_children[37 + i]); }
    ApplyImpulse* applyImpulse() const { return child<38>(); }
    SceneProbes* sceneProbes() const { return child<39>(); }

private:
    void build();
    void numberModules(SR::Module* module, uint32_t& next);
    bool on(int32_t id) const { return m_enables[id].count != 0 && m_enables[id].allowed; }
    void traceCall(int32_t id, PassCall call)
    {
        if (m_trace)
            m_trace->onPassCall(id, call);
    }
    template <class M> M* moduleAt(int32_t id) const { return static_cast<M*>(m_moduleTable[id]); }
    template <class M> void update(int32_t id, float dt);
    template <class M> void feedback(int32_t id, float dt);
    template <class M> void combineInputs(int32_t id);
    template <class M> void combineOutputs(int32_t id);
    template <class M> void combineFeedbackInputs(int32_t id);
    template <class M> void combineFeedbackOutputs(int32_t id);
    void updateArm(int32_t id, float dt);
    void feedbackArm(int32_t id, float dt);
    void updateLeg(int32_t id, float dt);
    void feedbackLeg(int32_t id, float dt);
    template <class Section> void updateSection(int32_t id, float dt);
    template <class Section> void feedbackSection(int32_t id, float dt);

    MyNetworkDataAllocator m_dataAllocator;
    SR::Module** m_moduleTable = nullptr;
    SR::RootModule::EnableRecord* m_enables = nullptr;
    PassTrace* m_trace = nullptr;
    SceneProbeTurns m_ownSceneProbeTurns;
    SceneProbeTurns* m_sceneProbeTurns = &m_ownSceneProbeTurns;
    SectionContact m_sectionContacts[2];
};

} // namespace QMBipedBehaviours

