// Values, objects, arrays and native functions.
#include "platform/flashui/Value.h"

#include "platform/flashui/Movie.h"

#include <cinttypes>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform::flashui {

Value::Value(Object* o)
{
    if (!o)
        return;
    obj_ = o;
    switch (o->GetKind()) {
    case Object::Kind::Array: type_ = ValueType::Array; break;
    case Object::Kind::DisplayObject: type_ = ValueType::DisplayObject; break;
    default: type_ = ValueType::Object; break;
    }
}

uint32_t Value::TypeCode() const
{
    static const uint32_t codes[] = {kTypeUndefined, kTypeNull,   kTypeBool,  kTypeInt,          kTypeNumber,
                                     kTypeString,    kTypeObject, kTypeArray, kTypeDisplayObject};
    return codes[static_cast<int>(type_)] | (obj_ ? kTypeManagedBit : 0u);
}

bool Value::IsFunction() const { return obj_ && obj_->GetKind() == Object::Kind::Function; }

int64_t Value::GetInt() const
{
    if (type_ == ValueType::Int)
        return i_;
    if (type_ == ValueType::Number && std::isfinite(d_) && std::fabs(d_) < 9.2e18)
        return static_cast<int64_t>(d_);
    return 0;
}

double Value::GetNumber() const
{
    if (type_ == ValueType::Number)
        return d_;
    if (type_ == ValueType::Int)
        return static_cast<double>(i_);
    return 0.0;
}

Array* Value::GetArray() const
{
    return type_ == ValueType::Array ? static_cast<Array*>(obj_.Get()) : nullptr;
}

Function* Value::GetFunction() const
{
    return IsFunction() ? static_cast<Function*>(obj_.Get()) : nullptr;
}

DisplayObject* Value::GetDisplayObject() const
{
    return type_ == ValueType::DisplayObject ? static_cast<DisplayObject*>(obj_.Get()) : nullptr;
}

bool Value::GetMember(std::string_view name, Value* out) const
{
    Value scratch;
    return obj_ && obj_->GetMember(name, out ? out : &scratch);
}

bool Value::SetMember(std::string_view name, const Value& v) const { return obj_ && obj_->SetMember(name, v); }

bool Value::Invoke(std::string_view name, std::span<const Value> args, Value* outResult) const
{
    if (outResult)
        *outResult = Value();
    Value fn;
    if (!obj_ || !obj_->GetMember(name, &fn) || !fn.IsFunction())
        return false;
    fn.GetFunction()->Call(*this, args, outResult);
    return true;
}

uint32_t Value::GetArraySize() const
{
    const Array* a = GetArray();
    return a ? static_cast<uint32_t>(a->Elements().size()) : 0;
}

bool Value::GetElement(uint32_t index, Value* out) const
{
    const Array* a = GetArray();
    if (!a || index >= a->Elements().size())
        return false;
    *out = a->Elements()[index];
    return true;
}

bool Value::SetElement(uint32_t index, const Value& v) const
{
    Array* a = GetArray();
    if (!a || index > (1u << 24))
        return false;
    a->Set(index, v);
    return true;
}

bool Value::PushBack(const Value& v) const
{
    Array* a = GetArray();
    if (!a)
        return false;
    a->Push(v);
    return true;
}

std::string Value::ToString() const
{
    char buf[40];
    switch (type_) {
    case ValueType::Undefined: return "undefined";
    case ValueType::Null: return "null";
    case ValueType::Bool: return b_ ? "true" : "false";
    case ValueType::Int: std::snprintf(buf, sizeof buf, "%" PRId64, i_); return buf;
    case ValueType::Number: std::snprintf(buf, sizeof buf, "%.15g", d_); return buf;
    case ValueType::String: return s_;
    case ValueType::Array: {
        std::string out;
        const auto& e = GetArray()->Elements();
        for (size_t i = 0; i < e.size(); ++i) {
            if (i)
                out += ',';
            out += e[i].IsManaged() ? "[object]" : e[i].ToString();
        }
        return out;
    }
    case ValueType::DisplayObject: return "_level0" + std::string(GetDisplayObject()->Name().empty() ? "" : ".") +
                                          GetDisplayObject()->Name();
    case ValueType::Object: return IsFunction() ? "[type Function]" : "[object " + obj_->ClassName() + "]";
    }
    return {};
}

bool Value::StrictEquals(const Value& o) const
{
    if (IsNumeric() && o.IsNumeric())
        return GetNumber() == o.GetNumber();
    if (type_ != o.type_)
        return false;
    switch (type_) {
    case ValueType::Undefined:
    case ValueType::Null: return true;
    case ValueType::Bool: return b_ == o.b_;
    case ValueType::String: return s_ == o.s_;
    default: return obj_.Get() == o.obj_.Get();
    }
}

size_t ValueTextBytes(const Value& v)
{
    // Short texts live inside the string record (no heap block of their own).
    const size_t capacity = v.IsString() ? v.GetString().capacity() : 0;
    return capacity > std::string().capacity() ? capacity + 1 : 0;
}

namespace {
// A member slot: its name's heap bytes and its value's text.
size_t MemberBytes(const std::pair<std::string, Value>& m)
{
    const size_t name = m.first.capacity() > std::string().capacity() ? m.first.capacity() + 1 : 0;
    return name + ValueTextBytes(m.second);
}
}  // namespace

size_t Object::RecordBytes(Kind kind)
{
    // The record, plus its entry in the movie's set of live objects.
    constexpr size_t kLiveEntry = 48;
    switch (kind) {
    case Kind::Array: return sizeof(Array) + kLiveEntry;
    case Kind::DisplayObject: return sizeof(DisplayObject) + kLiveEntry;
    case Kind::Function: return sizeof(Object) + 32 + kLiveEntry;
    case Kind::Plain: break;
    }
    return sizeof(Object) + kLiveEntry;
}

void Object::Charge(std::ptrdiff_t delta)
{
    bytes_ = static_cast<size_t>(static_cast<std::ptrdiff_t>(bytes_) + delta);
    if (owner_)
        owner_->AddObjectBytes(delta);
}

Object::Object(Movie* owner, Kind kind) : kind_(kind), owner_(owner)
{
    if (owner_) {
        owner_->RegisterObject(this);
        Charge(static_cast<std::ptrdiff_t>(RecordBytes(kind)));
    }
}

Object::~Object()
{
    if (owner_) {
        owner_->AddObjectBytes(-static_cast<std::ptrdiff_t>(bytes_));
        std::vector<Value> held;
        held.reserve(members_.size());
        for (auto& m : members_)
            held.push_back(std::move(m.second));
        members_.clear();
        owner_->UnregisterObject(this);
        owner_->Bury(std::move(held));
    }
}

Array::~Array()
{
    if (Owner())
        Owner()->Bury(std::move(elements_));
}

bool Object::GetMember(std::string_view name, Value* out) const
{
    for (const auto& [k, v] : members_)
        if (k == name) {
            *out = v;
            return true;
        }
    return false;
}

bool Object::SetMember(std::string_view name, const Value& v)
{
    if (name.empty())
        return false;
    for (auto& m : members_)
        if (m.first == name) {
            const size_t before = ValueTextBytes(m.second);
            m.second = v;
            Charge(static_cast<std::ptrdiff_t>(ValueTextBytes(m.second)) - static_cast<std::ptrdiff_t>(before));
            return true;
        }
    const size_t capacity = members_.capacity();
    members_.emplace_back(std::string(name), v);
    Charge(static_cast<std::ptrdiff_t>((members_.capacity() - capacity) * sizeof(members_[0]) +
                                       MemberBytes(members_.back())));
    return true;
}

bool Object::HasOwnMember(std::string_view name) const
{
    for (const auto& m : members_)
        if (m.first == name)
            return true;
    return false;
}

bool Object::DeleteMember(std::string_view name)
{
    for (auto it = members_.begin(); it != members_.end(); ++it)
        if (it->first == name) {
            const size_t bytes = MemberBytes(*it);
            members_.erase(it);
            Charge(-static_cast<std::ptrdiff_t>(bytes));
            return true;
        }
    return false;
}

void Object::ClearReferences()
{
    // Move out first: releasing a member may run a destructor that looks here.
    auto members = std::move(members_);
    members_.clear();
    Charge(static_cast<std::ptrdiff_t>(RecordBytes(kind_)) - static_cast<std::ptrdiff_t>(bytes_));
}

size_t Object::MemberGrowthBytes(size_t extra) const
{
    const size_t need = members_.size() + extra;
    size_t capacity = members_.capacity();
    if (need <= capacity)
        return 0;
    // Slots double as members are added one at a time.
    size_t grown = std::max<size_t>(capacity, 1);
    while (grown < need)
        grown *= 2;
    return (grown - capacity) * sizeof(members_[0]);
}

size_t Array::ElementGrowthBytes(size_t size) const
{
    const size_t capacity = elements_.capacity();
    if (size <= capacity)
        return 0;
    return (std::max(size, 2 * elements_.size()) - capacity) * sizeof(Value);
}

void Object::VisitReferences(void (*visit)(Object*, void*), void* context) const
{
    for (const auto& m : members_)
        if (Object* o = m.second.GetObject())
            visit(o, context);
}

bool Array::GetMember(std::string_view name, Value* out) const
{
    if (name == "length") {
        *out = Value(static_cast<int64_t>(elements_.size()));
        return true;
    }
    if (Object::GetMember(name, out))
        return true;
    if (Owner()) {
        *out = Owner()->BuiltinMethod(name, Kind::Array);
        return !out->IsUndefined();
    }
    return false;
}

void Array::ClearReferences()
{
    auto elements = std::move(elements_);
    elements_.clear();
    Object::ClearReferences();
}

void Array::VisitReferences(void (*visit)(Object*, void*), void* context) const
{
    Object::VisitReferences(visit, context);
    for (const Value& e : elements_)
        if (Object* o = e.GetObject())
            visit(o, context);
}

void Array::Set(uint32_t index, const Value& v)
{
    const size_t capacity = elements_.capacity();
    if (index >= elements_.size())
        elements_.resize(static_cast<size_t>(index) + 1);
    const size_t before = ValueTextBytes(elements_[index]);
    elements_[index] = v;
    Charge(static_cast<std::ptrdiff_t>((elements_.capacity() - capacity) * sizeof(Value) +
                                       ValueTextBytes(elements_[index])) -
           static_cast<std::ptrdiff_t>(before));
}

void Array::Push(const Value& v)
{
    const size_t capacity = elements_.capacity();
    elements_.push_back(v);
    Charge(static_cast<std::ptrdiff_t>((elements_.capacity() - capacity) * sizeof(Value) +
                                       ValueTextBytes(elements_.back())));
}

bool NativeFunction::Call(const Value& self, std::span<const Value> args, Value* outResult)
{
    Value scratch;
    Value* ret = outResult ? outResult : &scratch;
    *ret = Value();
    // Keep this function alive while its handler runs: it may drop the last
    // reference held by the object it was fetched from.
    Ref<Function> keep(this);
    handler_->Call(ret, Owner(), self, args.data(), static_cast<uint32_t>(args.size()));
    return true;
}

}  // namespace platform::flashui
