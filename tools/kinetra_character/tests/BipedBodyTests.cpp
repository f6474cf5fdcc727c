// The generated body definition locates through the behaviour runtime and
// builds a behaviour body over the generated physics rig (an articulation on
// the Bullet-backed physics) with its six limbs found by name; the
// generated physics rig, dropped, comes to rest on the ground.

#include "BipedGenerator.h"
#include "BulletWorld.h"
#include "CharacterTestSupport.h"

#include "KR/AnimRigDef.h"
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
#include "QMP/Matrix34.h"
#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Limb.h"

#include "platform/physics/Geometry.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidActor.h"
#include "platform/physics/Scene.h"
#include "platform/physics/Shape.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

using namespace charactertest;
using KinetraTools::Bytes;
namespace pp = platform::physics;
using Rig = KR::PhysicsRigPhysX3Articulation;

// The generated asset of the given type.
Bytes generatedAsset(const KinetraTools::BipedDescription& character, uint32_t type)
{
    std::vector<std::string> assets;
    std::string error;
    EXPECT_TRUE(KinetraTools::generateBipedAssets(character, assets, error)) << error;
    KinetraTools::BundleDescription bundle;
    EXPECT_TRUE(KinetraTools::readBundleDescription(KinetraTools::composeDescription(assets, {}), bundle, error))
        << error;
    for (const KinetraTools::BundleAsset& asset : bundle.assets)
        if (asset.type == type)
            return asset.data;
    ADD_FAILURE() << "no asset of type " << type;
    return {};
}

// The generated physics rig as an articulation in the world.
struct GeneratedRig
{
    GeneratedRig(BulletWorld& world, const Bytes& bytes) : def(bytes)
    {
        if (!KR::locatePhysicsRigDefArticulation(rigDef(), def.size))
            return;
        wrapper = std::make_unique<KR::PhysicsScenePhysX3>(*world.scene);
        const QMP::Memory::Requirements req = Rig::getMemoryRequirements(rigDef());
        memory.resize(req.size + req.alignment);
        QMP::Memory::Resource resource{memory.data(), memory.size()};
        rig = Rig::init(resource, rigDef(), wrapper.get(), 0, 15, nullptr, nullptr, 16, 41);
    }
    ~GeneratedRig()
    {
        if (rig)
        {
            rig->term();
            rig->~Rig();
        }
    }
    KR::PhysicsRigDef* rigDef() { return reinterpret_cast<KR::PhysicsRigDef*>(def.data); }

    Block def;
    std::unique_ptr<KR::PhysicsScenePhysX3> wrapper;
    std::vector<uint8_t> memory;
    Rig* rig = nullptr;
};

float distance(const QMP::Vector3& a, const QMP::Vector3& b)
{
    const QMP::Vector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

TEST(BipedBody, TheBodyDefinitionLocatesWithItsLimbsKindByKind)
{
    const Bytes bytes = generatedAsset(contentCharacter("biped.json"), SR::kAssetTypeBodyDef);
    Block block(bytes);
    auto* def = reinterpret_cast<SR::BodyDef*>(block.data);
    ASSERT_TRUE(def->locate(block.size));
    EXPECT_EQ(def->getNumLimbs(), 6u);
    EXPECT_EQ(def->m_numArms, 2u);
    EXPECT_EQ(def->m_numHeads, 1u);
    EXPECT_EQ(def->m_numLegs, 2u);
    EXPECT_EQ(def->m_numSpines, 1u);
    struct Expected
    {
        const char* name;
        int32_t type;
        float side;
    };
    const Expected expected[6] = {{"Arm_0", SR::LimbDef::kTypeArm, -1.0f},  {"Arm_1", SR::LimbDef::kTypeArm, 1.0f},
                                  {"Head_0", SR::LimbDef::kTypeHead, 0.0f}, {"Leg_0", SR::LimbDef::kTypeLeg, -1.0f},
                                  {"Leg_1", SR::LimbDef::kTypeLeg, 1.0f},   {"Spine_0", SR::LimbDef::kTypeSpine, 0.0f}};
    for (int32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(def->getLimbIndexFromName(expected[i].name, 0), i);
        const SR::LimbDef* limb = def->getLimbDef(uint32_t(i));
        EXPECT_EQ(limb->getType(), expected[i].type);
        EXPECT_EQ(limb->m_side, expected[i].side);
        EXPECT_EQ(limb->isRootLimb(), expected[i].type == SR::LimbDef::kTypeSpine);
        EXPECT_EQ(limb->pushesPartBeforeEnd(), expected[i].type == SR::LimbDef::kTypeLeg);
        // The stored reference length is the reference end's distance from
        // the root.
        const QMP::Matrix34& reference = limb->getReferenceEndTransform();
        EXPECT_GT(limb->getReferenceLength(), 0.05f);
        EXPECT_NEAR(limb->getReferenceLength(), distance(reference.translation, {}), 1e-4f);
        // The reach cone reaches at least as far as the reference end: from
        // the root, or an arm's from its shoulder, in the root part's frame,
        // where the root frame carries the end. It points at that end but
        // for an arm's, which opens ahead of the body (below).
        QMP::Matrix34 reach;
        limb->getReachFrame(reach);
        QMP::Vector3 end = reference.translation;
        QMP::Vector3 apex;
        if (expected[i].type == SR::LimbDef::kTypeArm)
        {
            limb->m_rootOffset.transformVector(end);
            apex = reach.translation;
        }
        const float reachLength = distance(end, apex);
        EXPECT_GE(limb->getReachDistance(), reachLength - 1e-4f);
        const QMP::Vector3 toEnd = end - apex;
        if (expected[i].type != SR::LimbDef::kTypeArm)
        {
            EXPECT_NEAR(reach.zAxis.dot(toEnd) / reachLength, 1.0f, 1e-3f);
        }
        // The default pose bends the arms' elbows: its end comes nearer the
        // root; the other limbs' default pose is the reference pose.
        const float defaultLength = distance(limb->getDefaultEndTransform().translation, {});
        if (expected[i].type == SR::LimbDef::kTypeArm)
            EXPECT_LT(defaultLength, limb->getReferenceLength() - 1e-4f);
        else
            EXPECT_NEAR(defaultLength, limb->getReferenceLength(), 1e-4f);
        // The body's frames: a leg's root is the pelvis's frame (x forward,
        // y up), in which a foot's end frame has x along the sole's normal
        // (up) and y forward; the spine's and the head's ends share their
        // roots' axes in the bind pose.
        if (expected[i].type == SR::LimbDef::kTypeLeg)
        {
            EXPECT_NEAR(reference.xAxis.y, 1.0f, 1e-4f);
            EXPECT_NEAR(reference.yAxis.x, 1.0f, 1e-4f);
        }
        if (expected[i].type == SR::LimbDef::kTypeSpine || expected[i].type == SR::LimbDef::kTypeHead)
        {
            EXPECT_NEAR(reference.xAxis.x, 1.0f, 1e-4f);
            EXPECT_NEAR(reference.yAxis.y, 1.0f, 1e-4f);
        }
    }
    // Leg, arm, spine-end-to-top and hip-height lengths, all positive and
    // the legs longer than the arms on this character.
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_GT(def->getBodyLength(k), 0.05f) << k;
    EXPECT_GT(def->getBodyLength(0), def->getBodyLength(1));
    def->dislocate();
    EXPECT_EQ(0, std::memcmp(block.data, bytes.data(), bytes.size()));
}

// The whole bundle located and registered as a host would, the physics rig
// through the articulation's locate.
bool locateArticulationRig(uint32_t, void* asset, uint32_t size)
{
    return KR::locatePhysicsRigDefArticulation(static_cast<KR::PhysicsRigDef*>(asset), size);
}

class LoadedCharacter : public testing::Test
{
protected:
    void SetUp() override
    {
        KR::Manager::initLibrary();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerPhysicsModule(1, &dispatcher);
        KR::Manager::allocateSemanticTables();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        KR::Manager::registerAssetLocator(KR::kAssetTypePhysicsRigDef, locateArticulationRig);
        KR::Manager::registerAssetLocator(SR::kAssetTypeBodyDef, SR::locateBodyDefAsset);
    }
    void TearDown() override
    {
        bundle.reset();
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }
    void load(const KinetraTools::BipedDescription& character)
    {
        std::vector<std::string> assets;
        std::string error;
        ASSERT_TRUE(KinetraTools::generateBipedAssets(character, assets, error)) << error;
        Bytes bytes;
        ASSERT_TRUE(KinetraTools::writeBundleFromJson(KinetraTools::composeDescription(assets, {}), bytes, error))
            << error;
        bundle = std::make_unique<Block>(bytes);
        KR::SimpleBundleReader reader;
        KR::SimpleBundleReader::init(&reader, bundle->data, bundle->size);
        uint32_t type, id, size, alignment;
        uint8_t* guid;
        void* data;
        while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &data, &size, &alignment))
        {
            KR::AssetLocateFn locate = KR::Manager::getAssetLocator(type);
            ASSERT_TRUE(locate && locate(type, data, size)) << "type " << type;
            ASSERT_TRUE(KR::Manager::registerObject(data, type, id)) << "type " << type;
        }
    }
    KR::Dispatcher* dispatcher = nullptr;
    std::unique_ptr<Block> bundle;
};

// The loaded character's behaviour body over its physics rig, in the bind
// pose, in a world of its own.
struct BuiltBody
{
    explicit BuiltBody(const KinetraTools::BipedAssetIds& ids) : wrapper(*world.scene)
    {
        net = static_cast<const KR::NetworkDef*>(KR::Manager::findObjectByID(ids.network));
        def = static_cast<const SR::BodyDef*>(KR::Manager::findObjectByID(ids.body));
        const KR::PhysicsRigDef* rigDef = net ? KR::getPhysicsRigDef(net, 0) : nullptr;
        if (!def || !rigDef)
            return;
        const QMP::Memory::Requirements req = Rig::getMemoryRequirements(rigDef);
        memory.resize(req.size + req.alignment);
        QMP::Memory::Resource resource{memory.data(), memory.size()};
        rig = Rig::init(resource, rigDef, &wrapper, 0, 15, net->getRig(0), KR::getAnimToPhysicsMap(net, 0), 16, 41);
        if (rig)
            body = SR::Body::create(*def, *rig, 0);
    }
    ~BuiltBody()
    {
        if (body)
            SR::Body::destroy(body);
        if (rig)
        {
            rig->term();
            rig->~Rig();
        }
    }
    BulletWorld world;
    KR::PhysicsScenePhysX3 wrapper;
    const KR::NetworkDef* net = nullptr;
    const SR::BodyDef* def = nullptr;
    std::vector<uint8_t> memory;
    Rig* rig = nullptr;
    SR::Body* body = nullptr;
};

TEST_F(LoadedCharacter, TheBodyDefinitionBuildsABodyOverTheGeneratedRagdoll)
{
    const KinetraTools::BipedDescription character = contentCharacter("biped.json");
    const KinetraTools::BipedAssetIds ids = KinetraTools::bipedAssetIds(character);
    load(character);
    BuiltBody built(ids);
    ASSERT_NE(built.net, nullptr);
    const SR::BodyDef* def = built.def;
    ASSERT_NE(def, nullptr);
    ASSERT_NE(KR::getPhysicsRigDef(built.net, 0), nullptr);
    EXPECT_EQ(def->m_secondObjectID, ids.physicsRig);
    ASSERT_NE(built.rig, nullptr);
    SR::Body* body = built.body;
    EXPECT_NE(body, nullptr);
    if (body)
    {
        EXPECT_EQ(body->getNumLimbs(), 6u);
        const char* names[6] = {"Arm_0", "Arm_1", "Head_0", "Leg_0", "Leg_1", "Spine_0"};
        for (int32_t i = 0; i < 6 && uint32_t(i) < body->getNumLimbs(); ++i)
        {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(def->getLimbIndexFromName(names[i], 0), i);
            const SR::Limb* limb = body->getLimb(i);
            ASSERT_NE(limb, nullptr);
            EXPECT_STREQ(limb->getName(), names[i]);
            EXPECT_GT(limb->getMass(), 0.0f);
        }
        // In the world, on this character facing +z with its left at +x:
        // the pelvis and chest frames, and both arms' roots, face forward
        // with y up, the feet's frames have x up and y forward, and each
        // hand's has x out of the back of the hand, away from the body.
        struct Axes
        {
            int32_t limb;
            bool root;
            QMP::Vector3 x, y;
        };
        const Axes axes[] = {{5, true, {0, 0, 1}, {0, 1, 0}},  {5, false, {0, 0, 1}, {0, 1, 0}},
                             {3, true, {0, 0, 1}, {0, 1, 0}},  {3, false, {0, 1, 0}, {0, 0, 1}},
                             {4, false, {0, 1, 0}, {0, 0, 1}}, {2, false, {0, 0, 1}, {0, 1, 0}},
                             {0, true, {0, 0, 1}, {0, 1, 0}},  {1, true, {0, 0, 1}, {0, 1, 0}},
                             {0, false, {1, 0, 0}, {0, 1, 0}}, {1, false, {-1, 0, 0}, {0, 1, 0}}};
        for (const Axes& a : axes)
        {
            if (uint32_t(a.limb) >= body->getNumLimbs())
                continue;
            const SR::Limb* limb = body->getLimb(a.limb);
            const QMP::Matrix34& m = a.root ? limb->m_rootTransform : limb->m_endTransform;
            SCOPED_TRACE(std::string(limb->getName()) + (a.root ? " root" : " end"));
            EXPECT_GT(m.xAxis.dot(a.x), 0.999f);
            EXPECT_GT(m.yAxis.dot(a.y), 0.999f);
        }
    }
}

// Each arm reaches from its own shoulder and holds at its palm: its base
// part is its upper arm, at the shoulder, where its reach cone's apex sits
// and from which its chain's length runs to the palm; its end is the palm,
// a hand's grip past the wrist. The cone opens ahead of the body, the way
// the character faces (its toes point), level: not down the hanging arm, so
// that turning the chest to bring the cone round to something ahead does
// not lean it back. The two arms mirror each other: the right hand's place
// in its root's frame is the left's across the body's middle.
TEST_F(LoadedCharacter, EachArmReachesFromItsOwnShoulderToItsPalm)
{
    const KinetraTools::BipedDescription character = contentCharacter("biped.json");
    load(character);
    BuiltBody built(KinetraTools::bipedAssetIds(character));
    ASSERT_NE(built.body, nullptr);
    std::vector<KinetraTools::CharacterMath::Vec3> positions;
    std::vector<KinetraTools::CharacterMath::Quat> rotations;
    character.bindWorld(positions, rotations);
    const auto at = [&](const char* joint) {
        const KinetraTools::CharacterMath::Vec3& p = positions[size_t(character.findJoint(joint))];
        return QMP::Vector3(float(p.x), float(p.y), float(p.z));
    };
    struct Arm
    {
        int32_t limb;
        const char *shoulder, *elbow, *wrist, *palm, *ankle, *toe;
    };
    const Arm arms[2] = {{0, "lf_upArm", "lf_elbow", "lf_hand", "lf_palm", "lf_ankle", "lf_toe"},
                         {1, "rt_upArm", "rt_elbow", "rt_hand", "rt_palm", "rt_ankle", "rt_toe"}};
    QMP::Vector3 inRoot[2];
    for (const Arm& arm : arms)
    {
        const SR::Limb* limb = built.body->getLimb(arm.limb);
        SCOPED_TRACE(limb->getName());
        EXPECT_LT(distance(limb->getBasePartTransform().translation, at(arm.shoulder)), 1e-4f);
        QMP::Matrix34 cone;
        limb->getDefinition()->getReachFrame(cone);
        QMP::Matrix34 reach;
        reach.multiply(cone, built.rig->getPart(int32_t(limb->getRootIndex()))->getTransform());
        EXPECT_LT(distance(reach.translation, at(arm.shoulder)), 1e-4f);
        const QMP::Vector3 toe = at(arm.toe) - at(arm.ankle);
        QMP::Vector3 ahead(toe.x, 0.0f, toe.z);
        ahead.normalise();
        EXPECT_GT(reach.zAxis.dot(ahead), 0.999f)
            << reach.zAxis.x << " " << reach.zAxis.y << " " << reach.zAxis.z;
        const float chain = distance(at(arm.shoulder), at(arm.elbow)) + distance(at(arm.elbow), at(arm.wrist)) +
                            distance(at(arm.wrist), at(arm.palm));
        EXPECT_NEAR(limb->calculateChainLength(), chain, 1e-3f);
        EXPECT_NEAR(limb->getDefinition()->getReachDistance(), chain, 1e-3f);
        EXPECT_LT(distance(limb->m_endTransform.translation, at(arm.palm)), 1e-4f);
        inRoot[arm.limb] = limb->m_endTransform.translation;
        limb->m_rootTransform.inverseTransformVector(inRoot[arm.limb]);
    }
    EXPECT_NEAR(inRoot[1].x, inRoot[0].x, 1e-4f);
    EXPECT_NEAR(inRoot[1].y, inRoot[0].y, 1e-4f);
    EXPECT_NEAR(inRoot[1].z, -inRoot[0].z, 1e-4f);
    EXPECT_GT(std::fabs(inRoot[0].z), 0.05f);
}

// The body definition carries the character's own stance as its default
// pose, a channel for every rig channel: the bind pose but for the limbs'
// default rotations, which on this character bend each elbow 0.2 rad and
// leave the legs, spine and head straight. Laid on the ragdoll's parts the
// stance brings each forearm forward and up, the hand ahead of where the
// bind pose hangs it, and every other part stays where the bind pose puts it.
TEST_F(LoadedCharacter, TheBodyDefinitionCarriesTheCharactersStanceAsItsDefaultPose)
{
    const KinetraTools::BipedDescription character = contentCharacter("biped.json");
    load(character);
    BuiltBody built(KinetraTools::bipedAssetIds(character));
    ASSERT_NE(built.def, nullptr);
    ASSERT_NE(built.rig, nullptr);
    const KR::AnimRigDef* animRig = built.net->getRig(0);
    ASSERT_NE(animRig, nullptr);
    ASSERT_NE(animRig->getBindPose(), nullptr);
    const QMP::DataBuffer* bind = animRig->getBindPose()->m_transformBuffer.get();
    const QMP::DataBuffer* pose = built.def->getDefaultPose();
    ASSERT_NE(pose, nullptr);
    ASSERT_EQ(pose->getLength(), animRig->getNumBones());
    ASSERT_EQ(pose->getLength(), uint32_t(character.joints.size()));
    EXPECT_TRUE(pose->isFull());

    // Channel by channel: the bind translation, and the bind rotation turned
    // by the limb's default rotation where the description gives one.
    std::map<int32_t, KinetraTools::CharacterMath::Quat> stance;
    for (const KinetraTools::BipedLimb& limb : character.limbs)
        stance.insert(limb.defaultPose.begin(), limb.defaultPose.end());
    ASSERT_FALSE(stance.empty());
    for (uint32_t c = 0; c < pose->getLength(); ++c)
    {
        SCOPED_TRACE(character.joints[c].name);
        EXPECT_TRUE(pose->isChannelUsed(c));
        EXPECT_LT(distance(*pose->getPosQuatChannelPos(c), *bind->getPosQuatChannelPos(c)), 1e-6f);
        QMP::Quat expected = *bind->getPosQuatChannelQuat(c);
        if (const auto found = stance.find(int32_t(c)); found != stance.end())
            expected = expected * QMP::Quat{float(found->second.x), float(found->second.y), float(found->second.z),
                                            float(found->second.w)};
        EXPECT_GT(std::fabs(pose->getPosQuatChannelQuat(c)->dot(expected)), 1.0f - 1e-5f);
    }

    // The stance on the ragdoll's parts, against the bind pose.
    const uint32_t parts = built.rig->getNumParts();
    ASSERT_EQ(parts, uint32_t(character.parts.size()));
    std::vector<QMP::Matrix34> standing(parts), straight(parts);
    built.rig->calculatePartTMsFromTransforms(standing.data(), pose);
    built.rig->calculatePartTMsFromTransforms(straight.data(), bind);
    const auto partOf = [&](const char* joint) {
        for (uint32_t p = 0; p < parts; ++p)
            if (character.parts[p].joint == character.findJoint(joint))
                return p;
        ADD_FAILURE() << "no part on " << joint;
        return 0u;
    };
    // Turn of a part relative to its parent part, past its bind turn.
    const auto bend = [&](uint32_t parent, uint32_t child) {
        const QMP::Quat now = standing[parent].toQuat().conjugate() * standing[child].toQuat();
        const QMP::Quat was = straight[parent].toQuat().conjugate() * straight[child].toQuat();
        const float w = std::min(1.0f, std::fabs(was.dot(now)));
        return 2.0f * std::acos(w);
    };
    struct Bent
    {
        const char *upper, *fore, *hand;
    };
    const Bent arms[2] = {{"lf_upArm", "lf_elbow", "lf_hand"}, {"rt_upArm", "rt_elbow", "rt_hand"}};
    std::vector<bool> moved(parts, false);
    for (const Bent& arm : arms)
    {
        SCOPED_TRACE(arm.fore);
        const uint32_t upper = partOf(arm.upper), fore = partOf(arm.fore), hand = partOf(arm.hand);
        EXPECT_NEAR(bend(upper, fore), 0.2f, 1e-3f);
        EXPECT_LT(distance(standing[upper].translation, straight[upper].translation), 1e-5f);
        const QMP::Vector3 handMoved = standing[hand].translation - straight[hand].translation;
        EXPECT_GT(handMoved.z, 0.01f) << "the hand comes forward";
        EXPECT_GT(handMoved.y, 0.0f) << "and up";
        EXPECT_NEAR(handMoved.x, 0.0f, 1e-4f) << "in the arm's own plane";
        moved[fore] = moved[hand] = true;
    }
    for (uint32_t p = 0; p < parts; ++p)
    {
        if (moved[p])
            continue;
        SCOPED_TRACE(character.joints[size_t(character.parts[p].joint)].name);
        EXPECT_LT(distance(standing[p].translation, straight[p].translation), 1e-5f);
        EXPECT_GT(std::fabs(standing[p].toQuat().dot(straight[p].toQuat())), 1.0f - 1e-5f);
    }
}

TEST(BipedBody, TheGeneratedRagdollComesToRestWhenDropped)
{
    BulletWorld world;
    GeneratedRig built(world, generatedAsset(contentCharacter("biped.json"), KR::kAssetTypePhysicsRigDef));
    ASSERT_NE(built.rig, nullptr);
    Rig& rig = *built.rig;
    // Lift the whole ragdoll half a metre, then let it fall.
    for (uint32_t i = 0; i < rig.getNumParts(); ++i)
    {
        QMP::Matrix34 t = rig.getArticulationPart(i)->getTransform();
        t.translation.y += 0.5f;
        rig.getArticulationPart(i)->setTransform(t);
    }
    rig.addReference();
    const float dt = 1.0f / 60.0f;
    for (int s = 0; s < 60 * 6; ++s)
    {
        rig.updatePrePhysics(dt);
        world.scene->simulate(dt);
        world.scene->fetchResults(true);
        rig.updatePostPhysics(dt);
    }
    for (uint32_t i = 0; i < rig.getNumParts(); ++i)
    {
        Rig::PartPhysX3Articulation* part = rig.getArticulationPart(i);
        SCOPED_TRACE(part->m_record->getName());
        const QMP::Vector3 p = part->getCOMPosition();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_LT(part->getVel().magnitude(), 0.1f);
        EXPECT_LT(part->getAngVel().magnitude(), 0.5f);
        EXPECT_GT(p.y, -0.02f);
        // Fallen: no part stays at standing height.
        EXPECT_LT(p.y, 0.35f);
    }
    EXPECT_FALSE(rig.hasInvalidPart());
    rig.removeReference();
}

} // namespace
