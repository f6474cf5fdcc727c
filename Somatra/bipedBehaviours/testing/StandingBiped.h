#pragma once

// The game's biped (content/characters/biped.json, written by the character
// tools) as a behaviour character of the biped network on the Bullet-backed
// physics: its bundle generated, located and registered as a host would,
// its articulated ragdoll standing on a 40 m ground whose top is y = 0, the
// behaviour plug-in's access and contact feedback installed, every part
// driven by the behaviour node. `step` runs one frame as the engine does:
// the character's pre-step (module update and body step), the physics step,
// the character's post-step (body post-step and feedback). `push` and
// `lift` are for the tests that push the standing body or drop it.
//
// Free of the test framework, so that benchmarks build on it too: `create`
// answers false with a reason.

#include "AssetWriter.h"
#include "BipedDescription.h"
#include "BipedGenerator.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Network/Library.h"

#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/NetworkDef.h"
#include "KR/SimpleBundleReader.h"
#include "PhysX3/KinetraPhysX3Filtering.h"
#include "PhysX3/PhysicsRigPhysX3Articulation.h"
#include "PhysX3/PhysicsScenePhysX3.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Character.h"
#include "SR/ContactFeedback.h"
#include "SR/RigPhysicsAccess.h"
#include "SR/RigPhysicsAccessPhysX3.h"

#include "platform/physics/Articulation.h"
#include "platform/physics/Geometry.h"
#include "platform/physics/Material.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include <yajl/yajl_tree.h>

#ifndef SOMATRA_CHARACTER_CONTENT_DIR
#error "SOMATRA_CHARACTER_CONTENT_DIR names the folder of the character descriptions"
#endif

namespace standingbiped {

namespace pp = platform::physics;
using Rig = KR::PhysicsRigPhysX3Articulation;

inline bool readCharacter(const char* name, KinetraTools::BipedDescription& out, std::string& error)
{
    std::ifstream in(std::string(SOMATRA_CHARACTER_CONTENT_DIR) + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return KinetraTools::readBipedDescription(text.str(), name, out, error);
}

#ifndef SOMATRA_GAME_NETWORK_DESCRIPTION
#error "SOMATRA_GAME_NETWORK_DESCRIPTION names the game's compiled network description"
#endif

// The behaviour parameters of the Balance nodes of the game's network, as
// the build compiled them (the description its bundle is written from):
// control values first, message values after them. False, with the reason,
// when the description cannot be read, holds no Balance node, or its
// Balance nodes differ (the game has one balance setting for a body on its
// own feet). A Balance that takes no steps with its legs is left out: the
// grab state's, whose hands are tied to what they hold, balances so (a step
// turns the balance to the body's motion and moves a foot out from under
// hands that cannot follow); a free-standing biped steps.
inline bool gameBalanceParameters(std::vector<int32_t>& ints, std::vector<float>& floats, std::string& error)
{
    std::ifstream in(SOMATRA_GAME_NETWORK_DESCRIPTION, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    char reason[256] = {};
    std::unique_ptr<yajl_val_s, decltype(&yajl_tree_free)> root(yajl_tree_parse(text.str().c_str(), reason, sizeof reason),
                                                                &yajl_tree_free);
    if (!root)
    {
        error = std::string(SOMATRA_GAME_NETWORK_DESCRIPTION) + ": not read (" + reason + ")";
        return false;
    }
    auto member = [](yajl_val object, const char* name) -> yajl_val {
        const char* path[] = {name, nullptr};
        return object ? yajl_tree_get(object, path, yajl_t_any) : nullptr;
    };
    auto numbers = [](yajl_val array, auto& out) {
        out.clear();
        for (size_t i = 0; YAJL_IS_ARRAY(array) && i < array->u.array.len; ++i)
            out.push_back(static_cast<typename std::decay_t<decltype(out)>::value_type>(
                YAJL_GET_DOUBLE(array->u.array.values[i])));
    };
    uint32_t found = 0;
    // Every node of every network asset: a behaviour node's attributes are its
    // set-up (naming the behaviour) and its parameters.
    const yajl_val assets = member(root.get(), "assets");
    for (size_t a = 0; YAJL_IS_ARRAY(assets) && a < assets->u.array.len; ++a)
    {
        const yajl_val nodes = member(member(assets->u.array.values[a], "networkDef"), "nodes");
        for (size_t n = 0; YAJL_IS_ARRAY(nodes) && n < nodes->u.array.len; ++n)
        {
            const yajl_val attribs = member(nodes->u.array.values[n], "attribs");
            yajl_val setup = nullptr;
            yajl_val parameters = nullptr;
            for (size_t k = 0; YAJL_IS_ARRAY(attribs) && k < attribs->u.array.len; ++k)
            {
                if (yajl_val v = member(attribs->u.array.values[k], "behaviourSetup"))
                    setup = v;
                if (yajl_val v = member(attribs->u.array.values[k], "behaviourParameters"))
                    parameters = v;
            }
            const yajl_val id = member(setup, "behaviourID");
            if (!YAJL_IS_INTEGER(id) || YAJL_GET_INTEGER(id) != QMBipedBehaviours::BalanceBehaviour::kID)
                continue;
            std::vector<int32_t> nodeInts;
            std::vector<float> nodeFloats;
            numbers(member(parameters, "ints"), nodeInts);
            numbers(member(parameters, "floats"), nodeFloats);
            // Control floats 9 and 10: the legs' step strengths.
            if (nodeFloats.size() > 10 && nodeFloats[9] == 0.0f && nodeFloats[10] == 0.0f)
                continue;
            if (found > 0 && (nodeInts != ints || nodeFloats != floats))
            {
                error = "the game's Balance nodes differ in their parameters";
                return false;
            }
            ints = std::move(nodeInts);
            floats = std::move(nodeFloats);
            ++found;
        }
    }
    if (found == 0)
        error = std::string(SOMATRA_GAME_NETWORK_DESCRIPTION) + ": no Balance node";
    return found > 0;
}

inline bool locateArticulationRig(uint32_t, void* asset, uint32_t size)
{
    return KR::locatePhysicsRigDefArticulation(static_cast<KR::PhysicsRigDef*>(asset), size);
}

// The one body definition the character definition's lookup hands out.
inline const SR::BodyDef*& currentBodyDef()
{
    static const SR::BodyDef* def = nullptr;
    return def;
}
inline const SR::BodyDef* lookupBodyDef(const KR::NetworkDef*, uint32_t)
{
    return currentBodyDef();
}
inline uint32_t firstAnimSet(const KR::NetworkDef*, const KR::AnimRigDef*)
{
    return 0;
}

class StandingBiped
{
public:
    static constexpr float kStep = 1.0f / 60.0f;

    StandingBiped() = default;
    StandingBiped(const StandingBiped&) = delete;
    StandingBiped& operator=(const StandingBiped&) = delete;
    ~StandingBiped() { destroy(); }

    bool create(std::string& error, uint32_t randomSeed = 7u)
    {
        if (!readCharacter("biped.json", character, error))
            return false;
        KR::Manager::initLibrary();
        managerStarted = true;
        dispatcher = KR::DispatcherBasic::create();
        KR::registerPhysicsModule(1, &dispatcher);
        KR::Manager::allocateSemanticTables();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        KR::Manager::registerAssetLocator(KR::kAssetTypePhysicsRigDef, locateArticulationRig);
        KR::Manager::registerAssetLocator(SR::kAssetTypeBodyDef, SR::locateBodyDefAsset);

        // The bundle, each asset located and registered.
        std::vector<std::string> assets;
        if (!KinetraTools::generateBipedAssets(character, assets, error))
            return false;
        KinetraTools::Bytes bytes;
        if (!KinetraTools::writeBundleFromJson(KinetraTools::composeDescription(assets, {}), bytes, error))
            return false;
        bundleSize = uint32_t(bytes.size());
        bundle = static_cast<uint8_t*>(std::aligned_alloc(16, (bytes.size() + 15) & ~size_t(15)));
        std::memcpy(bundle, bytes.data(), bytes.size());
        KR::SimpleBundleReader reader;
        KR::SimpleBundleReader::init(&reader, bundle, bundleSize);
        uint32_t type, id, size, alignment;
        uint8_t* guid;
        void* data;
        while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &data, &size, &alignment))
        {
            KR::AssetLocateFn locate = KR::Manager::getAssetLocator(type);
            if (!locate || !locate(type, data, size) || !KR::Manager::registerObject(data, type, id))
            {
                error = "asset " + std::to_string(id) + " of type " + std::to_string(type) + " did not load";
                return false;
            }
        }
        const KinetraTools::BipedAssetIds ids = KinetraTools::bipedAssetIds(character);
        networkDef = static_cast<const KR::NetworkDef*>(KR::Manager::findObjectByID(ids.network));
        bodyDef = static_cast<const SR::BodyDef*>(KR::Manager::findObjectByID(ids.body));
        if (!networkDef || !bodyDef)
        {
            error = "no network or body definition";
            return false;
        }
        rigDef = KR::getPhysicsRigDef(networkDef, 0);
        map = KR::getAnimToPhysicsMap(networkDef, 0);
        if (!rigDef || !map)
        {
            error = "no physics rig or anim-to-physics map";
            return false;
        }

        // The world and the behaviour plug-in over it.
        physics = pp::createBulletPhysics();
        pp::SceneDesc sceneDesc;
        sceneDesc.filterShader = KR::kinetraPhysX3FilterShader;
        scene = physics->createScene(sceneDesc);
        material = physics->createMaterial(0.8f, 0.7f, 0.0f);
        pp::RigidStatic* ground = physics->createRigidStatic(pp::Transform{pp::Vec3{0.0f, -0.5f, 0.0f}});
        pp::Shape* groundShape = ground->createShape(pp::BoxGeometry{{20.0f, 0.5f, 20.0f}}, *material);
        groundShape->setSimulationFilterData({4, 0, 0, 0});
        groundShape->setQueryFilterData({4, 0, 0, 0});
        scene->addActor(*ground);
        SR::startBehaviourPlugin(physics);
        pluginStarted = true;
        wrapper = std::make_unique<KR::PhysicsScenePhysX3>(*scene);
        SR::registerContactFeedback(wrapper.get(), 0);

        // The ragdoll at the rig's bind pose, standing on the ground.
        const QMP::Memory::Requirements req = Rig::getMemoryRequirements(rigDef);
        rigMemory.resize(req.size + req.alignment);
        QMP::Memory::Resource resource{rigMemory.data(), rigMemory.size()};
        rig = Rig::init(resource, rigDef, wrapper.get(), 0, 15, networkDef->getRig(0), map, 16, 41);
        if (!rig)
        {
            error = "the ragdoll did not build";
            return false;
        }
        rig->addReference();
        standingPose.resize(rig->getNumParts());
        for (uint32_t p = 0; p < rig->getNumParts(); ++p)
            standingPose[p] = rig->getPart(int32_t(p))->getTransform();

        // The behaviour character over it.
        if (!library.init())
        {
            error = "the behaviour library did not start";
            return false;
        }
        network = library.createNetwork(randomSeed);
        currentBodyDef() = bodyDef;
        SR::CharacterDef::setBodyDefLookup(&lookupBodyDef);
        SR::CharacterDef::setAnimSetLookup(&firstAnimSet);
        characterDef.init(networkDef, library.getBehaviourDefs());
        behaviourCharacter = characterDef.createInstance(networkDef->getRig(0), rig, network, 0, nullptr);
        if (!behaviourCharacter)
        {
            error = "the behaviour character did not build";
            return false;
        }
        // The behaviour node drives every mapped part (all channels but the
        // trajectory's); it says so again each frame, as the body forgets
        // after each step.
        outputChannels.assign(map->getNumChannels(), 1);
        outputChannels[0] = 0;
        return true;
    }

    void destroy()
    {
        if (behaviourCharacter)
            characterDef.destroyInstance(behaviourCharacter);
        behaviourCharacter = nullptr;
        SR::CharacterDef::setBodyDefLookup(nullptr);
        SR::CharacterDef::setAnimSetLookup(nullptr);
        currentBodyDef() = nullptr;
        if (network)
            library.destroyNetwork(&network);
        library.term();
        if (rig)
        {
            rig->removeReference();
            rig->term();
            rig->~Rig();
            rig = nullptr;
        }
        if (wrapper)
        {
            SR::unregisterContactFeedback(wrapper.get());
            wrapper.reset();
        }
        if (pluginStarted)
            SR::releaseBehaviourPlugin();
        pluginStarted = false;
        if (physics)
            physics->release();
        physics = nullptr;
        if (dispatcher)
            dispatcher->destroy();
        dispatcher = nullptr;
        if (managerStarted)
            KR::Manager::termLibrary();
        managerStarted = false;
        std::free(bundle);
        bundle = nullptr;
    }

    // Starts a behaviour and hands it animation input 0: the standing pose
    // (the rig's parts as built).
    QMBipedBehaviours::ParamBehaviour* startWithStandingPose(int32_t id)
    {
        behaviourCharacter->startBehaviour(id);
        auto* behaviour = static_cast<QMBipedBehaviours::ParamBehaviour*>(behaviourCharacter->getBehaviour(id));
        if (behaviour)
            applyStandingPose(*behaviour);
        return behaviour;
    }
    // The soles' contacts keep the point friction first held them at (the
    // layer's anchored friction), on materials of their own. False when a
    // foot has no shape or no material could be made.
    bool anchorSoles()
    {
        for (uint32_t leg = 0; leg < 2; ++leg)
        {
            pp::RigidActor* link = part(footPart(leg)).link();
            pp::Shape* shapes[8] = {};
            const uint32_t count = link ? link->getShapes(std::span<pp::Shape*>(shapes, 8)) : 0;
            if (count == 0)
                return false;
            for (uint32_t k = 0; k < count; ++k)
            {
                const pp::Material* was = shapes[k]->material();
                pp::Material* sole =
                    physics->createMaterial(was->staticFriction(), was->dynamicFriction(), was->restitution());
                if (!sole)
                    return false;
                sole->setFrictionCombineMode(was->frictionCombineMode());
                sole->setRestitutionCombineMode(was->restitutionCombineMode());
                sole->setFlag(pp::MaterialFlag::AnchorFriction, true);
                shapes[k]->setMaterial(*sole);
            }
        }
        return true;
    }

    // Starts Balance on the standing pose with the parameters the game's
    // network gives its Balance nodes (`gameBalanceParameters`): the legs
    // (and arms, were they allowed) support and step at full strength, and
    // the balance assistant holds the pelvis upright and the centre of mass
    // over the feet, its push limited and taken back through the feet
    // (without it the centre of mass creeps back over the ankles, 2.5 cm
    // from the heels, and the body tips backward after about 10 s). Null
    // when the game's network could not be read (`balanceError` says why).
    QMBipedBehaviours::BalanceBehaviour* startStandingBalance()
    {
        if (!gameBalanceParameters(balanceInts, balanceFloats, balanceError))
            return nullptr;
        constexpr int32_t id = QMBipedBehaviours::BalanceBehaviour::kID;
        behaviourCharacter->startBehaviour(id);
        auto* balance = static_cast<QMBipedBehaviours::BalanceBehaviour*>(behaviourCharacter->getBehaviour(id));
        if (!balance || !applyDefaultPose(id, *balance))
            return nullptr;
        const QMBipedBehaviours::BehaviourParamArrays arrays{balanceInts.data(), uint32_t(balanceInts.size()),
                                                             balanceFloats.data(), uint32_t(balanceFloats.size())};
        balance->applyControlArrays(arrays);
        balance->applyMessageArrays(arrays);
        return balance;
    }
    // Balance as above with the balance assistant off: the balance alone.
    QMBipedBehaviours::BalanceBehaviour* startUnassistedBalance()
    {
        QMBipedBehaviours::BalanceBehaviour* balance = startStandingBalance();
        if (balance)
        {
            balance->getData().assistOrientationStrength = 0.0f;
            balance->getData().assistPositionStrength = 0.0f;
        }
        return balance;
    }
    // Hands a behaviour every animation input it uses as the game's network
    // hands a Balance its inputs, none of which it connects: the body
    // definition's default pose (the character's stance), unconnected. False
    // when the body definition carries no default pose.
    bool applyDefaultPose(int32_t id, QMBipedBehaviours::ParamBehaviour& behaviour)
    {
        const QMP::DataBuffer* pose = bodyDef->getDefaultPose();
        if (!pose)
        {
            balanceError = "the body definition carries no default pose";
            return false;
        }
        defaultPartTMs.resize(rig->getNumParts());
        rig->calculatePartTMsFromTransforms(defaultPartTMs.data(), pose);
        for (uint32_t i = 0; i < behaviour.getNumAnimationInputs(); ++i)
        {
            bool used = false;
            behaviourCharacter->isBehaviourInputUsed(id, i, used);
            if (!used)
                continue;
            const SR::AnimationInputRecord input{int32_t(i), false, int32_t(defaultPartTMs.size()),
                                                 defaultPartTMs.data()};
            behaviour.applyAnimationInput(input, behaviourCharacter->getBody());
        }
        return true;
    }
    void applyStandingPose(QMBipedBehaviours::ParamBehaviour& behaviour)
    {
        SR::AnimationInputRecord input;
        input.inputIndex = 0;
        input.isConnected = true;
        input.numTransforms = int32_t(standingPose.size());
        input.transforms = standingPose.data();
        behaviour.applyAnimationInput(input, behaviourCharacter->getBody());
    }

    // One engine frame.
    void step(float dt = kStep)
    {
        behaviourCharacter->updateBodyOutputFlags(outputChannels.data(), *rigDef, *map);
        behaviourCharacter->prePhysicsStep(dt);
        stepPhysicsOnly(dt);
        behaviourCharacter->postPhysicsStep(dt);
    }
    // The physics step alone: the rig's pre-step, the world, its post-step.
    void stepPhysicsOnly(float dt = kStep)
    {
        rig->updatePrePhysics(dt);
        scene->simulate(dt);
        scene->fetchResults(true);
        rig->updatePostPhysics(dt);
    }

    // An impulse (N s) on a part's body at the next physics step, through
    // the physics kit as anything in the world would push it.
    bool push(uint32_t partIndex, const QMP::Vector3& impulse)
    {
        pp::RigidActor* actor = SR::getPartActor(rig->getPart(int32_t(partIndex)));
        if (!actor || !actor->isRigidBody())
            return false;
        static_cast<pp::RigidBody*>(actor)->addForce(pp::Vec3{impulse.x, impulse.y, impulse.z},
                                                     pp::ForceMode::Impulse, true);
        return true;
    }
    // Moves the whole standing body up by `height` before the first step
    // (a drop from that height).
    void lift(float height)
    {
        for (uint32_t p = 0; p < rig->getNumParts(); ++p)
        {
            QMP::Matrix34 t = rig->getArticulationPart(p)->getTransform();
            t.translation.y += height;
            rig->getArticulationPart(p)->setTransform(t);
            standingPose[p].translation.y += height;
        }
    }

    const QMBipedBehaviours::MyNetworkData& data() const { return *network->data(); }
    SR::Body& body() const { return *behaviourCharacter->getBody(); }
    // The rig part of a limb's root or end, by the body definition's indices.
    Rig::PartPhysX3Articulation& part(uint32_t index) const { return *rig->getArticulationPart(index); }
    uint32_t pelvisPart() const
    {
        return bodyDef->getLimbDef(uint32_t(bodyDef->getLimbIndexFromName("Spine_0", 0)))->m_rootIndex;
    }
    uint32_t footPart(uint32_t leg) const
    {
        const char* names[2] = {"Leg_0", "Leg_1"};
        return bodyDef->getLimbDef(uint32_t(bodyDef->getLimbIndexFromName(names[leg & 1u], 0)))->m_endIndex;
    }
    // Whether every part's pose is finite.
    bool allPartsFinite() const
    {
        for (uint32_t p = 0; p < rig->getNumParts(); ++p)
            if (!rig->getArticulationPart(p)->getPosition().isValid())
                return false;
        return !rig->hasInvalidPart();
    }

    KinetraTools::BipedDescription character;
    KR::Dispatcher* dispatcher = nullptr;
    uint8_t* bundle = nullptr;
    uint32_t bundleSize = 0;
    // The game's Balance parameters (`gameBalanceParameters`) and why they
    // could not be read.
    std::vector<int32_t> balanceInts;
    std::vector<float> balanceFloats;
    std::string balanceError;
    const KR::NetworkDef* networkDef = nullptr;
    const SR::BodyDef* bodyDef = nullptr;
    KR::PhysicsRigDef* rigDef = nullptr;
    KR::AnimToPhysicsMap* map = nullptr;
    pp::Physics* physics = nullptr;
    pp::Scene* scene = nullptr;
    pp::Material* material = nullptr;
    std::unique_ptr<KR::PhysicsScenePhysX3> wrapper;
    std::vector<uint8_t> rigMemory;
    Rig* rig = nullptr;
    std::vector<QMP::Matrix34> standingPose;
    // The default pose's part transforms, as `applyDefaultPose` hands them.
    std::vector<QMP::Matrix34> defaultPartTMs;
    std::vector<uint8_t> outputChannels;
    QMBipedBehaviours::QMBehaviourLibrary library;
    QMBipedBehaviours::MyNetwork* network = nullptr;
    SR::CharacterDef characterDef;
    SR::Character* behaviourCharacter = nullptr;

private:
    bool managerStarted = false;
    bool pluginStarted = false;
};

} // namespace standingbiped
