/*
 * Runs a cut-scene figure made of an animation network, one scene instance and a joint mapping
 * that carries the network's pose onto the model. Create builds the three in that dependency
 * order, and Destroy releases them. Each frame Update advances the network and poses the model,
 * then Render places and draws it. The hip lookup and the draw routine are static so that NISTumbo
 * can use them with its own instance.
 */
#include "NIS/NISCharacter.h"

#include "AnimNetworkIdsMentor.h"
#include "AnimNetworkInstance.h"
#include "Renderable/RenderObject/GameRenderJointMapping.h"
#include "Shadow/RenderShadow.h"
#include "Tav3dDatabase.h"
#include "Tav3dInstance.h"
#include "Tav3dMaterialsRenderManager.h"
#include "Tav3dShadow.h"
#include "TavDebug.h"
#include "TavMemory.h"

#include <cstring>

namespace {

constexpr const char* kShadowVariant = "ShadowMapping";
constexpr const char* kHipBone = "Hip";
constexpr int32_t kShadowMap = 1;

TavMemoryId& MemoryId()
{
    // Built on first use, so it does not depend on the order in which static objects of other
    // sources are initialised.
    static TavMemoryId s_id("NISCharacter");
    return s_id;
}

} // namespace

NISCharacter::NISCharacter(AnimNetworkDef* definition, Tav3dInstance* instance)
    : Character(definition, 0, 0), m_instance(instance)
{
}

// Frees the mapping only. The scene instance is released by Destroy, which is why a figure must
// end there.
NISCharacter::~NISCharacter()
{
    GameRenderJointMapping::Destroy(m_mapping);
}

NISCharacter* NISCharacter::Create(AnimNetworkDef* definition, Tav3dDatabase* database)
{
    // The scene is looked up before the instance is requested, so a null database and a model
    // without the scene both end in the message below.
    Tav3dInstance* instance =
        database && database->FindScene(kSceneName) ? database->CreateInstance(&MemoryId(), kSceneName, 0) : nullptr;
    if (!instance) {
        TavDebug::Printf("NISCharacter: the model has no \"%s\" scene; no figure\n", kSceneName);
        return nullptr;
    }
    auto* character = new NISCharacter(definition, instance);
    // The mapping only reads the skeleton's joint names and order, which
    // every instance of the scene shares.
    Tav3dInstance* names = database->CreateInstance(&MemoryId(), kSceneName, 0);
    // The mapping is made after the character because it needs the character's network instance. A
    // second, temporary instance supplies the joint names and is destroyed as soon as the mapping
    // exists.
    character->m_mapping = GameRenderJointMapping::Create(character->GetNetworkInstance(), database, names);
    Tav3dInstance::Destroy(names);
    return character;
}

void NISCharacter::Destroy(NISCharacter* character)
{
    if (!character)
        return;
    Tav3dInstance::Destroy(character->m_instance);
    // Cleared so that nothing run during the character's own destruction can reach the freed
    // instance.
    character->m_instance = nullptr;
    Character::Destroy(character);
}

void NISCharacter::SetInitialNetworkState()
{
    AnimNetworkInstance* instance = GetNetworkInstance();
    const uint16_t machine = AnimNetworkIds::MentorNode_mainNetwork;
    if (!instance || machine == AnimNetworkIds::kMissingNodeID)
        return;
    // The same id is passed as machine and as target state.
    instance->ResetStateMachineState(machine, machine);
    instance->Update();
}

void NISCharacter::Update(float dt)
{
    // Character::UpdateIfTimePassed would call this very function again: the
    // figure's frame hook is its whole frame.
    UpdatePrePhysics(dt);
    UpdatePostPhysics(dt);
    // Posing comes after both halves of the update so that the model gets this frame's pose.
    // Without a network the model keeps the pose it has.
    if (const AnimNetworkInstance* network = GetNetworkInstance())
        GameRenderJointMapping::Apply(m_mapping, m_instance, *network);
}

void NISCharacter::SetControlParameter(uint16_t node, float value)
{
    if (AnimNetworkInstance* network = GetNetworkInstance(); network && node != AnimNetworkIds::kMissingNodeID)
        network->SetControlParameterFloat(node, value);
}

void NISCharacter::Render()
{
    RenderInstance(m_instance, m_transform, kShadowMap);
}

void NISCharacter::GetHipPosition(float out[4]) const
{
    HipOf(*this, out);
}

void NISCharacter::SetTransform(const float matrix[16])
{
    // The size is taken from the member because the array parameter is really a pointer. The
    // caller must supply all 16 floats.
    std::memcpy(&m_transform.rows[0][0], matrix, sizeof(m_transform.rows));
    // The shadow pass draws the instance before the figure is drawn.
    if (m_instance)
        m_instance->worldMatrix = m_transform;
}

void NISCharacter::HipOf(const Character& character, float out[4])
{
    // The default point is written first, so each early return leaves out fully set.
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    const AnimNetworkInstance* network = character.GetNetworkInstance();
    QMP::Vector3 hip;
    if (!network || !network->GetJointWorldPose(kHipBone, &hip, nullptr))
        return;
    out[0] = hip.x;
    out[1] = hip.y;
    out[2] = hip.z;
}

void NISCharacter::RenderInstance(Tav3dInstance* instance, const TavMatrix& placement, int32_t shadowMap)
{
    if (!instance)
        return;
    // The world matrix must be in place before the render transform is derived from it.
    instance->worldMatrix = placement;
    instance->UpdateRenderTransform();
    Tav3dMaterialsRenderManager::SelectMethodVariant(kShadowVariant, 0);
    RenderShadow::SetShadowMapIndex(shadowMap);
    Tav3dShadow::SetActive(RenderShadow::GetShadowSet());
    instance->Render(0, Tav3dInstance::kOpaque | Tav3dInstance::kTranslucent);
    // The shadow set is switched off again so that later draws do not inherit it. The method
    // variant and the shadow map index stay as set here.
    Tav3dShadow::SetActive(nullptr);
}
