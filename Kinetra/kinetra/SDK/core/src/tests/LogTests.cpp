/*
 * Checks which priorities a log lets through, the exact text that reaches stdout, and how a log
 * file is opened and written. The log tests build their own Log, so ranges added in one do not
 * affect another. The file test redirects the process-wide documents directory to a temporary
 * folder and puts the previous one back at its end.
 */
#include "QMP/Log.h"
#include "QMP/SourceMessage.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

TEST(Log, PriorityRanges)
{
    QMP::Log log;
    EXPECT_FALSE(log.isEnabled(130));
    EXPECT_TRUE(log.isEnabled(QMP::Log::kErrorPriority));
    ASSERT_TRUE(log.addPriorityRange(100, 200));
    EXPECT_TRUE(log.isEnabled(130));
    // The upper bound belongs to the range.
    EXPECT_TRUE(log.isEnabled(200));
    EXPECT_FALSE(log.isEnabled(99));
    // The range 100 to 200 took the first slot, so kMaxRanges - 1 more fit and the next is
    // refused.
    for (uint32_t i = 1; i < QMP::Log::kMaxRanges; ++i)
        EXPECT_TRUE(log.addPriorityRange(0, 0));
    EXPECT_FALSE(log.addPriorityRange(0, 0));
}

TEST(Log, ConsoleOutputsOnlyEnabledDetail)
{
    QMP::Log log;
    testing::internal::CaptureStdout();
    log.outputDetail(130, "hidden %d\n", 1);
    log.outputError("error %d\n", 2);
    log.m_consoleOutput.m_indentLevel = 1;
    // Flag 1 ends the message with a newline; level 1 indents it by two spaces.
    log.m_consoleOutput.m_flags = 1;
    log.output("indented");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "error 2\n  indented\n");
}

TEST(PrintSourceMessage, LocationAndMessageParts)
{
    testing::internal::CaptureStdout();
    QMP::printSourceMessage("a.cpp", 12, "bad %s", "thing");
    QMP::printSourceMessage(nullptr, 0, "only message");
    QMP::printSourceMessage("b.cpp", 3, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a.cpp(12) : bad thing\nonly message\nb.cpp(3) : \n");
}

TEST(LogFileOutput, WritesIntoTheDocumentsDirectory)
{
    tavtest::TempDir dir;
    const std::string previous = QMP::getDocumentsDirectory();
    QMP::setDocumentsDirectory(dir.Str().c_str());
    {
        QMP::LogFileOutput output;
        // Dropped without error: the file checked below begins with "value 5".
        output.print("before open");
        ASSERT_TRUE(output.open("log.txt", 1));
        output.m_flags = 1;
        output.print("value %d", 5);
        output.printWide(L"wide %d", 6);
        output.close();
        EXPECT_FALSE(output.isOpen());
        EXPECT_FALSE(output.open("missing-folder/log.txt", 1));
    }
    // Binary mode keeps the different line ends visible, "\n" from print and "\r\n" from
    // printWide.
    std::ifstream file(dir.Path() / "log.txt", std::ios::binary);
    std::stringstream contents;
    contents << file.rdbuf();
    EXPECT_EQ(contents.str(), "value 5\nwide 6\r\n");

    const std::string longName(300, 'x');
    QMP::LogFileOutput tooLong;
    EXPECT_FALSE(tooLong.open(longName.c_str(), 1));
    QMP::setDocumentsDirectory(previous.c_str());
}

} // namespace
