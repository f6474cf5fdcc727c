/*
 * Tests a small store of numbers and texts kept in a file in a given folder. Most tests write
 * through one store, or write the file by hand, and then read through another store to see what
 * the file really holds. The rest check which keys, values, lines and whole files are refused.
 */
#include "UserDefaults.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

using platform::shell::UserDefaults;

TEST(UserDefaultsTest, ValuesSurviveIntoANewStoreOnTheSameFolder)
{
    tavtest::TempDir dir;
    {
        UserDefaults defaults(dir.Path());
        // The comparison below is exact, so the number must be written with enough digits to give
        // back the very same double.
        EXPECT_TRUE(defaults.SetDouble("APP_TIMER_KEY", 1400000000016.6667));
        EXPECT_TRUE(defaults.SetString("name", "tab\there\nnew line \\ slash"));
    }
    UserDefaults again(dir.Path());
    EXPECT_EQ(again.DoubleForKey("APP_TIMER_KEY"), 1400000000016.6667);
    EXPECT_EQ(again.StringForKey("name").value_or(""), "tab\there\nnew line \\ slash");
}

TEST(UserDefaultsTest, AMissingKeyReadsAsZero)
{
    tavtest::TempDir dir;
    UserDefaults defaults(dir.Path());
    EXPECT_EQ(defaults.DoubleForKey("APP_TIMER_KEY"), 0.0);
    EXPECT_FALSE(defaults.HasKey("APP_TIMER_KEY"));
    // A text under the key is not a number either.
    defaults.SetString("APP_TIMER_KEY", "12");
    // The text "12" looks like a number but was stored as text, and it is not converted.
    EXPECT_EQ(defaults.DoubleForKey("APP_TIMER_KEY"), 0.0);
}

TEST(UserDefaultsTest, BadKeysAndValuesAreRefusedAndChangeNothing)
{
    tavtest::TempDir dir;
    UserDefaults defaults(dir.Path());
    EXPECT_FALSE(defaults.SetDouble("", 1.0));
    // A tab separates the fields of a line, so it is not accepted inside a key.
    EXPECT_FALSE(defaults.SetDouble("a\tb", 1.0));
    EXPECT_FALSE(defaults.SetDouble("x", std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(defaults.SetDouble("x", std::nan("")));
    // Both refused values used this key, so neither may have left an entry behind.
    EXPECT_FALSE(defaults.HasKey("x"));
}

TEST(UserDefaultsTest, UnreadableLinesAreSkippedAndTheRestKept)
{
    tavtest::TempDir dir;
    {
        std::ofstream out(dir.Path() / "UserDefaults.txt");
        // After the header, a line is a type letter, a key and a value. The four lines between the
        // good ones fail in turn on the number, the type letter, the missing tabs and an unknown
        // escape.
        out << "TavUserDefaults 1\n"
            << "d\tgood\t42.5\n"
            << "d\tbad\tnot-a-number\n"
            << "q\tweird\t1\n"
            << "garbage line\n"
            << "s\tbadescape\tx\\q\n"
            << "s\ttext\thello\n";
    }
    UserDefaults defaults(dir.Path());
    EXPECT_EQ(defaults.DoubleForKey("good"), 42.5);
    EXPECT_EQ(defaults.StringForKey("text").value_or(""), "hello");
    EXPECT_FALSE(defaults.HasKey("bad"));
    EXPECT_FALSE(defaults.HasKey("weird"));
    EXPECT_FALSE(defaults.HasKey("badescape"));
}

TEST(UserDefaultsTest, AFileOfAnotherKindIsIgnored)
{
    tavtest::TempDir dir;
    {
        std::ofstream out(dir.Path() / "UserDefaults.txt");
        // The same line is accepted in the test above, so here it is the missing header that gets
        // the whole file refused.
        out << "d\tgood\t42.5\n";
    }
    UserDefaults defaults(dir.Path());
    EXPECT_FALSE(defaults.HasKey("good"));
    // Kept aside, so the next save cannot destroy it.
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "UserDefaults.txt.bad"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "UserDefaults.txt"));
}

TEST(UserDefaultsTest, RemoveForgetsTheKeyOnDisk)
{
    tavtest::TempDir dir;
    UserDefaults defaults(dir.Path());
    defaults.SetDouble("k", 3.0);
    EXPECT_TRUE(defaults.Remove("k"));
    // The first store is still alive here, so the removal must already have been written and
    // cannot wait for its destructor.
    UserDefaults again(dir.Path());
    EXPECT_FALSE(again.HasKey("k"));
}
