/*
 * Checks TavKeyChain, its item wrapper and the hexadecimal helper against a keychain kept in a
 * temporary folder. A handle from Create names one item in one access group; GetString and
 * SetString work on it, and Destroy must release it. To prove that a value was stored and not just
 * held by the handle, tests destroy the handle and open a second one with the same name.
 */
#include "TavKeychain.h"
#include "TavKeychainItemWrapper.h"

#include "Keychain.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

class TavKeychainTest : public ::testing::Test {
protected:
    void SetUp() override { platform::device::SetKeychainFolder(m_temp.Path()); }
    void TearDown() override
    {
        platform::device::SetKeychainAccessGroups({});
        platform::device::SetKeychainFolder({});
    }
    tavtest::TempDir m_temp;
};

// GetString answers 0 for an item without a value and clears the text it was given. SetString
// answers 1 only when it wrote something.
TEST_F(TavKeychainTest, NewItemThenStoredText)
{
    TavKeyChain* first = TavKeyChain::Create("qmappinstalledTumbo");
    TavStringT text("stale");
    EXPECT_EQ(TavKeyChain::GetString(first, text, TavKeyChain::kFieldValue), 0);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(TavKeyChain::SetString(first, "5f3a0b00", TavKeyChain::kFieldValue), 1);
    // The same text again writes nothing.
    EXPECT_EQ(TavKeyChain::SetString(first, "5f3a0b00", TavKeyChain::kFieldValue), 0);
    TavKeyChain::Destroy(first);

    TavKeyChain* second = TavKeyChain::Create("qmappinstalledTumbo");
    EXPECT_EQ(TavKeyChain::GetString(second, text, TavKeyChain::kFieldValue), 1);
    EXPECT_STREQ(text.CStr(), "5f3a0b00");
    // The account field holds the item's own name, without having been set by the caller.
    EXPECT_EQ(TavKeyChain::GetString(second, text, TavKeyChain::kFieldAccount), 1);
    EXPECT_STREQ(text.CStr(), "qmappinstalledTumbo");
    TavKeyChain::Destroy(second);

    // Another access group holds another item.
    TavKeyChain* other = TavKeyChain::CreateWithAccessGroup("qmappinstalledTumbo", "TEAM.shared");
    // The name is the same, but the group is part of what identifies an item, so the stored value
    // is not seen here.
    EXPECT_EQ(TavKeyChain::GetString(other, text, TavKeyChain::kFieldValue), 0);
    EXPECT_EQ(other->groupGiven, 1);
    TavKeyChain::Destroy(other);
}

// Only "true" and "false" count, in any case of letters. Anything else answers 0 and sets the flag
// to 0, so "1" does not mean true.
TEST_F(TavKeychainTest, Booleans)
{
    const struct {
        const char* stored;
        int32_t answer;
        int32_t flag;
    } cases[] = {
        {"true", 1, 1}, {"TRUE", 1, 1}, {"False", 1, 0}, {"yes", 0, 0}, {"1", 0, 0}, {"", 0, 0},
    };
    for (const auto& c : cases) {
        TavKeyChain* keychain = TavKeyChain::Create("flag");
        // The rows share one item, so the previous row's value must go first; the empty row then
        // tests an item without a value.
        TavKeyChain::Reset(keychain);
        if (*c.stored)
            TavKeyChain::SetString(keychain, c.stored, TavKeyChain::kFieldValue);
        // 7 is neither result, so it shows that the flag is written even when the answer is 0.
        int32_t flag = 7;
        EXPECT_EQ(TavKeyChain::GetBool(keychain, &flag, TavKeyChain::kFieldValue), c.answer) << c.stored;
        EXPECT_EQ(flag, c.flag) << c.stored;
        TavKeyChain::Destroy(keychain);
    }
    TavKeyChain* keychain = TavKeyChain::Create("flag2");
    EXPECT_EQ(TavKeyChain::SetBool(keychain, 1, TavKeyChain::kFieldValue), 1);
    TavStringT text;
    TavKeyChain::GetString(keychain, text, TavKeyChain::kFieldValue);
    EXPECT_STREQ(text.CStr(), "true");
    TavKeyChain::Destroy(keychain);
}

TEST_F(TavKeychainTest, ResetDropsTheStoredItem)
{
    TavKeyChain* keychain = TavKeyChain::Create("qmdeviceid");
    TavKeyChain::SetString(keychain, "ABC", TavKeyChain::kFieldValue);
    TavKeyChain::Reset(keychain);
    TavKeyChain::Destroy(keychain);
    keychain = TavKeyChain::Create("qmdeviceid");
    TavStringT text;
    EXPECT_EQ(TavKeyChain::GetString(keychain, text, TavKeyChain::kFieldValue), 0);
    TavKeyChain::Destroy(keychain);
}

TEST_F(TavKeychainTest, WriteToAGroupNotAllowedFails)
{
    platform::device::SetKeychainAccessGroups({"TEAM.mine"});
    TavKeyChain* keychain = TavKeyChain::CreateWithAccessGroup("id", "TEAM.theirs");
    // 0 here means that the write was refused. It is the same answer as for unchanged text, so
    // callers cannot tell the two apart by it.
    EXPECT_EQ(TavKeyChain::SetString(keychain, "x", TavKeyChain::kFieldValue), 0);
    TavKeyChain::Destroy(keychain);
}

TEST_F(TavKeychainTest, DefaultGroupAndListing)
{
    TavKeyChain::SetStoreTeamIdentifier("ABCDE12345");
    TavKeyChain::SetBundleIdentifier("com.example.game");
    TavStringT group;
    TavKeyChain::GetDefaultAccessGroup(group);
    // The default group is the team identifier, a dot and the bundle identifier. Create uses it
    // when no group is given, which is why the wrapper opened on that group lists both items.
    EXPECT_STREQ(group.CStr(), "ABCDE12345.com.example.game");
    TavKeyChain* a = TavKeyChain::Create("a");
    TavKeyChain* b = TavKeyChain::Create("b");
    TavKeyChain::SetString(a, "1", 1);
    TavKeyChain::SetString(b, "2", 1);
    TavKeychainItemWrapper all("ABCDE12345.com.example.game");
    EXPECT_EQ(all.GetKeychainItems().size(), 2u);
    TavKeyChain::Destroy(a);
    TavKeyChain::Destroy(b);
    // The two identifiers are shared by the whole process and TearDown leaves them alone, so they
    // are set again here to keep later tests out of this test's group.
    TavKeyChain::SetStoreTeamIdentifier("TAVGAMES01");
    TavKeyChain::SetBundleIdentifier("com.tav.tumbo");
}

TEST_F(TavKeychainTest, OneCallTextForms)
{
    std::string text = "stale";
    EXPECT_FALSE(TavKeyChain::ReadItemText("TumboDisplayedPushPopup", text));
    EXPECT_EQ(text, "");
    EXPECT_TRUE(TavKeyChain::WriteItemText("TumboDisplayedPushPopup", "true"));
    // False for a repeated text means that nothing needed writing; the item still holds "true", as
    // the read below shows.
    EXPECT_FALSE(TavKeyChain::WriteItemText("TumboDisplayedPushPopup", "true"));
    EXPECT_TRUE(TavKeyChain::ReadItemText("TumboDisplayedPushPopup", text));
    EXPECT_EQ(text, "true");
}

TEST_F(TavKeychainTest, OtherFieldsAreAProgrammingError)
{
    TavKeyChain* keychain = TavKeyChain::Create("x");
    TavStringT text;
    // EXPECT_DEATH runs the call in a child process and matches the text against its error output.
    // The handle in this process stays valid and still has to be destroyed.
    EXPECT_DEATH(TavKeyChain::GetString(keychain, text, 2), "keychain field 2");
    TavKeyChain::Destroy(keychain);
}

TEST(TavHexadecimalString, Bytes)
{
    const unsigned char bytes[] = {0x00, 0xab, 0x10, 0xff};
    // Each byte gives two lower-case digits, so 0x00 keeps both zeros, and the length decides how
    // many bytes are read.
    EXPECT_EQ(TavHexadecimalString(bytes, 2), "00ab");
    EXPECT_EQ(TavHexadecimalString(bytes, 4), "00ab10ff");
    EXPECT_EQ(TavHexadecimalString(bytes, 0), "");
}

} // namespace
