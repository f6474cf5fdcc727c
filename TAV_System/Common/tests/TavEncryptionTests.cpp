/*
 * Checks a password XOR transform and the string unscrambler. The transform is its own inverse, so
 * applying it twice gives the input back. Each call allocates its output, which the caller returns
 * through FreeBuffer. The expected key bytes are worked out by hand from small passwords and
 * seeds.
 */
#include "TavEncryption.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(TavEncryptionTests, TransformTwiceGivesTheInputBack)
{
    const char input[] = "a cache file body with some length to it";
    const uint8_t password[] = {'k', 'e', 'y', 0x90};
    uint8_t* once = nullptr;
    uint32_t onceLength = 0;
    // sizeof counts the terminating zero too, and the output has the same length as the input.
    ASSERT_EQ(TavEncryption::EncryptSimplePW(input, sizeof(input), &once, &onceLength, password, 4), 1);
    EXPECT_EQ(onceLength, sizeof(input));
    EXPECT_NE(std::memcmp(once, input, sizeof(input)), 0);
    uint8_t* twice = nullptr;
    uint32_t twiceLength = 0;
    ASSERT_EQ(TavEncryption::DecryptSimplePW(once, onceLength, &twice, &twiceLength, password, 4), 1);
    EXPECT_EQ(twiceLength, sizeof(input));
    EXPECT_EQ(std::memcmp(twice, input, sizeof(input)), 0);
    TavEncryption::FreeBuffer(once);
    TavEncryption::FreeBuffer(twice);
    // FreeBuffer accepts null.
    TavEncryption::FreeBuffer(nullptr);
}

TEST(TavEncryptionTests, KeyBytesRiseByOneEachPasswordRound)
{
    struct Case {
        std::vector<uint8_t> password;
        std::vector<uint8_t> expected; // the key bytes: zeros in give them out
    };
    // Each round through the password adds one to its bytes: {1, 2} gives 1, 2, then 2, 3, then 3.
    // The sum wraps within a byte, so 0xFF becomes 0x00 in the second round.
    const Case cases[] = {
        {{0xFE}, {0xFE, 0xFF, 0x00, 0x01, 0x02}},
        {{1, 2}, {1, 2, 2, 3, 3}},
        {{0xFF, 0x10, 0x20}, {0xFF, 0x10, 0x20, 0x00, 0x11}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> zeros(c.expected.size(), 0);
        uint8_t* out = nullptr;
        uint32_t outLength = 0;
        TavEncryption::EncryptSimplePW(zeros.data(), uint32_t(zeros.size()), &out, &outLength, c.password.data(),
                                       uint32_t(c.password.size()));
        EXPECT_EQ(std::vector<uint8_t>(out, out + outLength), c.expected);
        TavEncryption::FreeBuffer(out);
    }
}

TEST(TavEncryptionTests, PasswordFromSettings)
{
    TavEncryptionSettings settings;
    settings.password = "\x01\x02";
    const uint8_t input[3] = {0x10, 0x10, 0x10};
    uint8_t* out = nullptr;
    uint32_t outLength = 0;
    TavEncryption::EncryptSimplePW(input, 3, &out, &outLength, settings);
    EXPECT_EQ(out[0], 0x11);
    EXPECT_EQ(out[1], 0x12);
    // The third byte starts the second round: 0x01 + 1 = 0x02, and 0x10 ^ 0x02 = 0x12.
    EXPECT_EQ(out[2], 0x12);
    TavEncryption::FreeBuffer(out);
}

TEST(TavEncryptionTests, UnscrambleRebuildsTheText)
{
    // Scrambled by hand with seed 0x10: 'H' ^ 0x10 = 0x58, 'i' ^ 0x0F = 0x66,
    // '!' ^ 0x0E = 0x2F.
    const uint8_t scrambled[] = {0x58, 0x66, 0x2F};
    char out[4];
    // Filled with a non-zero character, so the terminator has to come from UnscrambleString. The
    // buffer needs one byte more than the scrambled text.
    memset(out, 'z', sizeof(out));
    EXPECT_EQ(TavEncryption::UnscrambleString(out, 0x10, scrambled, 3), out);
    EXPECT_STREQ(out, "Hi!");

    // The key wraps below zero: seed 1 gives 1, 0, 0xFF.
    const char text[] = "abc";
    uint8_t bytes[3];
    for (int i = 0; i < 3; ++i)
        bytes[i] = uint8_t(text[i] ^ uint8_t(1 - i));
    TavEncryptionSettings settings;
    settings.unscrambleSeed = 1;
    EXPECT_STREQ(TavEncryption::UnscrambleString(out, settings, bytes, 3), "abc");
    EXPECT_EQ(bytes[2], uint8_t('c' ^ 0xFF));
}

TEST(TavEncryptionDeathTest, EmptyPasswordIsRefused)
{
    // This style runs the test program afresh for the death check and does not just continue in a
    // forked child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    uint8_t* out = nullptr;
    uint32_t outLength = 0;
    TavEncryptionSettings settings;
    EXPECT_DEATH(TavEncryption::EncryptSimplePW("x", 1, &out, &outLength, settings), "needs a password");
}
