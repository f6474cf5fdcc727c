// Writes movie files that reach deep into the reader: every node kind,
// frames with labels and keys, exports, a library and scripts.
#include "platform/flashui/MovieFile.h"

#include <cstdio>
#include <fstream>
#include <string>

using namespace platform::flashui;

namespace {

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
    image.imageExport = "shot";
    NodeDesc button;
    button.type = NodeType::Button;
    button.name = "ok";
    button.x = 10;
    button.y = 10;
    button.w = 40;
    button.h = 20;
    button.hasHit = true;
    button.hit[2] = 40;
    button.hit[3] = 20;
    NodeDesc clip;
    clip.name = "anim";
    clip.frameCount = 10;
    clip.labels = {{"in", 1}, {"out", 6}};
    clip.keys = {{1, TweenProperty::X, 0}, {10, TweenProperty::X, 90}, {1, TweenProperty::Alpha, 0}};
    clip.rotation = variant * 15.0;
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
    d.root.members = {{"codeobj", codeobj}, {"m_list", list}};
    d.root.children = {rect, text, image, clip};
    d.library["row"] = text;
    d.script = variant == 0 ? "self.codeobj.n = 1\nself.ok = true\nself.anim.ok.onRelease = function() trace('ok') end"
                            : "local t = {}\nfor i = 1, 10 do t[i] = i * 2 end\nself.m_t = t\n"
                              "self.attach('row', 'r1')\nself.onEnterFrame = function() self.anim._x = 5 end\n"
                              "local l = Object(); l.onLoadInit = function(c) trace(c._url) end\n"
                              "local m = MovieClipLoader(); m.addListener(l); m.loadClip('child.gfx', self.anim)";
    return d;
}

}  // namespace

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
    return 0;
}
