/*
 * Checks that the XML loader reads plain and compressed files and that broken input makes it
 * return 0 instead of stopping the program. Files are written through the test fixture, while
 * malformed snippets go straight to Parse(). The macro must stand before the rapidxml include: it
 * makes the parser report errors to a handler function instead of throwing.
 */
#define RAPIDXML_NO_EXCEPTIONS
#include <rapidxml/rapidxml.hpp>

#include "TavFileTestFixture.h"
#include "TavXML.h"

#include <cstring>
#include <vector>

namespace {

using TavXMLTest = TavFileSystemFixture;

TEST_F(TavXMLTest, ParsesPlainFilesWithAByteOrderMark)
{
    // The \xBF escape ends at '<' because that is no hex digit. " TRUE" tests that ReadBool()
    // skips the blank and ignores case.
    WriteDisk("res/nav.xml", "\xEF\xBB\xBF<nav cell=\"0.3\" count=\"12\"><walk> TRUE</walk><fly>false</fly></nav>");
    TavRapidXMLDocument document("nav.xml");
    ASSERT_EQ(document.LoadAndParse(0), 1);
    auto* nav = document.GetDocument()->first_node("nav");
    ASSERT_NE(nav, nullptr);
    EXPECT_FLOAT_EQ(TavRapidXMLDocument::ReadFloat(nav->first_attribute("cell")), 0.3f);
    EXPECT_EQ(TavRapidXMLDocument::ReadInt(nav->first_attribute("count")), 12);
    EXPECT_EQ(TavRapidXMLDocument::ReadBool(nav->first_node("walk")), 1);
    EXPECT_EQ(TavRapidXMLDocument::ReadBool(nav->first_node("fly")), 0);
}

TEST_F(TavXMLTest, CompressedFilesUseTheStoredLength)
{
    const std::string xml = "<a>1</a>";
    TavFile writer;
    ASSERT_EQ(writer.Open("DOCUMENTS:x.xmz", TavFile::kModeWrite | TavFile::kModeZlibStream), 1);
    // The stream holds a 4-byte length, here 8, and then the text.
    const int32_t length = static_cast<int32_t>(xml.size());
    ASSERT_EQ(writer.Write(&length, 4), 1);
    ASSERT_EQ(writer.Write(xml.data(), length), 1);
    ASSERT_EQ(writer.Write("<junk", 5), 1); // beyond the stored length: never read
    ASSERT_EQ(writer.Close(), 1);
    TavRapidXMLDocument document("DOCUMENTS:x.xmz");
    ASSERT_EQ(document.LoadAndParse(1), 1);
    EXPECT_EQ(TavRapidXMLDocument::ReadInt(document.GetDocument()->first_node("a")), 1);
}

TEST_F(TavXMLTest, HostileInputIsRefused)
{
    TavRapidXMLDocument missing("none.xml");
    EXPECT_EQ(missing.LoadAndParse(0), 0);
    for (const char* bad : {"<a><b></a>", "<a attr=\"x></a>", "<", "<a>&#xFFFFFFFFFF;</a>", "<!DOCTYPE"}) {
        // rapidxml parses in place and writes into the text, so each literal is copied into a
        // writable buffer, terminator included.
        std::vector<char> text(bad, bad + std::strlen(bad) + 1);
        TavRapidXMLDocument document("unused");
        EXPECT_EQ(document.Parse(text.data()), 0) << bad;
    }
    // A forged stored length is refused before allocating.
    TavFile writer;
    ASSERT_EQ(writer.Open("DOCUMENTS:f.xmz", TavFile::kModeWrite | TavFile::kModeZlibStream), 1);
    // Still positive as an int32, so a test for negative lengths would not catch it. Nothing
    // follows it in the file.
    const int32_t forged = 0x7FFFFFF0;
    ASSERT_EQ(writer.Write(&forged, 4), 1);
    ASSERT_EQ(writer.Close(), 1);
    TavRapidXMLDocument forgedDocument("DOCUMENTS:f.xmz");
    EXPECT_EQ(forgedDocument.LoadAndParse(1), 0);
}

} // namespace
