#include "JsonIn.h"

#include <yajl/yajl_parse.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace KinetraTools {

namespace {

// The deepest nesting of the text, counted outside strings; stops counting
// past `limit`.
uint32_t nestingDepth(const std::string& text, uint32_t limit)
{
    uint32_t depth = 0;
    uint32_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                return deepest;
        }
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return deepest;
}

// The tree yajl_tree_free releases, built from yajl's events. yajl's own
// tree parser grows every array and object by one element per value (a
// reallocation and a copy each: a 100,000-element array churned through
// gigabytes) and measures the text with strlen; this builder grows them
// geometrically and reads the text's own length. Texts are NUL-terminated
// in the tree, so a string or key holding U+0000 is refused rather than
// cut short.
class TreeBuilder
{
public:
    ~TreeBuilder()
    {
        for (Open& open : m_stack)
            std::free(open.pendingKey);
        yajl_tree_free(m_root);
    }

    // The finished tree, now the caller's.
    yajl_val take()
    {
        yajl_val root = m_root;
        m_root = nullptr;
        return root;
    }
    bool heldNul() const { return m_heldNul; }

    static const yajl_callbacks callbacks;

private:
    struct Open
    {
        yajl_val value;
        size_t capacity;
        char* pendingKey;
    };

    static TreeBuilder* self(void* ctx) { return static_cast<TreeBuilder*>(ctx); }

    static yajl_val make(yajl_type type)
    {
        auto* v = static_cast<yajl_val>(std::calloc(1, sizeof(yajl_val_s)));
        if (v)
            v->type = type;
        return v;
    }

    static char* copyText(const unsigned char* text, size_t length)
    {
        auto* copy = static_cast<char*>(std::malloc(length + 1));
        if (copy)
        {
            if (length)
                std::memcpy(copy, text, length);
            copy[length] = '\0';
        }
        return copy;
    }

    bool holdsNul(const unsigned char* text, size_t length)
    {
        if (length == 0 || !std::memchr(text, 0, length))
            return false;
        m_heldNul = true;
        return true;
    }

    // Hands `v` to the open container (or makes it the root); on failure
    // `v` is released.
    int add(yajl_val v)
    {
        if (!v)
            return 0;
        if (m_stack.empty())
        {
            yajl_tree_free(m_root);
            m_root = v;
            return 1;
        }
        Open& top = m_stack.back();
        const bool object = YAJL_IS_OBJECT(top.value);
        size_t& len = object ? top.value->u.object.len : top.value->u.array.len;
        yajl_val*& values = object ? top.value->u.object.values : top.value->u.array.values;
        if (len == top.capacity)
        {
            const size_t capacity = std::max<size_t>(8, top.capacity * 2);
            auto* grown = static_cast<yajl_val*>(std::realloc(values, capacity * sizeof(yajl_val)));
            if (grown)
                values = grown;
            if (grown && object)
            {
                auto* keys = static_cast<const char**>(
                    std::realloc(const_cast<char**>(top.value->u.object.keys), capacity * sizeof(const char*)));
                if (keys)
                    top.value->u.object.keys = keys;
                grown = keys ? grown : nullptr;
            }
            if (!grown)
            {
                yajl_tree_free(v);
                return 0;
            }
            top.capacity = capacity;
        }
        if (object)
        {
            top.value->u.object.keys[len] = top.pendingKey ? top.pendingKey : copyText(nullptr, 0);
            top.pendingKey = nullptr;
            if (!top.value->u.object.keys[len])
            {
                yajl_tree_free(v);
                return 0;
            }
        }
        values[len++] = v;
        return 1;
    }

    int open(yajl_type type)
    {
        yajl_val v = make(type);
        if (!add(v))
            return 0;
        m_stack.push_back({v, 0, nullptr});
        return 1;
    }

    static int onNull(void* ctx) { return self(ctx)->add(make(yajl_t_null)); }
    static int onBoolean(void* ctx, int value) { return self(ctx)->add(make(value ? yajl_t_true : yajl_t_false)); }
    static int onNumber(void* ctx, const char* text, size_t length)
    {
        yajl_val v = make(yajl_t_number);
        if (!v)
            return 0;
        v->u.number.r = copyText(reinterpret_cast<const unsigned char*>(text), length);
        if (!v->u.number.r)
        {
            yajl_tree_free(v);
            return 0;
        }
        // The readings yajl's tree gives: an integer only for digits (with a
        // sign) that fit in 64 bits, a double when strtod reads it all.
        const char* t = v->u.number.r;
        const bool negative = *t == '-';
        const char* digits = negative || *t == '+' ? t + 1 : t;
        long long integer = 0;
        bool integral = *digits != '\0';
        for (const char* c = digits; integral && *c; ++c)
        {
            const int digit = *c - '0';
            integral = digit >= 0 && digit <= 9 && integer <= (LLONG_MAX - digit) / 10;
            integer = integral ? integer * 10 + digit : integer;
        }
        if (integral)
        {
            v->u.number.i = negative ? -integer : integer;
            v->u.number.flags |= YAJL_NUMBER_INT_VALID;
        }
        errno = 0;
        char* end = nullptr;
        v->u.number.d = std::strtod(t, &end);
        if (errno == 0 && end && *end == '\0')
            v->u.number.flags |= YAJL_NUMBER_DOUBLE_VALID;
        return self(ctx)->add(v);
    }
    static int onString(void* ctx, const unsigned char* text, size_t length)
    {
        if (self(ctx)->holdsNul(text, length))
            return 0;
        yajl_val v = make(yajl_t_string);
        if (v && !(v->u.string = copyText(text, length)))
        {
            yajl_tree_free(v);
            v = nullptr;
        }
        return self(ctx)->add(v);
    }
    static int onMapKey(void* ctx, const unsigned char* key, size_t length)
    {
        TreeBuilder* b = self(ctx);
        if (b->holdsNul(key, length))
            return 0;
        Open& top = b->m_stack.back();
        std::free(top.pendingKey);
        top.pendingKey = copyText(key, length);
        return top.pendingKey ? 1 : 0;
    }
    static int onStartMap(void* ctx) { return self(ctx)->open(yajl_t_object); }
    static int onStartArray(void* ctx) { return self(ctx)->open(yajl_t_array); }
    static int onEnd(void* ctx)
    {
        TreeBuilder* b = self(ctx);
        std::free(b->m_stack.back().pendingKey);
        b->m_stack.pop_back();
        return 1;
    }

    std::vector<Open> m_stack;
    yajl_val m_root = nullptr;
    bool m_heldNul = false;
};

const yajl_callbacks TreeBuilder::callbacks = {
    TreeBuilder::onNull,     TreeBuilder::onBoolean, nullptr,
    nullptr,                 TreeBuilder::onNumber,  TreeBuilder::onString,
    TreeBuilder::onStartMap, TreeBuilder::onMapKey,  TreeBuilder::onEnd,
    TreeBuilder::onStartArray, TreeBuilder::onEnd,
};

const char* typeName(yajl_val v)
{
    if (!v)
        return "nothing";
    if (YAJL_IS_STRING(v))
        return "a string";
    if (YAJL_IS_NUMBER(v))
        return "a number";
    if (YAJL_IS_OBJECT(v))
        return "an object";
    if (YAJL_IS_ARRAY(v))
        return "an array";
    if (YAJL_IS_TRUE(v) || YAJL_IS_FALSE(v))
        return "a boolean";
    return "null";
}

} // namespace

bool JsonIn::parse(const std::string& text)
{
    m_root.reset();
    m_error.clear();
    if (nestingDepth(text, kMaxJsonDepth) > kMaxJsonDepth)
        return fail("$", "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    TreeBuilder builder;
    yajl_handle handle = yajl_alloc(&TreeBuilder::callbacks, nullptr, &builder);
    if (!handle)
        return fail("$", "out of memory");
    yajl_config(handle, yajl_allow_comments, 1);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    yajl_status status = yajl_parse(handle, bytes, text.size());
    if (status == yajl_status_ok)
        status = yajl_complete_parse(handle);
    std::string reason;
    if (status != yajl_status_ok && !builder.heldNul())
    {
        unsigned char* message = yajl_get_error(handle, 1, bytes, text.size());
        if (message)
        {
            reason = reinterpret_cast<const char*>(message);
            yajl_free_error(handle, message);
        }
        reason.resize(std::min<size_t>(reason.size(), 511));
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
            reason.pop_back();
    }
    yajl_free(handle);
    if (builder.heldNul())
        return fail("$", "a string or key holds U+0000, which a description cannot keep");
    if (status != yajl_status_ok)
        return fail("$", "not JSON: " + reason);
    m_root.reset(builder.take());
    if (!m_root)
        return fail("$", "not JSON: no value");
    return true;
}

JsonIn::Value JsonIn::root()
{
    return Value(this, m_root.get(), "$");
}

bool JsonIn::fail(const std::string& path, const std::string& why)
{
    if (m_error.empty())
        m_error = path + ": " + why;
    return false;
}

uint32_t JsonIn::Value::u32(uint64_t max) const
{
    if (!m_in->ok())
        return 0;
    if (!isInteger() || YAJL_GET_INTEGER(m_v) < 0 || static_cast<uint64_t>(YAJL_GET_INTEGER(m_v)) > max)
    {
        m_in->fail(m_path, std::string("expected a whole number from 0 to ") + std::to_string(max) + ", found " +
                               (isInteger() ? std::to_string(YAJL_GET_INTEGER(m_v)) : typeName(m_v)));
        return 0;
    }
    return static_cast<uint32_t>(YAJL_GET_INTEGER(m_v));
}

int32_t JsonIn::Value::i32(int64_t min, int64_t max) const
{
    if (!m_in->ok())
        return 0;
    if (!isInteger() || YAJL_GET_INTEGER(m_v) < min || YAJL_GET_INTEGER(m_v) > max)
    {
        m_in->fail(m_path, "expected a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                               ", found " + (isInteger() ? std::to_string(YAJL_GET_INTEGER(m_v)) : typeName(m_v)));
        return 0;
    }
    return static_cast<int32_t>(YAJL_GET_INTEGER(m_v));
}

float JsonIn::Value::f32() const
{
    if (!m_in->ok())
        return 0.0f;
    if (!m_v || !YAJL_IS_NUMBER(m_v))
    {
        m_in->fail(m_path, std::string("expected a number, found ") + typeName(m_v));
        return 0.0f;
    }
    const double d = YAJL_GET_DOUBLE(m_v);
    const float f = static_cast<float>(d);
    if (!std::isfinite(f))
    {
        m_in->fail(m_path, "the number does not fit a 32-bit float");
        return 0.0f;
    }
    return f;
}

bool JsonIn::Value::boolean() const
{
    if (!m_in->ok())
        return false;
    if (!m_v || !(YAJL_IS_TRUE(m_v) || YAJL_IS_FALSE(m_v)))
    {
        m_in->fail(m_path, std::string("expected true or false, found ") + typeName(m_v));
        return false;
    }
    return YAJL_IS_TRUE(m_v);
}

std::string JsonIn::Value::string() const
{
    if (!m_in->ok())
        return {};
    if (!isString())
    {
        m_in->fail(m_path, std::string("expected a string, found ") + typeName(m_v));
        return {};
    }
    return YAJL_GET_STRING(m_v);
}

size_t JsonIn::Value::size() const
{
    if (!m_in->ok())
        return 0;
    if (!isArray())
    {
        m_in->fail(m_path, std::string("expected an array, found ") + typeName(m_v));
        return 0;
    }
    return YAJL_GET_ARRAY(m_v)->len;
}

JsonIn::Value JsonIn::Value::at(size_t i) const
{
    const std::string path = m_path + "[" + std::to_string(i) + "]";
    if (!m_in->ok() || !isArray() || i >= YAJL_GET_ARRAY(m_v)->len)
        return Value(m_in, nullptr, path);
    return Value(m_in, YAJL_GET_ARRAY(m_v)->values[i], path);
}

JsonIn::Object JsonIn::Value::object() const
{
    if (m_in->ok() && !isObject())
        m_in->fail(m_path, std::string("expected an object, found ") + typeName(m_v));
    return Object(m_in, isObject() ? m_v : nullptr, m_path);
}

std::vector<float> JsonIn::Value::floats(size_t count) const
{
    const size_t n = size();
    if (m_in->ok() && count && n != count)
        m_in->fail(m_path, "expected " + std::to_string(count) + " numbers, found " + std::to_string(n));
    std::vector<float> out;
    for (size_t i = 0; i < n && m_in->ok(); ++i)
        out.push_back(at(i).f32());
    return out;
}

std::vector<uint32_t> JsonIn::Value::u32s(uint64_t max) const
{
    const size_t n = size();
    std::vector<uint32_t> out;
    for (size_t i = 0; i < n && m_in->ok(); ++i)
        out.push_back(at(i).u32(max));
    return out;
}

std::array<float, 4> JsonIn::Value::float4(bool allowThree, float w) const
{
    std::array<float, 4> out{0.0f, 0.0f, 0.0f, w};
    const size_t n = size();
    if (m_in->ok() && n != 4 && !(allowThree && n == 3))
    {
        m_in->fail(m_path, std::string("expected ") + (allowThree ? "3 or 4" : "4") + " numbers, found " +
                               std::to_string(n));
        return out;
    }
    for (size_t i = 0; i < n && m_in->ok(); ++i)
        out[i] = at(i).f32();
    return out;
}

JsonIn::Object::Object(JsonIn* in, yajl_val v, std::string path) : m_in(in), m_v(v), m_path(std::move(path))
{
}

JsonIn::Value JsonIn::Object::operator[](const char* key)
{
    if (std::find(m_known.begin(), m_known.end(), key) == m_known.end())
        m_known.emplace_back(key);
    const std::string path = m_path + "." + key;
    if (!m_v)
        return Value(m_in, nullptr, path);
    const char* keys[] = {key, nullptr};
    return Value(m_in, yajl_tree_get(m_v, keys, yajl_t_any), path);
}

bool JsonIn::Object::has(const char* key)
{
    return (*this)[key].present();
}

std::vector<std::string> JsonIn::Object::keys()
{
    std::vector<std::string> out;
    if (!m_v)
        return out;
    for (size_t i = 0; i < YAJL_GET_OBJECT(m_v)->len; ++i)
    {
        out.emplace_back(YAJL_GET_OBJECT(m_v)->keys[i]);
        m_known.push_back(out.back());
    }
    return out;
}

bool JsonIn::Object::done()
{
    if (!m_in->ok() || !m_v)
        return m_in->ok();
    for (size_t i = 0; i < YAJL_GET_OBJECT(m_v)->len; ++i)
    {
        const char* key = YAJL_GET_OBJECT(m_v)->keys[i];
        for (size_t j = 0; j < i; ++j)
            if (std::strcmp(YAJL_GET_OBJECT(m_v)->keys[j], key) == 0)
                return m_in->fail(m_path, std::string("key \"") + key + "\" given twice");
        if (std::find(m_known.begin(), m_known.end(), key) == m_known.end())
            return m_in->fail(m_path, std::string("unknown key \"") + key + "\"");
    }
    return true;
}

} // namespace KinetraTools
