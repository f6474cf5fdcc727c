// The generated character loads through every reader it feeds: the rig and
// its two maps, the physics rig (parts named after rig joints, neighbours in
// always-active collision sets), the controller definition and the network
// definition whose node 0 holds them; each asset that can be dislocated goes
// back to its exact bytes; the same description always gives the same bytes.

#include "BipedGenerator.h"
#include "CharacterTestSupport.h"

#include "KR/AnimRigDef.h"
#include "KR/AttribSemantics.h"
#include "KR/CharacterController.h"
#include "KR/CoreRegistration.h"
#include "KR/Dispatcher.h"
#include "KR/Manager.h"
#include "KR/Network.h"
#include "KR/NetworkDef.h"
#include "KR/RigToAnimMap.h"
#include "KR/SimpleBundleReader.h"
#include "PhysicsLayer/AnimToPhysicsMap.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "QMP/DataBuffer.h"
#include "QMP/FastHeapAllocator.h"
#include "QMP/FreelistMemoryAllocator.h"
#include "SR/BodyDef.h"

#include <map>
#include <set>

namespace {

using namespace charactertest;
using KinetraTools::Bytes;

// Takes a character through the text form and back: the generator gives JSON assets, these are
// composed into one description, and reading that gives the binary bytes of each asset. A failure
// is recorded but doesn't stop the test, so the caller may then get an incomplete bundle.
KinetraTools::BundleDescription describe(const KinetraTools::BipedDescription& character)
{
    std::vector<std::string> assets;
    std::string error;
    EXPECT_TRUE(KinetraTools::generateBipedAssets(character, assets, error)) << error;
    KinetraTools::BundleDescription bundle;
    EXPECT_TRUE(KinetraTools::readBundleDescription(KinetraTools::composeDescription(assets, {}), bundle, error))
        << error;
    return bundle;
}

// Brings the runtime up and down around each test and keeps the loaded bundle's memory. Objects
// found through the manager point into that memory, so they can be used only until the next load
// or the teardown.
class GeneratedCharacter : public testing::Test
{
protected:
    // The library starts before anything is registered with it. The locators must be in place
    // before load() runs, because it looks one up for each asset type and reports a failure for a
    // type without one.
    void SetUp() override
    {
        KR::Manager::initLibrary();
        dispatcher = KR::DispatcherBasic::create();
        KR::registerPhysicsModule(1, &dispatcher);
        KR::Manager::allocateSemanticTables();
        KR::registerCoreTasks(dispatcher);
        KR::registerCoreAttribSemanticsWithNames();
        // The engine registers the physics rig's locate.
        KR::Manager::registerAssetLocator(KR::kAssetTypePhysicsRigDef, KR::locatePhysicsRigDefAsset);
        // The behaviour runtime's host registers the body definition's.
        KR::Manager::registerAssetLocator(SR::kAssetTypeBodyDef, SR::locateBodyDefAsset);
    }
    // Runs in the reverse direction: the bundle goes first, so nothing registered from it may be
    // read after this, then the dispatcher, and the library last.
    void TearDown() override
    {
        bundle.reset();
        dispatcher->destroy();
        KR::Manager::termLibrary();
    }
    // Locates and registers every asset; the types taken, by identifier.
    std::map<uint32_t, uint32_t> load(const Bytes& bytes)
    {
        // The block is a writable copy, since locating changes the assets in place. It is a member
        // rather than a local because the registered objects stay inside it after this method
        // returns.
        bundle = std::make_unique<Block>(bytes);
        KR::SimpleBundleReader reader;
        KR::SimpleBundleReader::init(&reader, bundle->data, bundle->size);
        uint32_t type, id, size, alignment;
        uint8_t* guid;
        void* data;
        std::map<uint32_t, uint32_t> taken;
        while (KR::SimpleBundleReader::readNextAsset(&reader, &type, &id, &guid, &data, &size, &alignment))
        {
            KR::AssetLocateFn locate = KR::Manager::getAssetLocator(type);
            // These are EXPECT and not ASSERT because the method returns a value, and a fatal
            // assertion works only in a void function. The null check comes first, so a type with
            // no locator fails here without a call through a null pointer.
            EXPECT_TRUE(locate && locate(type, data, size)) << "type " << type;
            // An asset is registered after it has been located, so what a test later finds by
            // identifier is ready to read.
            EXPECT_TRUE(KR::Manager::registerObject(data, type, id)) << "type " << type;
            taken[id] = type;
        }
        return taken;
    }
    KR::Dispatcher* dispatcher = nullptr;
    std::unique_ptr<Block> bundle;
};

TEST_F(GeneratedCharacter, TheGameBipedLoadsThroughEveryReader)
{
    const KinetraTools::BipedDescription character = contentCharacter("biped.json");
    const KinetraTools::BipedAssetIds ids = KinetraTools::bipedAssetIds(character);
    // The whole map is compared, so an asset too many fails as surely as one missing. Two assets
    // sharing an identifier would fail as well, since the second would overwrite the first and
    // leave fewer than seven entries.
    const std::map<uint32_t, uint32_t> taken = load(KinetraTools::writeBundle(describe(character).assets));
    EXPECT_EQ(taken, (std::map<uint32_t, uint32_t>{{ids.rig, 1}, {ids.mapEntries, 2}, {ids.mapTable, 2},
                                                    {ids.physicsRig, 6}, {ids.controller, 7}, {ids.network, 10},
                                                    {ids.body, 9}}));

    // The rig: every joint the game reads, the bind pose as described.
    const auto* rig = static_cast<const KR::AnimRigDef*>(KR::Manager::findObjectByID(ids.rig));
    ASSERT_NE(rig, nullptr);
    ASSERT_EQ(rig->getNumBones(), character.joints.size());
    for (const char* name : {"Trajectory", "Hip", "spine_low", "spine_mid", "spine_hi", "neck", "head", "head_top",
                             "lf_clavicle", "rt_clavicle", "lf_upArm", "rt_upArm", "lf_elbow", "rt_elbow",
                             "lf_elbow_roll", "lf_hand", "rt_hand", "lf_palm", "rt_palm", "lf_middle_a",
                             "rt_middle_a", "lf_hand_attachment", "rt_hand_attachment", "lf_upLeg", "rt_upLeg",
                             "lf_knee", "rt_knee", "lf_ankle", "rt_ankle", "lf_ball", "rt_ball", "lf_toe", "rt_toe",
                             "lf_pupilScale", "rt_pupilScale", "Cowl_end"})
    {
        const int32_t joint = character.findJoint(name);
        // findJoint gives a negative index for an unknown name, which has to be caught before the
        // casts below turn it into a huge unsigned one.
        ASSERT_GE(joint, 0) << name;
        // Bones keep the order of the description's joints, so one index serves both. The rest of
        // this test relies on that when it uses a bone index to look into character.joints.
        EXPECT_EQ(rig->getBoneIndexFromName(name), uint32_t(joint)) << name;
        EXPECT_EQ(rig->getParentBoneIndex(uint32_t(joint)), character.joints[size_t(joint)].parent) << name;
        // The bind pose holds each bone relative to its parent, which is why it is compared with
        // the joint's own offset and not with a world position.
        const QMP::Vector3* p = rig->getBindPose()->m_transformBuffer->getPosQuatChannelPos(uint32_t(joint));
        EXPECT_NEAR(p->y, character.joints[size_t(joint)].offset.y, 1e-6) << name;
    }
    // About 0.9 m tall.
    std::vector<KinetraTools::CharacterMath::Vec3> positions;
    std::vector<KinetraTools::CharacterMath::Quat> rotations;
    // World positions come from following the offsets and rotations down from the root, so this
    // height checks the whole chain up to head_top after scaling.
    character.bindWorld(positions, rotations);
    EXPECT_NEAR(positions[size_t(character.findJoint("head_top"))].y, 0.9, 1e-6);

    // Both maps: every joint but the trajectory is an animation channel.
    for (uint32_t id : {ids.mapEntries, ids.mapTable})
    {
        const auto* map = static_cast<const KR::RigToAnimMap*>(KR::Manager::findObjectByID(id));
        ASSERT_NE(map, nullptr);
        // The trajectory still counts as a rig channel although no animation channel drives it, so
        // the total is the full number of joints.
        EXPECT_EQ(map->getNumRigChannels(), character.joints.size()) << id;
    }

    // The network's node 0 holds the rig, the physics rig, the controller
    // definition and the anim-to-physics map.
    const auto* net = static_cast<const KR::NetworkDef*>(KR::Manager::findObjectByID(ids.network));
    ASSERT_NE(net, nullptr);
    // Pointers are compared, here and for the controller and physics rig below: the network must
    // refer to the very objects that were registered, not to equal ones.
    EXPECT_EQ(net->getRig(0), rig);
    const void* controller = net->getCharacterControllerDef(0);
    ASSERT_EQ(controller, KR::Manager::findObjectByID(ids.controller));
    EXPECT_FLOAT_EQ(KR::CharacterControllerDef::getHeight(controller), float(character.controller.height));
    EXPECT_FLOAT_EQ(KR::CharacterControllerDef::getRadius(controller), float(character.controller.radius));
    EXPECT_FLOAT_EQ(KR::CharacterControllerDef::getStepHeight(controller), float(character.controller.stepHeight));
    EXPECT_FLOAT_EQ(KR::CharacterControllerDef::getMaxSlopeAngle(controller), 45.0f);
    const KR::PhysicsRigDef* physics = KR::getPhysicsRigDef(net, 0);
    ASSERT_EQ(physics, KR::Manager::findObjectByID(ids.physicsRig));
    const KR::AnimToPhysicsMap* toPhysics = KR::getAnimToPhysicsMap(net, 0);
    ASSERT_NE(toPhysics, nullptr);
    ASSERT_EQ(physics->getNumParts(), character.parts.size());
    ASSERT_EQ(toPhysics->getNumParts(), character.parts.size());

    // Parts are named after the rig joints they follow, and the map joins
    // each part to that joint's channel.
    for (uint32_t p = 0; p < physics->getNumParts(); ++p)
    {
        const char* name = physics->getPart(p)->getName();
        const uint32_t bone = rig->getBoneIndexFromName(name);
        // A name the rig doesn't know gives an index outside the bones, so this bound doubles as
        // the check that the part's joint exists.
        ASSERT_LT(bone, rig->getNumBones()) << name;
        // The map is checked both ways: part p leads to its bone, and that bone leads back to p.
        // Two parts on one bone would fail the second check.
        EXPECT_EQ(toPhysics->getAnimIndexFromPhysicsIndex(int32_t(p)), int32_t(bone)) << name;
        EXPECT_EQ(toPhysics->getPhysicsIndexFromAnimIndex(int32_t(bone)), int32_t(p)) << name;
        EXPECT_EQ(physics->getPartIndexFromName(name, false), int32_t(p));
    }
    // Each physical joint joins a part to the part of its nearest ancestor
    // joint; the collision sets are exactly those neighbour pairs.
    ASSERT_EQ(physics->getNumJoints(), physics->getNumParts() - 1);
    std::set<std::pair<int32_t, int32_t>> neighbours;
    for (uint32_t j = 0; j < physics->getNumJoints(); ++j)
    {
        const KR::PhysicsRigJointRecord* joint = physics->getJoint(j);
        const uint32_t child = rig->getBoneIndexFromName(physics->getPart(uint32_t(joint->m_childPartIndex))->getName());
        int32_t ancestor = rig->getParentBoneIndex(child);
        // Not every joint has to carry a part, so the walk climbs past those without one until it
        // meets a joint whose name is also a part's. Running off the root leaves -1, which the
        // assertion below turns into a failure.
        while (ancestor >= 0 && physics->getPartIndexFromName(character.joints[size_t(ancestor)].name.c_str(), false) < 0)
            ancestor = rig->getParentBoneIndex(uint32_t(ancestor));
        ASSERT_GE(ancestor, 0);
        // One side is a std::string, so the names are compared by their text and not by address.
        EXPECT_EQ(physics->getPart(uint32_t(joint->m_parentPartIndex))->getName(),
                  character.joints[size_t(ancestor)].name);
        // Pairs are kept parent first, and the collision sets below must store their two parts in
        // the same order to match.
        neighbours.insert({joint->m_parentPartIndex, joint->m_childPartIndex});
    }
    // The loaded physics rig has been located, so the raw tables are read from a freshly generated
    // copy. Index 3 depends on the order in which the generator gives its assets; an asset added
    // before the physics rig would shift it.
    const KinetraTools::BundleDescription described = describe(character);
    const Bytes& physicsBytes = described.assets[3].data;
    uint32_t sets, table;
    // The number of sets is read at byte 80 and the offset of their table at byte 96. Values are
    // copied out with memcpy because the byte buffer promises no alignment for wider types.
    std::memcpy(&sets, physicsBytes.data() + 80, 4);
    std::memcpy(&table, physicsBytes.data() + 96, 4);
    ASSERT_EQ(sets, neighbours.size());
    std::set<std::pair<int32_t, int32_t>> setPairs;
    for (uint32_t s = 0; s < sets; ++s)
    {
        // A record is 12 bytes: the offset of its part indices, their count and its flags, so
        // record 2 starts at table + 24. Both kinds of offset count from the start of the asset.
        uint32_t parts, count, flags;
        std::memcpy(&parts, physicsBytes.data() + table + 12 * s, 4);
        std::memcpy(&count, physicsBytes.data() + table + 12 * s + 4, 4);
        std::memcpy(&flags, physicsBytes.data() + table + 12 * s + 8, 4);
        // The count has to be exactly two before the indices are read, since 8 bytes, two int32
        // values, are copied below whatever it says.
        ASSERT_EQ(count, 2u);
        // Only the lowest bit is looked at; the other flag bits are left open.
        EXPECT_EQ(flags & 1, 1u);
        int32_t pair[2];
        std::memcpy(pair, physicsBytes.data() + parts, 8);
        setPairs.insert({pair[0], pair[1]});
    }
    // The number of sets already equals the number of neighbour pairs, so equality here also rules
    // out a repeated pair: a repeat would leave setPairs one short.
    EXPECT_EQ(setPairs, neighbours);
}

// Stands in for a character so that a network can be created without one; its single override does
// nothing.
class NoController : public KR::CharacterControllerInterface
{
public:
    void resetRequestedProperties() override {}
};

// A network made from the generated definition runs on the generated rig.
TEST_F(GeneratedCharacter, ANetworkInstantiatesOnTheGeneratedRig)
{
    const KinetraTools::BipedDescription character = contentCharacter("biped.json");
    load(KinetraTools::writeBundle(describe(character).assets));
    auto* def = static_cast<KR::NetworkDef*>(KR::Manager::findObjectByID(KinetraTools::bipedAssetIds(character).network));
    ASSERT_NE(def, nullptr);
    QMP::FastHeapAllocator* temp = QMP::FastHeapAllocator::create(256 * 1024);
    QMP::FreelistMemoryAllocator* persistent = QMP::FreelistMemoryAllocator::create();
    NoController controller;
    // The network is handed the dispatcher, both allocators and the controller, all of which
    // outlive it here: the allocators are destroyed after it and the dispatcher in TearDown.
    KR::Network* net = KR::Network::create(def, dispatcher, temp, persistent, &controller);
    ASSERT_NE(net, nullptr);
    // The network must run on the definition's own rig object, so the pointers are compared.
    EXPECT_EQ(net->getActiveRig(), def->getRig(0));
    // The network goes before the allocators it was created with, since its memory may come from
    // them.
    net->destroy();
    QMP::FreelistMemoryAllocator::destroy(persistent);
    QMP::FastHeapAllocator::destroy(temp);
}

TEST(BipedGenerator, DislocatableAssetsReturnToTheirBytes)
{
    const KinetraTools::BundleDescription d = describe(contentCharacter("biped.json"));
    for (const KinetraTools::BundleAsset& asset : d.assets)
    {
        SCOPED_TRACE(asset.type);
        // Locating happens in this separate copy, so asset.data keeps the original bytes for the
        // comparison at the end.
        Block block(asset.data);
        // Type 2 covers both rig-to-animation maps and type 6 the physics rig. The remaining types
        // are passed over; the body definition, type 9, has its own round trip in
        // BipedBodyTests.cpp.
        if (asset.type == 2)
        {
            auto* map = reinterpret_cast<KR::RigToAnimMap*>(block.data);
            // Locate is called on the object itself and not through the manager, so this test
            // needs no library set-up and no fixture.
            ASSERT_TRUE(map->locate(block.size));
            map->dislocate();
        }
        else if (asset.type == 6)
        {
            auto* def = reinterpret_cast<KR::PhysicsRigDef*>(block.data);
            ASSERT_TRUE(def->locate(block.size));
            def->dislocate();
        }
        else
            continue;
        // The whole asset is compared, so a single pointer not turned back into its offset would
        // show.
        EXPECT_EQ(0, std::memcmp(block.data, asset.data.data(), asset.data.size()));
    }
}

TEST_F(GeneratedCharacter, TheObjectRigHasOneBoneAndOnePart)
{
    const KinetraTools::BipedDescription object = contentCharacter("object.json");
    ASSERT_EQ(object.joints.size(), 1u);
    const KinetraTools::BipedAssetIds ids = KinetraTools::bipedAssetIds(object);
    const std::map<uint32_t, uint32_t> taken = load(KinetraTools::writeBundle(describe(object).assets));
    // Two fewer than the biped's seven, so one more asset besides the controller is not generated
    // for the object.
    EXPECT_EQ(taken.size(), 5u); // no controller
    const auto* net = static_cast<const KR::NetworkDef*>(KR::Manager::findObjectByID(ids.network));
    ASSERT_NE(net, nullptr);
    ASSERT_NE(net->getRig(0), nullptr);
    EXPECT_EQ(net->getRig(0)->getNumBones(), 1u);
    // With no controller described, the network's slot must read as null and not point at
    // something else.
    EXPECT_EQ(net->getCharacterControllerDef(0), nullptr);
    const KR::PhysicsRigDef* physics = KR::getPhysicsRigDef(net, 0);
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->getNumParts(), 1u);
    // A single part has nothing to be joined to; this is the biped's rule of one joint fewer than
    // parts, at its lowest value.
    EXPECT_EQ(physics->getNumJoints(), 0u);
    const auto* table = static_cast<const KR::RigToAnimMap*>(KR::Manager::findObjectByID(ids.mapTable));
    ASSERT_NE(table, nullptr);
    // The only joint is the root, yet the map still gives it a rig channel, so the map is not
    // empty.
    EXPECT_EQ(table->getNumRigChannels(), 1u);
}

TEST(BipedGenerator, TheSameDescriptionGivesTheSameBytes)
{
    const std::string text = readContent("biped.json");
    std::string first, second;
    // Both passes start again from the text with new objects, so nothing carried over from the
    // first can make the second agree.
    for (std::string* out : {&first, &second})
    {
        KinetraTools::BipedDescription d;
        std::string error;
        ASSERT_TRUE(KinetraTools::readBipedDescription(text, "biped.json", d, error)) << error;
        std::vector<std::string> assets;
        ASSERT_TRUE(KinetraTools::generateBipedAssets(d, assets, error)) << error;
        *out = KinetraTools::composeDescription(assets, {});
    }
    EXPECT_EQ(first, second);
    KinetraTools::BundleDescription a, b;
    std::string error;
    ASSERT_TRUE(KinetraTools::readBundleDescription(first, a, error)) << error;
    ASSERT_TRUE(KinetraTools::readBundleDescription(second, b, error)) << error;
    // The packed bundles are compared as well as the texts, so bytes that the text doesn't show,
    // such as padding, must also be the same each time.
    EXPECT_EQ(KinetraTools::writeBundle(a.assets), KinetraTools::writeBundle(b.assets));
}

TEST(BipedGenerator, TooManyNeighbourPairsAreRefused)
{
    // 34 parts in a chain: 33 neighbour pairs, one more than the set bits.
    std::string json = R"({"joints": [{"name": "j0"})";
    // The first part is written outside the loop because j0 has no parent and its part needs no
    // physical joint.
    std::string parts = R"({"joint": "j0", "shape": "sphere", "radius": 0.1, "density": 100})";
    std::string joints;
    // i runs from 1 to 33, and each turn adds a joint, a part on it and the physical joint to the
    // part before, hence one neighbour pair. The last pair is the 33rd, where 32 would still fit.
    for (int i = 1; i < 34; ++i)
    {
        const std::string n = "j" + std::to_string(i);
        json += R"(, {"name": ")" + n + R"(", "parent": "j)" + std::to_string(i - 1) + R"(", "offset": [0, 0.1, 0]})";
        parts += R"(, {"joint": ")" + n + R"(", "shape": "sphere", "radius": 0.05, "density": 100})";
        // The first entry is made at i = 1, so the comma is put in front only from i = 2 on.
        joints += std::string(i > 1 ? ", " : "") + R"({"child": ")" + n + R"(", "kind": "free"})";
    }
    json += "], \"parts\": [" + parts + "], \"physicalJoints\": [" + joints + "]}";
    KinetraTools::BipedDescription d;
    std::string error;
    // Reading has to succeed: the limit belongs to the generator, and a fault in the description
    // itself would make the refusal below prove nothing.
    ASSERT_TRUE(KinetraTools::readBipedDescription(json, "chain.json", d, error)) << error;
    std::vector<std::string> assets;
    EXPECT_FALSE(KinetraTools::generateBipedAssets(d, assets, error));
    EXPECT_NE(error.find("neighbour pairs"), std::string::npos) << error;
}

} // namespace
