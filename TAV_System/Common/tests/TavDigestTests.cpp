/*
 * Runs published test messages through the MD5 and SHA-1 classes, once with the one-shot calls and
 * once through an object fed in pieces. An object goes through Update, then Finish, then the
 * digest or its hex text. Input after Finish counts as an error that lasts until Reset, and the
 * finished digest stays readable meanwhile. Both classes share one table of messages.
 */
#include "TavMD5.h"
#include "TavSHA1.h"
#include "TavString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// One message with its two expected digests in lower-case hex. The tests measure the message with
// strlen, so it cannot contain a zero byte.
struct Vector {
    const char* message;
    const char* md5;
    const char* sha1;
};

// RFC 1321 appendix A.5 and FIPS 180 / RFC 3174 test messages. The 80-digit
// message spans two 64-byte blocks; the 56-byte one forces the padding into a
// second block.
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"a", "0cc175b9c0f1b6a831c399e269772661", "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", "32d10c7b8cf96570ca04ce37f2a19d84240d3a89"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
     "761c457bf73b14d27e9e9265c46f4b4dda11f940"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
};

} // namespace

TEST(TavDigestTests, MD5StandardVectorsOneShotAndPieces)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.message);
        TavStringT text;
        EXPECT_EQ(TavMD5::ComputeHexString(text, v.message, std::strlen(v.message)), 1);
        EXPECT_STREQ(text.CStr(), v.md5);

        // The same message fed in uneven pieces.
        TavMD5 md5;
        const size_t length = std::strlen(v.message);
        // Seven does not divide 64, so in the 80-byte message the piece from 63 to 70 crosses the
        // block boundary and Update has to carry the rest over. The empty message never reaches
        // Update at all.
        for (size_t i = 0; i < length; i += 7)
            md5.Update(v.message + i, length - i < 7 ? length - i : 7);
        EXPECT_EQ(md5.Finish(), 1);
        TavStringT pieces;
        md5.GetHexString(pieces);
        EXPECT_STREQ(pieces.CStr(), v.md5);
    }
}

TEST(TavDigestTests, MD5DigestBytesAreLittleEndianStateWords)
{
    uint8_t digest[16];
    EXPECT_EQ(TavMD5::ComputeDigest(digest, "abc", 3), 1);
    // The first and last bytes match the first and last hex pairs of the "abc" digest, 90 and 72.
    EXPECT_EQ(digest[0], 0x90);
    EXPECT_EQ(digest[15], 0x72);
}

TEST(TavDigestTests, MD5MillionAs)
{
    const std::string million(1000000, 'a');
    TavStringT text;
    TavMD5::ComputeHexString(text, million.data(), million.size());
    EXPECT_STREQ(text.CStr(), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(TavDigestTests, MD5ObjectDigestReadsZeroUntilFinishAndHexAppendsTwice)
{
    TavMD5 md5;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(md5.GetDigest()[i], 0);
    md5.Update("abc", 3);
    md5.Finish();
    // GetHexString appends and does not replace: the x stays in front, and the second call adds
    // the digest again.
    TavStringT text("x");
    md5.GetHexString(text);
    md5.GetHexString(text);
    EXPECT_STREQ(text.CStr(), "x900150983cd24fb0d6963f7d28e17f72900150983cd24fb0d6963f7d28e17f72");
}

TEST(TavDigestTests, MD5UpdateAfterFinishIsAnErrorUntilReset)
{
    TavMD5 md5;
    md5.Update("abc", 3);
    ASSERT_EQ(md5.Finish(), 1);
    md5.Update("more", 4);
    // The late Update makes Finish answer 0, but the digest of "abc" is not disturbed, as the text
    // below shows.
    EXPECT_EQ(md5.Finish(), 0);
    TavStringT text;
    md5.GetHexString(text);
    EXPECT_STREQ(text.CStr(), "900150983cd24fb0d6963f7d28e17f72");

    // Reset clears the digest as well as the error, so the object can be used for a new message.
    md5.Reset();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(md5.GetDigest()[i], 0);
    md5.Update("a", 1);
    EXPECT_EQ(md5.Finish(), 1);
    TavStringT again;
    md5.GetHexString(again);
    EXPECT_STREQ(again.CStr(), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(TavDigestTests, SHA1StandardVectorsOneShotAndPieces)
{
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.message);
        const size_t length = std::strlen(v.message);
        // Forty hex digits and the terminating zero.
        char hex[41];
        EXPECT_EQ(TavSHA1::ComputeHex(hex, v.message, length), 1);
        EXPECT_STREQ(hex, v.sha1);

        // The old text shows that the one-shot call replaces the string's content, whereas
        // AppendHexString below adds to it.
        TavStringT text("old");
        EXPECT_EQ(TavSHA1::ComputeHexString(text, v.message, length), 1);
        EXPECT_STREQ(text.CStr(), v.sha1);

        TavSHA1 sha;
        // Pieces of 13 also miss the block size: the fifth covers bytes 52 to 64 and crosses into
        // the second block.
        for (size_t i = 0; i < length; i += 13)
            sha.Update(v.message + i, length - i < 13 ? length - i : 13);
        EXPECT_EQ(sha.Finish(), 1);
        TavStringT pieces;
        sha.AppendHexString(pieces);
        EXPECT_STREQ(pieces.CStr(), v.sha1);
    }
}

TEST(TavDigestTests, SHA1MillionAsAndDigestWords)
{
    const std::string million(1000000, 'a');
    uint32_t digest[5];
    ASSERT_EQ(TavSHA1::ComputeDigest(digest, million.data(), million.size()), 1);
    // SHA-1 gives its digest as five words whose hex digits read in the same order as the text:
    // a9993e36 for "abc" is the word 0xa9993e36.
    const uint32_t expected[5] = {0x34aa973c, 0xd4c4daa4, 0xf61eeb2b, 0xdbad2731, 0x6534016f};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(digest[i], expected[i]);
}

TEST(TavDigestTests, SHA1UpdateAfterFinishSetsTheErrorFlag)
{
    TavSHA1 sha;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sha.GetDigest()[i], 0u);
    sha.Update("abc", 3);
    ASSERT_EQ(sha.Finish(), 1);
    EXPECT_EQ(sha.Finish(), 1); // a second Finish changes nothing
    EXPECT_EQ(sha.GetDigest()[0], 0xa9993e36u);
    sha.Update("x", 1);
    EXPECT_EQ(sha.Finish(), 0);
    EXPECT_EQ(sha.GetDigest()[0], 0xa9993e36u);

    sha.Reset();
    EXPECT_EQ(sha.GetDigest()[0], 0u);
    // Finishing without input is valid after a Reset and gives the digest of the empty message.
    EXPECT_EQ(sha.Finish(), 1);
    TavStringT text;
    sha.AppendHexString(text);
    EXPECT_STREQ(text.CStr(), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}
