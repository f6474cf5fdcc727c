#include "GameBalloonWiring.h"

#include "Balloon/Balloon.h"
#include "Camera/Camera.h"
#include "CameraUtilities.h"
#include "Character/CharacterEntity.h"
#include "Character/Tumbo/Tumbo.h"
#include "Character/Tumbo/TumboRadar.h"
#include "DynamicObject/DynamicObjectSpecification.h"
#include "Entity/Physics/PhysicsEntity.h"
#include "GameWorld.h"
#include "Interactions/InteractionList.h"
#include "InventoryManager.h"
#include "ProfileManager.h"
#include "ShoppingInventory.h"
#include "ShoppingItem.h"
#include "SubScreenInventory.h"
#include "UserProfile.h"
#include "VFX/RenderParticle.h"

#include "TavDevice.h"

#include "SR/Body.h"
#include "SR/Character.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "platform/physics/RigidBody.h"

namespace pp = platform::physics;

namespace {

Tumbo* Player()
{
    return dynamic_cast<Tumbo*>(GameWorld::GetPlayerCharacter());
}

const SR::Body* PlayerBody()
{
    const Tumbo* tumbo = Player();
    const SR::Character* behaviour = tumbo ? tumbo->GetSomatraCharacter() : nullptr;
    return behaviour ? behaviour->getBody() : nullptr;
}

pp::RigidActor* PartActor(const char* name)
{
    const SR::Body* body = PlayerBody();
    const KR::PhysicsRig* rig = body ? body->getPhysicsRig() : nullptr;
    if (!rig || !rig->getDef() || !name)
        return nullptr;
    const int32_t index = rig->getDef()->getPartIndexFromName(name, false);
    return index >= 0 ? body->getPhysicsRigPartActor(index) : nullptr;
}

float BodyMass()
{
    const SR::Body* body = PlayerBody();
    const KR::PhysicsRig* rig = body ? body->getPhysicsRig() : nullptr;
    if (!rig || !rig->getDef())
        return 0.0f;
    float mass = 0.0f;
    for (uint32_t i = 0; i < rig->getDef()->getNumParts(); ++i)
        if (pp::RigidActor* actor = body->getPhysicsRigPartActor(static_cast<int32_t>(i)))
            if (actor->isRigidBody())
                mass += static_cast<pp::RigidBody*>(actor)->mass();
    return mass;
}

InventoryManager* Inventory()
{
    UserProfile* profile = ProfileManager::GetProfile();
    return profile ? profile->inventory : nullptr;
}

} // namespace

void GameBalloonWiring::Install()
{
    BalloonHooks hooks;
    hooks.character = []() -> const void* { return GameWorld::GetPlayerCharacter(); };
    hooks.characterPartActor = PartActor;
    hooks.characterPosition = [](float out[3]) {
        const CharacterEntity* character = CharacterEntity::GetWorldEntity();
        if (!character)
            return false;
        const QMP::Vector3 p = character->GetPosition();
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
        return true;
    };
    hooks.characterMass = BodyMass;
    hooks.isCharacterLink = [](const pp::RigidActor* actor) {
        const CharacterEntity* character = CharacterEntity::GetWorldEntity();
        int32_t limb = 0;
        int32_t part = 0;
        return actor && actor->kind() == pp::ActorKind::Link && character && character->GetCharacter() &&
               character->GetCharacter()->FindBodyPart(nullptr, actor, &limb, &part);
    };
    hooks.antigravity = [] {
        const Tumbo* tumbo = Player();
        return tumbo && tumbo->GetConsumableTimeLeft(Tumbo::kConsumableAntigravity) > 0.0f;
    };
    hooks.isCharacterInteracted = [] {
        const CharacterEntity* character = CharacterEntity::GetWorldEntity();
        return character && InteractionList::IsObjectInteracted(character);
    };
    hooks.isObjectInteracted = [](const DynamicObject* object) { return InteractionList::IsObjectInteracted(object); };
    hooks.getControlParameter = [](const char* name) {
        const Tumbo* tumbo = Player();
        return tumbo ? tumbo->GetControlParameterByName(name) : 0.0f;
    };
    hooks.setControlParameter = [](const char* name, float value) {
        if (Tumbo* tumbo = Player())
            tumbo->SetControlParameterByName(name, value);
    };
    hooks.broadcastRequest = [](const char* name) {
        if (Tumbo* tumbo = Player())
            tumbo->SendRequest(name);
    };
    hooks.isNetworkFlagSet = [](int32_t flag) {
        const Tumbo* tumbo = Player();
        return tumbo && flag >= 0 && tumbo->HasFlag(0, static_cast<uint32_t>(flag));
    };
    hooks.requestDrive = [](uint32_t bits) {
        if (Tumbo* tumbo = Player())
            tumbo->GetDriveStateMachine().Request(bits);
    };
    hooks.setRadarTracked = [](const DynamicObject* balloon, bool on) {
        Entity* entity = const_cast<DynamicObject*>(balloon);
        TumboRadar::SetObjectTracked(entity, on);
        TumboRadar::SetObjectIgnored(entity, on);
    };
    hooks.characterTied = [](const float position[3]) {
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const float at[4] = {position[0], position[1], position[2], 1.0f};
        GameRenderParticle::Emit(6, white, at, 1.0f, 2.0f, true);
    };
    hooks.worldToScreen = [](const float world[3], float out[2]) {
        Vector4 pixels;
        if (!CameraUtilities::WorldToScreenPixels(CameraUtilities::GetMainCamera(),
                                                  Vector4(world[0], world[1], world[2], 1.0f), &pixels))
            return false;
        out[0] = pixels.x;
        out[1] = pixels.y;
        return true;
    };
    hooks.screenSize = [](float out[2]) {
        out[0] = static_cast<float>(TavDevice::GetScreenWidth());
        out[1] = static_cast<float>(TavDevice::GetScreenHeight());
        return out[0] > 0.0f && out[1] > 0.0f;
    };
    hooks.cameraPosition = [](float out[3]) {
        const Camera* camera = CameraUtilities::GetMainCamera();
        if (!camera)
            return false;
        out[0] = camera->position.x;
        out[1] = camera->position.y;
        out[2] = camera->position.z;
        return true;
    };
    hooks.viewProjection = [](float out[16], float viewport[2]) {
        const Camera* camera = CameraUtilities::GetMainCamera();
        if (!camera)
            return false;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                out[r * 4 + c] = camera->viewProjection.rows[r][c];
        viewport[0] = camera->viewportWidth;
        viewport[1] = camera->viewportHeight;
        return true;
    };
    hooks.inventoryCount = [](const char* name) {
        InventoryManager* inventory = Inventory();
        return inventory ? inventory->GetItemCount(TavStringT(name), false) : 0;
    };
    hooks.removeFromInventory = [](const char* name) {
        if (InventoryManager* inventory = Inventory())
            inventory->RemoveItemFromInventory(TavStringT(name), 1);
    };
    hooks.inventoryInteractiveOpen = SubScreenInventory::InteractiveOpen;
    hooks.inventoryEndInteractive = SubScreenInventory::EndInteractiveMode;
    hooks.shopItemId = [](const char* name) -> const char* {
        const ShoppingItem* item = ShoppingInventory::GetItem(name);
        return item ? item->identifier.CStr() : "";
    };
    Balloon::InstallHooks(hooks);
    Balloon::InitialiseBalloons();
    GameWorld::SetBeforePhysicsStep(Balloon::UpdateAll);
}

void GameBalloonWiring::Remove()
{
    GameWorld::SetBeforePhysicsStep(nullptr);
    Balloon::InstallHooks({});
}

int32_t GameBalloonWiring::CarryCrate()
{
    const CharacterEntity* character = CharacterEntity::GetWorldEntity();
    QMP::Vector3 base(0.0f, 0.0f, 0.0f, 0.0f);
    if (character)
        base = character->GetPosition();
    const float at[3] = {base.x - 1.5f, 0.3f, base.z};
    DynamicObject* crate = DynamicObject::CreateFromSpecification(kCarriedCrateSpec, at, nullptr);
    PhysicsEntity* physics = crate ? crate->GetPhysics() : nullptr;
    if (!physics || !physics->GetRootActorRecord())
        return 0;
    int32_t tied = 0;
    for (int i = 0; i < 3; ++i) {
        const pp::Vec3 knot{at[0] + 0.25f * static_cast<float>(i - 1), at[1] + 1.2f, at[2]};
        Balloon* balloon = Balloon::Create(Balloon::kSpecPath, pp::Transform(knot), i);
        if (!balloon)
            break;
        balloon->SetInflation(1.0f);
        balloon->Activate();
        if (balloon->AttachToObject(physics->GetRootActorRecord(), pp::Vec3{at[0], at[1] + 0.2f, at[2]}, crate))
            ++tied;
    }
    return tied;
}

void GameBalloonWiring::BalloonsToHands()
{
    Balloon::SetCurrentType(Balloon::GetCurrentType() < 0 ? 0 : Balloon::GetCurrentType());
    Balloon::SpawnForCharacter(0, -1.0f);
    Balloon::SpawnForCharacter(1, -1.0f);
}
