/*
 * Builds a tree of control modules, binds it to a character's body and steps it in two passes.
 * build() reserves the data areas, constructs the modules and numbers them depth first; the pass
 * lists hard-code those numbers as ids, so child order and lists must change together.
 * setStartValues() fills the root's data from the body and disallows limbs it lacks.
 * runUpdatePass() goes from the behaviour interfaces through management and body sections to the
 * limbs, and runFeedbackPass() broadly goes back. A parent whose on() test fails takes its
 * children out of the pass too.
 */
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/AllWirings.h"
#include "QMBipedBehaviours/Network/Blocks.h"

#include "QMBipedBehaviours/Network/NetworkBodyState.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Character.h"
#include "SR/Limb.h"

#include <algorithm>
#include <limits>
#include <new>

namespace QMBipedBehaviours {

// ---------------------------------------------------------------------------
// MyNetworkDataAllocator

bool MyNetworkDataAllocator::init(const uint32_t sizes[kNumBlockKinds])
{
    // Releasing first makes a second init() start from null areas and zero use counts, which the
    // loop below relies on: it sets sizes and areas but not m_used.
    term();
    for (uint32_t kind : kBlockOrder)
    {
        // Sizes are rounded up to whole 128-byte units, so a request for 130 bytes reserves 256. A
        // kind with size 0 keeps a null area, and alloc() then returns null for it.
        const uint32_t size = QMP::Memory::alignUp(sizes[kind], 128u);
        if (size == 0)
            continue;
        m_areas[kind] = static_cast<uint8_t*>(QMP::Memory::allocateCounted(size, 128));
        if (!m_areas[kind])
        {
            // One failed area gives back those already reserved, so the allocator ends up either
            // fully set up or empty.
            term();
            return false;
        }
        m_sizes[kind] = size;
        // A network that is saved before it is first cleared saves zeros,
        // not what the platform allocator left there.
        std::memset(m_areas[kind], 0, size);
    }
    return true;
}

// Hands out memory by moving a per-kind mark forward; single blocks are not given back, the whole
// area goes in term(). Returns null for an unknown kind, a kind with no area, or a request that
// does not fit, and leaves the mark where it was.
void* MyNetworkDataAllocator::alloc(uint32_t kind, uint32_t size, uint32_t alignment)
{
    if (kind >= kNumBlockKinds || !m_areas[kind])
        return nullptr;
    const uint32_t offset = QMP::Memory::alignUp(m_used[kind], alignment);
    // Comparing against the space left, rather than adding offset and size, keeps a huge size from
    // wrapping round. In a 128-byte area with 20 bytes used and alignment 16, offset is 32, so 96
    // bytes still fit and 100 are refused.
    if (offset > m_sizes[kind] || size > m_sizes[kind] - offset)
        return nullptr;
    m_used[kind] = offset + size;
    return m_areas[kind] + offset;
}

// Zeroes the contents but leaves m_used alone, so blocks already handed out keep their addresses
// and simply read as zero.
void MyNetworkDataAllocator::clear(uint32_t kind)
{
    if (kind < kNumBlockKinds && m_areas[kind])
        std::memset(m_areas[kind], 0, m_sizes[kind]);
}

void MyNetworkDataAllocator::term()
{
    for (uint32_t kind = 0; kind < kNumBlockKinds; ++kind)
    {
        QMP::Memory::freeCounted(m_areas[kind]);
        m_areas[kind] = nullptr;
        m_used[kind] = 0;
        m_sizes[kind] = 0;
    }
}

// ---------------------------------------------------------------------------
// MyNetwork: construction

MyNetwork::MyNetwork()
{
    build();
}

MyNetwork::MyNetwork(uint32_t randomSeed)
{
    // The seed is in place before build() constructs the modules.
    setSeed(randomSeed);
    build();
}

// Shared by both constructors. The areas must be sized and reserved before construct(), which
// takes its blocks from them. If memory runs out the function returns early, and where m_enables
// is still null both passes return at once.
void MyNetwork::build()
{
    uint32_t sizes[kNumBlockKinds] = {};
    addAreaSizes(sizes);
    const bool areas = m_dataAllocator.init(sizes);
    QMP_ASSERT(areas, "out of memory for the network's data areas");
    if (!areas)
        return;
    construct(m_dataAllocator);

    m_moduleTable = static_cast<SR::Module**>(QMP::Memory::allocateCounted(kNumModules * sizeof(SR::Module*), 16));
    m_enables = static_cast<SR::RootModule::EnableRecord*>(
        QMP::Memory::allocateCounted(kNumModules * sizeof(SR::RootModule::EnableRecord), 16));
    QMP_ASSERT(m_moduleTable && m_enables, "out of memory for the network's module tables");
    if (!m_moduleTable || !m_enables)
        return;
    for (uint32_t i = 0; i < kNumModules; ++i)
    {
        m_moduleTable[i] = nullptr;
        // The table is raw memory, so the records are constructed in place before anything reads
        // or assigns them.
        new (&m_enables[i]) SR::RootModule::EnableRecord();
    }
    uint32_t next = 0;
    numberModules(this, next);
    // numberModules() stops at kNumModules, so this catches a tree with too few modules; a surplus
    // module would get no number rather than overrun the table.
    QMP_ASSERT(next == kNumModules, "the network has %u modules, not %u", next, kNumModules);
    setModuleTable(m_moduleTable, m_enables, kNumModules);
}

// Walks the tree parent first, then each child's whole subtree, so a module's descendants hold the
// ids right after its own. The first arm is 52 and its 13 children take 53 to 65, which puts the
// second arm at 66. Inserting a module shifts the ids of those after it, along with the constants
// and pass lists that use them. A null child takes no number.
void MyNetwork::numberModules(SR::Module* module, uint32_t& next)
{
    if (!module || next >= kNumModules)
        return;
    module->setNetworkIndex(int32_t(next));
    m_moduleTable[next++] = module;
    const int32_t n = module->getNumChildren();
    for (int32_t i = 0; i < n; ++i)
        numberModules(module->getChild(i), next);
}

MyNetwork::~MyNetwork()
{
    // Last child first, except that the elements of an array go in element
    // order.
    static constexpr int32_t kOrder[kNumChildren] = {39, 38, 37, 35, 36, 34, 32, 33, 31, 30, 29, 28, 27, 26,
                                                     25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12,
                                                     11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};
    // Children go before the tables and data areas below, because they were constructed on that
    // memory.
    for (int32_t i : kOrder)
        destroyChild(i);
    // The base class lets go of the tables before they are freed.
    setModuleTable(nullptr, nullptr, 0);
    freeCountedRecord(m_api);
    freeCountedRecord(m_updatePackage);
    freeCountedRecord(m_feedbackPackage);
    QMP::Memory::freeCounted(m_moduleTable);
    QMP::Memory::freeCounted(m_enables);
    m_moduleTable = nullptr;
    m_enables = nullptr;
    m_dataAllocator.term();
}

void MyNetwork::create(SR::Module*, int32_t index)
{
    // The root has no parent, so the first argument is ignored and null is passed on. The children
    // are then created with this network as their parent.
    SR::Module::create(nullptr, index);
    for (int32_t i = 0; i < kNumChildren; ++i)
    {
        // Limb modules get their element number within their kind and the others get -1. Slots 32
        // and 33 are the two arms, 34 the head, 35 and 36 the legs and 37 the spine.
        int32_t childIndex = -1;
        if (i == 32 || i == 34 || i == 35 || i == 37)
            childIndex = 0;
        else if (i == 33 || i == 36)
            childIndex = 1;
        if (m_children[i])
            m_children[i]->create(this, childIndex);
    }
    // The root's API record holds only its data.
    if (m_api)
    {
        *m_api = ModuleAPIBase();
        m_api->data = data();
    }
}

// ---------------------------------------------------------------------------
// MyNetwork: limbs

namespace {
// Ids of the limb modules in the depth-first numbering, the same values runUpdatePass() and
// runFeedbackPass() use.
constexpr int32_t kArmIds[2] = {52, 66};
constexpr int32_t kHeadId = 80;
constexpr int32_t kLegIds[2] = {87, 96};
constexpr int32_t kSpineId = 105;

// Gives null when the character, its body or the body's definition is absent, so callers need a
// single test.
const SR::BodyDef* bodyDefinitionOf(const SR::Character* character)
{
    const SR::Body* body = character ? character->getBody() : nullptr;
    return body ? body->getDefinition() : nullptr;
}

// The body limb index of each network limb of a kind: the kind's first
// limb's index plus the element index, or -1 for an element the body lacks.
template <size_t N>
void limbIndices(int32_t (&out)[N], int32_t first, uint32_t count)
{
    // With first = 4 and count = 1, a pair becomes {4, -1}; with first = -1, both are -1. A count
    // above N is cut off at N.
    for (uint32_t i = 0; i < N; ++i)
        out[i] = (first >= 0 && i < count) ? first + int32_t(i) : -1;
}
} // namespace

// Copies limb counts, indices and reference poses from the definition into the root's data. With a
// runtime body it also measures chain lengths and writes the order for gravity compensation; with
// null those two stay as they were.
void MyNetwork::bindLimbsFrom(const SR::BodyDef& body, SR::Body* runtimeBody)
{
    MyNetworkData* d = data();
    if (!d)
        return;
    d->numArms = body.m_numArms;
    d->numHeads = body.m_numHeads;
    d->numLegs = body.m_numLegs;
    d->numSpines = body.m_numSpines;
    // Just the first limb of each kind is looked up by name. The others are taken to follow it
    // directly, so a second arm is expected at the index after "Arm_0".
    d->firstArmLimbIndex = body.getLimbIndexFromName("Arm_0", 0);
    d->firstHeadLimbIndex = body.getLimbIndexFromName("Head_0", 0);
    d->firstLegLimbIndex = body.getLimbIndexFromName("Leg_0", 0);
    d->firstSpineLimbIndex = body.getLimbIndexFromName("Spine_0", 0);
    limbIndices(d->armLimbIndices, d->firstArmLimbIndex, d->numArms);
    limbIndices(d->headLimbIndices, d->firstHeadLimbIndex, d->numHeads);
    limbIndices(d->legLimbIndices, d->firstLegLimbIndex, d->numLegs);
    limbIndices(d->spineLimbIndices, d->firstSpineLimbIndex, d->numSpines);

    // Heads, arms, spines, legs: the order the body processes its limbs in.
    struct Kind
    {
        const int32_t* indices;
        uint32_t count;
        uint32_t firstSlot;
    };
    // The per-limb arrays use fixed slots whatever the processing order: arms 0 and 1, head 2,
    // legs 3 and 4, spine 5. The counts here are slots to visit, and a limb the body lacks shows
    // up as a negative index and is skipped.
    const Kind kinds[4] = {{d->headLimbIndices, 1, 2}, {d->armLimbIndices, 2, 0}, {d->spineLimbIndices, 1, 5},
                           {d->legLimbIndices, 2, 3}};
    SR::GravityCompensation* compensation = runtimeBody ? runtimeBody->getGravityCompensation() : nullptr;
    // Counts bound limbs rather than slots, so limbOrder has no gaps: with a head and one arm, the
    // spine goes to position 2.
    uint32_t ordered = 0;
    for (const Kind& kind : kinds)
        for (uint32_t i = 0; i < kind.count; ++i)
        {
            const int32_t index = kind.indices[i];
            // A name the definition holds at an index past its limbs (or a
            // count larger than the limbs that follow) binds nothing.
            if (index < 0 || uint32_t(index) >= body.getNumLimbs())
                continue;
            const uint32_t slot = kind.firstSlot + i;
            const SR::LimbDef* limb = body.getLimbDef(uint32_t(index));
            d->defaultPoseEndsRelativeToRoot[slot] = limb->getReferenceEndTransform();
            d->secondaryEndsRelativeToRoot[slot] = limb->getDefaultEndTransform();
            d->limbDefinitionValues[slot] = limb->getReferenceLength();
            if (!runtimeBody)
                continue;
            if (const SR::Limb* runtimeLimb = runtimeBody->getLimb(index))
                d->chainLengths[slot] = runtimeLimb->calculateChainLength();
            if (ordered < SR::GravityCompensation::kMaxLimbs)
                compensation->limbOrder[ordered++] = uint32_t(index);
        }
}

// Binds through the character's current body. Without a body or a definition it changes nothing.
void MyNetwork::bindLimbs()
{
    const SR::Character* character = getCharacter();
    SR::Body* body = character ? character->getBody() : nullptr;
    if (const SR::BodyDef* definition = bodyDefinitionOf(character))
        bindLimbsFrom(*definition, body);
}

// Recomputes what follows from the body's pose and gravity: the spine frame and the down and up
// directions. It reads firstSpineLimbIndex and the body lengths from the data, so both must have
// been filled in first, as enterBody() does.
void MyNetwork::refreshBodyState(const SR::Body& body)
{
    MyNetworkData* d = data();
    if (!d)
        return;
    QMP::Matrix34 spineRoot, spineEnd;
    // Without a spine limb, both transforms keep their default-constructed values and the frame is
    // computed from those.
    if (const SR::Limb* spine = body.getLimb(d->firstSpineLimbIndex))
    {
        spineRoot = spine->m_rootTransform;
        spineEnd = spine->m_endTransform;
    }
    QMP::Matrix34 frame;
    float height = 0.0f;
    computeSpineFrame(frame, height, bodyLengthsOf(*d)[2], spineRoot, spineEnd);
    setSpineFrame(*d, frame, height);

    d->gravity = body.getEffectiveGravity();
    d->gravity.w = 0.0f;
    d->gravityMagnitude = d->gravity.magnitude();
    // The test guards the division. Gravity of (0, -9.81, 0) gives magnitude 9.81, direction (0,
    // -1, 0) and, further down, up (0, 1, 0).
    if (d->gravityMagnitude > 0.0f)
        d->gravityDirection = d->gravity * (1.0f / d->gravityMagnitude);
    else
    {
        // No gravity: "down" runs along the spine from its end to its root.
        QMP::Vector3 down = spineRoot.translation - spineEnd.translation;
        const float length = down.magnitude();
        // A spine whose end lies on its root has no direction to normalise, so a length below the
        // smallest normal float falls back to the x axis, which makes up (-1, 0, 0).
        d->gravityDirection = length >= std::numeric_limits<float>::min() ? down * (1.0f / length)
                                                                          : QMP::Vector3{1.0f, 0.0f, 0.0f};
    }
    d->gravityDirection.w = 0.0f;
    d->upDirection = d->gravityDirection * -1.0f;
    d->upDirection.w = 0.0f;
}

// Loads the root's data from a body and sets that body's stiffness limits. The order matters:
// lengths and limb indices come before refreshBodyState(), which reads them, and the pose averages
// come after bindLimbsFrom(), which fills their slots. Without data or a definition, nothing is
// touched, the body's limits included.
void MyNetwork::enterBody(SR::Body& body)
{
    MyNetworkData* d = data();
    const SR::BodyDef* definition = body.getDefinition();
    if (!d || !definition)
        return;
    d->totalMass = body.m_mass;
    d->bodyValue = body.m_furtherWord;
    float* lengths = bodyLengthsOf(*d);
    for (uint32_t i = 0; i < 4; ++i)
        lengths[i] = definition->getBodyLength(i);
    bindLimbsFrom(*definition, &body);
    refreshBodyState(body);
    d->timeScale = body.getTimeScale();
    d->lengthScale = body.getLengthScale();
    d->massScale = body.getMassScale();

    // Arms start at slot 0 and legs at slot 3. The definition's count may exceed the two slots a
    // kind has, hence the cap; with one arm, slot 0 alone is averaged.
    averageTransform(d->averageArmDefaultPose, &d->defaultPoseEndsRelativeToRoot[0], std::min(d->numArms, 2u));
    averageTransform(d->averageLegDefaultPose, &d->defaultPoseEndsRelativeToRoot[3], std::min(d->numLegs, 2u));
    SR::GravityCompensation* compensation = body.getGravityCompensation();
    for (uint32_t i = 0; i < 2; ++i)
    {
        // A missing leg has index -1, and the sign test has to come before the unsigned comparison
        // for that to be plain.
        const int32_t leg = d->legLimbIndices[i];
        if (leg >= 0 && uint32_t(leg) < compensation->numLimbs && compensation->limbData)
            compensation->limbData[leg].supportGroup = 1;
    }

    // The body-wide limits: the stiffest drive the network may ask for and
    // the one the joint-limit pass scales its soft limits by.
    const float T = d->timeScale;
    // T must not be zero. At T = 1 the limit is 32 and the soft-limit scale 10; at T = 0.5 they
    // double to 64 and 20.
    body.m_maxStiffness = 32.0f / T;
    body.m_softLimitStiffnessScale = 10.0f / T;

    d->defaultStrength = 16.0f / T;
    d->defaultDampingRatio = 1.0f;
    d->defaultCompensation = 9.0f;
    d->fallbackDamping = 10.0f / T;
    d->fallbackCompensation = 0.0f;
    d->fallbackStiffness = 0.0f;
    // Works out to 32 / T, the same as the body's m_maxStiffness set above, so the two should
    // change together. At T = 1 the default strength is 16, its maximum 32 and the minimum
    // stiffness 4.
    d->maxStrength = 2.0f * d->defaultStrength;
    d->minStiffness = 0.25f * d->defaultStrength;
    d->smallValue = 0.0001f;
}

void MyNetwork::setStartValues()
{
    // Enabling the root clears its data, so every field is written again.
    const SR::Character* character = getCharacter();
    if (SR::Body* body = character ? character->getBody() : nullptr)
        enterBody(*body);
    else
        bindLimbs();
    const MyNetworkData* d = data();
    if (!d || !m_enables)
        return;
    // Disallowing the limb's own module is enough to silence its behaviours, since updateArm(),
    // feedbackArm() and their leg, head and spine counterparts test that id first. A one-armed
    // body keeps 52 and loses 66. The flag is just lowered here, not raised again for a limb that
    // is present.
    for (uint32_t i = 0; i < 2; ++i)
        if (i >= d->numArms)
            m_enables[kArmIds[i]].allowed = 0;
    if (d->numHeads == 0)
        m_enables[kHeadId].allowed = 0;
    for (uint32_t i = 0; i < 2; ++i)
        if (i >= d->numLegs)
            m_enables[kLegIds[i]].allowed = 0;
    if (d->numSpines == 0)
        m_enables[kSpineId].allowed = 0;
}

// ---------------------------------------------------------------------------
// MyNetwork: the passes

template <class M>
void MyNetwork::update(int32_t id, float dt)
{
    // The trace comes before the call, so a recorded sequence shows the order in which modules
    // start. M must be the class of the module numbered id, as it selects which update() runs;
    // this holds for the five templates below as well.
    traceCall(id, PassCall::update);
    moduleAt<M>(id)->update(dt, getDebugInterface());
}

template <class M>
void MyNetwork::feedback(int32_t id, float dt)
{
    traceCall(id, PassCall::feedback);
    moduleAt<M>(id)->feedback(dt, getDebugInterface());
}

template <class M>
void MyNetwork::combineInputs(int32_t id)
{
    traceCall(id, PassCall::combineInputs);
    M* module = moduleAt<M>(id);
    // A module may have no wiring. The call is still traced, and its inputs are left as they are.
    if (ModuleWiring* wiring = module->moduleWiring())
        wiring->combineInputs(module);
}

template <class M>
void MyNetwork::combineOutputs(int32_t id)
{
    traceCall(id, PassCall::combineOutputs);
    M* module = moduleAt<M>(id);
    if (ModuleWiring* wiring = module->moduleWiring())
        wiring->combineOutputs(module);
}

template <class M>
void MyNetwork::combineFeedbackInputs(int32_t id)
{
    traceCall(id, PassCall::combineFeedbackInputs);
    M* module = moduleAt<M>(id);
    if (ModuleWiring* wiring = module->moduleWiring())
        wiring->combineFeedbackInputs(module);
}

template <class M>
void MyNetwork::combineFeedbackOutputs(int32_t id)
{
    traceCall(id, PassCall::combineFeedbackOutputs);
    M* module = moduleAt<M>(id);
    if (ModuleWiring* wiring = module->moduleWiring())
        wiring->combineFeedbackOutputs(module);
}

// Shorthands for the pass lists: each checks the module's enable entry.
#define QMBB_UPDATE(M, id)                                                                                            \
    if (on(id))                                                                                                        \
        update<M>(id, dt);
// Inputs are combined first so that update() works on values gathered in this pass. The macros use
// a local named dt and expand to a complete if statement, which is why the lists carry no
// semicolons.
#define QMBB_INPUTS_UPDATE(M, id)                                                                                     \
    if (on(id))                                                                                                        \
    {                                                                                                                  \
        combineInputs<M>(id);                                                                                          \
        update<M>(id, dt);                                                                                             \
    }
#define QMBB_FEEDBACK(M, id)                                                                                          \
    if (on(id))                                                                                                        \
        feedback<M>(id, dt);
#define QMBB_INPUTS_FEEDBACK(M, id)                                                                                   \
    if (on(id))                                                                                                        \
    {                                                                                                                  \
        combineFeedbackInputs<M>(id);                                                                                  \
        feedback<M>(id, dt);                                                                                           \
    }

// Runs one arm, where a is the id of its root module and the offsets follow the numbering. The arm
// goes first, then its children, and combineOutputs() comes last, once they have produced their
// results.
void MyNetwork::updateArm(int32_t a, float dt)
{
    if (!on(a))
        return;
    combineInputs<Arm>(a);
    update<Arm>(a, dt);
    // The order is not that of the ids: hold (+2), reach for world (+9) and support (+4) are held
    // back to the end, so they run after the other arm behaviours of the same step.
    QMBB_INPUTS_UPDATE(ArmGrab, a + 1)
    QMBB_INPUTS_UPDATE(ArmBrace, a + 3)
    QMBB_INPUTS_UPDATE(ArmStep, a + 5)
    QMBB_INPUTS_UPDATE(ArmSpin, a + 6)
    QMBB_INPUTS_UPDATE(ArmSwing, a + 7)
    QMBB_INPUTS_UPDATE(ArmReachForBodyPart, a + 8)
    QMBB_INPUTS_UPDATE(ArmPlacement, a + 10)
    QMBB_INPUTS_UPDATE(ArmPose, a + 11)
    QMBB_INPUTS_UPDATE(ArmReachReaction, a + 12)
    QMBB_INPUTS_UPDATE(ArmWrithe, a + 13)
    QMBB_INPUTS_UPDATE(ArmHold, a + 2)
    QMBB_INPUTS_UPDATE(ArmReachForWorld, a + 9)
    QMBB_INPUTS_UPDATE(ArmSupport, a + 4)
    combineOutputs<Arm>(a);
}

// Same shape as updateArm(), but the eight children run in id order. The second leg starts at 96
// because the first takes 87 to 95.
void MyNetwork::updateLeg(int32_t l, float dt)
{
    if (!on(l))
        return;
    combineInputs<Leg>(l);
    update<Leg>(l, dt);
    QMBB_INPUTS_UPDATE(LegBrace, l + 1)
    QMBB_INPUTS_UPDATE(LegSupport, l + 2)
    QMBB_INPUTS_UPDATE(LegStep, l + 3)
    QMBB_INPUTS_UPDATE(LegSwing, l + 4)
    QMBB_INPUTS_UPDATE(LegPose, l + 5)
    QMBB_INPUTS_UPDATE(LegSpin, l + 6)
    QMBB_INPUTS_UPDATE(LegReachReaction, l + 7)
    QMBB_INPUTS_UPDATE(LegWrithe, l + 8)
    combineOutputs<Leg>(l);
}

template <class Section>
void MyNetwork::updateSection(int32_t s, float dt)
{
    if (!on(s))
        return;
    combineInputs<Section>(s);
    update<Section>(s, dt);
    // BraceChooser has no input step here; its inputs are combined in feedbackSection() instead.
    QMBB_INPUTS_UPDATE(RotateCore, s + 1)
    QMBB_INPUTS_UPDATE(PositionCore, s + 2)
    QMBB_UPDATE(BraceChooser, s + 3)
    combineOutputs<Section>(s);
}

// One step of the downward pass. Call order is the data order: a module sees this step's results
// from those listed above it and the previous ones from those below. The root, id 0, is not in the
// list.
void MyNetwork::runUpdatePass(float dt)
{
    if (!m_enables)
        return;
    // The behaviour interfaces, update only (the balance interface on its
    // own after them).
    QMBB_UPDATE(CharacteristicsBehaviourInterface, 1)
    QMBB_UPDATE(SomatraRagdollBehaviourInterface, 2)
    QMBB_UPDATE(EyesBehaviourInterface, 3)
    QMBB_UPDATE(ArmsBraceBehaviourInterface, 4)
    QMBB_UPDATE(ArmsPlacementBehaviourInterface, 5)
    QMBB_UPDATE(HeadDodgeBehaviourInterface, 6)
    QMBB_UPDATE(ReachForBodyBehaviourInterface, 7)
    QMBB_UPDATE(ReachForWorldBehaviourInterface, 8)
    QMBB_UPDATE(AnimateBehaviourInterface, 9)
    QMBB_UPDATE(BalancePoserBehaviourInterface, 11)
    QMBB_UPDATE(ProtectBehaviourInterface, 12)
    QMBB_UPDATE(HazardAwarenessBehaviourInterface, 13)
    QMBB_UPDATE(ObserveBehaviourInterface, 14)
    QMBB_UPDATE(IdleAwakeBehaviourInterface, 15)
    QMBB_UPDATE(LookBehaviourInterface, 16)
    QMBB_UPDATE(HeadAvoidBehaviourInterface, 17)
    QMBB_UPDATE(ShieldBehaviourInterface, 18)
    QMBB_UPDATE(HoldBehaviourInterface, 19)
    QMBB_UPDATE(HoldActionBehaviourInterface, 20)
    QMBB_UPDATE(FreeFallBehaviourInterface, 21)
    QMBB_UPDATE(ArmsWindmillBehaviourInterface, 22)
    QMBB_UPDATE(LegsPedalBehaviourInterface, 23)
    QMBB_UPDATE(ShieldActionBehaviourInterface, 24)
    QMBB_UPDATE(WritheBehaviourInterface, 25)

    if (on(10))
    {
        // Unlike the interfaces above, this one has its inputs and outputs combined, so it runs
        // once they have updated.
        combineInputs<BalanceBehaviourInterface>(10);
        update<BalanceBehaviourInterface>(10, dt);
        combineOutputs<BalanceBehaviourInterface>(10);
    }

    QMBB_INPUTS_UPDATE(RandomLook, 26)

    if (on(27))
    {
        update<HazardManagement>(27, dt);
        // Detection (28) runs first and Grab (29) is delayed until the hazard, free-fall and
        // impact modules have run.
        QMBB_INPUTS_UPDATE(GrabDetection, 28)
        QMBB_INPUTS_UPDATE(HazardResponse, 30)
        QMBB_INPUTS_UPDATE(FreeFallManagement, 31)
        QMBB_INPUTS_UPDATE(ImpactPredictor, 32)
        QMBB_INPUTS_UPDATE(Grab, 29)
        QMBB_INPUTS_UPDATE(ShieldManagement, 33)
        combineOutputs<HazardManagement>(27);
    }

    if (on(34))
    {
        combineInputs<BalanceManagement>(34);
        update<BalanceManagement>(34, dt);
        if (on(35))
        {
            // StaticBalance has its outputs combined at once, before SteppingBalance and
            // BalancePoser gather their inputs.
            combineInputs<StaticBalance>(35);
            update<StaticBalance>(35, dt);
            combineOutputs<StaticBalance>(35);
        }
        QMBB_INPUTS_UPDATE(SteppingBalance, 36)
        QMBB_INPUTS_UPDATE(BalancePoser, 37)
        combineOutputs<BalanceManagement>(34);
    }

    // ApplyImpulse has one of the highest ids, 111, yet runs here, ahead of the body frame,
    // sections and limbs.
    QMBB_INPUTS_UPDATE(EnvironmentAwareness, 38)
    QMBB_INPUTS_UPDATE(ApplyImpulse, 111)

    if (on(39))
    {
        combineInputs<BodyFrame>(39);
        update<BodyFrame>(39, dt);
        QMBB_INPUTS_UPDATE(BodyBalance, 40)
        QMBB_UPDATE(SupportPolygon, 41)
        QMBB_INPUTS_UPDATE(ReachForBody, 42)
        QMBB_INPUTS_UPDATE(BalanceAssistant, 43)
        combineOutputs<BodyFrame>(39);
    }

    // Two sections of four modules each, 44 to 47 and 48 to 51, share one function.
    updateSection<BodySection>(44, dt);
    updateSection<BodySection>(48, dt);

    if (on(80))
    {
        // HeadPoint (84) runs after the other head behaviours, and SpineControl (108) likewise
        // closes the spine's group below.
        combineInputs<Head>(80);
        update<Head>(80, dt);
        QMBB_INPUTS_UPDATE(HeadEyes, 81)
        QMBB_INPUTS_UPDATE(HeadAvoid, 82)
        QMBB_INPUTS_UPDATE(HeadDodge, 83)
        QMBB_INPUTS_UPDATE(HeadSupport, 85)
        QMBB_INPUTS_UPDATE(HeadPose, 86)
        QMBB_INPUTS_UPDATE(HeadPoint, 84)
        combineOutputs<Head>(80);
    }

    updateArm(52, dt);
    updateArm(66, dt);
    updateLeg(87, dt);
    updateLeg(96, dt);

    if (on(105))
    {
        combineInputs<Spine>(105);
        update<Spine>(105, dt);
        QMBB_INPUTS_UPDATE(SpineSupport, 106)
        QMBB_INPUTS_UPDATE(SpinePose, 107)
        QMBB_INPUTS_UPDATE(SpineReachReaction, 109)
        QMBB_INPUTS_UPDATE(SpineWrithe, 110)
        QMBB_INPUTS_UPDATE(SpineControl, 108)
        combineOutputs<Spine>(105);
    }

    QMBB_INPUTS_UPDATE(SceneProbes, 112)
}

// The arm's own feedback comes before its children's, and no outputs are combined afterwards.
// ArmReachForBodyPart and ArmGrab are the two that gather feedback inputs, and ArmGrab waits until
// the others have run.
void MyNetwork::feedbackArm(int32_t a, float dt)
{
    if (!on(a))
        return;
    feedback<Arm>(a, dt);
    QMBB_FEEDBACK(ArmHold, a + 2)
    QMBB_FEEDBACK(ArmBrace, a + 3)
    QMBB_FEEDBACK(ArmSupport, a + 4)
    QMBB_FEEDBACK(ArmStep, a + 5)
    QMBB_FEEDBACK(ArmSpin, a + 6)
    QMBB_FEEDBACK(ArmSwing, a + 7)
    QMBB_INPUTS_FEEDBACK(ArmReachForBodyPart, a + 8)
    QMBB_FEEDBACK(ArmReachForWorld, a + 9)
    QMBB_FEEDBACK(ArmPlacement, a + 10)
    QMBB_FEEDBACK(ArmPose, a + 11)
    QMBB_FEEDBACK(ArmReachReaction, a + 12)
    QMBB_FEEDBACK(ArmWrithe, a + 13)
    QMBB_INPUTS_FEEDBACK(ArmGrab, a + 1)
}

void MyNetwork::feedbackLeg(int32_t l, float dt)
{
    if (!on(l))
        return;
    feedback<Leg>(l, dt);
    QMBB_FEEDBACK(LegBrace, l + 1)
    QMBB_FEEDBACK(LegSupport, l + 2)
    QMBB_FEEDBACK(LegStep, l + 3)
    QMBB_FEEDBACK(LegSwing, l + 4)
    QMBB_FEEDBACK(LegPose, l + 5)
    QMBB_FEEDBACK(LegSpin, l + 6)
    QMBB_FEEDBACK(LegReachReaction, l + 7)
    QMBB_FEEDBACK(LegWrithe, l + 8)
}

template <class Section>
void MyNetwork::feedbackSection(int32_t s, float dt)
{
    if (!on(s))
        return;
    // Sections, unlike limbs, combine both feedback inputs and outputs: the outputs come last,
    // after the three children have given their feedback.
    combineFeedbackInputs<Section>(s);
    feedback<Section>(s, dt);
    QMBB_INPUTS_FEEDBACK(RotateCore, s + 1)
    QMBB_INPUTS_FEEDBACK(PositionCore, s + 2)
    QMBB_INPUTS_FEEDBACK(BraceChooser, s + 3)
    combineFeedbackOutputs<Section>(s);
}

// One step of the upward pass. Limbs come first, then the body frame and sections, then
// management, and most interfaces that gather feedback inputs follow the modules below them.
// Moving an entry up makes it read the previous step's values from whatever it has overtaken.
void MyNetwork::runFeedbackPass(float dt)
{
    if (!m_enables)
        return;
    // These interfaces combine no feedback inputs, so they need not wait for the limbs.
    QMBB_FEEDBACK(CharacteristicsBehaviourInterface, 1)
    QMBB_FEEDBACK(SomatraRagdollBehaviourInterface, 2)
    QMBB_FEEDBACK(ArmsBraceBehaviourInterface, 4)
    QMBB_FEEDBACK(ArmsPlacementBehaviourInterface, 5)
    QMBB_FEEDBACK(HeadDodgeBehaviourInterface, 6)
    QMBB_FEEDBACK(AnimateBehaviourInterface, 9)
    QMBB_FEEDBACK(LookBehaviourInterface, 16)
    QMBB_FEEDBACK(HeadAvoidBehaviourInterface, 17)
    QMBB_FEEDBACK(WritheBehaviourInterface, 25)

    feedbackArm(52, dt);
    feedbackArm(66, dt);

    if (on(80))
    {
        feedback<Head>(80, dt);
        QMBB_FEEDBACK(HeadEyes, 81)
        QMBB_FEEDBACK(HeadAvoid, 82)
        QMBB_FEEDBACK(HeadDodge, 83)
        QMBB_FEEDBACK(HeadPoint, 84)
        QMBB_FEEDBACK(HeadSupport, 85)
        QMBB_FEEDBACK(HeadPose, 86)
    }

    feedbackLeg(87, dt);
    feedbackLeg(96, dt);

    if (on(105))
    {
        feedback<Spine>(105, dt);
        QMBB_INPUTS_FEEDBACK(SpineSupport, 106)
        QMBB_FEEDBACK(SpinePose, 107)
        QMBB_FEEDBACK(SpineControl, 108)
        QMBB_FEEDBACK(SpineReachReaction, 109)
        QMBB_FEEDBACK(SpineWrithe, 110)
    }

    QMBB_FEEDBACK(ApplyImpulse, 111)
    QMBB_FEEDBACK(SceneProbes, 112)

    QMBB_INPUTS_FEEDBACK(EyesBehaviourInterface, 3)
    QMBB_INPUTS_FEEDBACK(ReachForWorldBehaviourInterface, 8)
    QMBB_INPUTS_FEEDBACK(ArmsWindmillBehaviourInterface, 22)
    QMBB_INPUTS_FEEDBACK(LegsPedalBehaviourInterface, 23)
    QMBB_INPUTS_FEEDBACK(EnvironmentAwareness, 38)

    if (on(39))
    {
        combineFeedbackInputs<BodyFrame>(39);
        feedback<BodyFrame>(39, dt);
        QMBB_INPUTS_FEEDBACK(SupportPolygon, 41)
        QMBB_INPUTS_FEEDBACK(ReachForBody, 42)
        QMBB_INPUTS_FEEDBACK(BalanceAssistant, 43)
        if (on(40))
        {
            // BodyBalance is left until its siblings have run, the reverse of its place in the
            // update pass, and its outputs are combined before those of its parent, BodyFrame.
            combineFeedbackInputs<BodyBalance>(40);
            feedback<BodyBalance>(40, dt);
            combineFeedbackOutputs<BodyBalance>(40);
        }
        combineFeedbackOutputs<BodyFrame>(39);
    }

    feedbackSection<BodySection>(44, dt);
    feedbackSection<BodySection>(48, dt);

    QMBB_INPUTS_FEEDBACK(ReachForBodyBehaviourInterface, 7)
    QMBB_INPUTS_FEEDBACK(BalancePoserBehaviourInterface, 11)
    QMBB_INPUTS_FEEDBACK(ObserveBehaviourInterface, 14)
    QMBB_INPUTS_FEEDBACK(IdleAwakeBehaviourInterface, 15)
    QMBB_INPUTS_FEEDBACK(RandomLook, 26)

    if (on(27))
    {
        // The children run in a different order from the update pass: ImpactPredictor goes first
        // and GrabDetection, first there, goes last.
        combineFeedbackInputs<HazardManagement>(27);
        feedback<HazardManagement>(27, dt);
        QMBB_INPUTS_FEEDBACK(ImpactPredictor, 32)
        QMBB_INPUTS_FEEDBACK(ShieldManagement, 33)
        QMBB_INPUTS_FEEDBACK(Grab, 29)
        QMBB_INPUTS_FEEDBACK(HazardResponse, 30)
        QMBB_INPUTS_FEEDBACK(FreeFallManagement, 31)
        QMBB_INPUTS_FEEDBACK(GrabDetection, 28)
    }

    if (on(34))
    {
        combineFeedbackInputs<BalanceManagement>(34);
        feedback<BalanceManagement>(34, dt);
        QMBB_INPUTS_FEEDBACK(StaticBalance, 35)
        QMBB_INPUTS_FEEDBACK(SteppingBalance, 36)
        QMBB_FEEDBACK(BalancePoser, 37)
    }

    // The remaining interfaces come after hazard and balance management have given their feedback.
    // Id 13 is written out because it also combines outputs.
    QMBB_INPUTS_FEEDBACK(BalanceBehaviourInterface, 10)
    QMBB_INPUTS_FEEDBACK(ProtectBehaviourInterface, 12)
    if (on(13))
    {
        combineFeedbackInputs<HazardAwarenessBehaviourInterface>(13);
        feedback<HazardAwarenessBehaviourInterface>(13, dt);
        combineFeedbackOutputs<HazardAwarenessBehaviourInterface>(13);
    }
    QMBB_INPUTS_FEEDBACK(ShieldBehaviourInterface, 18)
    QMBB_INPUTS_FEEDBACK(HoldBehaviourInterface, 19)
    QMBB_INPUTS_FEEDBACK(HoldActionBehaviourInterface, 20)
    QMBB_INPUTS_FEEDBACK(FreeFallBehaviourInterface, 21)
    QMBB_INPUTS_FEEDBACK(ShieldActionBehaviourInterface, 24)
}

#undef QMBB_UPDATE
#undef QMBB_INPUTS_UPDATE
#undef QMBB_FEEDBACK
#undef QMBB_INPUTS_FEEDBACK

} // namespace QMBipedBehaviours
