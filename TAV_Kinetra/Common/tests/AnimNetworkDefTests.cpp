/*
 * Builds network definitions from bundle bytes, follows their clips through loading and release,
 * and reads back what a type's cache derives from them. The first tests edit the walker JSON, turn
 * it into bytes in memory and pass them to AnimNetworkDef::create, then look for leftovers in
 * KR::Manager and in the allocated byte count. The clip loader tests write bundles to the resource
 * folder and track one clip's reference count in the shared AnimRegistry. A live-link test serves
 * the clip from a thread on a socket pair. The last two fixtures load one type in SetUp and keep a
 * pointer to its cache, so the bundle has to be written before the definitions are loaded.
 */
#include "KinetraFixture.h"

#include "AnimNetworkCache.h"
#include "AnimNetworkDef.h"
#include "AnimRegistry.h"
#include "TavKinetra.h"

#include "AssetWriter.h"
#include "Connection.h"
#include "KR/Manager.h"
#include "QMP/Memory.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

namespace {

using kinetratest::KinetraTest;
using kinetratest::TestCache;

// A parse failure marks the test as failed through EXPECT but does not stop it; the caller then
// works on with whatever the description holds.
KinetraTools::BundleDescription Describe(const std::string& json)
{
    KinetraTools::BundleDescription description;
    std::string error;
    EXPECT_TRUE(KinetraTools::readBundleDescription(json, description, error)) << error;
    return description;
}

// Assets of type 12 and up are left out, because the tests look these ids up in KR::Manager and
// compare their number with GetNumRegisteredIDs.
std::vector<uint32_t> AssetIds(const KinetraTools::BundleDescription& description)
{
    std::vector<uint32_t> ids;
    for (const KinetraTools::BundleAsset& asset : description.assets)
        if (asset.type < 12)
            ids.push_back(asset.id);
    return ids;
}

TEST_F(KinetraTest, NoDataOrNoNetworkDefinitionGivesNoDefinition)
{
    // The null case has a size of 16 and the zero-size case a real address, so the two arguments
    // are refused independently of each other.
    const uint8_t byte = 0;
    EXPECT_EQ(AnimNetworkDef::create(nullptr, 16, 0), nullptr);
    EXPECT_EQ(AnimNetworkDef::create(&byte, 0, 0), nullptr);
    EXPECT_EQ(AnimNetworkDef::CreateFromFile("Media/none.qmb", 0), nullptr);

    // Every asset but the network definition: registered, then all taken back.
    KinetraTools::BundleDescription description = Describe(kinetratest::WalkerJson());
    std::erase_if(description.assets, [](const KinetraTools::BundleAsset& a) { return a.type == 10; });
    const KinetraTools::Bytes bytes = KinetraTools::writeBundle(description.assets);
    EXPECT_EQ(AnimNetworkDef::create(bytes.data(), static_cast<uint32_t>(bytes.size()), 0), nullptr);
    for (uint32_t id : AssetIds(description))
        EXPECT_EQ(KR::Manager::findObjectByID(id), nullptr) << id;
}

TEST_F(KinetraTest, TwoBundlesSharingAnAssetShareOneObjectUntilTheLastGoes)
{
    const KinetraTools::BundleDescription description = Describe(kinetratest::WalkerJson());
    const KinetraTools::Bytes bytes = KinetraTools::writeBundle(description.assets);
    // Taken before the first definition exists, so that the check at the end can ask for exactly
    // this value once both are deleted.
    const int64_t before = QMP::Memory::allocatedBytes();
    AnimNetworkDef* first = AnimNetworkDef::create(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
    ASSERT_NE(first, nullptr);
    const int64_t oneDefinition = QMP::Memory::allocatedBytes() - before;
    AnimNetworkDef* second = AnimNetworkDef::create(bytes.data(), static_cast<uint32_t>(bytes.size()), 1);
    ASSERT_NE(second, nullptr);
    // Equal pointers show that the second bundle found the registered object by its identifier and
    // did not build one of its own.
    EXPECT_EQ(first->GetNetworkDef(), second->GetNetworkDef());
    EXPECT_EQ(KR::Manager::findObjectByID(1), first->GetNetworkDef());
    EXPECT_NE(first->GetStringTable(), nullptr);
    EXPECT_NE(first->GetCharacterDef(), nullptr);
    // The second copies only what it keeps apart (its string table).
    EXPECT_LT(QMP::Memory::allocatedBytes() - before - oneDefinition, oneDefinition);
    EXPECT_EQ(first->GetNumRegisteredIDs(), AssetIds(description).size());

    // The second definition still refers to the shared objects here, so deleting the first may not
    // unregister them; deleting the second has to.
    delete first;
    for (uint32_t id : AssetIds(description))
        EXPECT_NE(KR::Manager::findObjectByID(id), nullptr) << id;
    delete second;
    for (uint32_t id : AssetIds(description))
        EXPECT_EQ(KR::Manager::findObjectByID(id), nullptr) << id;
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
}

TEST_F(KinetraTest, AnAssetTypeWithoutALocatorGivesNoDefinitionAndRegistersNothingFurther)
{
    // Zero doubles as "none found yet": if type 0 itself has no locator the loop simply goes on,
    // and the search ends at the first such type from 1 to 11.
    uint32_t unlocated = 0;
    for (uint32_t type = 0; type < 12 && !unlocated; ++type)
        if (!KR::Manager::getAssetLocator(type))
            unlocated = type;
    ASSERT_NE(unlocated, 0u) << "every type below 12 has a locator";

    KinetraTools::BundleDescription description = Describe(kinetratest::WalkerJson());
    const std::vector<uint32_t> ids = AssetIds(description);
    KinetraTools::BundleAsset stray;
    stray.type = unlocated;
    stray.id = 9999;
    stray.data = KinetraTools::Bytes(16, 0);
    // The stray goes in second place, behind one walker asset and ahead of the rest. The id check
    // below therefore covers an asset listed before it as well as those listed after it.
    description.assets.insert(description.assets.begin() + 1, stray);
    const KinetraTools::Bytes bytes = KinetraTools::writeBundle(description.assets);
    const int64_t before = QMP::Memory::allocatedBytes();
    EXPECT_EQ(AnimNetworkDef::create(bytes.data(), static_cast<uint32_t>(bytes.size()), 0), nullptr);
    // The ids were collected before the stray was added, which is why 9999 has a check of its own.
    for (uint32_t id : ids)
        EXPECT_EQ(KR::Manager::findObjectByID(id), nullptr) << id;
    EXPECT_EQ(KR::Manager::findObjectByID(9999), nullptr);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
}

TEST_F(KinetraTest, AnIdentifierRegisteredForAnotherAssetTypeIsNotShared)
{
    // The network definition claims the rig's identifier.
    KinetraTools::BundleDescription description = Describe(kinetratest::WalkerJson());
    // Two assets of different types now carry id 100. A lookup by id alone would find an object of
    // the wrong type, so sharing has to depend on the type too.
    for (KinetraTools::BundleAsset& asset : description.assets)
        if (asset.type == 10)
            asset.id = 100;
    const KinetraTools::Bytes bytes = KinetraTools::writeBundle(description.assets);
    const int64_t before = QMP::Memory::allocatedBytes();
    EXPECT_EQ(AnimNetworkDef::create(bytes.data(), static_cast<uint32_t>(bytes.size()), 0), nullptr);
    // The rig is taken back as well, although its own data was sound: a refused bundle leaves
    // nothing registered.
    EXPECT_EQ(KR::Manager::findObjectByID(100), nullptr);
    EXPECT_EQ(QMP::Memory::allocatedBytes(), before);
}

// ---- The clip loader.

class ClipLoaderTest : public KinetraTest {
protected:
    // Both types are written from the same JSON, so their bundles name the same clip, walk.nsa,
    // while each has its own folder. A test that wants a single type drops the last entry before
    // it loads.
    void SetUp() override
    {
        KinetraTest::SetUp();
        WriteBundle("Media/RuntimeNetwork/A/", "A.qmb", kinetratest::WalkerJson());
        WriteBundle("Media/RuntimeNetwork/B/", "B.qmb", kinetratest::WalkerJson());
        types.types = {{"Media/RuntimeNetwork/A/", "A.qmb"}, {"Media/RuntimeNetwork/B/", "B.qmb"}};
    }

    kinetratest::FakeTypeManager types;
};

TEST_F(ClipLoaderTest, AFirstLoadHoldsTwoAndAClipSharedByTwoTypesLoadsOnce)
{
    // With B gone, the count of 2 below comes from one type alone: one reference belongs to the
    // network and one outlasts the unload.
    types.types.pop_back();
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
    AnimRegistry::Entry* entry = TavKinetra::GetAnimRegistry().Find("walk.nsa");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->refCount, 2);
    EXPECT_EQ(TavKinetra::GetAnimRegistry().GetCount(), 1u);
    TavKinetra::UnloadNetworkDefinitions();

    // The clip stays after the unload (one reference); two types request it
    // again: found, not read again.
    entry = TavKinetra::GetAnimRegistry().Find("walk.nsa");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->refCount, 1);
    // Kept for comparison after the second load, since a clip that had been read again could sit
    // at another address.
    void* const data = entry->data;
    types.types.push_back({"Media/RuntimeNetwork/B/", "B.qmb"});
    // With its file deleted, A's request has to be met from the entry that stayed in the registry.
    std::filesystem::remove(m_temp.Path() / "res/Media/RuntimeNetwork/A/walk.nsa");
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
    EXPECT_EQ(TavKinetra::GetAnimRegistry().GetCount(), 1u);
    EXPECT_EQ(entry->data, data);
    // The one reference that outlived the unload plus one for each of the two types; the extra
    // reference of a first load is not added again.
    EXPECT_EQ(entry->refCount, 3);
}

TEST_F(ClipLoaderTest, ReleasesCountDownAndTheLastFreesTheClipAndItsEntry)
{
    types.types.pop_back();
    ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
    AnimNetworkDef* def = TavKinetra::GetNetworkDefinition(0);
    ASSERT_NE(def, nullptr);
    // The context supplies the string table through which a clip's identifier becomes its file
    // name; without a context a request gives nothing, as the last check shows.
    AnimLoadContext context{def->GetStringTable(), nullptr, 0};
    AnimRegistry& registry = TavKinetra::GetAnimRegistry();
    // The walker JSON pairs id 43 with walk.nsa. Requests and releases take the id, while the
    // registry is searched by the name.
    constexpr uint32_t kWalk = 43;
    uint32_t size = 0;

    struct Step {
        const char* what;
        bool request; // else release
        int32_t countAfter; // -1: no entry
    };
    // The network holds 2 (first load). Released as often as requested the
    // clip keeps one; a release past that frees it and removes the entry, so
    // a later request reads the file again.
    const Step steps[] = {
        {"request", true, 3},
        {"release", false, 2},
        {"release", false, 1},
        {"last release", false, -1},
        {"release without entry", false, -1},
        {"request reads it again", true, 2},
    };
    // The definition's load must have left the entry in place, as its data is read on the next
    // line.
    ASSERT_NE(registry.Find("walk.nsa"), nullptr);
    auto* clip = static_cast<KR::AnimSourceBase*>(registry.Find("walk.nsa")->data);
    for (const Step& step : steps) {
        // A request replaces clip, so later releases hand back the pointer that the latest request
        // gave. This matters after the clip has been freed and read again.
        if (step.request) {
            clip = TavKinetra::RequestAnimation(kWalk, &size, &context);
            ASSERT_NE(clip, nullptr) << step.what;
        } else {
            // In the step without an entry, clip still holds the address of the clip just freed,
            // so the release can do no more with it than compare it.
            TavKinetra::ReleaseAnimation(kWalk, clip, &context);
        }
        AnimRegistry::Entry* entry = registry.Find("walk.nsa");
        if (step.countAfter < 0) {
            // The byte total falls to zero together with the entry because walk.nsa is the single
            // clip this type loads.
            EXPECT_EQ(entry, nullptr) << step.what;
            EXPECT_EQ(TavKinetra::GetLoadedClipBytes(), 0) << step.what;
        } else {
            ASSERT_NE(entry, nullptr) << step.what;
            EXPECT_EQ(entry->refCount, step.countAfter) << step.what;
        }
    }
    // Data the loader does not know is never freed by it.
    uint8_t foreign[64] = {};
    // The id is valid and its entry exists, but the pointer is not the entry's data. The count
    // staying at 2 shows that the release compares the two before it counts down.
    TavKinetra::ReleaseAnimation(kWalk, reinterpret_cast<KR::AnimSourceBase*>(foreign), &context);
    EXPECT_EQ(registry.Find("walk.nsa")->refCount, 2);
    // The network's own release at unload: back to 1, still loaded.
    TavKinetra::ReleaseAnimation(kWalk, clip, &context);
    // Second of two releases from a count of 2: the first leaves 1, this one takes the last
    // reference and the entry goes with it.
    TavKinetra::ReleaseAnimation(kWalk, clip, &context);
    EXPECT_EQ(registry.Find("walk.nsa"), nullptr);
    // Unknown identifiers and no context give nothing.
    EXPECT_EQ(TavKinetra::RequestAnimation(12345, &size, &context), nullptr);
    EXPECT_EQ(TavKinetra::RequestAnimation(kWalk, &size, nullptr), nullptr);
}

// A live-link peer on a socket pair: answers the size request, then the file
// request, for one path.
class LiveLinkPeer {
public:
    // Makes a connected pair of stream sockets. One end is given out through Host() for a
    // KR::Connection, the other is served by a thread of this object.
    LiveLinkPeer(std::string path, std::vector<uint8_t> file) : m_path(std::move(path)), m_file(std::move(file))
    {
        int pair[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        m_host = pair[0];
        m_peer = pair[1];
        // Started last, because Serve reads the path, the file bytes and the socket set before it.
        m_thread = std::thread([this] { Serve(); });
    }
    // The join waits until Serve returns: after two requests, after answering a size of 0, or when
    // a read fails because the host end was closed. A test therefore closes the connection's
    // socket before the peer leaves scope, or the join could wait for good. The host end is not
    // closed here.
    ~LiveLinkPeer()
    {
        m_thread.join();
        ::close(m_peer);
    }
    int Host() const { return m_host; }
    // The serving thread adds a path before it sends the reply, so once the reply to a request has
    // arrived its path is in the list.
    std::vector<std::string> requested;

private:
    // Appends the eight-byte header: two fixed bytes, then the command and the length with the
    // high byte first. Command 104 with length 12 gives FE B7 00 68 00 00 00 0C.
    static void Header(std::vector<uint8_t>& out, uint16_t command, uint32_t length)
    {
        out.insert(out.end(), {0xFE, 0xB7, uint8_t(command >> 8), uint8_t(command), uint8_t(length >> 24),
                               uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
    }
    static void U32(std::vector<uint8_t>& out, uint32_t v)
    {
        // The high byte goes first, so 0x01020304 becomes 01 02 03 04. The shift has to be signed:
        // it drops to -8 to end the loop.
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(v >> shift));
    }
    // Runs on the peer's thread and answers at most two requests, the size of the file and then
    // its contents.
    void Serve()
    {
        for (int request = 0; request < 2; ++request) {
            uint8_t head[8];
            if (::recv(m_peer, head, 8, MSG_WAITALL) != 8)
                return;
            // The length in a request counts its own eight-byte header, so a total of 28 announces
            // 20 bytes of path.
            const uint32_t total = (uint32_t(head[4]) << 24) | (uint32_t(head[5]) << 16) | (uint32_t(head[6]) << 8) |
                                   head[7];
            // A request without a path still gets one zero byte, which lets data() be read as an
            // empty string.
            std::vector<char> path(total > 8 ? total - 8 : 1, '\0');
            if (total > 8)
                ::recv(m_peer, path.data(), path.size(), MSG_WAITALL);
            // Read as a C string, so the path ends at its first zero byte and the sender has to
            // include that byte in the payload.
            requested.emplace_back(path.data());
            const uint16_t command = uint16_t((head[2] << 8) | head[3]);
            // Size 0 is the answer for a path the peer does not have.
            const uint32_t size = requested.back() == m_path ? static_cast<uint32_t>(m_file.size()) : 0;
            std::vector<uint8_t> reply;
            // The length of 12 is the header plus the four bytes of the size. It stays 12 when
            // file bytes follow, so the reader has to take their number from the size field.
            Header(reply, command == 102 ? 104 : 105, 12);
            U32(reply, size);
            if (command == 103)
                reply.insert(reply.end(), m_file.begin(), m_file.begin() + size);
            ::send(m_peer, reply.data(), reply.size(), MSG_NOSIGNAL);
            // No file request follows a size of 0, so the thread ends here and does not wait for
            // one.
            if (size == 0)
                return;
        }
    }

    std::string m_path;
    std::vector<uint8_t> m_file;
    int m_host = -1;
    int m_peer = -1;
    std::thread m_thread;
};

TEST_F(ClipLoaderTest, OverALiveLinkClipsComeFromThePeer)
{
    // Load the network without its clip file on disk: the peer has it.
    const KinetraTools::BundleDescription description = Describe(kinetratest::WalkerJson(
        {{"{\"id\": 43, \"name\": \"walk.nsa\"}", "{\"id\": 43, \"name\": \"linked.nsa\"}"}}));
    // The JSON edit renames the clip in the string table alone. The clip file in the description
    // is still called walk.nsa, so its bytes are found under the old name.
    std::vector<uint8_t> clipBytes;
    for (const KinetraTools::ClipFile& clip : description.clips)
        if (clip.fileName == "walk.nsa")
            clipBytes = clip.bytes;
    ASSERT_FALSE(clipBytes.empty());
    const KinetraTools::Bytes bytes = KinetraTools::writeBundle(description.assets);
    std::unique_ptr<AnimNetworkDef> def(AnimNetworkDef::create(bytes.data(), static_cast<uint32_t>(bytes.size()), 0));
    ASSERT_NE(def, nullptr);
    {
        // The requested path is a fixed prefix followed by the clip's name from the string table.
        // The peer compares the whole string, double slashes included.
        LiveLinkPeer peer("preview//runtimeBinary//linked.nsa", clipBytes);
        KR::Connection connection;
        connection.getSocket().attach(peer.Host());
        EXPECT_EQ(def->LoadAnimations(&connection), 1);
        // Ends a read the peer may still be waiting in, so that its destructor can join the
        // thread.
        connection.getSocket().close();
    }
    AnimRegistry::Entry* entry = TavKinetra::GetAnimRegistry().Find("linked.nsa");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->size, clipBytes.size());
    EXPECT_TRUE(entry->fromLiveLink);

    // A peer without the file: no clip, nothing registered.
    const KinetraTools::Bytes renamed = KinetraTools::writeBundle(Describe(kinetratest::WalkerJson(
        {{"{\"id\": 43, \"name\": \"walk.nsa\"}", "{\"id\": 43, \"name\": \"absent.nsa\"}"}})).assets);
    // Both bundles use the same asset ids. The first definition has to go before the second is
    // created, or the second would share its registered objects.
    def.reset();
    std::unique_ptr<AnimNetworkDef> absent(
        AnimNetworkDef::create(renamed.data(), static_cast<uint32_t>(renamed.size()), 0));
    ASSERT_NE(absent, nullptr);
    {
        LiveLinkPeer peer("preview//runtimeBinary//linked.nsa", clipBytes);
        KR::Connection connection;
        connection.getSocket().attach(peer.Host());
        EXPECT_EQ(absent->LoadAnimations(&connection), 0);
        connection.getSocket().close();
        // The peer does hold a file, but under linked.nsa; the recorded path shows that the loader
        // asked for the new name and was answered with size 0.
        ASSERT_FALSE(peer.requested.empty());
        EXPECT_EQ(peer.requested[0], "preview//runtimeBinary//absent.nsa");
    }
    EXPECT_EQ(TavKinetra::GetAnimRegistry().Find("absent.nsa"), nullptr);
}

// ---- The cache.

class CacheTest : public KinetraTest {
protected:
    // Loads one type whose walk node has two tracks with the same user value. Track 403 is listed
    // after 402, and that order decides which of them the event lookups use.
    void SetUp() override
    {
        KinetraTest::SetUp();
        // Two duration tracks of user value 5 on the walk node: the first
        // starts its first event at 0.1 of the clip, the second at 0.7.
        WriteBundle("Media/RuntimeNetwork/Walker/", "Walker.qmb",
                    kinetratest::WalkerJson(
                        {{"{\"kind\": \"duration\", \"name\": \"Plants\",",
                          "{\"kind\": \"duration\", \"name\": \"Plants\", \"userData\": 5,"},
                         {"{\"id\": 500,", "{\"id\": 403, \"eventTrack\": {\"kind\": \"duration\", \"name\": \"Late\", "
                                           "\"userData\": 5, \"events\": [{\"start\": 0.7, \"length\": 0.1}]}},\n"
                                           "    {\"id\": 500,"},
                         {"\"duration\": [402]", "\"duration\": [402, 403]"}}));
        types.types = {{"Media/RuntimeNetwork/Walker/", "Walker.qmb"}};
        ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
        def = TavKinetra::GetNetworkDefinition(0);
        ASSERT_NE(def, nullptr);
        // The cast is unchecked; it holds as long as the fake type manager hands out TestCache
        // objects.
        cache = static_cast<TestCache*>(def->GetCache());
        ASSERT_NE(cache, nullptr);
    }

    kinetratest::FakeTypeManager types;
    // Both pointers are borrowed from the loaded definitions: the tests do not delete them and may
    // not use them after an unload.
    AnimNetworkDef* def = nullptr;
    TestCache* cache = nullptr;
};

TEST_F(CacheTest, FlagsOfANodeAreBitsOfItsSetAndOutOfRangeNodesWriteNothing)
{
    EXPECT_EQ(cache->initialised, 1);
    uint8_t flags[32];
    // Filled with a pattern first, so the zeros below prove that GetNodeFlags writes the whole 32
    // bytes (256 flags) even for a node without flags.
    std::memset(flags, 0xAA, sizeof(flags));
    def->GetNodeFlags(1, flags);
    for (uint8_t byte : flags)
        EXPECT_EQ(byte, 0);

    // Flag 9 is bit 9 % 8 = 1 of byte 9 / 8 = 1, hence the 0x02 expected in byte 1.
    EXPECT_TRUE(cache->SetNodeFlag(9, 1));
    def->GetNodeFlags(1, flags);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(flags[i], i == 1 ? 0x02 : 0) << i;

    // Three nodes: 3 and the unresolved 0xFFFF are past the sets; 256 is not
    // a flag. None writes anything.
    struct Case {
        uint32_t flag, node;
    };
    // Node 0x7FFFFFFF times 32 bytes does not fit in 32 bits, so the range check has to look at
    // the node itself and not at an offset worked out from it.
    for (const Case& c : {Case{0, 3}, Case{9, 0xFFFF}, Case{255, 0x7FFFFFFF}, Case{256, 0}})
        EXPECT_FALSE(cache->SetNodeFlag(c.flag, c.node)) << c.flag << " " << c.node;
    for (uint32_t node = 0; node < 3; ++node)
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(cache->GetNodeFlags(node)[i], node == 1 && i == 1 ? 0x02 : 0) << node << " " << i;
    // An unknown node gives a readable block of 32 zero bytes, not null, so callers can read the
    // result without a check.
    const uint8_t* none = cache->GetNodeFlags(0xFFFF);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(none[i], 0);

    // The first word holds flags 0 and 8, the last one flag 255. Node 1 already has flag 9, and
    // the words are added to it: byte 1 becomes 0x02 | 0x01 = 0x03.
    const uint32_t words[8] = {0x00000101u, 0, 0, 0, 0, 0, 0, 0x80000000u};
    EXPECT_TRUE(cache->SetNodeFlags(1, words));
    EXPECT_FALSE(cache->SetNodeFlags(3, words));
    EXPECT_EQ(cache->GetNodeFlags(1)[0], 0x01);
    EXPECT_EQ(cache->GetNodeFlags(1)[1], 0x03);
    EXPECT_EQ(cache->GetNodeFlags(1)[31], 0x80);
}

TEST_F(CacheTest, DurationEventsComeFromTheFirstMatchingTrack)
{
    // The clip lasts one second, so a fraction of the clip and a time in seconds are the same
    // number in the checks below.
    EXPECT_FLOAT_EQ(cache->GetNodeClipDuration(2), 1.0f);
    // Values no event has, so that a failed lookup which still wrote its outputs would show.
    float start = -7.0f, length = -7.0f;
    EXPECT_EQ(cache->GetDurationEvent(0, 2, 99, 0, start, length), 0);
    EXPECT_EQ(start, -7.0f);
    EXPECT_EQ(length, -7.0f);
    // The first track has no event 2. The search ends there and the outputs stay as they were.
    EXPECT_EQ(cache->GetDurationEvent(0, 2, 5, 2, start, length), 0);
    EXPECT_EQ(start, -7.0f);

    // Both tracks have user value 5; the second would have given 0.7 and 0.1.
    ASSERT_EQ(cache->GetDurationEvent(0, 2, 5, 0, start, length), 1);
    EXPECT_FLOAT_EQ(start, 0.1f);
    EXPECT_FLOAT_EQ(length, 0.3f);
    // The time is taken from the same track as the event.
    EXPECT_FLOAT_EQ(cache->GetDurationEventTime(2, 5, 0), 0.1f);
    EXPECT_FLOAT_EQ(cache->GetDurationEventTime(2, 5, 1), 0.6f);
    // This call has no separate failure result: a missing track or node gives 0, the same as an
    // event at the very start.
    EXPECT_EQ(cache->GetDurationEventTime(2, 99, 0), 0.0f);
    EXPECT_EQ(cache->GetDurationEventTime(0xFFFF, 5, 0), 0.0f);
}

TEST_F(CacheTest, NamesSamplesAndMirroring)
{
    EXPECT_STREQ(cache->GetMessageName(0), "Stop");
    EXPECT_STREQ(cache->GetNodeName(2), "Walk");
    // An index without a name gives the text "NotSet" and not null.
    EXPECT_STREQ(cache->GetFlagName(3), "NotSet");
    EXPECT_STREQ(cache->GetEventTrackName(3), "NotSet");

    // Slot 1 exists and slot 2 does not. The pointer leads into the cache's own storage, so what
    // is written through it comes back from the getters below.
    AnimNetworkCache::JointSample* sample = cache->GetJointSample(1);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(cache->GetJointSample(2), nullptr);
    sample->position = QMP::Vector3(1.0f, 2.0f, 3.0f);
    sample->orientation = QMP::Quat(0.1f, 0.2f, 0.3f, 0.9f);
    sample->time = 0.25f;
    EXPECT_EQ(cache->GetCachedJointPosition(1).y, 2.0f);
    EXPECT_EQ(cache->GetCachedJointSampleTime(1), 0.25f);
    EXPECT_EQ(cache->GetCachedJointSampleTime(5), 0.0f);

    QMP::Vector3 position(1.0f, 2.0f, 3.0f);
    QMP::Quat orientation(0.1f, 0.2f, 0.3f, 0.9f);
    // A quaternion and its negative describe the same rotation, so comparing turns would not show
    // the sign change. The parts are therefore compared one by one.
    AnimNetworkCache::MirrorSample(position, orientation);
    EXPECT_EQ(position.x, -1.0f);
    EXPECT_EQ(position.y, 2.0f);
    EXPECT_EQ(position.z, 3.0f);
    EXPECT_EQ(orientation.x, -0.1f);
    EXPECT_EQ(orientation.y, -0.2f);
    EXPECT_EQ(orientation.z, -0.3f);
    EXPECT_EQ(orientation.w, -0.9f);

    cache->Release();
    EXPECT_EQ(cache->released, 1);
    EXPECT_EQ(cache->GetJointSample(1), nullptr);
    // A second release does nothing: the counter in the test cache stays at 1.
    cache->Release();
    EXPECT_EQ(cache->released, 1);
}

// The walk node's clip with the spine set off to the side, so the head's
// pose depends on the hips' turn.
class JointSampleTest : public KinetraTest {
protected:
    void SetUp() override
    {
        KinetraTest::SetUp();
        std::string json = kinetratest::WalkerJson(
            {{"{\"kind\": \"duration\", \"name\": \"Plants\",",
              "{\"kind\": \"duration\", \"name\": \"Plants\", \"userData\": 5,"}});
        const std::string from = "{\"defaultPosition\": [0, 0.3, 0]}";
        // The search resumes at the place just replaced. It ends because the new text does not
        // contain the old one.
        for (size_t at = json.find(from); at != std::string::npos; at = json.find(from, at))
            json.replace(at, from.size(), "{\"defaultPosition\": [0.2, 0.3, 0]}");
        WriteBundle("Media/RuntimeNetwork/Side/", "Side.qmb", json);
        types.types = {{"Media/RuntimeNetwork/Side/", "Side.qmb"}};
        ASSERT_EQ(TavKinetra::LoadNetworkDefinitions(types), 0);
        ASSERT_NE(TavKinetra::GetNetworkDefinition(0), nullptr);
        cache = static_cast<TestCache*>(TavKinetra::GetNetworkDefinition(0)->GetCache());
    }

    kinetratest::FakeTypeManager types;
    TestCache* cache = nullptr;
};

TEST_F(JointSampleTest, AJointIsSampledInTheCharactersSpaceAndMirrored)
{
    constexpr float kTolerance = 2e-3f;
    QMP::Vector3 position;
    QMP::Quat orientation;
    // Starts at a value no sample has, so the 0 expected below must have been written by the call.
    float time = -1.0f;
    ASSERT_EQ(cache->SampleJointPoseAtTime(2, "Head", 0.0f, 0, position, orientation, time), 1);
    EXPECT_NEAR(position.x, 0.2f, kTolerance);
    EXPECT_NEAR(position.y, 1.8f, kTolerance);
    EXPECT_NEAR(position.z, 0.0f, kTolerance);
    EXPECT_NEAR(orientation.w, 1.0f, kTolerance);
    EXPECT_EQ(time, 0.0f);

    // Half a second in the hips have turned 45 degrees about y and risen 0.1:
    // the spine's sideways offset turns with them.
    const float side = 0.2f * 0.70710677f;
    // Turning (0.2, 0, 0) by 45 degrees about y gives (0.1414, 0, -0.1414), and the height goes
    // from 1.8 to 1.9. The trajectory's forward motion is not in z, since the pose is relative to
    // the character.
    ASSERT_EQ(cache->SampleJointPoseAtTime(2, "Head", 0.5f, 0, position, orientation, time), 1);
    EXPECT_NEAR(position.x, side, kTolerance);
    EXPECT_NEAR(position.y, 1.9f, kTolerance);
    EXPECT_NEAR(position.z, -side, kTolerance);
    // Sine and cosine of 22.5 degrees, half the turn, as a quaternion stores it.
    EXPECT_NEAR(orientation.y, 0.38268343f, kTolerance);
    EXPECT_NEAR(orientation.w, 0.9238795f, kTolerance);

    QMP::Vector3 mirrored;
    QMP::Quat mirroredOrientation;
    ASSERT_EQ(cache->SampleJointPoseAtTime(2, "Head", 0.5f, 1, mirrored, mirroredOrientation, time), 1);
    // Exact comparison works because both calls sample the same pose and mirroring just changes
    // signs.
    EXPECT_EQ(mirrored.x, -position.x);
    EXPECT_EQ(mirrored.y, position.y);
    EXPECT_EQ(mirrored.z, position.z);
    EXPECT_EQ(mirroredOrientation.x, -orientation.x);
    EXPECT_EQ(mirroredOrientation.y, -orientation.y);
    EXPECT_EQ(mirroredOrientation.z, -orientation.z);
    EXPECT_EQ(mirroredOrientation.w, -orientation.w);

    // No such joint, or a node without a clip: nothing written.
    position = QMP::Vector3(7.0f, 7.0f, 7.0f);
    EXPECT_EQ(cache->SampleJointPoseAtTime(2, "Tail", 0.5f, 0, position, orientation, time), 0);
    EXPECT_EQ(cache->SampleJointPoseAtTime(1, "Head", 0.5f, 0, position, orientation, time), 0);
    EXPECT_EQ(position.x, 7.0f);
}

TEST_F(JointSampleTest, EventsPlaceCachedPosesAndRootMotion)
{
    // Event 0 of the user-5 track starts at 0.1 of the 1 s clip.
    ASSERT_EQ(cache->CacheJointPoseAtEvent(0, 2, "Head", 5, 0, 0), 1);
    EXPECT_FLOAT_EQ(cache->GetCachedJointSampleTime(0), 0.1f);
    // The hips rise 0.1 in half a second, so 0.02 by 0.1 s: 1.8 + 0.02.
    EXPECT_NEAR(cache->GetCachedJointPosition(0).y, 1.82f, 2e-3f);
    // Slot 2 is past the cache's two samples; in the next call user value 9 has no track. Both are
    // refused.
    EXPECT_EQ(cache->CacheJointPoseAtEvent(2, 2, "Head", 5, 0, 0), 0);
    EXPECT_EQ(cache->CacheJointPoseAtEvent(0, 2, "Head", 9, 0, 0), 0);

    // From 0.1 s to 0.6 s the trajectory moves 0.5 m forward without turning.
    ASSERT_EQ(cache->CacheTrajectoryDeltaBetweenEvents(1, 2, 5, 0, 5, 1, 0), 1);
    EXPECT_NEAR(cache->GetCachedJointPosition(1).z, 0.5f, 2e-3f);
    EXPECT_NEAR(cache->GetCachedJointOrientation(1).w, 1.0f, 2e-3f);
    // For a delta the slot's time holds the span between the two events, 0.6 - 0.1, and not a
    // position in the clip.
    EXPECT_FLOAT_EQ(cache->GetCachedJointSampleTime(1), 0.5f);
    // Mirrored, the forward motion stays and w changes sign, as in MirrorSample.
    ASSERT_EQ(cache->CacheTrajectoryDeltaBetweenEvents(1, 2, 5, 0, 5, 1, 1), 1);
    EXPECT_NEAR(cache->GetCachedJointPosition(1).z, 0.5f, 2e-3f);
    EXPECT_NEAR(cache->GetCachedJointOrientation(1).w, -1.0f, 2e-3f);
}

} // namespace
