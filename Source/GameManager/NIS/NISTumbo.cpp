/*
 * Runs the Tumbo's cut-scene figure, which plays its own network on its own scene instance but
 * borrows the joint mapping and uniform colours of the world Tumbo. Create builds it,
 * SetInitialState supplies the ids that SetInitialNetworkState needs, and Update then advances the
 * network, poses the model and enlarges the pupils. Render dresses the materials before handing
 * the draw to NISCharacter. The mapping override is shared by all these figures.
 */
#include "NIS/NISTumbo.h"

#include "NIS/NISCharacter.h"

#include "AnimNetworkIdsBumbloTumboNIS.h"
#include "AnimNetworkInstance.h"
#include "CharacterUniform.h"
#include "Renderable/RenderObject/GameRenderCharacter.h"
#include "Renderable/RenderObject/GameRenderJointMapping.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dSkeleton.h"
#include "TavDebug.h"
#include "TavMemory.h"


#include <cstring>

namespace {

constexpr const char* kPupils[] = {"lf_pupilScale", "rt_pupilScale"};
// NISCharacter draws its figures on map 1, so the two kinds of figure use different maps.
constexpr int32_t kShadowMap = 0;
// The skeleton joint's flag that keeps its own scale over the pose's.
constexpr int32_t kScaleOverride = 0x2;

// Not owned: whoever sets it must keep the mapping alive until the override is cleared or
// replaced.
const GameRenderJointMapping* g_mappingOverride = nullptr;

TavMemoryId& MemoryId()
{
    static TavMemoryId s_id("KardavoTumbo");
    return s_id;
}

// Looked up at each use and not stored in the figure, because the character renderer's mapping can
// change with the suit.
const GameRenderJointMapping* TumboJointMapping()
{
    return g_mappingOverride ? g_mappingOverride : GameRenderCharacter::GetJointMapping();
}

} // namespace

NISTumbo::NISTumbo(AnimNetworkDef* definition, uint32_t flags, Tav3dInstance* instance)
    : Character(definition, 0, flags), m_instance(instance)
{
    // These copies are the colours Render falls back on when no player uniform exists at draw
    // time. Without a uniform here, they keep their default values.
    if (const CharacterUniform* uniform = CharacterUniform::GetPlayerUniform()) {
        m_suit = uniform->GetSuit();
        m_belt = uniform->GetBelt();
        m_headband = uniform->GetHeadband();
    }
}

// No mapping is built, unlike in NISCharacter::Create; the parameter order also differs, with the
// database first.
NISTumbo* NISTumbo::Create(Tav3dDatabase* database, AnimNetworkDef* definition, uint32_t flags)
{
    const char* scene = NISCharacter::kSceneName;
    Tav3dInstance* instance =
        database && database->FindScene(scene) ? database->CreateInstance(&MemoryId(), scene, 0) : nullptr;
    if (!instance) {
        TavDebug::Printf("NISTumbo: the model has no \"%s\" scene; no figure\n", scene);
        return nullptr;
    }
    return new NISTumbo(definition, flags, instance);
}

void NISTumbo::Destroy(NISTumbo* tumbo)
{
    if (!tumbo)
        return;
    // The instance goes before the character, and its pointer is cleared so that the character's
    // destruction cannot reach it.
    Tav3dInstance::Destroy(tumbo->m_instance);
    tumbo->m_instance = nullptr;
    Character::Destroy(tumbo);
}

void NISTumbo::SetInitialNetworkState()
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    // One id alone is not enough: a machine without a target, or a target without a machine,
    // leaves the network untouched.
    if (!instance || m_initialStateMachineNode == kNoNode || m_initialTargetState == kNoNode)
        return;
    instance->ResetStateMachineState(m_initialStateMachineNode, m_initialTargetState);
    instance->Update();
}

void NISTumbo::Update(float dt)
{
    // As for NISCharacter: this is the frame hook, so the engine's
    // UpdateIfTimePassed would come back here.
    UpdatePrePhysics(dt);
    UpdatePostPhysics(dt);
    const AnimNetworkInstance* network = GetNetworkInstance();
    // The network has already advanced by now, so a figure without an instance still animates and
    // can still report its hip.
    if (!m_instance)
        return;
    // Posing comes before the pupils so that their enlarged scale is the last one written.
    if (network)
        GameRenderJointMapping::Apply(TumboJointMapping(), m_instance, *network);
    Tav3dSkeletonInstance* skeleton = m_instance->skeletonInstance;
    if (!skeleton)
        return;
    for (const char* name : kPupils) {
        const int32_t index = skeleton->FindJoint(name);
        // A model may have one pupil joint, both or neither; a missing one is skipped and the
        // other still scaled.
        if (index < 0 || index >= static_cast<int32_t>(skeleton->joints.size()))
            continue;
        Tav3dJointInstance& joint = skeleton->joints[static_cast<size_t>(index)];
        joint.scale[0] = kPupilScale[0];
        joint.scale[1] = kPupilScale[1];
        joint.scale[2] = kPupilScale[2];
        joint.scale[3] = 0.0f;
        // The flag is added with OR to keep the joint's other flags. Without it the pose's scale
        // would win over the values just written.
        joint.flags |= kScaleOverride;
    }
    // World transforms are derived again after the scales change, otherwise the enlarged pupils
    // would not reach the drawn model this frame.
    skeleton->UpdateWorldTransforms();
}

void NISTumbo::SetControlParameter(float value)
{
    AnimNetworkInstance* network = GetNetworkInstance();
    const uint16_t start = AnimNetworkIds::BumbloTumboNISNode_ControlParameters_startAnim;
    if (network && start != AnimNetworkIds::kMissingNodeID)
        network->SetControlParameterFloat(start, value);
}

void NISTumbo::SetControlParameters(float start, float end)
{
    // The two parameters are checked separately, so a network that lacks one still receives the
    // other.
    SetControlParameter(start);
    AnimNetworkInstance* network = GetNetworkInstance();
    const uint16_t node = AnimNetworkIds::BumbloTumboNISNode_ControlParameters_endAnim;
    if (network && node != AnimNetworkIds::kMissingNodeID)
        network->SetControlParameterFloat(node, end);
}

void NISTumbo::Render()
{
    if (!m_instance)
        return;
    // The live uniform, not the copies: a change of customisation shows.
    SuitCustomisation record;
    // The record only points at the colours, in the live uniform or in this figure, so it must not
    // outlive this call. The fallback branch leaves the outfit at the record's default.
    if (const CharacterUniform* uniform = CharacterUniform::GetPlayerUniform()) {
        record.suit = &uniform->GetSuit();
        record.belt = &uniform->GetBelt();
        record.headband = &uniform->GetHeadband();
        record.outfit = uniform->GetAppliedOutfit();
    } else {
        record.suit = &m_suit;
        record.belt = &m_belt;
        record.headband = &m_headband;
    }
    InstanceSuitMaterials materials(*m_instance);
    // The materials must be dressed before the draw below. They are set on each Render, so no
    // change notice is needed.
    GameRenderCharacter::SetupSuitMaterials(materials, record);
    NISCharacter::RenderInstance(m_instance, m_transform, kShadowMap);
}

void NISTumbo::GetHipPosition(float out[4]) const
{
    // Reads the network's pose, not the model's, so the placement given to SetTransform is not
    // applied here.
    NISCharacter::HipOf(*this, out);
}

void NISTumbo::SetTransform(const float matrix[16])
{
    // Copies 16 floats, the size of the matrix member; the placement is kept for Render as well.
    std::memcpy(&m_transform.rows[0][0], matrix, sizeof(m_transform.rows));
    // The shadow pass draws the instance before the figure is drawn.
    if (m_instance)
        m_instance->worldMatrix = m_transform;
}

void NISTumbo::SetJointMappingOverride(const GameRenderJointMapping* mapping)
{
    // Null returns all figures to the character renderer's mapping from their next Update on.
    g_mappingOverride = mapping;
}
