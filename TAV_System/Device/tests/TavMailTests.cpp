#include "TavMail.h"

#include "MailComposer.h"
#include "TavFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

using platform::shell::ComposeResult;
using platform::shell::Composers;

namespace {

class TavMailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TavMail::Reset();
        Composers::Reset();
        Composers::SetOutboxFolder(m_dir.Path() / "Outbox");
        TavFile::SetDocumentsDirectory((m_dir.Path() / "docs").c_str());
    }
    void TearDown() override
    {
        TavMail::Reset();
        Composers::Reset();
    }
    // Reads in binary mode, so that the \r\n line ends of the mail can be compared exactly. A file
    // that cannot be opened gives an empty string.
    static std::string ReadAll(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    tavtest::TempDir m_dir;
};

TEST_F(TavMailTest, ASentMailIsWrittenAndReportedOnce)
{
    std::filesystem::create_directories(m_dir.Path() / "docs" / "Screens");
    {
        // The inner block closes the stream, so the bytes are on disk before the composer reads
        // the attachment.
        std::ofstream photo(m_dir.Path() / "docs" / "Screens" / "shot.jpg", std::ios::binary);
        photo << "abc";
    }
    TavMailAttachment attachment;
    // The DOCUMENTS: prefix stands for the documents directory set in SetUp, so this is
    // docs/Screens/shot.jpg. The mail shows the attachment under fileName instead.
    attachment.path.AssignCString("DOCUMENTS:Screens/shot.jpg");
    attachment.mimeType.AssignCString("image/jpeg");
    attachment.fileName.AssignCString("Tumbo.jpg");
    EXPECT_TRUE(TavMail::ShowMailComposer(TavStringT("friend@example.org"), TavStringT("Look\nat this"),
                                          TavStringT("My Tumbo & me"), &attachment));
    EXPECT_EQ(TavMail::GetMailResult(), 4);
    // Reading a final state consumes it: the next call answers 0.
    EXPECT_EQ(TavMail::GetMailResult(), 0);

    ASSERT_EQ(Composers::Written().size(), 1u);
    const std::string mail = ReadAll(Composers::Written()[0]);
    EXPECT_NE(mail.find("To: friend@example.org\r\n"), std::string::npos);
    // A line end in the subject cannot start a header of its own.
    EXPECT_NE(mail.find("Subject: Look at this\r\n"), std::string::npos);
    // The blank line that ends the part's headers is included in the search, so this also checks
    // that the text begins right after it.
    EXPECT_NE(mail.find("text/plain; charset=utf-8\r\n\r\nMy Tumbo & me"), std::string::npos);
    EXPECT_NE(mail.find("filename=\"Tumbo.jpg\""), std::string::npos);
    EXPECT_NE(mail.find("YWJj"), std::string::npos); // "abc" in base64
}

TEST_F(TavMailTest, TheStateIsOneWhileShowingAndEachFinalResultIsReportedOnce)
{
    Composers::SetSendsAtOnce(false);
    const struct {
        ComposeResult result;
        int32_t state;
    } cases[] = {{ComposeResult::Cancelled, 2}, {ComposeResult::Saved, 3}, {ComposeResult::Sent, 4},
                 {ComposeResult::Failed, 5}};
    for (const auto& c : cases) {
        EXPECT_TRUE(TavMail::ShowMailComposer(TavStringT("a@b.c"), TavStringT("s"), TavStringT("b"), nullptr));
        EXPECT_EQ(TavMail::GetMailResult(), 1);
        // State 1 is not consumed by reading, unlike the final states, so it can be polled for as
        // long as the composer is open.
        EXPECT_EQ(TavMail::GetMailResult(), 1);
        Composers::Finish(c.result);
        EXPECT_EQ(TavMail::GetMailResult(), c.state);
        EXPECT_EQ(TavMail::GetMailResult(), 0);
    }
    // Only the sent one was written.
    EXPECT_EQ(Composers::Written().size(), 1u);
}

TEST_F(TavMailTest, AnUnreadableAttachmentIsLeftOut)
{
    TavMailAttachment attachment;
    attachment.path.AssignCString("DOCUMENTS:missing.jpg");
    EXPECT_TRUE(TavMail::ShowMailComposer(TavStringT("a@b.c"), TavStringT("s"), TavStringT("b"), &attachment));
    EXPECT_EQ(TavMail::GetMailResult(), 4);
    ASSERT_EQ(Composers::Written().size(), 1u);
    // The mail still goes out, as a plain message: without an attachment there is no need for a
    // multipart body.
    EXPECT_EQ(ReadAll(Composers::Written()[0]).find("multipart"), std::string::npos);
}

// Messages number their states differently from mails: an open composer reads as 0 and not 1, sent
// is 3 and saved is 4, where a mail has 4 for sent and 3 for saved. Code that handles both must
// not share the constants.
TEST_F(TavMailTest, MessageComposerResults)
{
    Composers::SetSendsAtOnce(false);
    EXPECT_TRUE(TavMail::ShowMessageComposer(TavStringT("+100"), TavStringT("hi")));
    EXPECT_EQ(TavMail::GetMessageResult(), 0);
    Composers::Finish(ComposeResult::Cancelled);
    EXPECT_EQ(TavMail::GetMessageResult(), 2);
    TavMail::ShowMessageComposer(TavStringT("+100"), TavStringT("hi"));
    Composers::Finish(ComposeResult::Sent);
    EXPECT_EQ(TavMail::GetMessageResult(), 3);
    TavMail::ShowMessageComposer(TavStringT("+100"), TavStringT("hi"));
    Composers::Finish(ComposeResult::Saved);
    EXPECT_EQ(TavMail::GetMessageResult(), 4);
}

TEST_F(TavMailTest, ANewLaunchNeverOverwritesAnEarlierMessage)
{
    EXPECT_TRUE(TavMail::ShowMailComposer(TavStringT("a@example.org"), TavStringT("first"), TavStringT("one"),
                                          nullptr));
    ASSERT_EQ(Composers::Written().size(), 1u);
    // Copied, because the list starts again after the Reset and its first entry will then be the
    // second message.
    const std::filesystem::path first = Composers::Written()[0];
    // The next launch starts counting again.
    Composers::Reset();
    // The same outbox folder is used again, so the first message is still there for the second one
    // to collide with if names came from the restarted count alone.
    Composers::SetOutboxFolder(m_dir.Path() / "Outbox");
    EXPECT_TRUE(TavMail::ShowMailComposer(TavStringT("b@example.org"), TavStringT("second"), TavStringT("two"),
                                          nullptr));
    ASSERT_EQ(Composers::Written().size(), 1u);
    const std::filesystem::path second = Composers::Written()[0];
    EXPECT_NE(first, second);
    EXPECT_NE(ReadAll(first).find("a@example.org"), std::string::npos);
    EXPECT_NE(ReadAll(second).find("b@example.org"), std::string::npos);
    // Private text: only the user may read either.
    for (const auto& path : {first, second}) {
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask drops the file type bits that st_mode also carries, leaving the permissions to
        // compare.
        EXPECT_EQ(info.st_mode & 0777u, 0600u) << path;
    }
}

} // namespace
