/*
 * Drives TavKeyboard through whole text entries by acting as the user on its one shared text
 * field. Show starts an entry, typing goes through the length check, and return or Hide finishes
 * it. Poll then hands the text over: it answers 0 while an entry runs, 2 once when a finished one
 * is collected and 1 when there is nothing to collect.
 */
#include "TavKeyboard.h"

#include "TavString.h"
#include "TextInput.h"

#include <gtest/gtest.h>

namespace {

class TavKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Deinitialise comes first because Initialise answers 1 only when it really sets up. A
        // failed ASSERT here keeps the test body from running, so Field never dereferences a
        // missing field.
        TavKeyboard::Deinitialise();
        ASSERT_EQ(TavKeyboard::Initialise(), 1);
    }
    void TearDown() override { TavKeyboard::Deinitialise(); }
    static platform::shell::TextField& Field() { return *TavKeyboard::GetTextField(); }
};

TEST_F(TavKeyboardTest, InitialisesOnceWithAHiddenDoneField)
{
    EXPECT_EQ(TavKeyboard::Initialise(), 0);
    EXPECT_TRUE(Field().hidden);
    EXPECT_EQ(Field().returnKeyType, 9);
    EXPECT_FALSE(Field().autocorrection);
    EXPECT_EQ(Field().frame.size.height, 40.0f);
    EXPECT_EQ(Field().frame.origin.y, 30.0f);
}

TEST_F(TavKeyboardTest, PollBeforeAnyShowAnswersNothing)
{
    EXPECT_EQ(TavKeyboard::Poll(), 1);
}

TEST_F(TavKeyboardTest, AnEntryRunsUntilReturnAndIsCollectedOnce)
{
    // Show keeps the address of this string and it is filled later, so it must outlive the entry.
    TavStringT result("old");
    TavStringT placeholder("Name");
    TavStringT initial("Tu");
    EXPECT_EQ(TavKeyboard::Show(0, &result, -1, &placeholder, &initial, false), 2);
    EXPECT_TRUE(Field().IsFirstResponder());
    EXPECT_FALSE(Field().hidden);
    EXPECT_EQ(Field().placeholder, "Name");
    // A second Show during an entry is refused with 4 and leaves the running one alone.
    EXPECT_EQ(TavKeyboard::Show(0, &result, -1, nullptr, nullptr, false), 4);
    EXPECT_EQ(TavKeyboard::Poll(), 0);

    Field().Type("mbo \xf0\x9f\x90\x94");
    Field().PressReturn();
    EXPECT_FALSE(Field().IsFirstResponder());
    EXPECT_TRUE(Field().hidden);
    EXPECT_EQ(TavKeyboard::Poll(), 2);
    // The initial "Tu" is part of the text, and the old content of result is replaced.
    EXPECT_EQ(std::string(result.CStr()), "Tumbo \xf0\x9f\x90\x94");
    EXPECT_EQ(TavKeyboard::Poll(), 1);
    EXPECT_EQ(TavKeyboard::GetMaximumLength(), -1);
}

TEST_F(TavKeyboardTest, TheMaximumLengthRefusesTooMuchAndAlwaysAllowsDeleting)
{
    TavStringT result;
    TavStringT initial("abcd");
    TavKeyboard::Show(0, &result, 5, nullptr, &initial, true);
    EXPECT_TRUE(Field().IsFirstResponder()); // hidden, still typing
    // A change that does not fit is refused whole, not cut: 4 + 2 = 6 is over 5, while the single
    // x afterwards just fits.
    Field().Type("xy");
    EXPECT_EQ(Field().text, "abcd");
    Field().Type("x");
    EXPECT_EQ(Field().text, "abcdx");
    Field().Type("y");
    EXPECT_EQ(Field().text, "abcdx");
    Field().DeleteBackward();
    Field().DeleteBackward();
    EXPECT_EQ(Field().text, "abc");
    // A character outside the basic plane counts two units, as the platform counts.
    Field().Type("\xf0\x9f\x90\x94");
    EXPECT_EQ(Field().text, "abc\xf0\x9f\x90\x94");
    Field().Type("z");
    EXPECT_EQ(Field().text, "abc\xf0\x9f\x90\x94");
    // One delete removes the whole character, both of its units.
    Field().DeleteBackward();
    EXPECT_EQ(Field().text, "abc");

    // A new delegate object still applies the limit of 5, because the limit belongs to the running
    // entry in TavKeyboard. The arguments are position, length replaced and new text, so the
    // second call gives 4 + 3 - 1 = 6 and is refused.
    TavKeyboardUITextFieldDelegate delegate;
    Field().text = "abcd";
    EXPECT_TRUE(delegate.ShouldChangeCharacters(Field(), 1, 2, "xyz")); // 4 + 3 - 2 = 5
    EXPECT_FALSE(delegate.ShouldChangeCharacters(Field(), 1, 1, "xyz"));
    EXPECT_TRUE(delegate.ShouldChangeCharacters(Field(), 0, 4, ""));
}

TEST_F(TavKeyboardTest, HideEndsTheEntryWithWhatWasTyped)
{
    TavStringT result;
    TavKeyboard::Show(3, &result, -1, nullptr, nullptr, false);
    EXPECT_EQ(Field().keyboardType, 7);
    Field().Type("me@example");
    EXPECT_EQ(TavKeyboard::Hide(), 2);
    EXPECT_EQ(TavKeyboard::Poll(), 2);
    EXPECT_EQ(std::string(result.CStr()), "me@example");
}

TEST_F(TavKeyboardTest, ANewEntryWhileFinishedReplacesTheUncollectedText)
{
    TavStringT first, second;
    TavKeyboard::Show(0, &first, -1, nullptr, nullptr, false);
    Field().Type("one");
    TavKeyboard::Hide();
    EXPECT_EQ(TavKeyboard::Show(0, &second, -1, nullptr, nullptr, false), 2);
    Field().Type("two");
    TavKeyboard::Hide();
    EXPECT_EQ(TavKeyboard::Poll(), 2);
    EXPECT_EQ(std::string(second.CStr()), "two");
    // Hide does not fill the result; Poll does, and only for the latest entry, so first stays
    // empty.
    EXPECT_TRUE(first.IsEmpty());
}

TEST(TavKeyboardTypeTest, ShowTypesSelectThePlatformKeyboards)
{
    // Show types outside 0 to 4, negative ones included, get the default keyboard 0. The mapping
    // needs no Initialise, hence the plain TEST.
    const int32_t expected[][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 7}, {4, 4}, {5, 0}, {9, 0}, {-1, 0}};
    for (const auto& c : expected)
        EXPECT_EQ(TavKeyboard::PlatformKeyboardType(c[0]), c[1]) << c[0];
}

} // namespace
