/*
 * Turns JSON text into a tree of values held in one arena, and writes such trees back as text.
 * Parse drives yajl, whose callbacks share a Builder: finished values wait on common stacks until
 * their container ends, and are then copied into the arena as that container's member arrays. The
 * document object keeps the one current tree, so pointers handed out by the getters last until
 * Clear, destruction or the next successful parse. The getters walk a path with Find, test the
 * type and answer 1 or 0, leaving the output alone on 0. The writers recurse over the same tree
 * and append to a string that grows by doubling.
 */
#include "TavJSON.h"

#include "TavFile.h"
#include "TavMemory.h"
#include "TavString.h"

#include <yajl/yajl_parse.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// The id is a function-local static, so it is constructed on the first call, even when that call
// comes from another static's constructor.
TavMemoryId& JsonMemoryId()
{
    static TavMemoryId s_id("TavJSON");
    return s_id;
}

// Blocks from here must go back through JsonFree, which names the same heap and memory id.
void* JsonAllocate(size_t size)
{
    return TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &JsonMemoryId(), size, 16, 1);
}

// Also receives null: an array that never grew and an error text that was never set are both
// passed here as they are.
void JsonFree(void* block) { TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &JsonMemoryId(), block); }

// A growable array of plain values on the "TavJSON" heap (the parser's open
// containers and their members while they are being read).
template <typename T>
class JsonArray {
public:
    JsonArray() = default;
    ~JsonArray() { JsonFree(m_items); }
    JsonArray(const JsonArray&) = delete;
    JsonArray& operator=(const JsonArray&) = delete;

    // Appends a copy of item, or answers false with the array unchanged when a larger block can't
    // be had. Growth moves the items, so references from operator[] and GetData end with a Push.
    // For the same reason item must not be an element of this array: the old block is freed before
    // item is copied.
    bool Push(const T& item)
    {
        if (m_count == m_capacity) {
            // Capacities run 16, 32, 64 and so on, so the 17th item causes the first move.
            const size_t capacity = m_capacity ? m_capacity * 2 : 16;
            T* items = static_cast<T*>(JsonAllocate(capacity * sizeof(T)));
            if (!items)
                return false;
            // An empty array still has a null m_items, which memcpy must not be given even for
            // zero bytes.
            if (m_count)
                std::memcpy(static_cast<void*>(items), m_items, m_count * sizeof(T));
            JsonFree(m_items);
            m_items = items;
            m_capacity = capacity;
        }
        m_items[m_count++] = item;
        return true;
    }
    // Drops the newest items but keeps the capacity for reuse. The count isn't checked, so it must
    // not exceed GetCount.
    void Pop(size_t count) { m_count -= count; }
    size_t GetCount() const { return m_count; }
    T* GetData() { return m_items; }
    T& operator[](size_t index) { return m_items[index]; }

private:
    T* m_items = nullptr;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

} // namespace

// The document owns every value and text in one arena of blocks on the
// "TavJSON" heap, so a document is freed in a few calls however large it is.
// Many documents are kept for the program's life (every object spec, the
// level, the metadata sections), most of them a few hundred bytes of text:
// the first block is sized from the text, each further one twice the last,
// up to kBlockSize. A fixed 64 KiB block each held megabytes that the trees
// never used.
class TavJSONDocument {
public:
    explicit TavJSONDocument(size_t textLength) : m_nextBlockSize(FirstBlockSize(textLength)) {}
    // Frees whole blocks without running destructors for the values inside, so a value may own
    // nothing outside the arena. The next pointer is read first because it lies in the block being
    // freed.
    ~TavJSONDocument()
    {
        while (m_blocks) {
            Block* next = m_blocks->next;
            JsonFree(m_blocks);
            m_blocks = next;
        }
    }

    // Cuts size bytes from the current block, or from a new one when they don't fit. Nothing is
    // given back singly; the memory lives as long as the document. Null means that the heap had no
    // room.
    void* Take(size_t size)
    {
        // Rounds up to a multiple of 16 so that the next piece stays aligned: 1 becomes 16, 16
        // stays 16 and 17 becomes 32.
        size = (size + 15) & ~static_cast<size_t>(15);
        if (size > m_left) {
            // A request larger than the planned block gets a block of just its own size. What was
            // left in the previous block is not used again.
            const size_t blockSize = size > m_nextBlockSize ? size : m_nextBlockSize;
            auto* block = static_cast<Block*>(JsonAllocate(sizeof(Block) + blockSize));
            if (!block)
                return nullptr;
            block->next = m_blocks;
            m_blocks = block;
            m_next = reinterpret_cast<char*>(block) + sizeof(Block);
            m_left = blockSize;
            m_reserved += blockSize;
            // A 100-byte text plans 1024 bytes first, then 2048, 4096 and so on, stopping at
            // 65536.
            m_nextBlockSize = std::min(m_nextBlockSize * 2, kBlockSize);
        }
        void* result = m_next;
        m_next += size;
        m_left -= size;
        return result;
    }

    // The parser's text is not NUL-terminated and is only borrowed for the callback, so it is
    // copied with one extra byte for the terminator.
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

    // Set by Add to the first value read, which is the one met while no container is open.
    TavJSONValue* root = nullptr;

private:
    // Each block starts with this header (16 bytes, keeping the arena's
    // 16-byte alignment).
    struct alignas(16) Block {
        Block* next;
    };
    static constexpr size_t kBlockSize = 64 * 1024;
    // Twice the text, rounded up to whole KiB: room for a tiny document's
    // tree. A tree takes several times its text (a 64-byte record for every
    // few characters), so most take a few more blocks, each twice the last:
    // a document holds room for at most about twice its tree.
    static size_t FirstBlockSize(size_t textLength)
    {
        const size_t guess = (textLength * 2 + 1023) & ~static_cast<size_t>(1023);
        return std::min(guess, kBlockSize);
    }

public:
    // Counts the usable bytes of the blocks, without their headers or the document object itself.
    size_t GetReservedBytes() const { return m_reserved; }

private:
    Block* m_blocks = nullptr;
    char* m_next = nullptr;
    size_t m_left = 0;
    size_t m_nextBlockSize;
    size_t m_reserved = 0;
};

namespace {

// The containers being read, innermost last. Members of every open container
// sit on one shared stack; a container's members start at its `first`.
struct OpenContainer {
    TavJSONValue* value;
    // An index and not a pointer, because the shared stack may move when it grows.
    size_t first;
};

// The state of one Parse call, handed to the callbacks as their context. The values and keys
// stacks must have equal heights whenever a callback returns 1, since one `first` index serves
// both.
struct Builder {
    TavJSONDocument* document = nullptr;
    JsonArray<OpenContainer> stack;
    JsonArray<const char*> keys;
    JsonArray<TavJSONValue*> values;
    // The key read last, waiting for its value; Add takes it and sets it back to null.
    const char* pendingKey = nullptr;
    bool failed = false;
    bool tooDeep = false;
    bool heldNul = false;
};

// Attaches a finished or just opened value to the innermost open container, or makes it the root.
// A null value stands for a failed allocation, so callers can pass on a result untested. Answering
// 0 makes yajl stop the parse.
int Add(Builder* b, TavJSONValue* value)
{
    if (!value) {
        b->failed = true;
        return 0;
    }
    if (b->stack.GetCount() == 0) {
        b->document->root = value;
        return 1;
    }
    OpenContainer& top = b->stack[b->stack.GetCount() - 1];
    // Keys are kept beside values for every member, so that the two stacks
    // stay in step; arrays simply ignore theirs.
    const char* key = top.value->type == kTavJSONObject ? (b->pendingKey ? b->pendingKey : "") : nullptr;
    // Cleared once used, so that the key can't be taken for a later member.
    b->pendingKey = nullptr;
    if (!b->keys.Push(key) || !b->values.Push(value)) {
        b->failed = true;
        return 0;
    }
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

// Keeps the number's own spelling for the writer, along with up to two readings. "12" is valid
// both as an integer and as a double; "1.5" and "1e3" only as doubles. "9223372036854775808" is
// one too large for int64, so it is valid only as a double. "1e999" has no valid reading but stays
// a number with its text.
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
        // strtoll sets errno on overflow but never resets it, so an old error would otherwise
        // spoil a good number.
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

// Texts are kept NUL-terminated, so one holding U+0000 would be cut short
// without a word: the document is refused instead.
bool HoldsNul(Builder* b, const unsigned char* text, size_t length)
{
    if (length == 0 || !std::memchr(text, 0, length))
        return false;
    b->heldNul = true;
    b->failed = true;
    return true;
}

int OnString(void* ctx, const unsigned char* text, size_t length)
{
    auto* b = static_cast<Builder*>(ctx);
    if (HoldsNul(b, text, length))
        return 0;
    TavJSONValue* value = b->document->Value(kTavJSONString);
    if (value) {
        value->string = b->document->Text(text, length);
        // Without its text the value is useless; null makes Add record the failure.
        if (!value->string)
            value = nullptr;
    }
    return Add(b, value);
}

// Opens an object or array at once as a member of its parent, and fills in its members when it
// ends.
int OnStartContainer(Builder* b, int32_t type)
{
    // Every later walk of the tree (writers, imports, deletion) may recurse
    // per level, so a document deeper than the limit is refused here.
    if (b->stack.GetCount() >= static_cast<size_t>(TavJSON::kMaxNesting)) {
        b->tooDeep = true;
        b->failed = true;
        return 0;
    }
    TavJSONValue* value = b->document->Value(type);
    // Must come before the push below: Add attaches to the top of the stack, and a container
    // pushed first would become its own member.
    if (!Add(b, value))
        return 0;
    // `first` is read after Add, so it points just past the container's own entry in its parent's
    // list.
    if (!b->stack.Push(OpenContainer{value, b->values.GetCount()})) {
        b->failed = true;
        return 0;
    }
    return 1;
}

int OnStartMap(void* ctx) { return OnStartContainer(static_cast<Builder*>(ctx), kTavJSONObject); }
int OnStartArray(void* ctx) { return OnStartContainer(static_cast<Builder*>(ctx), kTavJSONArray); }

int OnMapKey(void* ctx, const unsigned char* key, size_t length)
{
    auto* b = static_cast<Builder*>(ctx);
    if (HoldsNul(b, key, length))
        return 0;
    b->pendingKey = b->document->Text(key, length);
    // A failed copy needs no flag here: 0 cancels the parse, and Parse also tests yajl's status.
    return b->pendingKey ? 1 : 0;
}

// Gives the innermost container its members. For {"a":[1,2]} the object starts at 0 and the array,
// as entry 0, starts at 1. When the array ends, 3 entries less 1 give count 2, and popping them
// leaves the array on top. When the object ends, 1 less 0 gives count 1.
int OnEndContainer(void* ctx)
{
    auto* b = static_cast<Builder*>(ctx);
    // Taken by value, since the entry is popped before the method ends.
    const OpenContainer top = b->stack[b->stack.GetCount() - 1];
    TavJSONValue* value = top.value;
    value->count = b->values.GetCount() - top.first;
    // An empty container takes nothing from the arena, so readers must go by count before touching
    // values or keys.
    if (value->count) {
        value->values = static_cast<TavJSONValue**>(b->document->Take(value->count * sizeof(TavJSONValue*)));
        if (!value->values)
            return 0;
        std::memcpy(value->values, b->values.GetData() + top.first, value->count * sizeof(TavJSONValue*));
        // Only objects get a key array. The null keys pushed for an array's members are simply
        // popped below.
        if (value->type == kTavJSONObject) {
            value->keys = static_cast<const char**>(b->document->Take(value->count * sizeof(const char*)));
            if (!value->keys)
                return 0;
            std::memcpy(value->keys, b->keys.GetData() + top.first, value->count * sizeof(const char*));
        }
    }
    b->values.Pop(value->count);
    b->keys.Pop(value->count);
    b->stack.Pop(1);
    return 1;
}

// The two null entries are the integer and double callbacks. With a number callback set, yajl
// passes each number there as raw text. Both kinds of container share one end callback, because
// the open value knows its type.
const yajl_callbacks kCallbacks = {
    OnNull, OnBoolean, nullptr, nullptr, OnNumber, OnString, OnStartMap, OnMapKey, OnEndContainer, OnStartArray,
    OnEndContainer,
};

// The count must match exactly: an array of four numbers is refused where three are wanted.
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

TavJSON::~TavJSON()
{
    Clear();
    JsonFree(m_error);
    m_error = nullptr;
}

// Ends the current tree and with it every value pointer and text taken from it. The destructor is
// called by hand because the document was built with placement new. The error text is kept, and a
// second call does nothing.
void TavJSON::Clear()
{
    if (m_document) {
        m_document->~TavJSONDocument();
        JsonFree(m_document);
    }
    m_document = nullptr;
}

// A file that can't be loaded answers 0 before Parse is reached, leaving the current tree and
// error text as they were.
int32_t TavJSON::LoadFile(const char* path)
{
    TavFile file;
    if (!file.Load(path))
        return 0;
    const int32_t result = Parse(static_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetSize()));
    // The file's bytes can go at once, because the tree holds its own copies of the texts.
    file.FreeData();
    return result;
}

int32_t TavJSON::Parse(const char* text, size_t length) { return Parse(text, length, 0); }

// Builds the new tree beside the current one and swaps only on success, so after a failure the
// earlier tree and pointers into it are still good. The error text is dropped first in any case,
// and stays null when the failure is an empty input or a document that couldn't be allocated.
int32_t TavJSON::Parse(const char* text, size_t length, uint32_t options)
{
    JsonFree(m_error);
    m_error = nullptr;
    if (!text || length == 0)
        return 0;
    void* memory = JsonAllocate(sizeof(TavJSONDocument));
    if (!memory)
        return 0;
    TavJSONDocument* document = new (memory) TavJSONDocument(length);
    // Routes yajl's own working memory to the same heap and memory id as the tree.
    yajl_alloc_funcs functions = {AllocateFunction, ReallocateFunction, FreeFunction, nullptr};
    yajl_status status = yajl_status_error;
    // Stays true when no parser handle can be made, so that case ends in the cleanup below.
    bool failed = true;
    {
        Builder builder;
        builder.document = document;
        yajl_handle handle = yajl_alloc(&kCallbacks, &functions, &builder);
        if (handle) {
            if (options & kAllowComments)
                yajl_config(handle, yajl_allow_comments, 1);
            status = yajl_parse(handle, reinterpret_cast<const unsigned char*>(text), length);
            // Tells yajl that the text is over. A bare number such as 12 is only finished here,
            // and a cut-off text such as [1 is only now found to be wrong.
            if (status == yajl_status_ok)
                status = yajl_complete_parse(handle);
            // In these cases a callback stopped the parse, and yajl could only report a
            // cancellation; the builder's flags hold the real reason.
            if (status != yajl_status_ok && (builder.tooDeep || builder.heldNul)) {
                static const char kTooDeep[] = "nested deeper than 512 levels";
                static_assert(TavJSON::kMaxNesting == 512, "the message names the limit");
                static const char kHeldNul[] = "a string or key holds U+0000, which this reader cannot keep";
                const char* reason = builder.tooDeep ? kTooDeep : kHeldNul;
                const size_t size = std::strlen(reason) + 1;
                m_error = static_cast<char*>(JsonAllocate(size));
                if (m_error)
                    std::memcpy(m_error, reason, size);
            } else if (status != yajl_status_ok) {
                unsigned char* message =
                    yajl_get_error(handle, 0, reinterpret_cast<const unsigned char*>(text), length);
                if (message) {
                    // At most 1023 characters of the parser's message are kept.
                    const size_t size = strnlen(reinterpret_cast<const char*>(message), 1023);
                    m_error = static_cast<char*>(JsonAllocate(size + 1));
                    if (m_error) {
                        std::memcpy(m_error, message, size);
                        m_error[size] = '\0';
                    }
                    // The message belongs to the parser, so it is returned through this handle
                    // before the handle is freed.
                    yajl_free_error(handle, message);
                }
            }
            yajl_free(handle);
            // Copied out because the builder ends with this scope.
            failed = builder.failed;
        }
    }
    // Testing the root as well means that a successful Parse leaves GetRoot non-null.
    if (status != yajl_status_ok || failed || !document->root) {
        document->~TavJSONDocument();
        JsonFree(document);
        return 0;
    }
    // The old tree goes only now, when its replacement is complete.
    Clear();
    m_document = document;
    return 1;
}

const TavJSONValue* TavJSON::GetRoot() const { return m_document ? m_document->root : nullptr; }

size_t TavJSON::GetReservedBytes() const { return m_document ? m_document->GetReservedBytes() : 0; }

int32_t TavJSON::GetRootArray(const TavJSONValue** out) const
{
    const TavJSONValue* root = GetRoot();
    if (!root || root->type != kTavJSONArray)
        return 0;
    *out = root;
    return 1;
}

// Follows a null-terminated list of keys down through nested objects: {"a", "b", nullptr} answers
// the member b of the member a. A null or empty path answers value itself. A missing key, or a
// step into something that isn't an object, answers null. Keys are compared in order and by case,
// so the first of two equal keys wins and the cost grows with the member count.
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

// Accepts only true and false; the number 1 or the string "true" answers 0.
int32_t TavJSON::GetBool(const TavJSONValue* value, bool* out, const char* const* path)
{
    const TavJSONValue* v = Find(value, path);
    if (!v || (v->type != kTavJSONTrue && v->type != kTavJSONFalse))
        return 0;
    *out = v->type == kTavJSONTrue;
    return 1;
}

int32_t TavJSON::GetString(const TavJSONValue* value, TavStringT* out, const char* const* path)
{
    return ValueGetString(Find(value, path), out);
}

int32_t TavJSON::GetInt64(const TavJSONValue* value, int64_t* out, const char* const* path)
{
    const TavJSONValue* v = Find(value, path);
    if (!v || v->type != kTavJSONNumber)
        return 0;
    // The integer reading comes first because a double can't hold every integer above 2^53.
    // Numbers written with a point or exponent use the double below: 1e3 gives 1000 and -2.7 gives
    // -2.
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

// Keeps the low 32 bits of the 64-bit value instead of refusing a wide one: 4294967295 gives -1,
// and 4294967296 gives 0.
int32_t TavJSON::GetInt(const TavJSONValue* value, int32_t* out, const char* const* path)
{
    int64_t wide = 0;
    if (!GetInt64(value, &wide, path))
        return 0;
    *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
    return 1;
}

// Whole numbers work too, since OnNumber stores a double reading for them as well.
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

// An empty JSON string succeeds, because its stored text is a lone terminator and not null.
int32_t TavJSON::ValueGetString(const TavJSONValue* v, TavStringT* out)
{
    if (!v || v->type != kTavJSONString || !v->string)
        return 0;
    out->AssignCString(v->string, -1);
    return 1;
}

// Checks the length and every element's type before the first write, so out is never left half
// filled.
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

// Copies the four numbers in their written order, without normalising them.
int32_t TavJSON::GetQuaternion(const TavJSONValue* value, float out[4], const char* const* path)
{
    return ValueGetFloatArray(Find(value, path), out, 4);
}

// Checks the type only; out receives the same node, still owned by the document.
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

// The ByName getters wrap one key as a path and use the path getter. A null key makes the path
// empty, so value itself is read.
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

int32_t TavJSON::GetStringByName(const TavJSONValue* value, TavStringT* out, const char* key)
{
    const char* path[] = {key, nullptr};
    return GetString(value, out, path);
}

int32_t TavJSON::GetStringByName(const TavJSONValue* value, std::string* out, const char* key)
{
    const char* path[] = {key, nullptr};
    const TavJSONValue* v = Find(value, path);
    if (!v || v->type != kTavJSONString || !v->string)
        return 0;
    out->assign(v->string);
    return 1;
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

// Appends bytes, growing the buffer first when needed. With capacity 100 and length 90, adding 50
// needs 140 and reserves 200; a fresh string starts at 64. The sums are 64-bit so that they can't
// wrap before being compared with the limit, and an append that would pass the limit leaves out
// unchanged.
void TavJSON::AppendText(TavStringT* out, const char* text, size_t length)
{
    if (length == 0)
        return;
    const uint64_t needed = uint64_t(out->GetLength()) + length;
    if (needed > 0x7FFFFFF0u)
        return;
    if (out->GetBuffer() == nullptr || needed > out->GetCapacity()) {
        // Doubling keeps a writer that appends many small pieces linear.
        uint64_t room = uint64_t(out->GetCapacity()) * 2;
        if (room < needed)
            room = needed;
        if (room < 64)
            room = 64;
        // Near the limit doubling would overshoot, so just the needed size is reserved.
        if (room > 0x7FFFFFF0u)
            room = needed;
        out->ReserveAndKeep(uint32_t(room));
    }
    out->AppendBytes(text, uint32_t(length));
}

// Writes text as a quoted JSON string, copying whole runs of plain bytes between escapes. For a"b
// the quote at index 1 writes the run a, then the escape, and sets run to 2; the final append
// writes b. Bytes from 0x80 up pass through, so UTF-8 text is kept.
void TavJSON::AppendEscaped(TavStringT* out, const char* text, size_t length)
{
    static const char kHex[] = "0123456789abcdef";
    AppendText(out, "\"", 1);
    size_t run = 0; // start of the bytes not yet written
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, because a byte from 0x80 up would be negative where char is signed and pass
        // the test for control characters.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char* escape = nullptr;
        char control[6];
        switch (c) {
        case '\t': escape = "\\t"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        case '"': escape = "\\\""; break;
        case '/': escape = "\\/"; break;
        case '\\': escape = "\\\\"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                control[0] = '\\';
                control[1] = 'u';
                control[2] = '0';
                control[3] = '0';
                control[4] = kHex[c >> 4];
                control[5] = kHex[c & 15];
                AppendText(out, text + run, i - run);
                AppendText(out, control, sizeof(control));
                run = i + 1;
            }
            // Plain bytes just lengthen the run, and a control character is already written, so
            // both skip the two-character escape below.
            continue;
        }
        AppendText(out, text + run, i - run);
        AppendText(out, escape, 2);
        run = i + 1;
    }
    AppendText(out, text + run, length - run);
    AppendText(out, "\"", 1);
}

// Empties out first, whereas WriteValue only appends. After a result of 0, out may hold the part
// written so far.
int32_t TavJSON::WriteToString(const TavJSONValue* value, TavStringT* out)
{
    out->Clear();
    return WriteValue(value, out);
}

// Writes compact JSON without spaces. It recurses once per level, which the nesting limit of Parse
// bounds for parsed trees.
int32_t TavJSON::WriteValue(const TavJSONValue* value, TavStringT* out)
{
    if (!value)
        return 0;
    switch (value->type) {
    case kTavJSONString:
        AppendEscaped(out, value->string ? value->string : "", value->string ? std::strlen(value->string) : 0);
        return 1;
    case kTavJSONNumber: {
        // The original spelling is written, so 1.0 or 1e3 comes back unchanged and no digits are
        // lost through a double.
        const char* text = value->numberText ? value->numberText : "0";
        AppendText(out, text, std::strlen(text));
        return 1;
    }
    case kTavJSONObject:
    case kTavJSONArray: {
        const bool object = value->type == kTavJSONObject;
        AppendText(out, object ? "{" : "[", 1);
        int32_t ok = 1;
        for (size_t i = 0; i < value->count && ok; ++i) {
            if (i)
                AppendText(out, ",", 1);
            if (object) {
                AppendEscaped(out, value->keys[i], std::strlen(value->keys[i]));
                AppendText(out, ":", 1);
            }
            // A member of unknown type ends the loop; the bracket is still closed and the 0 is
            // passed up through every level.
            ok = WriteValue(value->values[i], out);
        }
        AppendText(out, object ? "}" : "]", 1);
        return ok;
    }
    case kTavJSONTrue: AppendText(out, "true", 4); return 1;
    case kTavJSONFalse: AppendText(out, "false", 5); return 1;
    case kTavJSONNull: AppendText(out, "null", 4); return 1;
    default: return 0;
    }
}

void* TavJSON::AllocateFunction(void*, size_t size) { return JsonAllocate(size); }

// Has realloc's contract: a null block is a plain allocation, and when no memory is found the old
// block stays valid and null is answered.
void* TavJSON::ReallocateFunction(void*, void* block, size_t size)
{
    void* fresh = JsonAllocate(size);
    if (!fresh || !block)
        return fresh;
    const int32_t oldSize = TavHeap::GetDefaultVirtualHeap()->GetAllocationSize(block);
    const size_t old = oldSize > 0 ? size_t(oldSize) : 0;
    // Copies the smaller of the two sizes: growing from 100 to 200 bytes copies 100, and shrinking
    // from 200 to 100 also copies 100.
    const size_t copy = old < size ? old : size;
    std::memcpy(fresh, block, copy);
    JsonFree(block);
    return fresh;
}

void TavJSON::FreeFunction(void*, void* block) { JsonFree(block); }

TavMemoryId* TavJSON::GetMemoryId() { return &JsonMemoryId(); }
