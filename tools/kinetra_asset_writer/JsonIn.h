#pragma once

// Strict reading of JSON descriptions. Every value is reached through a
// JsonIn::Value that knows its JSON path ("$.assets[2].rig.parents[0]"), so a
// refusal names where it happened. Objects are read through JsonIn::Object,
// which refuses keys it was not asked for. The first error is kept; later
// reads answer defaults and do nothing, so readers can run to their end and
// check once.

#include <yajl/yajl_tree.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace KinetraTools {

// Deepest nesting of arrays and objects a description may use; deeper text is
// refused before it is parsed (the parser recurses per level).
inline constexpr uint32_t kMaxJsonDepth = 64;

class JsonIn
{
public:
    // Parses `text`; false (with the reason in error()) for text that is not
    // JSON or nests deeper than kMaxJsonDepth.
    bool parse(const std::string& text);

    class Value;
    class Object;
    Value root();

    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    // Records the first error, at `path`. Always answers false.
    bool fail(const std::string& path, const std::string& why);

    class Value
    {
    public:
        Value(JsonIn* in, yajl_val v, std::string path) : m_in(in), m_v(v), m_path(std::move(path)) {}
        bool present() const { return m_v != nullptr; }
        bool isNull() const { return m_v && YAJL_IS_NULL(m_v); }
        bool isString() const { return m_v && YAJL_IS_STRING(m_v); }
        bool isArray() const { return m_v && YAJL_IS_ARRAY(m_v); }
        bool isObject() const { return m_v && YAJL_IS_OBJECT(m_v); }
        bool isInteger() const { return m_v && YAJL_IS_INTEGER(m_v); }
        const std::string& path() const { return m_path; }
        JsonIn& in() const { return *m_in; }

        // Each reader refuses a value of the wrong type or range.
        uint32_t u32(uint64_t max = 0xFFFFFFFFu) const;
        int32_t i32(int64_t min = INT32_MIN, int64_t max = INT32_MAX) const;
        float f32() const; // finite
        bool boolean() const;
        std::string string() const;

        size_t size() const; // array length (refuses a non-array)
        Value at(size_t i) const;
        Object object() const;

        // Arrays of a fixed length (`count`; 0 = any length).
        std::vector<float> floats(size_t count = 0) const;
        std::vector<uint32_t> u32s(uint64_t max = 0xFFFFFFFFu) const;
        // [x, y, z] or [x, y, z, w]; a three-value form gets `w`.
        std::array<float, 4> float4(bool allowThree, float w = 0.0f) const;

    private:
        friend class JsonIn::Object;
        JsonIn* m_in;
        yajl_val m_v;
        std::string m_path;
    };

    class Object
    {
    public:
        Object(JsonIn* in, yajl_val v, std::string path);
        // Named members; each name asked for counts as known.
        Value operator[](const char* key);
        bool has(const char* key);
        // Every member's name, in the text's order; all count as known.
        std::vector<std::string> keys();
        // Refuses any member never asked for. Answers ok().
        bool done();
        const std::string& path() const { return m_path; }

    private:
        JsonIn* m_in;
        yajl_val m_v;
        std::string m_path;
        std::vector<std::string> m_known;
    };

private:
    struct TreeDeleter
    {
        void operator()(yajl_val value) const { yajl_tree_free(value); }
    };
    std::unique_ptr<yajl_val_s, TreeDeleter> m_root;
    std::string m_error;
};

} // namespace KinetraTools
