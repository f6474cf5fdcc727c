#include "JsonIn.h"

#include <algorithm>
#include <cmath>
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
    char parseError[512] = {};
    m_root.reset(yajl_tree_parse(text.c_str(), parseError, sizeof(parseError)));
    if (!m_root)
    {
        std::string reason = parseError;
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' '))
            reason.pop_back();
        return fail("$", "not JSON: " + reason);
    }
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
