// Reads and writes movie descriptions, checking every field of outside data.
#include "platform/flashui/MovieFile.h"

#include <yajl/yajl_tree.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace platform::flashui {

namespace {

constexpr int kMaxJsonDepth = 48;
constexpr int kMaxTreeDepth = 24;
constexpr size_t kMaxNodes = 4096;
constexpr size_t kMaxChildren = 256;
constexpr size_t kMaxExports = 512;
constexpr size_t kMaxTemplates = 256;
constexpr int64_t kMaxFrames = 10000;
constexpr size_t kMaxMembers = 256;
constexpr size_t kMaxNameBytes = 127;
constexpr size_t kMaxTextBytes = 64u << 10;
constexpr size_t kMaxScriptBytes = 256u << 10;
constexpr double kMaxMagnitude = 1e6;

// yajl frees its tree recursively, so refuse deep nesting before parsing.
bool NestingWithin(std::string_view text, int limit)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit)
                return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

struct TreeDeleter {
    void operator()(yajl_val v) const { yajl_tree_free(v); }
};

struct Reader {
    std::string error;
    size_t nodes = 0;
    std::set<std::string> exportNames;
    std::set<std::string> templateNames;

    bool Fail(const std::string& where, const std::string& what)
    {
        error = where.empty() ? what : where + ": " + what;
        return false;
    }

    // The members of a JSON object, each key checked against the allowed list.
    bool CheckKeys(yajl_val o, const std::string& where, std::initializer_list<const char*> allowed)
    {
        for (size_t i = 0; i < o->u.object.len; ++i) {
            const char* key = o->u.object.keys[i];
            bool ok = false;
            for (const char* a : allowed)
                ok = ok || std::strcmp(a, key) == 0;
            if (!ok)
                return Fail(where, std::string("unknown field \"") + key + "\"");
            for (size_t j = 0; j < i; ++j)
                if (std::strcmp(o->u.object.keys[j], key) == 0)
                    return Fail(where, std::string("field \"") + key + "\" given twice");
        }
        return true;
    }

    static yajl_val Member(yajl_val o, const char* key)
    {
        for (size_t i = 0; i < o->u.object.len; ++i)
            if (std::strcmp(o->u.object.keys[i], key) == 0)
                return o->u.object.values[i];
        return nullptr;
    }

    bool Number(yajl_val o, const char* key, const std::string& where, double lo, double hi, double* out)
    {
        const yajl_val v = Member(o, key);
        if (!v)
            return true;
        if (!YAJL_IS_NUMBER(v) || !(v->u.number.flags & YAJL_NUMBER_DOUBLE_VALID) || !std::isfinite(v->u.number.d) ||
            v->u.number.d < lo || v->u.number.d > hi) {
            char text[160];
            std::snprintf(text, sizeof text, "\"%s\" must be a number in [%g, %g]", key, lo, hi);
            return Fail(where, text);
        }
        *out = v->u.number.d;
        return true;
    }

    bool Integer(yajl_val o, const char* key, const std::string& where, int64_t lo, int64_t hi, int64_t* out,
                 bool required)
    {
        const yajl_val v = Member(o, key);
        if (!v)
            return required ? Fail(where, std::string("\"") + key + "\" is missing") : true;
        if (!YAJL_IS_INTEGER(v) || v->u.number.i < lo || v->u.number.i > hi) {
            char text[160];
            std::snprintf(text, sizeof text, "\"%s\" must be an integer in [%lld, %lld]", key,
                          static_cast<long long>(lo), static_cast<long long>(hi));
            return Fail(where, text);
        }
        *out = v->u.number.i;
        return true;
    }

    bool Bool(yajl_val o, const char* key, const std::string& where, bool* out)
    {
        const yajl_val v = Member(o, key);
        if (!v)
            return true;
        if (!YAJL_IS_TRUE(v) && !YAJL_IS_FALSE(v))
            return Fail(where, std::string("\"") + key + "\" must be true or false");
        *out = YAJL_IS_TRUE(v);
        return true;
    }

    bool Text(yajl_val o, const char* key, const std::string& where, size_t maxBytes, std::string* out,
              bool required = false)
    {
        const yajl_val v = Member(o, key);
        if (!v)
            return required ? Fail(where, std::string("\"") + key + "\" is missing") : true;
        if (!YAJL_IS_STRING(v))
            return Fail(where, std::string("\"") + key + "\" must be a string");
        const size_t n = std::strlen(v->u.string);
        if (n > maxBytes)
            return Fail(where, std::string("\"") + key + "\" is too long");
        out->assign(v->u.string, n);
        return true;
    }

    bool Name(const std::string& name, const std::string& where)
    {
        if (name.empty() || name.size() > kMaxNameBytes || name.find('.') != std::string::npos)
            return Fail(where, "a name needs 1-127 bytes and no '.': \"" + name.substr(0, 40) + "\"");
        return true;
    }

    bool Colour(yajl_val o, const std::string& where, uint32_t* out)
    {
        std::string text;
        if (!Text(o, "colour", where, 16, &text))
            return false;
        if (text.empty())
            return true;
        const bool six = text.size() == 7, eight = text.size() == 9;
        if (text[0] != '#' || !(six || eight) ||
            text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos)
            return Fail(where, "\"colour\" must be \"#RRGGBB\" or \"#AARRGGBB\"");
        const uint32_t v = static_cast<uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16));
        *out = six ? (0xFF000000u | v) : v;
        return true;
    }

    bool Literal(yajl_val v, const std::string& where, LiteralValue* out)
    {
        if (YAJL_IS_NULL(v)) {
            out->kind = LiteralValue::Kind::Null;
        } else if (YAJL_IS_TRUE(v) || YAJL_IS_FALSE(v)) {
            out->kind = LiteralValue::Kind::Bool;
            out->b = YAJL_IS_TRUE(v);
        } else if (YAJL_IS_INTEGER(v)) {
            out->kind = LiteralValue::Kind::Int;
            out->i = v->u.number.i;
        } else if (YAJL_IS_NUMBER(v)) {
            if (!(v->u.number.flags & YAJL_NUMBER_DOUBLE_VALID) || !std::isfinite(v->u.number.d))
                return Fail(where, "a member number must be finite");
            out->kind = LiteralValue::Kind::Number;
            out->d = v->u.number.d;
        } else if (YAJL_IS_STRING(v)) {
            if (std::strlen(v->u.string) > kMaxTextBytes)
                return Fail(where, "a member text is too long");
            out->kind = LiteralValue::Kind::String;
            out->s = v->u.string;
        } else if (YAJL_IS_ARRAY(v)) {
            if (v->u.array.len > kMaxMembers)
                return Fail(where, "a member array holds more than 256 values");
            out->kind = LiteralValue::Kind::Array;
            out->elements.resize(v->u.array.len);
            for (size_t i = 0; i < v->u.array.len; ++i)
                if (!Literal(v->u.array.values[i], where, &out->elements[i]))
                    return false;
        } else if (YAJL_IS_OBJECT(v)) {
            if (!Members(v, where, &out->members))
                return false;
            out->kind = LiteralValue::Kind::Object;
        } else {
            return Fail(where, "unreadable member value");
        }
        return true;
    }

    bool Members(yajl_val o, const std::string& where, std::vector<LiteralMember>* out)
    {
        if (!YAJL_IS_OBJECT(o))
            return Fail(where, "\"members\" must be an object");
        if (o->u.object.len > kMaxMembers)
            return Fail(where, "more than 256 members");
        for (size_t i = 0; i < o->u.object.len; ++i) {
            const std::string key = o->u.object.keys[i];
            if (!Name(key, where + "." + key.substr(0, 40)))
                return false;
            for (size_t j = 0; j < i; ++j)
                if (key == o->u.object.keys[j])
                    return Fail(where, "member \"" + key + "\" given twice");
            LiteralValue lit;
            if (!Literal(o->u.object.values[i], where + "." + key, &lit))
                return false;
            out->push_back({key, std::move(lit)});
        }
        return true;
    }

    bool Frames(yajl_val f, const std::string& where, NodeDesc* node)
    {
        if (!YAJL_IS_OBJECT(f))
            return Fail(where, "\"frames\" must be an object");
        if (!CheckKeys(f, where + ".frames", {"count", "labels", "keys"}))
            return false;
        int64_t count = 1;
        if (!Integer(f, "count", where + ".frames", 1, kMaxFrames, &count, true))
            return false;
        node->frameCount = static_cast<int32_t>(count);
        if (const yajl_val labels = Member(f, "labels")) {
            if (!YAJL_IS_OBJECT(labels) || labels->u.object.len > kMaxMembers)
                return Fail(where, "\"labels\" must be an object of at most 256 labels");
            for (size_t i = 0; i < labels->u.object.len; ++i) {
                const std::string label = labels->u.object.keys[i];
                if (!Name(label, where + ".labels"))
                    return false;
                const yajl_val n = labels->u.object.values[i];
                if (!YAJL_IS_INTEGER(n) || n->u.number.i < 1 || n->u.number.i > count)
                    return Fail(where, "label \"" + label + "\" must name a frame in 1..count");
                for (const auto& l : node->labels)
                    if (l.first == label)
                        return Fail(where, "label \"" + label + "\" given twice");
                node->labels.emplace_back(label, static_cast<int32_t>(n->u.number.i));
            }
        }
        if (const yajl_val keys = Member(f, "keys")) {
            if (!YAJL_IS_ARRAY(keys) || keys->u.array.len > 4 * static_cast<size_t>(kMaxFrames))
                return Fail(where, "\"keys\" must be an array");
            for (size_t i = 0; i < keys->u.array.len; ++i) {
                const yajl_val k = keys->u.array.values[i];
                const std::string kw = where + ".keys[" + std::to_string(i) + "]";
                if (!YAJL_IS_OBJECT(k) || !CheckKeys(k, kw, {"frame", "x", "y", "alpha", "scale", "rotation"}))
                    return YAJL_IS_OBJECT(k) ? false : Fail(kw, "a key must be an object");
                int64_t frame = 1;
                if (!Integer(k, "frame", kw, 1, count, &frame, true))
                    return false;
                static const std::pair<const char*, TweenProperty> props[] = {
                    {"x", TweenProperty::X}, {"y", TweenProperty::Y}, {"alpha", TweenProperty::Alpha},
                    {"scale", TweenProperty::Scale}, {"rotation", TweenProperty::Rotation}};
                bool any = false;
                for (const auto& [key, prop] : props) {
                    if (!Member(k, key))
                        continue;
                    double value = 0;
                    const double lo = prop == TweenProperty::Alpha ? 0.0 : -kMaxMagnitude;
                    const double hi = prop == TweenProperty::Alpha ? 1.0 : kMaxMagnitude;
                    if (!Number(k, key, kw, lo, hi, &value))
                        return false;
                    for (const TweenKey& t : node->keys)
                        if (t.property == prop && t.frame == frame)
                            return Fail(kw, std::string("two keys for \"") + key + "\" on one frame");
                    node->keys.push_back({static_cast<int32_t>(frame), prop, value});
                    any = true;
                }
                if (!any)
                    return Fail(kw, "a key sets no property");
            }
            std::stable_sort(node->keys.begin(), node->keys.end(), [](const TweenKey& a, const TweenKey& b) {
                return a.property != b.property ? a.property < b.property : a.frame < b.frame;
            });
        }
        return true;
    }

    bool Node(yajl_val v, const std::string& parentWhere, int depth, NodeDesc* out, bool isRoot)
    {
        if (!YAJL_IS_OBJECT(v))
            return Fail(parentWhere, "a node must be an object");
        if (depth > kMaxTreeDepth)
            return Fail(parentWhere, "the display tree is more than 24 deep");
        if (++nodes > kMaxNodes)
            return Fail(parentWhere, "more than 4096 nodes");
        std::string where = parentWhere;
        if (!CheckKeys(v, where,
                       {"type", "name", "x", "y", "w", "h", "scale", "rotation", "alpha", "visible", "colour",
                        "members", "children", "frames", "text", "image", "button", "script"}))
            return false;
        std::string type = "clip";
        if (!Text(v, "type", where, 16, &type))
            return false;
        static const std::pair<const char*, NodeType> types[] = {{"clip", NodeType::Clip},
                                                                 {"text", NodeType::Text},
                                                                 {"image", NodeType::Image},
                                                                 {"rect", NodeType::Rect},
                                                                 {"button", NodeType::Button}};
        bool known = false;
        for (const auto& [n, t] : types)
            if (type == n) {
                out->type = t;
                known = true;
            }
        if (!known)
            return Fail(where, "unknown node type \"" + type.substr(0, 40) + "\"");
        if (!Text(v, "name", where, kMaxNameBytes + 1, &out->name, !isRoot))
            return false;
        if (!isRoot || !out->name.empty()) {
            if (!Name(out->name, where))
                return false;
            where += "/" + out->name;
        }
        const double M = kMaxMagnitude;
        if (!Number(v, "x", where, -M, M, &out->x) || !Number(v, "y", where, -M, M, &out->y) ||
            !Number(v, "w", where, 0, M, &out->w) || !Number(v, "h", where, 0, M, &out->h) ||
            !Number(v, "scale", where, 1e-6, M, &out->scale) ||
            !Number(v, "rotation", where, -M, M, &out->rotation) || !Number(v, "alpha", where, 0, 1, &out->alpha) ||
            !Bool(v, "visible", where, &out->visible) || !Colour(v, where, &out->colour) ||
            !Text(v, "script", where, kMaxScriptBytes, &out->script))
            return false;
        if (const yajl_val m = Member(v, "members"))
            if (!Members(m, where, &out->members))
                return false;
        if (const yajl_val f = Member(v, "frames"))
            if (!Frames(f, where, out))
                return false;
        if (const yajl_val t = Member(v, "text")) {
            if (out->type != NodeType::Text || !YAJL_IS_OBJECT(t))
                return Fail(where, "\"text\" belongs to a text node and is an object");
            if (!CheckKeys(t, where + ".text", {"value", "font", "size", "align", "wrap"}) ||
                !Text(t, "value", where, kMaxTextBytes, &out->text) || !Text(t, "font", where, 64, &out->font) ||
                !Number(t, "size", where, 1, 1024, &out->fontSize) || !Bool(t, "wrap", where, &out->wrap))
                return false;
            std::string align = "left";
            if (!Text(t, "align", where, 16, &align))
                return false;
            if (align == "left")
                out->align = 0;
            else if (align == "centre" || align == "center")
                out->align = 1;
            else if (align == "right")
                out->align = 2;
            else
                return Fail(where, "\"align\" is left, centre or right");
        }
        if (const yajl_val im = Member(v, "image")) {
            if (out->type != NodeType::Image || !YAJL_IS_OBJECT(im))
                return Fail(where, "\"image\" belongs to an image node and is an object");
            if (!CheckKeys(im, where + ".image", {"export", "src"}) ||
                !Text(im, "export", where, kMaxNameBytes, &out->imageExport) ||
                !Text(im, "src", where, 1023, &out->imageSrc))
                return false;
            if (out->imageExport.empty() == out->imageSrc.empty())
                return Fail(where, "an image names either an export or a src");
            if (!out->imageExport.empty() && !exportNames.count(out->imageExport))
                return Fail(where, "image export \"" + out->imageExport + "\" is not in \"exports\"");
        } else if (out->type == NodeType::Image) {
            return Fail(where, "an image node needs \"image\"");
        }
        if (const yajl_val b = Member(v, "button")) {
            if (out->type != NodeType::Button || !YAJL_IS_OBJECT(b))
                return Fail(where, "\"button\" belongs to a button node and is an object");
            if (!CheckKeys(b, where + ".button", {"hit"}))
                return false;
            const yajl_val hit = Member(b, "hit");
            if (!hit || !YAJL_IS_ARRAY(hit) || hit->u.array.len != 4)
                return Fail(where, "\"hit\" is [x, y, w, h]");
            for (size_t i = 0; i < 4; ++i) {
                const yajl_val n = hit->u.array.values[i];
                if (!YAJL_IS_NUMBER(n) || !(n->u.number.flags & YAJL_NUMBER_DOUBLE_VALID) ||
                    !std::isfinite(n->u.number.d) || std::fabs(n->u.number.d) > M || (i >= 2 && n->u.number.d < 0))
                    return Fail(where, "\"hit\" holds finite numbers, w and h not negative");
                out->hit[i] = n->u.number.d;
            }
            out->hasHit = true;
        }
        if (const yajl_val c = Member(v, "children")) {
            if (!YAJL_IS_ARRAY(c) || c->u.array.len > kMaxChildren)
                return Fail(where, "\"children\" must be an array of at most 256 nodes");
            if (out->type != NodeType::Clip && out->type != NodeType::Button && c->u.array.len)
                return Fail(where, "only clips and buttons have children");
            out->children.resize(c->u.array.len);
            for (size_t i = 0; i < c->u.array.len; ++i) {
                if (!Node(c->u.array.values[i], where, depth + 1, &out->children[i], false))
                    return false;
                for (size_t j = 0; j < i; ++j)
                    if (out->children[j].name == out->children[i].name)
                        return Fail(where, "two children named \"" + out->children[i].name + "\"");
            }
        }
        return true;
    }

    bool Movie(yajl_val top, MovieDesc* d)
    {
        if (!YAJL_IS_OBJECT(top))
            return Fail("", "the movie must be a JSON object");
        if (!CheckKeys(top, "", {"uiMovie", "stage", "exports", "library", "root", "script"}))
            return false;
        int64_t version = 0;
        if (!Integer(top, "uiMovie", "", 1, 1, &version, true))
            return false;
        const yajl_val stage = Member(top, "stage");
        if (!stage || !YAJL_IS_OBJECT(stage))
            return Fail("", "\"stage\" is missing");
        if (!CheckKeys(stage, "stage", {"width", "height", "scaleMode", "frameRate"}))
            return false;
        d->stageWidth = d->stageHeight = -1;
        if (!Number(stage, "width", "stage", 1, 16384, &d->stageWidth) ||
            !Number(stage, "height", "stage", 1, 16384, &d->stageHeight) ||
            !Number(stage, "frameRate", "stage", 1, 240, &d->frameRate))
            return false;
        if (d->stageWidth < 0 || d->stageHeight < 0)
            return Fail("stage", "\"width\" and \"height\" are required");
        std::string mode = "noScale";
        if (!Text(stage, "scaleMode", "stage", 16, &mode))
            return false;
        if (mode == "noScale")
            d->scaleMode = ScaleMode::NoScale;
        else if (mode == "showAll")
            d->scaleMode = ScaleMode::ShowAll;
        else
            return Fail("stage", "\"scaleMode\" is noScale or showAll");
        if (const yajl_val ex = Member(top, "exports")) {
            if (!YAJL_IS_ARRAY(ex) || ex->u.array.len > kMaxExports)
                return Fail("exports", "must be an array of at most 512 exports");
            for (size_t i = 0; i < ex->u.array.len; ++i) {
                const yajl_val e = ex->u.array.values[i];
                const std::string w = "exports[" + std::to_string(i) + "]";
                if (!YAJL_IS_OBJECT(e))
                    return Fail(w, "an export must be an object");
                ExportDesc x;
                int64_t width = 0, height = 0;
                if (!CheckKeys(e, w, {"name", "width", "height", "file"}) ||
                    !Text(e, "name", w, kMaxNameBytes + 1, &x.name, true) || !Name(x.name, w) ||
                    !Integer(e, "width", w, 1, 16384, &width, true) ||
                    !Integer(e, "height", w, 1, 16384, &height, true) || !Text(e, "file", w, 1023, &x.file))
                    return false;
                if (!exportNames.insert(x.name).second)
                    return Fail(w, "export \"" + x.name + "\" given twice");
                x.width = static_cast<int32_t>(width);
                x.height = static_cast<int32_t>(height);
                d->exports.push_back(std::move(x));
            }
        }
        if (const yajl_val lib = Member(top, "library")) {
            if (!YAJL_IS_OBJECT(lib) || lib->u.object.len > kMaxTemplates)
                return Fail("library", "must be an object of at most 256 templates");
            for (size_t i = 0; i < lib->u.object.len; ++i) {
                const std::string name = lib->u.object.keys[i];
                if (!Name(name, "library"))
                    return false;
                if (d->library.count(name))
                    return Fail("library", "template \"" + name + "\" given twice");
                NodeDesc node;
                if (!Node(lib->u.object.values[i], "library/" + name, 1, &node, true))
                    return false;
                d->library.emplace(name, std::move(node));
            }
        }
        const yajl_val root = Member(top, "root");
        if (!root)
            return Fail("", "\"root\" is missing");
        if (!Node(root, "root", 0, &d->root, true))
            return false;
        if (d->root.type != NodeType::Clip)
            return Fail("root", "the root is a clip");
        return Text(top, "script", "", kMaxScriptBytes, &d->script);
    }
};

void Escape(std::string& out, std::string_view s)
{
    out += '"';
    for (const char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

void Num(std::string& out, double d)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", d);
    out += buf;
}

void WriteLiteral(std::string& out, const LiteralValue& v);

void WriteMembers(std::string& out, const std::vector<LiteralMember>& members)
{
    out += '{';
    for (size_t i = 0; i < members.size(); ++i) {
        if (i)
            out += ',';
        Escape(out, members[i].first);
        out += ':';
        WriteLiteral(out, members[i].second);
    }
    out += '}';
}

void WriteLiteral(std::string& out, const LiteralValue& v)
{
    switch (v.kind) {
    case LiteralValue::Kind::Null: out += "null"; break;
    case LiteralValue::Kind::Bool: out += v.b ? "true" : "false"; break;
    case LiteralValue::Kind::Int: out += std::to_string(v.i); break;
    case LiteralValue::Kind::Number: {
        // Keep a number a number: a whole value would read back as an integer.
        std::string n;
        Num(n, v.d);
        if (n.find_first_of(".eEn") == std::string::npos)
            n += ".0";
        out += n;
        break;
    }
    case LiteralValue::Kind::String: Escape(out, v.s); break;
    case LiteralValue::Kind::Object: WriteMembers(out, v.members); break;
    case LiteralValue::Kind::Array:
        out += '[';
        for (size_t i = 0; i < v.elements.size(); ++i) {
            if (i)
                out += ',';
            WriteLiteral(out, v.elements[i]);
        }
        out += ']';
        break;
    }
}

void WriteNode(std::string& out, const NodeDesc& n)
{
    static const char* types[] = {"clip", "text", "image", "rect", "button"};
    out += "{\"type\":\"";
    out += types[static_cast<int>(n.type)];
    out += '"';
    if (!n.name.empty()) {
        out += ",\"name\":";
        Escape(out, n.name);
    }
    const std::pair<const char*, double> nums[] = {{"x", n.x},         {"y", n.y},       {"w", n.w},
                                                   {"h", n.h},         {"scale", n.scale}, {"rotation", n.rotation},
                                                   {"alpha", n.alpha}};
    for (const auto& [k, v] : nums) {
        out += ",\"";
        out += k;
        out += "\":";
        Num(out, v);
    }
    out += n.visible ? ",\"visible\":true" : ",\"visible\":false";
    char colour[16];
    std::snprintf(colour, sizeof colour, "#%08X", n.colour);
    out += ",\"colour\":\"";
    out += colour;
    out += '"';
    if (!n.members.empty()) {
        out += ",\"members\":";
        WriteMembers(out, n.members);
    }
    if (n.frameCount > 1 || !n.labels.empty() || !n.keys.empty()) {
        out += ",\"frames\":{\"count\":" + std::to_string(n.frameCount) + ",\"labels\":{";
        for (size_t i = 0; i < n.labels.size(); ++i) {
            if (i)
                out += ',';
            Escape(out, n.labels[i].first);
            out += ':' + std::to_string(n.labels[i].second);
        }
        out += "},\"keys\":[";
        static const char* props[] = {"x", "y", "alpha", "scale", "rotation"};
        for (size_t i = 0; i < n.keys.size(); ++i) {
            if (i)
                out += ',';
            out += "{\"frame\":" + std::to_string(n.keys[i].frame) + ",\"" +
                   props[static_cast<int>(n.keys[i].property)] + "\":";
            Num(out, n.keys[i].value);
            out += '}';
        }
        out += "]}";
    }
    if (n.type == NodeType::Text) {
        static const char* aligns[] = {"left", "centre", "right"};
        out += ",\"text\":{\"value\":";
        Escape(out, n.text);
        out += ",\"font\":";
        Escape(out, n.font);
        out += ",\"size\":";
        Num(out, n.fontSize);
        out += ",\"align\":\"";
        out += aligns[n.align % 3];
        out += n.wrap ? "\",\"wrap\":true}" : "\",\"wrap\":false}";
    }
    if (n.type == NodeType::Image) {
        out += n.imageExport.empty() ? ",\"image\":{\"src\":" : ",\"image\":{\"export\":";
        Escape(out, n.imageExport.empty() ? n.imageSrc : n.imageExport);
        out += '}';
    }
    if (n.hasHit) {
        out += ",\"button\":{\"hit\":[";
        for (int i = 0; i < 4; ++i) {
            if (i)
                out += ',';
            Num(out, n.hit[i]);
        }
        out += "]}";
    }
    if (!n.script.empty()) {
        out += ",\"script\":";
        Escape(out, n.script);
    }
    if (!n.children.empty()) {
        out += ",\"children\":[";
        for (size_t i = 0; i < n.children.size(); ++i) {
            if (i)
                out += ',';
            WriteNode(out, n.children[i]);
        }
        out += ']';
    }
    out += '}';
}

}  // namespace

bool ReadMovieDesc(std::string_view bytes, std::string_view path, MovieDesc* outDesc, std::string* outError)
{
    Reader r;
    auto fail = [&](const std::string& why) {
        if (outError)
            *outError = std::string(path) + ": " + why;
        return false;
    };
    if (bytes.size() > kMaxMovieFileBytes)
        return fail("the file is larger than 1 MiB");
    if (bytes.find('\0') != std::string_view::npos)
        return fail("the file holds a NUL byte");
    if (!NestingWithin(bytes, kMaxJsonDepth))
        return fail("JSON nested more than 48 deep");
    const std::string text(bytes);
    char parseError[256] = {0};
    std::unique_ptr<yajl_val_s, TreeDeleter> tree(yajl_tree_parse(text.c_str(), parseError, sizeof parseError));
    if (!tree) {
        std::string why = parseError;
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        std::replace(why.begin(), why.end(), '\n', ' ');
        why.erase(std::unique(why.begin(), why.end(), [](char a, char b) { return a == ' ' && b == ' '; }),
                  why.end());
        return fail("not valid JSON (" + why + ")");
    }
    MovieDesc desc;
    if (!r.Movie(tree.get(), &desc))
        return fail(r.error);
    *outDesc = std::move(desc);
    return true;
}

std::string WriteMovieDesc(const MovieDesc& d)
{
    std::string out = "{\"uiMovie\":1,\"stage\":{\"width\":";
    Num(out, d.stageWidth);
    out += ",\"height\":";
    Num(out, d.stageHeight);
    out += d.scaleMode == ScaleMode::ShowAll ? ",\"scaleMode\":\"showAll\"" : ",\"scaleMode\":\"noScale\"";
    out += ",\"frameRate\":";
    Num(out, d.frameRate);
    out += "},\"exports\":[";
    for (size_t i = 0; i < d.exports.size(); ++i) {
        const ExportDesc& e = d.exports[i];
        if (i)
            out += ',';
        out += "{\"name\":";
        Escape(out, e.name);
        out += ",\"width\":" + std::to_string(e.width) + ",\"height\":" + std::to_string(e.height);
        if (!e.file.empty()) {
            out += ",\"file\":";
            Escape(out, e.file);
        }
        out += '}';
    }
    out += "],\"library\":{";
    bool first = true;
    for (const auto& [name, node] : d.library) {
        if (!first)
            out += ',';
        first = false;
        Escape(out, name);
        out += ':';
        WriteNode(out, node);
    }
    out += "},\"root\":";
    WriteNode(out, d.root);
    out += ",\"script\":";
    Escape(out, d.script);
    out += "}\n";
    return out;
}

}  // namespace platform::flashui
