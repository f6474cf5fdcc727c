// Values, objects, arrays and native functions.
#include "platform/flashui/Value.h"

#include "platform/flashui/Movie.h"

#include <cinttypes>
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
    if (index >= a->Elements().size())
        a->Elements().resize(index + 1);
    a->Elements()[index] = v;
    return true;
}

bool Value::PushBack(const Value& v) const
{
    Array* a = GetArray();
    if (!a)
        return false;
    a->Elements().push_back(v);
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

Object::Object(Movie* owner, Kind kind) : kind_(kind), owner_(owner)
{
    if (owner_)
        owner_->RegisterObject(this);
}

Object::~Object()
{
    if (owner_) {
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
    for (auto& [k, old] : members_)
        if (k == name) {
            old = v;
            return true;
        }
    members_.emplace_back(std::string(name), v);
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
            members_.erase(it);
            return true;
        }
    return false;
}

void Object::ClearReferences()
{
    // Move out first: releasing a member may run a destructor that looks here.
    auto members = std::move(members_);
    members_.clear();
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
