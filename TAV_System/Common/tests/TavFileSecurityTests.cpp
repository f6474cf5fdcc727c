/*
 * Exercises manifest-based file protection: a keyed list of SHA-1 digests is registered with
 * TavFile, and later loads of listed paths must match it. Each test builds its manifests with the
 * helpers below, writes them and the data files to disk under res/, then loads by request path.
 * Failed checks travel through the application callback into one shared list, which fills only
 * when TavFile::Update runs, so a test calls Update before it looks for a report.
 */
#include "TavAppCallback.h"
#include "TavFileTestFixture.h"
#include "TavSHA1.h"

namespace {

std::string Sha1Hex(const std::string& bytes)
{
    // 40 hex digits plus the terminator that the conversion to std::string relies on.
    char hex[41];
    TavSHA1::ComputeHex(hex, bytes.data(), bytes.size());
    return hex;
}

// Each entry hashes content followed by key, so the one for "A" under "key" is the SHA-1 of
// "Akey". The closing digest covers name, body and key, which ties a manifest to its file name; no
// line break may follow it.
std::string Manifest(const std::string& name, const std::string& key,
                     const std::vector<std::pair<std::string, std::string>>& files)
{
    std::string body;
    for (const auto& [path, content] : files)
        body += Sha1Hex(content + key) + "  " + path + "\r\n";
    return body + Sha1Hex(name + body + key);
}

std::vector<std::string> g_reported;
void OnDataCheckFailed(int32_t, const TavAppCallbackData* data) { g_reported.push_back(data->text); }

class TavFileSecurityTest : public TavFileSystemFixture {
protected:
    void SetUp() override
    {
        TavFileSystemFixture::SetUp();
        // The list outlives each test, so reports from the previous one are dropped before the
        // callback is added.
        g_reported.clear();
        TavAppCallback::Add(kTavAppEventDataCheckFailed, OnDataCheckFailed, 1);
    }
    void TearDown() override
    {
        TavAppCallback::Remove(kTavAppEventDataCheckFailed, OnDataCheckFailed);
        TavFileSystemFixture::TearDown();
    }
};

TEST_F(TavFileSecurityTest, RegistersOnlyManifestsThatVerify)
{
    const std::string good = Manifest("m.fsd", "key", {{"Media/a.json", "A"}});
    WriteDisk("res/m.fsd", good);
    EXPECT_EQ(TavFile::AddFileProtectionManifest("m.fsd", "other key"), 0);
    WriteDisk("res/m.fsd", good + "\n");
    EXPECT_EQ(TavFile::AddFileProtectionManifest("m.fsd", "key"), 0); // line break after the digest
    EXPECT_EQ(TavFile::AddFileProtectionManifest("missing.fsd", "key"), 0);
    WriteDisk("res/m.fsd", good);
    EXPECT_EQ(TavFile::AddFileProtectionManifest("m.fsd", "key"), 1);
    EXPECT_EQ(TavFile::IsProtected("Media/a.json"), 1);
    EXPECT_EQ(TavFile::IsProtected("MEDIA/A.JSON"), 1);
    EXPECT_EQ(TavFile::RemoveFileProtectionManifest("M.FSD"), 1);
    EXPECT_EQ(TavFile::IsProtected("Media/a.json"), 0);
    EXPECT_EQ(TavFile::RemoveFileProtectionManifest("m.fsd"), 0);
    // Only the digest: registers with no entries.
    WriteDisk("res/empty.fsd", Sha1Hex(std::string("empty.fsd") + "key"));
    EXPECT_EQ(TavFile::AddFileProtectionManifest("empty.fsd", "key"), 1);
}

TEST_F(TavFileSecurityTest, ListedFilesAreCheckedAndRefusedWhenChanged)
{
    TavFile::SetApplicationBundle("Game", "1.0");
    WriteDisk("res/Game1.0.fsd", Manifest("Game1.0.fsd", "k", {{"Media/a.json", "good"}, {"Media/b.json", "b"}}));
    // No name is passed: the bundle name and version set above give "Game1.0.fsd", which must also
    // be the name hashed into the manifest.
    ASSERT_EQ(TavFile::AddDefaultFileProtectionManifest("k"), 1);
    WriteDisk("res/Media/a.json", "good");
    WriteDisk("res/Media/b.json", "tampered");
    EXPECT_EQ(LoadText("Media/a.json"), "good");
    TavFile::Update();
    EXPECT_TRUE(g_reported.empty());
    // A request in another letter case is still checked.
    WriteDisk("res/MEDIA/A.JSON", "other");
    EXPECT_EQ(LoadText("MEDIA/A.JSON"), "<failed>");
    TavFile::Update();
    ASSERT_EQ(g_reported.size(), 1u);
    g_reported.clear();
    // A file that fails its check is not used, and one event reports it.
    EXPECT_EQ(LoadText("Media/b.json"), "<failed>");
    EXPECT_TRUE(g_reported.empty());
    TavFile::Update();
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0], "Media/b.json");
    // A second Update delivers nothing more, so the count stays at 1.
    TavFile::Update();
    EXPECT_EQ(g_reported.size(), 1u);
    // Listed files can only be loaded whole.
    TavFile file;
    EXPECT_EQ(file.Open("Media/a.json", TavFile::kModeRead), 0);
}

TEST_F(TavFileSecurityTest, AnAlternativeIsCheckedAgainstItsOwnEntry)
{
    TavFile::RegisterFileExtensionSearch("tga", "pvr", 1);
    WriteDisk("res/m.fsd", Manifest("m.fsd", "k", {{"Media/x.tga", "tga bytes"}, {"Media/x.pvr", "pvr bytes"}}));
    ASSERT_EQ(TavFile::AddFileProtectionManifest("m.fsd", "k"), 1);
    WriteDisk("res/Media/x.tga", "tga bytes");
    WriteDisk("res/Media/x.pvr", "pvr bytes");
    // The request for x.tga is served by x.pvr, whose bytes match its entry.
    EXPECT_EQ(LoadText("Media/x.tga"), "pvr bytes");
    TavFile::Update();
    EXPECT_TRUE(g_reported.empty());
    // An alternative that matches only the requested file's entry is refused.
    WriteDisk("res/Media/x.pvr", "tga bytes");
    EXPECT_EQ(LoadText("Media/x.tga"), "<failed>");
    TavFile::Update();
    ASSERT_EQ(g_reported.size(), 1u);
    EXPECT_EQ(g_reported[0], "Media/x.pvr");
}

TEST_F(TavFileSecurityTest, TheNewestManifestDecides)
{
    WriteDisk("res/old.fsd", Manifest("old.fsd", "k1", {{"x.bin", "one"}}));
    WriteDisk("res/new.fsd", Manifest("new.fsd", "k2", {{"x.bin", "two"}}));
    ASSERT_EQ(TavFile::AddFileProtectionManifest("old.fsd", "k1"), 1);
    ASSERT_EQ(TavFile::AddFileProtectionManifest("new.fsd", "k2"), 1);
    WriteDisk("res/x.bin", "two");
    EXPECT_EQ(LoadText("x.bin"), "two");
    // "one" still matches the entry in old.fsd, but new.fsd was registered last and expects "two",
    // so the older entry cannot rescue the load.
    WriteDisk("res/x.bin", "one");
    EXPECT_EQ(LoadText("x.bin"), "<failed>");
}

} // namespace
