/*
 * Checks how movie files are read, written back, refused and loaded, and the byte and text helpers
 * beneath that. Most tests start from one valid movie text, kValid: it is parsed and compared
 * field by field, or damaged in one place to see the reader name the path and the reason. The
 * loader tests put files in the kit's memory opener and read the outcome from its log, its list of
 * opened files and the lifetime of the definitions. The last tests fix the exact results of
 * MemoryFile's reads and seeks and of the UTF-8 conversions.
 */
#include "KitFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace platform::flashui {
namespace {

// The refusal cases find pieces of this text by exact match, so a change of spacing or spelling
// here can leave a case with nothing to replace. The frames of "anim" are listed 5 before 1, so
// that the reader's sorting can be seen.
const std::string kValid = R"({"uiMovie":1,"stage":{"width":320,"height":240,"scaleMode":"showAll","frameRate":24},
 "exports":[{"name":"shot","width":64,"height":32}],
 "library":{"row":{"type":"text","name":"row","w":10,"h":10,"text":{"value":"x"}}},
 "root":{"type":"clip","members":{"codeobj":{},"list":[1,2.5,"s",null,true,{"k":"v"}]},
  "children":[{"type":"image","name":"pic","image":{"export":"shot"}},
   {"type":"clip","name":"anim","frames":{"count":5,"labels":{"in":1,"out":4},"keys":[{"frame":5,"x":10},{"frame":1,"x":0,"alpha":0.5}]}},
   {"type":"button","name":"ok","w":5,"h":5,"button":{"hit":[0,0,5,5]},"colour":"#80FF0000"}]},
 "script":"self.n = 1"})";

TEST(MovieFile, ReadsWhatItWritesBack)
{
    MovieDesc d;
    std::string error;
    ASSERT_TRUE(ReadMovieDesc(kValid, "a.gfx", &d, &error)) << error;
    EXPECT_EQ(d.scaleMode, ScaleMode::ShowAll);
    EXPECT_EQ(d.frameRate, 24);
    ASSERT_EQ(d.root.children.size(), 3u);
    // The eight digits are alpha, red, green, blue: #80FF0000 is red at alpha 0x80.
    EXPECT_EQ(d.root.children[2].colour, 0x80FF0000u);
    const NodeDesc& anim = d.root.children[1];
    // The two keys in the text become three, one for each property set: x at frame 5, and x and
    // alpha at frame 1. Sorted, they read x at 1, x at 5, then alpha.
    ASSERT_EQ(anim.keys.size(), 3u);  // sorted by property, then frame
    EXPECT_EQ(anim.keys[0].property, TweenProperty::X);
    EXPECT_EQ(anim.keys[0].frame, 1);
    EXPECT_EQ(anim.keys[1].frame, 5);
    // Members keep the file's order, so index 1 is "list", and its element 1 is the number 2.5.
    EXPECT_EQ(d.root.members[1].second.elements[1].kind, LiteralValue::Kind::Number);

    MovieDesc again;
    ASSERT_TRUE(ReadMovieDesc(WriteMovieDesc(d), "b.gfx", &again, &error)) << error;
    // Compares the written forms: a description read back from its own output must write the same
    // text again. The kind is checked separately on the next line, on the parsed value itself.
    EXPECT_EQ(WriteMovieDesc(again), WriteMovieDesc(d));
    EXPECT_EQ(again.root.members[1].second.elements[1].kind, LiteralValue::Kind::Number);
}

// Replaces the first occurrence only. Text that is not found fails the test and returns the string
// unchanged, so a stale case shows up as such rather than only as a file that was wrongly
// accepted.
std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

TEST(MovieFile, RefusesBadFilesWithPathAndReason)
{
    const std::string deep = std::string(60, '[') + std::string(60, ']');
    struct Case {
        const char* name;
        // A std::string rather than a C string, because the NUL case must carry its last byte: 13
        // characters of JSON and the NUL make the length of 14 given there.
        std::string text;
        const char* reason;
    } cases[] = {
        {"not json", "{", "not valid JSON"},
        {"not an object", "[]", "must be a JSON object"},
        {"deep nesting", deep, "nested more than"},
        {"nul byte", std::string("{\"uiMovie\":1}\0", 14), "NUL"},
        {"version", Replace(kValid, "\"uiMovie\":1", "\"uiMovie\":2"), "uiMovie"},
        {"unknown field", Replace(kValid, "\"script\":", "\"scripts\":"), "unknown field \"scripts\""},
        {"stage width", Replace(kValid, "\"width\":320", "\"width\":0"), "\"width\" must be a number"},
        {"scale mode", Replace(kValid, "showAll", "stretch"), "scaleMode"},
        {"missing export", Replace(kValid, "{\"export\":\"shot\"}", "{\"export\":\"nope\"}"), "not in \"exports\""},
        {"export twice", Replace(kValid, "\"exports\":[", "\"exports\":[{\"name\":\"shot\",\"width\":1,\"height\":1},"),
         "given twice"},
        {"label out of range", Replace(kValid, "\"out\":4", "\"out\":6"), "label \"out\""},
        {"key out of range", Replace(kValid, "{\"frame\":5,\"x\":10}", "{\"frame\":9,\"x\":10}"), "\"frame\""},
        {"key without property", Replace(kValid, "{\"frame\":5,\"x\":10}", "{\"frame\":5}"), "sets no property"},
        {"alpha range", Replace(kValid, "\"alpha\":0.5", "\"alpha\":2"), "\"alpha\""},
        {"dotted name", Replace(kValid, "\"name\":\"anim\"", "\"name\":\"a.b\""), "no '.'"},
        {"same sibling names", Replace(kValid, "\"name\":\"ok\"", "\"name\":\"anim\""), "two children named"},
        {"unknown type", Replace(kValid, "\"type\":\"button\"", "\"type\":\"video\""), "unknown node type"},
        {"text on clip", Replace(kValid, "\"name\":\"anim\",", "\"name\":\"anim\",\"text\":{},"), "text node"},
        {"image without source", Replace(kValid, "\"image\":{\"export\":\"shot\"}", "\"w\":1"), "needs \"image\""},
        {"hit size", Replace(kValid, "[0,0,5,5]", "[0,0,5]"), "\"hit\""},
        {"colour", Replace(kValid, "#80FF0000", "red"), "colour"},
        {"huge number", Replace(kValid, "\"x\":10", "\"x\":1e300"), "\"x\""},
        {"root not a clip", Replace(kValid, "\"root\":{\"type\":\"clip\"", "\"root\":{\"type\":\"rect\""),
         "only clips and buttons have children"},
        {"script type", Replace(kValid, "\"script\":\"self.n = 1\"", "\"script\":3"), "\"script\" must be a string"},
        {"member twice", Replace(kValid, "\"members\":{", "\"members\":{\"codeobj\":1,"), "given twice"},
    };
    for (const Case& c : cases) {
        MovieDesc d;
        // A mark to show that a refused file leaves the caller's description as it was. A reader
        // that filled it in while parsing would overwrite this.
        d.script = "unchanged";
        std::string error;
        EXPECT_FALSE(ReadMovieDesc(c.text, "Media/UI/bad.gfx", &d, &error)) << c.name;
        // rfind with a start of 0 can match only at the beginning, so this checks that the message
        // starts with the file's path.
        EXPECT_EQ(error.rfind("Media/UI/bad.gfx: ", 0), 0u) << c.name << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(d.script, "unchanged") << c.name;
    }
}

TEST(MovieFile, LoaderRefusesAMissingOrBadFileAndLogs)
{
    Kit kit;
    // Has the version field but no stage, so it opens and parses as JSON and is refused by the
    // reader. none.gfx is never stored and fails earlier, at opening.
    kit.files.files["Media/UI/bad.gfx"] = "{\"uiMovie\":1}";
    EXPECT_FALSE(kit.loader.CreateMovieDef("Media/UI/none.gfx"));
    EXPECT_TRUE(kit.log.Contains("Media/UI/none.gfx: cannot open"));
    EXPECT_FALSE(kit.loader.CreateMovieDef("Media/UI/bad.gfx"));
    EXPECT_TRUE(kit.log.Contains("Media/UI/bad.gfx: \"stage\" is missing"));
    kit.files.files["Media/UI/good.gfx"] = kValid;
    Ref<MovieDef> def = kit.loader.CreateMovieDef("Media/UI/good.gfx");
    ASSERT_TRUE(def);
    EXPECT_EQ(def->GetFileURL(), "Media/UI/good.gfx");
    EXPECT_EQ(def->Folder(), "Media/UI/");
    ASSERT_NE(def->GetExportedImage("shot"), nullptr);
    EXPECT_EQ(def->GetExportedImage("shot")->width, 64);
    EXPECT_EQ(def->GetExportedImage("none"), nullptr);
    // Instances keep their definition alive after the caller lets go.
    Ref<Movie> movie = def->CreateInstance();
    // Drops the test's own reference. The next line reads the URL through the movie, which must be
    // holding the definition by itself.
    def = Ref<MovieDef>();
    EXPECT_EQ(movie->Def().GetFileURL(), "Media/UI/good.gfx");
}

TEST(MovieFile, DefinitionsLoadOnSeveralThreadsAtOnce)
{
    // The file opener is reached under the loader's lock; parsing runs in
    // parallel. Run under ThreadSanitizer or ASan, no race and no loss.
    Kit kit;
    kit.files.files["Media/UI/good.gfx"] = kValid;
    // Atomic because four threads count into it; gtest's checks are left until after the joins.
    std::atomic<int> loaded{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10; ++i)
                if (Ref<MovieDef> def = kit.loader.CreateMovieDef("Media/UI/good.gfx"))
                    loaded.fetch_add(1);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(loaded.load(), 40);
    // Four threads times ten loads is 40 opens, so each load opens the file again, even while
    // other definitions of it are alive. An append lost to a race would leave fewer.
    EXPECT_EQ(kit.files.opened.size(), 40u);
}

TEST(MemoryFile, ReadSeekSkipAndErrorCodes)
{
    MemoryFile f("p", "abcdef");
    uint8_t buf[8] = {};
    EXPECT_EQ(f.GetFilePath(), "p");
    EXPECT_EQ(f.GetLength(), 6);
    EXPECT_EQ(f.Read(buf, 0), 0);
    EXPECT_EQ(f.GetErrorCode(), -1);  // error 2 was set; read once, then cleared
    EXPECT_EQ(f.GetErrorCode(), 0);
    EXPECT_EQ(f.Read(buf, 4), 4);
    // Only "ef" is left after the first four bytes, so a read of 8 returns 2 and writes them at
    // the start of the buffer. That is why buf[1] is now 'f'.
    EXPECT_EQ(f.Read(buf, 8), 2);
    EXPECT_EQ(buf[1], 'f');
    EXPECT_EQ(f.Read(buf, 8), 0);
    // The rows run in order on one file of 6 bytes, each starting where the last one ended. Origin
    // 0 counts from the start, 1 from the current place (2 + 1 = 3) and 2 back from the end (6 - 1
    // = 5). Reaching 6 or -1 returns -1, yet Tell reports that place. An unknown origin does not
    // move.
    struct SeekCase {
        int64_t offset;
        int32_t origin;
        int64_t result;
        int64_t tell;
    } seeks[] = {
        {2, 0, 2, 2}, {1, 1, 3, 3}, {1, 2, 5, 5}, {6, 0, -1, 6}, {-1, 0, -1, -1}, {0, 2, -1, 6}, {2, 3, -1, 6},
    };
    for (const SeekCase& s : seeks) {
        if (s.origin == 3)
            f.Seek(6, 0);
        EXPECT_EQ(f.Seek(s.offset, s.origin), s.result) << s.offset << " " << s.origin;
        EXPECT_EQ(f.Tell(), s.tell) << s.offset << " " << s.origin;
    }
    f.Seek(4, 0);
    EXPECT_EQ(f.SkipBytes(3), 0);  // past the end: no move, error 1
    EXPECT_EQ(f.Tell(), 4);
    EXPECT_EQ(f.PendingError(), 1);
    // From 4, skipping 2 lands exactly on the end and is allowed, while 3 was refused above.
    EXPECT_EQ(f.SkipBytes(2), 2);
    EXPECT_EQ(f.BytesAvailable(), 0);
    EXPECT_TRUE(f.Close());
    EXPECT_FALSE(f.IsValid());
    // Closing a file that is already closed also succeeds.
    EXPECT_TRUE(f.Close());
}

TEST(Bridge, Utf8RoundTripAndInvalidBytes)
{
    // ASCII followed by characters of two, three and four bytes, so each length of UTF-8 sequence
    // is converted both ways.
    const std::string text = "TXT_\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(Utf32ToUtf8(Utf8ToUtf32(text)), text);
    EXPECT_EQ(Utf8ToUtf32("a\xFF"), std::u32string(U"a\uFFFD"));
    // A three-byte sequence cut off after two bytes gives one replacement character for each byte,
    // not one for the whole.
    EXPECT_EQ(Utf8ToUtf32("\xE2\x82"), std::u32string(U"\uFFFD\uFFFD"));
}

}  // namespace
}  // namespace platform::flashui
