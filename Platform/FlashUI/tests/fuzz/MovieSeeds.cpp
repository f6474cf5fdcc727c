// Writes movie files that reach deep into the reader: every node kind,
// frames with labels and keys, exports, a library and scripts.
#include "platform/flashui/MovieFile.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace platform::flashui;

namespace {

// Builds one description in memory; the variant changes only the scale mode, the clip's rotation
// and the script. Variant 0 gives NoScale, rotation 0 and the short script, 1 gives ShowAll, 15
// and the long script, and 2 gives NoScale, 30 and the long script.
MovieDesc Sample(int variant)
{
    MovieDesc d;
    d.stageWidth = 320;
    d.stageHeight = 240;
    d.scaleMode = variant % 2 ? ScaleMode::ShowAll : ScaleMode::NoScale;
    d.exports.push_back({"shot", 64, 32, "shot.png"});
    NodeDesc rect;
    rect.type = NodeType::Rect;
    rect.name = "bg";
    rect.w = 320;
    rect.h = 240;
    rect.colour = 0xFF204060;
    NodeDesc text;
    text.type = NodeType::Text;
    text.name = "title";
    text.w = 200;
    text.h = 20;
    text.text = "TXT_TITLE";
    text.font = "Main";
    NodeDesc image;
    image.type = NodeType::Image;
    image.name = "pic";
    image.w = 64;
    image.h = 32;
    // Must match the name of the export added above, as the image refers to it by name.
    image.imageExport = "shot";
    NodeDesc button;
    button.type = NodeType::Button;
    button.name = "ok";
    button.x = 10;
    button.y = 10;
    button.w = 40;
    button.h = 20;
    button.hasHit = true;
    // Elements 2 and 3 repeat the button's width and height; the first two keep their defaults.
    button.hit[2] = 40;
    button.hit[3] = 20;
    NodeDesc clip;
    clip.name = "anim";
    clip.frameCount = 10;
    clip.labels = {{"in", 1}, {"out", 6}};
    // X has keys on the first and last of the ten frames, Alpha just one. The list is not in frame
    // order, since the Alpha key for frame 1 follows the X key for frame 10.
    clip.keys = {{1, TweenProperty::X, 0}, {10, TweenProperty::X, 90}, {1, TweenProperty::Alpha, 0}};
    clip.rotation = variant * 15.0;
    // Stores a copy, so the button has to be complete by now. The scripts rely on these names, as
    // in self.anim.ok.
    clip.children = {button};
    LiteralValue codeobj;
    codeobj.kind = LiteralValue::Kind::Object;
    LiteralValue list;
    list.kind = LiteralValue::Kind::Array;
    list.elements.resize(2);
    list.elements[0].kind = LiteralValue::Kind::Int;
    list.elements[0].i = 3;
    list.elements[1].kind = LiteralValue::Kind::Number;
    list.elements[1].d = 2.5;
    // The short script and some hostile ones write into self.codeobj, so this member has to exist
    // as an object.
    d.root.members = {{"codeobj", codeobj}, {"m_list", list}};
    d.root.children = {rect, text, image, clip};
    // The long script attaches this entry by its key, 'row'.
    d.library["row"] = text;
    d.script = variant == 0 ? "self.codeobj.n = 1\nself.ok = true\nself.anim.ok.onRelease = function() trace('ok') end"
                            : "local t = {}\nfor i = 1, 10 do t[i] = i * 2 end\nself.m_t = t\n"
                              "self.attach('row', 'r1')\nself.onEnterFrame = function() self.anim._x = 5 end\n"
                              "local l = Object(); l.onLoadInit = function(c) trace(c._url) end\n"
                              "local m = MovieClipLoader(); m.addListener(l); m.loadClip('child.gfx', self.anim)";
    return d;
}

}  // namespace

// Scripts that once froze, aborted or outgrew a movie, so the fuzzer starts
// from the kit's limits and mutates around them.
const char* const kHostileScripts[] = {
    "setmetatable({}, {__gc = function() while true do end end})",
    "string.rep('', math.maxinteger)",
    "string.find(string.rep('a', 3000), string.rep('a*', 20) .. 'b')",
    "for w in string.gmatch(string.rep('ab', 500), '(a*)(b-)%1') do end",
    "string.gsub(string.rep('x(y)', 300), '%b()', function(s) return s:upper() end)",
    "table.move({}, 1, math.maxinteger - 1, 2)",
    "table.sort(setmetatable({}, {__len = function() return (1 << 31) - 2 end}), rawequal)",
    "self.onEnterFrame = function() keep = this; hog = hog or {} while true do hog[#hog + 1] = "
    "string.rep('x', 4000) .. #hog end end",
    "for i = 1, 2000 do setInterval(function() while true do end end, 1) end",
    "for i = 1, 200 do local c = self.createEmptyMovieClip('c' .. i); c.onEnterFrame = function() while true do end end end",
    "local t = {1}; for i = 1, 20 do t = {t, t} end; self.codeobj.big = t",
    "self.onEnterFrame = function() for i = 1, 300000 do local o = Object(); o.me = o end end",
    "local l = MovieClipLoader(); l.loadClip('/dev/zero', self); l.loadClip('../secret', self); "
    "l.loadClip('child.gfx', self)",
    "local a = Array(); a[100000] = string.rep('z', 1000); self.codeobj.a = a",
};

// Writes movie0 to movie2 from the samples, then one hostile file for each script in the list,
// replacing files of the same names. The folder must already exist, because ofstream creates files
// but no directories. A wrong argument count prints the usage and returns 2.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    for (int v = 0; v < 3; ++v) {
        std::ofstream out(std::string(argv[1]) + "/movie" + std::to_string(v) + ".gfx", std::ios::binary);
        out << WriteMovieDesc(Sample(v));
    }
    int n = 0;
    for (const char* script : kHostileScripts) {
        // Each script gets a fresh copy of the first sample, so it runs against a full tree of
        // nodes and members rather than an empty movie.
        MovieDesc d = Sample(0);
        d.script = script;
        // Numbers follow the order of the list, so a script added in the middle renames the files
        // after it, while one added at the end leaves them alone.
        std::ofstream out(std::string(argv[1]) + "/hostile" + std::to_string(n++) + ".gfx", std::ios::binary);
        out << WriteMovieDesc(d);
    }
    return 0;
}
