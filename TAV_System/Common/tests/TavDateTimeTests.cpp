/*
 * Checks that a time survives the trip through its hex text, that two times differ by the same
 * amounts in either order, and that a loaded revision is cut at the first line end. The revision
 * is shared state: a load replaces it, and the getter reads it back.
 */
#include "TavDateTime.h"
#include "TavFileTestFixture.h"

#include <cstdlib>

namespace {

TEST(TavDateTimeTest, HexTextRoundTrips)
{
    TavDateTime time;
    EXPECT_EQ(time.IsValid(), 0);
    time.TavDateTimeFromTime(0x12345678);
    // The lowest byte comes first, so 0x12345678 gives 78 56 34 12.
    EXPECT_EQ(time.GetHexString(), "78563412");
    TavDateTime back;
    back.SetFromHexString("78563412");
    EXPECT_EQ(back.GetTime(), 0x12345678);
    EXPECT_EQ(back.IsValid(), 1);
    back.SetFromHexString("7856");
    EXPECT_EQ(back.GetTime(), 0x5678);
    // Past 2038: the 32-bit text is read as unsigned.
    TavDateTime later;
    later.TavDateTimeFromTime(0x90000000LL);
    TavDateTime laterBack;
    laterBack.SetFromHexString(later.GetHexString());
    EXPECT_EQ(laterBack.GetTime(), 0x90000000LL);
    TavDateTime outOfRange;
    // 0x100000000 needs a 33rd bit, so no text is given.
    outOfRange.TavDateTimeFromTime(0x100000000LL);
    EXPECT_EQ(outOfRange.GetHexString(), "");
}

TEST(TavDateTimeTest, DifferenceAndFormat)
{
    TavDateTime a;
    TavDateTime b;
    a.TavDateTimeFromTime(1000000);
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit.
    b.TavDateTimeFromTime(1000000 + 90061);
    for (int order = 0; order < 2; ++order) {
        TavDateTimeDifference d;
        (order ? b : a).GetDifference(order ? a : b, &d);
        EXPECT_EQ(d.seconds, 1);
        EXPECT_EQ(d.minutes, 1);
        EXPECT_EQ(d.hours, 1);
        EXPECT_EQ(d.days, 1);
    }
    EXPECT_EQ(a.GetUTC().tm_year, 70);
    EXPECT_EQ(a.GetUTC().tm_mday, 12);
    std::string text;
    TavDateTime fixed;
    fixed.TavDateTimeFromTime(1362467289 - fixed.GetLocal().tm_gmtoff); // placeholder zone offset
    // The second pass takes the zone offset near the target date, which can differ from the first
    // pass's.
    fixed.TavDateTimeFromTime(1362467289 - fixed.GetLocal().tm_gmtoff); // 2013-03-05 07:08:09 local
    fixed.Format(&text);
    EXPECT_EQ(text, "05-03-2013 07:08:09");
}

using TavRevisionTest = TavFileSystemFixture;

TEST_F(TavRevisionTest, ReadsTheFirstLine)
{
    TavLoadRevision("Media");
    EXPECT_STREQ(TavGetRevision(), "UNKNOWN");
    WriteDisk("res/Media/revision", "1234\r\nmore");
    TavLoadRevision("Media");
    EXPECT_STREQ(TavGetRevision(), "1234");
    WriteDisk("res/Media/revision", "abc");
    TavLoadRevision("Media");
    EXPECT_STREQ(TavGetRevision(), "abc");
}

} // namespace
