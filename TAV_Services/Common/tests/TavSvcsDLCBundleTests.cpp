// Content bundle records and files: signed manifests, names, the window,
// registry and progress texts.

#include "TavSvcsDLCBundle.h"

#include "TavSvcsDLCVerify.h"

#include "CryptoLibrary.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kKey = "services-key";

// Calls OpenSSL directly, so the expected digests do not come from the digest code being checked;
// only the hex writing is shared with it. The buffer has OpenSSL's largest digest size, and length
// says how much of it was filled: 16 bytes for MD5, 20 for SHA-1.
std::string Digest(const EVP_MD* type, const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, type, nullptr);
    return TavSvcsDLCVerify::ToHex(digest, length);
}

// An Ed25519 key pair for one test.
struct Signer {
    Signer() { key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"); }
    // The key belongs to this object and is freed with it, so a Signer is used in place and not
    // copied.
    ~Signer() { EVP_PKEY_free(key); }
    // Gives the 32 raw key bytes, not hex. The size goes to the string explicitly because a raw
    // key may hold zero bytes.
    std::string PublicKey() const
    {
        unsigned char raw[32];
        size_t size = sizeof(raw);
        EVP_PKEY_get_raw_public_key(key, raw, &size);
        return std::string(reinterpret_cast<const char*>(raw), size);
    }
    std::string Sign(const std::string& bytes) const
    {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        unsigned char signature[64];
        size_t size = sizeof(signature);
        // Ed25519 does its own hashing, so the digest type has to be null, and the message is
        // signed in one call rather than fed in pieces.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(context, signature, &size, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EVP_MD_CTX_free(context);
        // The signature is passed on as hex: 64 bytes become 128 characters.
        return TavSvcsDLCVerify::ToHex(signature, size);
    }
    EVP_PKEY* key = nullptr;
};

// The defaults make a manifest that parses. A test changes one member and so knows which one
// caused the result.
struct ManifestFields {
    std::string name = "bundle1";
    std::string version = "2";
    std::string fromDate = "0";
    std::string untilDate = "0";
    std::string availabilitySpacing; // written after ':' and ',' inside availability
    std::string fsd = "bundle1.fsd";
    std::string updateType = "forced-async";
    std::string fileName = "revision";
    std::string fileFolder = "Media";
};

// Writes the same object in two forms. With an empty gap it is the compact text that goes into the
// hash; with white space in gap it is what a loosely formatted manifest would carry.
std::string Availability(const ManifestFields& f, const std::string& gap)
{
    return "{\"from\":" + gap + "{\"date\":" + gap + "\"" + f.fromDate + "\"," + gap + "\"checkWithServer\":" + gap +
           "false}," + gap + "\"until\":" + gap + "{\"date\":" + gap + "\"" + f.untilDate + "\"," + gap +
           "\"checkWithServer\":" + gap + "false}}";
}

std::string MakeManifest(const ManifestFields& f)
{
    // The hash is SHA-1 over the key and the hex MD5 of name, version and compact availability,
    // joined without separators, so the default MD5 input starts with bundle12{"from":. The fsd,
    // update type and file entries are not part of it; only the signature protects those.
    const std::string hash =
        Digest(EVP_sha1(), kKey + Digest(EVP_md5(), f.name + f.version + Availability(f, "")));
    // Values are pasted in without JSON escaping. A backslash in a field therefore acts as a JSON
    // escape in the manifest, which the name tests use on purpose.
    return "{\"securityHash\":\"" + hash + "\",\"name\":\"" + f.name + "\",\"version\":\"" + f.version +
           "\",\"availability\":" + Availability(f, f.availabilitySpacing) + ",\"fsd\":\"" + f.fsd +
           "\",\"notificationText\":{\"en-us\":\"Hello\",\"fr\":\"Salut\"},\"updateType\":\"" + f.updateType +
           "\",\"files\":[{\"name\":\"" + f.fileName + "\",\"destinationfolder\":\"" + f.fileFolder +
           "\",\"size\":\"5\",\"url\":\"http://127.0.0.1/f\",\"checksum\":\"0123456789abcdef0123456789abcdef\","
           "\"signature\":\"0123456789abcdef0123456789abcdef01234567\"}]}";
}

class Manifest : public ::testing::Test {
protected:
    // Clears the reports first, so what a test reads afterwards belongs to its latest parse alone.
    int32_t Parse(const std::string& text, const std::string& signature, TavSvcsDLCDataBundle& out)
    {
        m_reports.clear();
        return TavSvcsDLCBundleFiles::ParseManifest(text.data(), text.size(), signature, m_keys, out, &Record,
                                                    &m_reports);
    }
    // The context is the vector that Parse hands over as &m_reports. Message and detail are joined
    // with a colon and a blank, the form the tests compare with.
    static void Record(const char* message, const char* detail, void* context)
    {
        static_cast<std::vector<std::string>*>(context)->push_back(std::string(message) + ": " + detail);
    }

    Signer m_signer;
    // Has to stay below m_signer: members are initialised in the order they are declared, and this
    // initialiser already asks the signer for its public key.
    TavSvcsDLCManifestKeys m_keys{kKey, m_signer.PublicKey()};
    std::vector<std::string> m_reports;
};

TEST_F(Manifest, ReadsEveryMemberOfASignedManifest)
{
    const std::string text = MakeManifest({});
    TavSvcsDLCDataBundle bundle;
    // An ASSERT, because the lines below index into files, which a failed parse leaves empty.
    ASSERT_EQ(Parse(text, m_signer.Sign(text), bundle), 1);
    EXPECT_EQ(bundle.name, "bundle1");
    EXPECT_EQ(bundle.version, "2");
    EXPECT_EQ(bundle.fsd, "bundle1.fsd");
    EXPECT_STREQ(bundle.FindNotificationText("fr"), "Salut");
    EXPECT_EQ(TavSvcsDLCBundleFiles::UpdateTypeCode(bundle.updateType), 3);
    ASSERT_EQ(bundle.files.size(), 1u);
    EXPECT_EQ(bundle.files[0].RelativePath(), "Media/revision");
    // The manifest holds the size as the text "5"; the record holds it as a number.
    EXPECT_EQ(bundle.files[0].size, 5);
    EXPECT_FALSE(bundle.files[0].done);
    EXPECT_EQ(bundle.manifestText, text);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(Manifest, HashCoversTheCompactAvailabilitySoWhiteSpaceInsideStillMatches)
{
    ManifestFields fields;
    fields.availabilitySpacing = " \n\t";
    const std::string text = MakeManifest(fields);
    // Makes sure the white space really got into the text, as the parse below would otherwise
    // prove nothing.
    ASSERT_NE(text.find("\"from\": \n\t{"), std::string::npos);
    TavSvcsDLCDataBundle bundle;
    EXPECT_EQ(Parse(text, m_signer.Sign(text), bundle), 1);

    // A changed date under a re-signed text breaks the hash.
    std::string forged = text;
    // The first "0" in quotes is the from date, since the name and version before it have other
    // values. The text is signed again after the change, so the signature holds and the hash is
    // the check that fails.
    forged.replace(forged.find("\"0\""), 3, "\"9\"");
    EXPECT_EQ(Parse(forged, m_signer.Sign(forged), bundle), 0);
    EXPECT_EQ(m_reports, std::vector<std::string>{"Failed security check: Bad hash"});
}

TEST_F(Manifest, OneChangedByteAnywhereFailsTheSignatureAndChangesNothing)
{
    const std::string text = MakeManifest({});
    const std::string signature = m_signer.Sign(text);
    struct Case {
        const char* what;
        const char* find;
        const char* replace;
    };
    // None of these members goes into the security hash, so the old signature is what must catch
    // the change. The closing quote in the checksum search ties it to the 32-digit checksum,
    // because the 40-digit file signature starts with the same digits.
    const Case cases[] = {
        {"file url", "http://127.0.0.1/f", "http://127.0.0.1/g"},
        {"checksum", "0123456789abcdef0123456789abcdef\"", "1123456789abcdef0123456789abcdef\""},
        {"fsd", "bundle1.fsd", "bundle1.fse"},
        {"update type", "forced-async", "forced-asynd"},
    };
    for (const Case& c : cases) {
        std::string changed = text;
        changed.replace(changed.find(c.find), std::string(c.find).size(), c.replace);
        TavSvcsDLCDataBundle bundle;
        // A marker: if a failed parse wrote to the record, this name would be gone.
        bundle.name = "untouched";
        EXPECT_EQ(Parse(changed, signature, bundle), 0) << c.what;
        EXPECT_EQ(bundle.name, "untouched") << c.what;
        EXPECT_TRUE(bundle.files.empty()) << c.what;
    }
    // Another key's signature and a malformed one fail the same way.
    Signer other;
    TavSvcsDLCDataBundle bundle;
    EXPECT_EQ(Parse(text, other.Sign(text), bundle), 0);
    // 126 hex digits are 63 bytes, one short of an Ed25519 signature.
    EXPECT_EQ(Parse(text, signature.substr(0, 126), bundle), 0);
    EXPECT_EQ(Parse(text, "", bundle), 0);
}

TEST_F(Manifest, NamesThatAreNotPlainAreRefused)
{
    struct Case {
        const char* what;
        ManifestFields fields;
    };
    std::vector<Case> cases;
    // The last two backslash entries go through two layers of escaping. The C++ text a\\\\b
    // reaches the manifest as a\\b and stands for a single backslash in JSON, while a\\tb arrives
    // as a\tb and stands for a tab.
    for (const char* bad : {"../x", "a:b", "", "a/b", "a\\\\b", "..", "a\\tb"}) {
        ManifestFields bundleName;
        bundleName.name = bad;
        cases.push_back({"bundle name", bundleName});
        ManifestFields fileName;
        fileName.fileName = bad;
        cases.push_back({"file name", fileName});
        ManifestFields fsd;
        fsd.fsd = bad;
        // An empty fsd and one with a slash are left out of the refused cases, although the same
        // two texts are refused as a bundle or file name.
        if (*bad && std::string(bad) != "a/b")
            cases.push_back({"fsd", fsd});
    }
    // A folder may contain slashes, so the cases look at its parts: a parent step at either end, a
    // leading, trailing or doubled slash, a colon and a backslash.
    for (const char* badFolder : {"../Media", "Media/..", "/Media", "Media/", "Media//x", "C:", "a\\\\b"}) {
        ManifestFields folder;
        folder.fileFolder = badFolder;
        cases.push_back({"destination folder", folder});
    }
    for (const Case& c : cases) {
        const std::string text = MakeManifest(c.fields);
        TavSvcsDLCDataBundle bundle;
        // The text is signed after the bad value went in, so the refusal cannot come from the
        // signature.
        EXPECT_EQ(Parse(text, m_signer.Sign(text), bundle), 0)
            << c.what << " " << c.fields.name << "|" << c.fields.fileName << "|" << c.fields.fileFolder;
        EXPECT_TRUE(bundle.name.empty());
    }
    // The opposite case: several levels are fine, and so is a dot within a part, as in Sub.dir.
    ManifestFields nested;
    nested.fileFolder = "Media/Sub.dir/x";
    const std::string text = MakeManifest(nested);
    TavSvcsDLCDataBundle bundle;
    EXPECT_EQ(Parse(text, m_signer.Sign(text), bundle), 1);
}

TEST_F(Manifest, MissingMembersAreReportedOneByOneAndTakeZero)
{
    // "size" and "date" as numbers instead of strings.
    std::string text = MakeManifest({});
    // The 10 is the length of "size":"5" with its quotes. File entries are outside the security
    // hash, so signing the new text is enough to get it to the member checks.
    text.replace(text.find("\"size\":\"5\""), 10, "\"size\":5");
    TavSvcsDLCDataBundle bundle;
    ASSERT_EQ(Parse(text, m_signer.Sign(text), bundle), 1);
    // A size of the wrong type counts as not found: it is reported once and becomes 0, and the
    // parse still returns 1.
    EXPECT_EQ(bundle.files[0].size, 0);
    EXPECT_EQ(m_reports, std::vector<std::string>{"Invalid manifest data format: Could not find \"files.size\""});
}

TEST(DLCBundleFiles, DecimalTextAndWindow)
{
    using TavSvcsDLCBundleFiles::ParseDecimal;
    EXPECT_EQ(ParseDecimal(""), 0);
    // Leading blanks are skipped, a sign is taken, and reading stops at the first character that
    // is not a digit.
    EXPECT_EQ(ParseDecimal("  -42x"), -42);
    EXPECT_EQ(ParseDecimal("+7"), 7);
    // 4294967297 is 2^32 + 1, so the low 32 bits are 1.
    EXPECT_EQ(ParseDecimal("4294967297"), 1); // kept to 32 bits

    // Static, so that the lambda can read it without a capture. For kind 2 the clock gives -1,
    // which stands for a server time that is not known.
    static int64_t s_now = 1000;
    auto clock = [](int32_t kind) -> int64_t { return kind == 2 ? -1 : s_now; };
    struct Case {
        int64_t from;
        int64_t until;
        bool fromServer;
        bool expected;
    };
    // The time is 1000 throughout. Zero or a negative date sets no limit, 999 as the start has
    // passed and 1001 has not. The end date itself still counts: 1000 is available, 999 is over.
    // In the last case 500 has passed, but the start is to be checked against the server's time,
    // so the answer is no.
    const Case cases[] = {
        {0, 0, false, true},      {-5, -1, false, true},  {999, 0, false, true},    {1001, 0, false, false},
        {0, 999, false, false},   {0, 1000, false, true}, {500, 0, true, false}, // server time unknown
    };
    for (const Case& c : cases) {
        TavSvcsDLCDataBundle bundle;
        bundle.fromDate = c.from;
        bundle.untilDate = c.until;
        bundle.fromChecksWithServer = c.fromServer;
        EXPECT_EQ(TavSvcsDLCBundleFiles::IsBundleAvailable(bundle, clock), c.expected) << c.from << " " << c.until;
    }
    EXPECT_EQ(TavSvcsDLCBundleFiles::UpdateTypeCode("option-blocker"), 0);
    // Update types are matched with their case, and a text that is not known gives -1.
    EXPECT_EQ(TavSvcsDLCBundleFiles::UpdateTypeCode("FORCED-ASYNC"), -1);
}

TEST(DLCBundleFiles, RegistryTextHasABlankAfterEachColonAndMemberComma)
{
    TavSvcsDLCBundleList list;
    EXPECT_EQ(TavSvcsDLCBundleFiles::WriteRegistry(list), "[]");
    for (const char* name : {"a", "b"}) {
        list.push_back(std::make_unique<TavSvcsDLCDataBundle>());
        list.back()->name = name;
    }
    // Does not fit into 32 bits, so both the writer and the reader must keep the time in 64 bits.
    list[0]->activationTime = -5000000000LL;
    list[0]->serverNotified = true;
    const std::string text = TavSvcsDLCBundleFiles::WriteRegistry(list);
    // Members are separated by a comma and a blank, entries by a comma alone. An exact comparison
    // fixes this layout, so a change of spacing in the writer shows up here.
    EXPECT_EQ(text, "[{\"manifestName\": \"a\", \"activationTime\": -5000000000, \"serverNotified\": true},"
                    "{\"manifestName\": \"b\", \"activationTime\": 0, \"serverNotified\": false}]");
    std::vector<TavSvcsDLCBundleFiles::TavSvcsDLCRegistryEntry> entries;
    ASSERT_TRUE(TavSvcsDLCBundleFiles::ParseRegistry(text.data(), text.size(), entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].activationTime, -5000000000LL);
    EXPECT_TRUE(entries[0].serverNotified);
    EXPECT_EQ(entries[1].manifestName, "b");

    const std::string object = "{\"manifestName\": \"a\"}";
    // A valid document that is not an array counts as a success with no entries, and it clears the
    // two left from the call before. Only broken JSON gives false.
    EXPECT_TRUE(TavSvcsDLCBundleFiles::ParseRegistry(object.data(), object.size(), entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_FALSE(TavSvcsDLCBundleFiles::ParseRegistry("[{", 2, entries));
}

TEST(DLCBundleFiles, ProgressTextMarksFilesAndATruncatedEntryDoesNotParse)
{
    TavSvcsDLCDataBundle bundle;
    bundle.name = "b1";
    // Two files share the name x and the folder d, so that one progress entry could fit both.
    for (const char* name : {"x", "x", "y"}) {
        bundle.files.emplace_back();
        bundle.files.back().name = name;
        bundle.files.back().destinationFolder = "d";
    }
    // With false the text begins the object with the bundle's name and leaves the files array
    // open, so that a later entry can simply be appended.
    std::string text = TavSvcsDLCBundleFiles::ProgressAppendText(bundle, bundle.files[0], false);
    EXPECT_EQ(text, "{\"name\": \"b1\",\"files\":[{\"name\": \"x\",\"dest\": \"d\"}");
    text += TavSvcsDLCBundleFiles::ProgressAppendText(bundle, bundle.files[2], true);

    // Progress goes into a copy; bundle keeps its files unmarked for the truncated case below.
    TavSvcsDLCDataBundle copy = bundle;
    ASSERT_TRUE(TavSvcsDLCBundleFiles::ApplyProgress(text.data(), text.size(), copy));
    EXPECT_TRUE(copy.files[0].done);
    EXPECT_FALSE(copy.files[1].done); // the same name and folder: only the first
    EXPECT_TRUE(copy.files[2].done);

    TavSvcsDLCDataBundle cut = bundle;
    // The missing three bytes break the end of the text only. Still nothing is applied, not even
    // the whole first entry, so a cut text marks no file as done.
    EXPECT_FALSE(TavSvcsDLCBundleFiles::ApplyProgress(text.data(), text.size() - 3, cut));
    for (const TavSvcsDLCDataBundleFile& file : cut.files)
        EXPECT_FALSE(file.done);
}

TEST(DLCBundleFiles, ResolveInsideKeepsPathsInTheFolder)
{
    std::string out;
    EXPECT_TRUE(TavSvcsDLCBundleFiles::ResolveInside("/d/b", "Media/x", out));
    EXPECT_EQ(out, "/d/b/Media/x");
    // The second path starts inside the folder and climbs out only later, so looking at the start
    // of a path is not enough. The absolute path must be refused, not joined to the folder.
    for (const char* bad : {"../x", "Media/../../x", "/etc/passwd", "", "a//b"})
        EXPECT_FALSE(TavSvcsDLCBundleFiles::ResolveInside("/d/b", bad, out)) << bad;
}

// libcrypto opens with the first check; without it a good signature does not
// verify and no digest is made, and once it is back the same checks pass.
TEST(DLCVerify, WithoutLibcryptoNothingVerifiesNorDigests)
{
    const Signer signer;
    const std::string bytes = "manifest bytes";
    const std::string signature = signer.Sign(bytes);
    std::string md5, sha1;
    // Shows that the signature is good while the library is there, so the failure below can only
    // come from its absence.
    ASSERT_TRUE(TavSvcsDLCVerify::VerifySignature(signer.PublicKey(), bytes.data(), bytes.size(), signature));

    // Affects the library that is opened by name. The test's own OpenSSL calls, such as the one in
    // PublicKey, go on working.
    platform::crypto::SetLibraryName("libtav_no_such_crypto.so");
    EXPECT_FALSE(TavSvcsDLCVerify::VerifySignature(signer.PublicKey(), bytes.data(), bytes.size(), signature));
    ASSERT_NE(platform::crypto::OpenError(), nullptr);
    EXPECT_NE(std::string(platform::crypto::OpenError()).find("libtav_no_such_crypto.so"), std::string::npos);
    // Old values make a difference visible: the digests must be emptied, not left as they were.
    md5 = sha1 = "old";
    TavSvcsDLCVerify::BufferDigests(bytes.data(), bytes.size(), kKey, md5, sha1);
    EXPECT_EQ(md5, "");
    EXPECT_EQ(sha1, "");
    EXPECT_FALSE(TavSvcsDLCVerify::FileDigests("/dev/null", kKey, md5, sha1));

    // Null goes back to the default name. The name is held outside this test, so it has to be
    // restored for whatever runs after it in the same process.
    platform::crypto::SetLibraryName(nullptr);
    EXPECT_TRUE(TavSvcsDLCVerify::VerifySignature(signer.PublicKey(), bytes.data(), bytes.size(), signature));
    TavSvcsDLCVerify::BufferDigests(bytes.data(), bytes.size(), kKey, md5, sha1);
    // The MD5 covers the bytes alone; the SHA-1 has the key in front of them.
    EXPECT_EQ(md5, Digest(EVP_md5(), bytes));
    EXPECT_EQ(sha1, Digest(EVP_sha1(), kKey + bytes));
    EXPECT_EQ(platform::crypto::OpenError(), nullptr);
}

} // namespace
