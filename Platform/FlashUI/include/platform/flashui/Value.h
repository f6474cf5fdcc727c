#pragma once

// The UI kit's values: undefined, null, booleans, integers, numbers, strings
// and the managed kinds (objects, arrays, functions, display objects). Managed
// values share one intrusively reference-counted object: copying a Value adds
// a reference, destroying or overwriting it drops one.
//
// Objects keep their members in the order they were first set, so what a
// movie hands the game (and the game hands a movie) reads back in that order.
// Objects belong to the movie instance that made them and are used on the
// main thread only.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::flashui {

class Movie;
class Object;
class Array;
class Function;
class DisplayObject;

// Intrusive reference count. Starts at zero; Ref<> takes the first reference.
class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    void AddRef() const { count_.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (count_.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int32_t RefCount() const { return count_.load(std::memory_order_relaxed); }

protected:
    virtual ~RefCounted() = default;

private:
    mutable std::atomic<int32_t> count_{0};
};

// Owning pointer to a RefCounted object; null allowed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p) { if (p_) p_->AddRef(); }  // NOLINT: implicit by design
    Ref(const Ref& o) : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& o) : Ref(o.Get()) {}  // NOLINT
    ~Ref() { if (p_) p_->Release(); }
    Ref& operator=(Ref o) noexcept
    {
        std::swap(p_, o.p_);
        return *this;
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

enum class ValueType : uint8_t {
    Undefined,
    Null,
    Bool,
    Int,
    Number,
    String,
    Object,
    Array,
    DisplayObject,
};

// Type codes as the engine reads them: the low bits (mask 0x8F) give the
// kind, bit 0x40 marks a managed value (one holding a reference).
inline constexpr uint32_t kTypeUndefined = 0;
inline constexpr uint32_t kTypeNull = 1;
inline constexpr uint32_t kTypeBool = 2;
inline constexpr uint32_t kTypeInt = 3;
inline constexpr uint32_t kTypeNumber = 5;
inline constexpr uint32_t kTypeString = 6;
inline constexpr uint32_t kTypeObject = 8;
inline constexpr uint32_t kTypeArray = 9;
inline constexpr uint32_t kTypeDisplayObject = 10;
inline constexpr uint32_t kTypeManagedBit = 0x40;
inline constexpr uint32_t kTypeMask = 0x8F;

class Value {
public:
    Value() = default;
    Value(std::nullptr_t) : type_(ValueType::Null) {}  // NOLINT
    Value(bool b) : type_(ValueType::Bool) { b_ = b; }  // NOLINT
    Value(int32_t i) : type_(ValueType::Int) { i_ = i; }  // NOLINT
    Value(int64_t i) : type_(ValueType::Int) { i_ = i; }  // NOLINT
    Value(double d) : type_(ValueType::Number) { d_ = d; }  // NOLINT
    Value(const char* s) : type_(ValueType::String), s_(s ? s : "") {}  // NOLINT
    Value(std::string s) : type_(ValueType::String), s_(std::move(s)) {}  // NOLINT
    Value(std::string_view s) : type_(ValueType::String), s_(s) {}  // NOLINT
    // An object, array, function or display object; the type follows the object.
    Value(Object* o);  // NOLINT
    Value(const Ref<Object>& o) : Value(o.Get()) {}  // NOLINT

    static Value Undefined() { return Value(); }
    static Value Null() { return Value(nullptr); }

    ValueType Type() const { return type_; }
    uint32_t TypeCode() const;  // kType* | kTypeManagedBit when managed
    bool IsUndefined() const { return type_ == ValueType::Undefined; }
    bool IsNull() const { return type_ == ValueType::Null; }
    bool IsBool() const { return type_ == ValueType::Bool; }
    bool IsInt() const { return type_ == ValueType::Int; }
    bool IsNumber() const { return type_ == ValueType::Number; }
    bool IsNumeric() const { return IsInt() || IsNumber(); }
    bool IsString() const { return type_ == ValueType::String; }
    bool IsObject() const { return obj_ && type_ == ValueType::Object; }
    bool IsArray() const { return type_ == ValueType::Array; }
    bool IsDisplayObject() const { return type_ == ValueType::DisplayObject; }
    bool IsFunction() const;
    bool IsManaged() const { return static_cast<bool>(obj_); }

    bool GetBool() const { return type_ == ValueType::Bool && b_; }
    int64_t GetInt() const;       // numbers truncated; 0 for other kinds
    double GetNumber() const;     // ints widened; 0 for other kinds
    const std::string& GetString() const { return s_; }  // empty unless a string
    Object* GetObject() const { return obj_.Get(); }       // any managed kind
    Array* GetArray() const;
    Function* GetFunction() const;
    DisplayObject* GetDisplayObject() const;

    // The object operations the engine relies on. Each answers false (and
    // changes nothing) when this value is not of a fitting kind.
    bool GetMember(std::string_view name, Value* out) const;  // true when present
    bool SetMember(std::string_view name, const Value& v) const;  // true on success
    // Calls the member function `name` with this value as `this`; false when
    // there is no such function. A script error inside still answers true.
    bool Invoke(std::string_view name, std::span<const Value> args = {}, Value* outResult = nullptr) const;
    uint32_t GetArraySize() const;
    bool GetElement(uint32_t index, Value* out) const;
    bool SetElement(uint32_t index, const Value& v) const;  // grows with undefined
    bool PushBack(const Value& v) const;

    // Text for logs and script string conversion: "undefined", "true", "3".
    std::string ToString() const;
    bool StrictEquals(const Value& o) const;

private:
    ValueType type_ = ValueType::Undefined;
    union {
        bool b_;
        int64_t i_ = 0;
        double d_;
    };
    std::string s_;
    Ref<Object> obj_;
};

// A named member list in insertion order. Plain objects are made by a
// movie's CreateObject; arrays, functions and display objects extend it.
class Object : public RefCounted {
public:
    enum class Kind : uint8_t { Plain, Array, Function, DisplayObject };

    explicit Object(Movie* owner, Kind kind = Kind::Plain);
    Kind GetKind() const { return kind_; }
    Movie* Owner() const { return owner_; }
    // The class the object was made as ("Object", "MovieClipLoader", ...).
    const std::string& ClassName() const { return className_; }
    void SetClassName(std::string name) { className_ = std::move(name); }

    virtual bool GetMember(std::string_view name, Value* out) const;
    virtual bool SetMember(std::string_view name, const Value& v);
    bool HasOwnMember(std::string_view name) const;
    bool DeleteMember(std::string_view name);
    const std::vector<std::pair<std::string, Value>>& Members() const { return members_; }

    // Drops every reference this object holds (members, elements, children),
    // so that cycles made by scripts come apart when the movie goes.
    virtual void ClearReferences();
    // Calls visit(object, context) for every object this one holds a
    // reference to (members, elements, children), one call per reference.
    virtual void VisitReferences(void (*visit)(Object*, void*), void* context) const;

    // Bytes this object counts against its movie's memory: its own record,
    // member names and slots, element slots and the text of string values.
    size_t ChargedBytes() const { return bytes_; }
    // Bytes the member slots would grow by to take `extra` new members.
    size_t MemberGrowthBytes(size_t extra) const;

protected:
    ~Object() override;
    // Adds delta to this object's bytes and to its movie's total.
    void Charge(std::ptrdiff_t delta);
    // The record's own size, charged once when it is made.
    static size_t RecordBytes(Kind kind);

private:
    friend class Movie;
    friend class ScriptHost;
    Kind kind_;
    Movie* owner_;
    std::string className_ = "Object";
    std::vector<std::pair<std::string, Value>> members_;
    size_t bytes_ = 0;
    // Cycle collection scratch, meaningful only while the movie collects.
    int32_t gcRefs_ = 0;
    bool gcReached_ = false;
};

// Heap bytes a value's text holds beyond the Value record itself.
size_t ValueTextBytes(const Value& v);

class Array : public Object {
public:
    explicit Array(Movie* owner) : Object(owner, Kind::Array) { SetClassName("Array"); }
    std::vector<Value>& Elements() { return elements_; }
    const std::vector<Value>& Elements() const { return elements_; }
    bool GetMember(std::string_view name, Value* out) const override;  // "length" too
    void ClearReferences() override;
    void VisitReferences(void (*visit)(Object*, void*), void* context) const override;
    // Element changes that count their bytes against the movie's memory.
    // Set grows the array with undefined up to index.
    void Set(uint32_t index, const Value& v);
    void Push(const Value& v);
    // Bytes the element slots would grow by to hold `size` elements.
    size_t ElementGrowthBytes(size_t size) const;

protected:
    ~Array() override;

private:
    std::vector<Value> elements_;
};

// What the kit calls for a function bound to native code: fill outResult
// (left undefined when nothing is returned). `self` is the object the function
// was called on (undefined when called bare); args holds argCount values.
class FunctionHandler {
public:
    virtual ~FunctionHandler() = default;
    virtual void Call(Value* outResult, Movie* movie, const Value& self, const Value* args, uint32_t argCount) = 0;
};

class Function : public Object {
public:
    explicit Function(Movie* owner) : Object(owner, Kind::Function) { SetClassName("Function"); }
    // Runs the function; false when it could not run to the end (a script
    // error, already logged). outResult may be null.
    virtual bool Call(const Value& self, std::span<const Value> args, Value* outResult) = 0;
};

class NativeFunction final : public Function {
public:
    // The handler is borrowed and must outlive the function (and its copies).
    NativeFunction(Movie* owner, FunctionHandler* handler, void* userData)
        : Function(owner), handler_(handler), userData_(userData)
    {
    }
    bool Call(const Value& self, std::span<const Value> args, Value* outResult) override;
    void* UserData() const { return userData_; }
    FunctionHandler* Handler() const { return handler_; }

private:
    FunctionHandler* handler_;
    void* userData_;
};

}  // namespace platform::flashui
