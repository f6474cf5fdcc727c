#include "TavJSON.h"

#include "TavFile.h"

#include <yajl/yajl_parse.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// The document owns every value and text in one arena of large blocks, so a
// document is freed in a few calls however large it is.
class TavJSONDocument {
public:
    ~TavJSONDocument()
    {
        for (void* block : m_blocks)
            std::free(block);
    }

    void* Take(size_t size)
    {
        size = (size + 15) & ~static_cast<size_t>(15);
        if (size > m_left) {
            const size_t blockSize = size > kBlockSize ? size : kBlockSize;
            m_next = static_cast<char*>(std::malloc(blockSize));
            if (!m_next)
                return nullptr;
            m_blocks.push_back(m_next);
            m_left = blockSize;
        }
        void* result = m_next;
        m_next += size;
        m_left -= size;
        return result;
    }

    const char* Text(const unsigned char* text, size_t length)
    {
        char* copy = static_cast<char*>(Take(length + 1));
        if (!copy)
            return nullptr;
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        return copy;
    }

    TavJSONValue* Value(int32_t type)
    {
        void* memory = Take(sizeof(TavJSONValue));
        if (!memory)
            return nullptr;
        TavJSONValue* value = new (memory) TavJSONValue();
        value->type = type;
        return value;
    }

    TavJSONValue* root = nullptr;

private:
    static constexpr size_t kBlockSize = 64 * 1024;
    std::vector<void*> m_blocks;
    char* m_next = nullptr;
    size_t m_left = 0;
};

namespace {

struct OpenContainer {
    TavJSONValue* value;
    std::vector<const char*> keys;
    std::vector<TavJSONValue*> values;
};

struct Builder {
    TavJSONDocument* document;
    std::vector<OpenContainer> stack;
    const char* pendingKey = nullptr;
    bool failed = false;
};

int Add(Builder* b, TavJSONValue* value)
{
    if (!value) {
        b->failed = true;
        return 0;
    }
    if (b->stack.empty()) {
        b->document->root = value;
        return 1;
    }
    OpenContainer& top = b->stack.back();
    if (top.value->type == kTavJSONObject)
        top.keys.push_back(b->pendingKey ? b->pendingKey : "");
    top.values.push_back(value);
    b->pendingKey = nullptr;
    return 1;
}

int OnNull(void* ctx)
{
    auto* b = static_cast<Builder*>(ctx);
    return Add(b, b->document->Value(kTavJSONNull));
}

int OnBoolean(void* ctx, int boolean)
{
    auto* b = static_cast<Builder*>(ctx);
    return Add(b, b->document->Value(boolean ? kTavJSONTrue : kTavJSONFalse));
}

int OnNumber(void* ctx, const char* text, size_t length)
{
    auto* b = static_cast<Builder*>(ctx);
    TavJSONValue* value = b->document->Value(kTavJSONNumber);
    if (!value)
        return Add(b, nullptr);
    value->numberText = b->document->Text(reinterpret_cast<const unsigned char*>(text), length);
    if (!value->numberText)
        return Add(b, nullptr);
    const char* t = value->numberText;
    const bool integral = std::strpbrk(t, ".eE") == nullptr;
    if (integral) {
        errno = 0;
        char* end = nullptr;
        const long long i = std::strtoll(t, &end, 10);
        if (errno == 0 && end && *end == '\0') {
            value->integer = i;
            value->numberFlags |= TavJSONValue::kIntValid;
        }
    }
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(t, &end);
    // Underflow reads as a valid (tiny or zero) value; overflow is not valid.
    if (end && *end == '\0' && std::isfinite(d)) {
        value->floating = d;
        value->numberFlags |= TavJSONValue::kDoubleValid;
    }
    return Add(b, value);
}

int OnString(void* ctx, const unsigned char* text, size_t length)
{
    auto* b = static_cast<Builder*>(ctx);
    TavJSONValue* value = b->document->Value(kTavJSONString);
    if (value) {
        value->string = b->document->Text(text, length);
        if (!value->string)
            value = nullptr;
    }
    return Add(b, value);
}

int OnStartContainer(Builder* b, int32_t type)
{
    TavJSONValue* value = b->document->Value(type);
    if (!Add(b, value))
        return 0;
    b->stack.push_back(OpenContainer{value, {}, {}});
    return 1;
}

int OnStartMap(void* ctx) { return OnStartContainer(static_cast<Builder*>(ctx), kTavJSONObject); }
int OnStartArray(void* ctx) { return OnStartContainer(static_cast<Builder*>(ctx), kTavJSONArray); }

int OnMapKey(void* ctx, const unsigned char* key, size_t length)
{
    auto* b = static_cast<Builder*>(ctx);
    b->pendingKey = b->document->Text(key, length);
    return b->pendingKey ? 1 : 0;
}

int OnEndContainer(void* ctx)
{
    auto* b = static_cast<Builder*>(ctx);
    OpenContainer& top = b->stack.back();
    TavJSONValue* value = top.value;
    value->count = top.values.size();
    if (value->count) {
        value->values = static_cast<TavJSONValue**>(b->document->Take(value->count * sizeof(TavJSONValue*)));
        if (!value->values)
            return 0;
        std::memcpy(value->values, top.values.data(), value->count * sizeof(TavJSONValue*));
        if (value->type == kTavJSONObject) {
            value->keys = static_cast<const char**>(b->document->Take(value->count * sizeof(const char*)));
            if (!value->keys)
                return 0;
            std::memcpy(value->keys, top.keys.data(), value->count * sizeof(const char*));
        }
    }
    b->stack.pop_back();
    return 1;
}

const yajl_callbacks kCallbacks = {
    OnNull, OnBoolean, nullptr, nullptr, OnNumber, OnString, OnStartMap, OnMapKey, OnEndContainer, OnStartArray,
    OnEndContainer,
};

bool IsNumberArray(const TavJSONValue* value, size_t count)
{
    if (!value || value->type != kTavJSONArray || value->count != count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (value->values[i]->type != kTavJSONNumber)
            return false;
    }
    return true;
}

} // namespace

TavJSON::~TavJSON() { Clear(); }

void TavJSON::Clear()
{
    delete m_document;
    m_document = nullptr;
}

int32_t TavJSON::LoadFile(const char* path)
{
    TavFile file;
    if (!file.Load(path))
        return 0;
    const int32_t result = Parse(static_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetSize()));
    file.FreeData();
    return result;
}

int32_t TavJSON::Parse(const char* text, size_t length)
{
    m_error.clear();
    if (!text || length == 0)
        return 0;
    yajl_alloc_funcs functions = {AllocateFunction, ReallocateFunction, FreeFunction, nullptr};
    auto document = std::make_unique<TavJSONDocument>();
    Builder builder{document.get(), {}, nullptr, false};
    yajl_handle handle = yajl_alloc(&kCallbacks, &functions, &builder);
    if (!handle)
        return 0;
    yajl_status status = yajl_parse(handle, reinterpret_cast<const unsigned char*>(text), length);
    if (status == yajl_status_ok)
        status = yajl_complete_parse(handle);
    if (status != yajl_status_ok) {
        unsigned char* message = yajl_get_error(handle, 0, reinterpret_cast<const unsigned char*>(text), length);
        if (message) {
            m_error.assign(reinterpret_cast<const char*>(message), strnlen(reinterpret_cast<const char*>(message), 1023));
            yajl_free_error(handle, message);
        }
    }
    yajl_free(handle);
    if (status != yajl_status_ok || builder.failed || !document->root)
        return 0;
    Clear();
    m_document = document.release();
    return 1;
}

const TavJSONValue* TavJSON::GetRoot() const { return m_document ? m_document->root : nullptr; }

int32_t TavJSON::GetRootArray(const TavJSONValue** out) const
{
    const TavJSONValue* root = GetRoot();
    if (!root || root->type != kTavJSONArray)
        return 0;
    *out = root;
    return 1;
}

const TavJSONValue* TavJSON::Find(const TavJSONValue* value, const char* const* path)
{
    if (!value)
        return nullptr;
    for (; path && *path; ++path) {
        if (value->type != kTavJSONObject)
            return nullptr;
        const TavJSONValue* next = nullptr;
        for (size_t i = 0; i < value->count; ++i) {
            if (std::strcmp(value->keys[i], *path) == 0) {
                next = value->values[i];
                break;
            }
        }
        if (!next)
            return nullptr;
        value = next;
    }
    return value;
}

int32_t TavJSON::GetBool(const TavJSONValue* value, bool* out, const char* const* path)
{
    const TavJSONValue* v = Find(value, path);
    if (!v || (v->type != kTavJSONTrue && v->type != kTavJSONFalse))
        return 0;
    *out = v->type == kTavJSONTrue;
    return 1;
}

int32_t TavJSON::GetString(const TavJSONValue* value, std::string* out, const char* const* path)
{
    return ValueGetString(Find(value, path), out);
}

int32_t TavJSON::GetInt64(const TavJSONValue* value, int64_t* out, const char* const* path)
{
    const TavJSONValue* v = Find(value, path);
    if (!v || v->type != kTavJSONNumber)
        return 0;
    if (v->numberFlags & TavJSONValue::kIntValid) {
        *out = v->integer;
        return 1;
    }
    // 2^63 is exactly representable; values in [-2^63, 2^63) truncate safely.
    if ((v->numberFlags & TavJSONValue::kDoubleValid) && v->floating >= -9223372036854775808.0 &&
        v->floating < 9223372036854775808.0) {
        *out = static_cast<int64_t>(v->floating);
        return 1;
    }
    return 0;
}

int32_t TavJSON::GetInt(const TavJSONValue* value, int32_t* out, const char* const* path)
{
    int64_t wide = 0;
    if (!GetInt64(value, &wide, path))
        return 0;
    *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
    return 1;
}

int32_t TavJSON::GetDouble(const TavJSONValue* value, double* out, const char* const* path)
{
    const TavJSONValue* v = Find(value, path);
    if (!v || v->type != kTavJSONNumber || !(v->numberFlags & TavJSONValue::kDoubleValid))
        return 0;
    *out = v->floating;
    return 1;
}

int32_t TavJSON::GetFloat(const TavJSONValue* value, float* out, const char* const* path)
{
    return ValueGetFloat(Find(value, path), out);
}

int32_t TavJSON::ValueGetFloat(const TavJSONValue* v, float* out)
{
    if (!v || v->type != kTavJSONNumber || !(v->numberFlags & TavJSONValue::kDoubleValid))
        return 0;
    *out = static_cast<float>(v->floating);
    return 1;
}

int32_t TavJSON::ValueGetString(const TavJSONValue* v, std::string* out)
{
    if (!v || v->type != kTavJSONString || !v->string)
        return 0;
    out->assign(v->string);
    return 1;
}

int32_t TavJSON::ValueGetFloatArray(const TavJSONValue* v, float* out, size_t count)
{
    if (!IsNumberArray(v, count))
        return 0;
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<float>(v->values[i]->floating);
    return 1;
}

int32_t TavJSON::ValueGetVector3(const TavJSONValue* v, float out[3]) { return ValueGetFloatArray(v, out, 3); }
int32_t TavJSON::ValueGetColour(const TavJSONValue* v, float out[4]) { return ValueGetFloatArray(v, out, 4); }

int32_t TavJSON::GetVector3(const TavJSONValue* value, float out[3], const char* const* path)
{
    return ValueGetVector3(Find(value, path), out);
}

int32_t TavJSON::GetColour(const TavJSONValue* value, float out[4], const char* const* path)
{
    return ValueGetColour(Find(value, path), out);
}

int32_t TavJSON::GetQuaternion(const TavJSONValue* value, float out[4], const char* const* path)
{
    return ValueGetFloatArray(Find(value, path), out, 4);
}

int32_t TavJSON::ValueGetArray(const TavJSONValue* v, const TavJSONValue** out)
{
    if (!v || v->type != kTavJSONArray)
        return 0;
    *out = v;
    return 1;
}

int32_t TavJSON::ValueGetObject(const TavJSONValue* v, const TavJSONValue** out)
{
    if (!v || v->type != kTavJSONObject)
        return 0;
    *out = v;
    return 1;
}

int32_t TavJSON::GetArray(const TavJSONValue* value, const TavJSONValue** out, const char* const* path)
{
    return ValueGetArray(Find(value, path), out);
}

int32_t TavJSON::GetObject(const TavJSONValue* value, const TavJSONValue** out, const char* const* path)
{
    return ValueGetObject(Find(value, path), out);
}

int32_t TavJSON::GetBoolByName(const TavJSONValue* value, bool* out, const char* key)
{
    const char* path[] = {key, nullptr};
    return GetBool(value, out, path);
}

int32_t TavJSON::GetIntByName(const TavJSONValue* value, int32_t* out, const char* key)
{
    const char* path[] = {key, nullptr};
    return GetInt(value, out, path);
}

int32_t TavJSON::GetFloatByName(const TavJSONValue* value, float* out, const char* key)
{
    const char* path[] = {key, nullptr};
    return GetFloat(value, out, path);
}

int32_t TavJSON::GetStringByName(const TavJSONValue* value, std::string* out, const char* key)
{
    const char* path[] = {key, nullptr};
    return GetString(value, out, path);
}

int32_t TavJSON::GetVector3ByName(const TavJSONValue* value, float out[3], const char* key)
{
    const char* path[] = {key, nullptr};
    return GetVector3(value, out, path);
}

int32_t TavJSON::GetArrayByName(const TavJSONValue* value, const TavJSONValue** out, const char* key)
{
    const char* path[] = {key, nullptr};
    return GetArray(value, out, path);
}

int32_t TavJSON::GetObjectByName(const TavJSONValue* value, const TavJSONValue** out, const char* key)
{
    const char* path[] = {key, nullptr};
    return GetObject(value, out, path);
}

void TavJSON::AppendEscaped(std::string* out, const char* text, size_t length)
{
    static const char kHex[] = "0123456789abcdef";
    out->push_back('"');
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '\t': out->append("\\t"); break;
        case '\n': out->append("\\n"); break;
        case '\r': out->append("\\r"); break;
        case '"': out->append("\\\""); break;
        case '/': out->append("\\/"); break;
        case '\\': out->append("\\\\"); break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out->append("\\u00");
                out->push_back(kHex[c >> 4]);
                out->push_back(kHex[c & 15]);
            } else {
                out->push_back(static_cast<char>(c));
            }
        }
    }
    out->push_back('"');
}

int32_t TavJSON::WriteToString(const TavJSONValue* value, std::string* out)
{
    out->clear();
    return WriteValue(value, out);
}

int32_t TavJSON::WriteValue(const TavJSONValue* value, std::string* out)
{
    if (!value)
        return 0;
    switch (value->type) {
    case kTavJSONString:
        AppendEscaped(out, value->string ? value->string : "", value->string ? std::strlen(value->string) : 0);
        return 1;
    case kTavJSONNumber:
        out->append(value->numberText ? value->numberText : "0");
        return 1;
    case kTavJSONObject:
    case kTavJSONArray: {
        const bool object = value->type == kTavJSONObject;
        out->push_back(object ? '{' : '[');
        int32_t ok = 1;
        for (size_t i = 0; i < value->count && ok; ++i) {
            if (i)
                out->push_back(',');
            if (object) {
                AppendEscaped(out, value->keys[i], std::strlen(value->keys[i]));
                out->push_back(':');
            }
            ok = WriteValue(value->values[i], out);
        }
        out->push_back(object ? '}' : ']');
        return ok;
    }
    case kTavJSONTrue: out->append("true"); return 1;
    case kTavJSONFalse: out->append("false"); return 1;
    case kTavJSONNull: out->append("null"); return 1;
    default: return 0;
    }
}

void* TavJSON::AllocateFunction(void*, size_t size) { return std::malloc(size ? size : 1); }
void* TavJSON::ReallocateFunction(void*, void* block, size_t size) { return std::realloc(block, size ? size : 1); }
void TavJSON::FreeFunction(void*, void* block) { std::free(block); }
