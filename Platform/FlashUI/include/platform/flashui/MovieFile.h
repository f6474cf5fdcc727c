#pragma once

// Movie files: a UTF-8 JSON description of a movie (written by
// tools/ui_movie_tool, usually with the ".gfx" extension).
//
// {"uiMovie": 1,
//  "stage": {"width": 1024, "height": 768, "scaleMode": "noScale"|"showAll", "frameRate": 30},
//  "exports": [{"name": "screenshot", "width": 256, "height": 256, "file": "shot.png"}],
//  "library": {"<template>": node, ...},
//  "root": node,
//  "script": "<Lua 5.4 source, run on the root's first frame with self = _root>"}
//
// node:
// {"type": "clip"|"text"|"image"|"rect"|"button", "name": "mc",
//  "x": 0, "y": 0, "w": 0, "h": 0, "scale": 1, "rotation": 0 (degrees), "alpha": 1, "visible": true,
//  "colour": "#AARRGGBB" or "#RRGGBB" (rect fill, text colour),
//  "members": {"codeobj": {}, "m_name": "x", "list": [1, 2]},
//  "children": [node, ...],
//  "frames": {"count": 10, "labels": {"in": 1, "out": 5},
//             "keys": [{"frame": 1, "alpha": 0}, {"frame": 5, "alpha": 1}]},
//  "text": {"value": "TXT_TITLE", "font": "Main", "size": 18, "align": "left"|"centre"|"right", "wrap": false},
//  "image": {"export": "screenshot"} or {"src": "icons/coin.png"},
//  "button": {"hit": [x, y, w, h]},
//  "script": "<Lua run on this node's first frame with self = the node>"}
//
// Limits (a file past any of them is refused): 1 MiB of text, nesting 48
// deep in JSON and 24 deep in the display tree, 4096 nodes, 256 children per
// node, 512 exports, 256 templates, 10000 frames, 256 members per object,
// names of 1-127 bytes without '.', numbers finite within +-1e6 (w, h, size
// >= 0; scale > 0; alpha 0..1), 64 KiB per text value, 256 KiB per script.
// Unknown fields are refused so that a misspelt field is not silently lost.
//
// Scripts (Lua 5.4, text only; base without load/loadfile/dofile, string
// without dump, table, math; no io, os, package, debug or coroutines):
//  - a chunk runs on its node's first frame with `self` = that node (the
//    movie's "script" with self = the root, or the clip it was loaded into);
//  - globals: _root, _global, trace/print (to the kit's log), fscommand,
//    setInterval(fn, ms, ...)/clearInterval(id), Object(), Array(...),
//    MovieClipLoader();
//  - kit objects are reached by member name (clip.child.codeobj.m_name);
//    arrays are 0-based (a[0], #a, a.length, a.push(v));
//  - methods are called with a dot: clip.gotoAndStop("out"), loader.loadClip(url, clip);
//    inside a function called by the kit, `this` is the object it was called on;
//  - clip methods: attach(template, name), createEmptyMovieClip(name), remove(),
//    gotoAndPlay/gotoAndStop(frame or label), play(), stop(); handlers
//    onEnterFrame, onPress, onRelease, onReleaseOutside, onGesture(kind, x, y);
//  - a Lua table handed to the kit becomes an array when its keys are 1..n,
//    else an object with its keys sorted (Lua keeps no order: use Object()
//    where member order matters); nil stands for both undefined and null;
//  - each entry into script (a chunk, a handler, an invoke) may run a set
//    number of instructions; past it the script is stopped with a logged
//    error (pcall cannot catch that) and the frame goes on. A memory refusal
//    is likewise a logged error.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::flashui {

struct LiteralMember;

// A literal member value from a description.
struct LiteralValue {
    enum class Kind : uint8_t { Null, Bool, Int, Number, String, Object, Array };
    Kind kind = Kind::Null;
    bool b = false;
    int64_t i = 0;
    double d = 0.0;
    std::string s;
    std::vector<LiteralMember> members;  // Object, in file order
    std::vector<LiteralValue> elements;  // Array
};

// A named member (first: name, second: value, as a pair would have them).
struct LiteralMember {
    std::string first;
    LiteralValue second;
};

enum class NodeType : uint8_t { Clip, Text, Image, Rect, Button };
enum class ScaleMode : uint8_t { NoScale, ShowAll };
enum class TweenProperty : uint8_t { X, Y, Alpha, Scale, Rotation };

struct TweenKey {
    int32_t frame = 1;  // 1-based
    TweenProperty property = TweenProperty::X;
    double value = 0.0;
};

struct NodeDesc {
    NodeType type = NodeType::Clip;
    std::string name;
    double x = 0, y = 0, w = 0, h = 0;
    double scale = 1.0, rotation = 0.0, alpha = 1.0;
    bool visible = true;
    uint32_t colour = 0xFFFFFFFF;
    std::vector<LiteralMember> members;
    std::vector<NodeDesc> children;
    int32_t frameCount = 1;
    std::vector<std::pair<std::string, int32_t>> labels;  // name -> 1-based frame
    std::vector<TweenKey> keys;                            // sorted by property, then frame
    std::string text, font;
    double fontSize = 12.0;
    uint8_t align = 0;  // TextAlign
    bool wrap = false;
    std::string imageExport, imageSrc;
    bool hasHit = false;
    double hit[4] = {0, 0, 0, 0};
    std::string script;
};

struct ExportDesc {
    std::string name;
    int32_t width = 0;
    int32_t height = 0;
    std::string file;
};

struct MovieDesc {
    double stageWidth = 0, stageHeight = 0;
    ScaleMode scaleMode = ScaleMode::NoScale;
    double frameRate = 30.0;
    std::vector<ExportDesc> exports;
    std::map<std::string, NodeDesc> library;
    NodeDesc root;
    std::string script;
};

inline constexpr size_t kMaxMovieFileBytes = 1u << 20;

// Reads a description; on failure answers false and sets outError to
// "<path>: <reason>" and leaves outDesc untouched.
bool ReadMovieDesc(std::string_view bytes, std::string_view path, MovieDesc* outDesc, std::string* outError);

// Writes a description back as JSON that ReadMovieDesc accepts.
std::string WriteMovieDesc(const MovieDesc& desc);

}  // namespace platform::flashui
