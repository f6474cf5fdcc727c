// Movie definitions and instances: display tree, frames, loads, input.
#include "platform/flashui/Movie.h"

#include "internal/Script.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::flashui {

// ---------------------------------------------------------------- matrices

Matrix2D Matrix2D::operator*(const Matrix2D& o) const
{
    // With x' = a*x + c*y + tx and y' = b*x + d*y + ty, the product applies o first and this
    // matrix second. A parent's matrix therefore goes on the left of its child's.
    Matrix2D r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

bool Matrix2D::Invert(Matrix2D* out) const
{
    // Writing the test as a negated comparison also turns away a NaN determinant. A shape scaled
    // to zero on one axis ends here, and *out is left untouched.
    const double det = a * d - b * c;
    if (!(std::fabs(det) > 1e-12))
        return false;
    // The result is built in a local, so out may point at this matrix. For a scale of 2 with tx =
    // 10, the inverse has a = 0.5 and tx = -5, which takes 10 back to 0.
    Matrix2D r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    *out = r;
    return true;
}

void Matrix2D::Apply(double px, double py, double* outX, double* outY) const
{
    *outX = a * px + c * py + tx;
    *outY = b * px + d * py + ty;
}

// ---------------------------------------------------------------- built-ins

namespace {

// The values index both kBuiltins and the handler array, so the three must keep the same order.
// Count has to stay last.
enum class Builtin : uint8_t {
    Attach,
    CreateEmptyClip,
    Remove,
    GotoAndPlay,
    GotoAndStop,
    Play,
    Stop,
    Push,
    AddListener,
    RemoveListener,
    LoadClip,
    Count
};

// Pairs a script-visible name with the one kind of object BuiltinMethod hands it out for.
struct BuiltinInfo {
    const char* name;
    Object::Kind on;
};
constexpr BuiltinInfo kBuiltins[] = {
    {"attach", Object::Kind::DisplayObject},      {"createEmptyMovieClip", Object::Kind::DisplayObject},
    {"remove", Object::Kind::DisplayObject},      {"gotoAndPlay", Object::Kind::DisplayObject},
    {"gotoAndStop", Object::Kind::DisplayObject}, {"play", Object::Kind::DisplayObject},
    {"stop", Object::Kind::DisplayObject},        {"push", Object::Kind::Array},
    {"addListener", Object::Kind::Plain},         {"removeListener", Object::Kind::Plain},
    {"loadClip", Object::Kind::Plain},
};
// This checks the number of entries, not their order. Two swapped rows would still compile and
// bind names to the wrong actions.
static_assert(std::size(kBuiltins) == static_cast<size_t>(Builtin::Count));

// What a new clip costs at least; attach and createEmptyMovieClip need room
// for it under the movie's memory limit.
constexpr size_t kClipBytes = sizeof(DisplayObject) + 256;

// One handler type serves all built-in methods and picks the action by id. Arguments of the wrong
// type make a call do nothing, and *ret then keeps what the caller put there.
class BuiltinHandler final : public FunctionHandler {
public:
    Builtin id = Builtin::Attach;
    void Call(Value* ret, Movie* movie, const Value& self, const Value* args, uint32_t count) override
    {
        if (!movie)
            return;
        // Missing arguments read as undefined, so the cases below can test a0 and a1 without
        // looking at count.
        const Value none = Value();
        const Value& a0 = count > 0 ? args[0] : none;
        const Value& a1 = count > 1 ? args[1] : none;
        DisplayObject* clip = self.GetDisplayObject();
        switch (id) {
        case Builtin::Attach: {
            if (!clip || !a0.IsString() || !a1.IsString())
                return;
            if (!movie->HasMemoryFor(kClipBytes)) {
                movie->Trace(LogLevel::Error, "attach: not enough memory for the movie's objects");
                return;
            }
            // The template comes from the definition the clip belongs to, not necessarily the
            // movie's own: a clip filled by loadClip finds the library of the file it loaded.
            const MovieDesc& desc = movie->DefFor(*clip).Desc();
            const auto it = desc.library.find(a0.GetString());
            // A dot in an instance name would make the clip unreachable, because GetVariable
            // splits paths at dots.
            if (it == desc.library.end() || a1.GetString().empty() || a1.GetString().find('.') != std::string::npos) {
                movie->Trace(LogLevel::Warning, "attach: no template \"" + a0.GetString() + "\"");
                return;
            }
            // The template is copied so that the instance name can be set without touching the
            // shared definition.
            NodeDesc node = it->second;
            node.name = a1.GetString();
            Ref<DisplayObject> child = movie->BuildNode(node, clip->sourceDef);
            // AddChild returns silently when the tree would become too deep. Checking first keeps
            // the script from receiving a clip that was not attached.
            if (!clip->CanAdopt(*child))
                return;
            clip->AddChild(child);
            *ret = Value(child.Get());
            return;
        }
        case Builtin::CreateEmptyClip:
            if (!movie->HasMemoryFor(kClipBytes)) {
                movie->Trace(LogLevel::Error, "createEmptyMovieClip: not enough memory for the movie's objects");
                return;
            }
            if (clip && a0.IsString() && !a0.GetString().empty() && a0.GetString().find('.') == std::string::npos)
                *ret = movie->CreateClip(*clip, a0.GetString());
            return;
        // The root has no parent, so a script cannot remove it.
        case Builtin::Remove:
            if (clip && clip->Parent())
                *ret = clip->Parent()->RemoveChild(clip);
            return;
        case Builtin::GotoAndPlay:
        case Builtin::GotoAndStop:
            if (clip)
                *ret = clip->GotoFrame(a0, id == Builtin::GotoAndPlay);
            return;
        case Builtin::Play:
        case Builtin::Stop:
            if (clip)
                clip->playing = id == Builtin::Play;
            return;
        case Builtin::Push:
            // Memory is checked again for each value, since each push uses some. When it runs out,
            // the values already pushed stay and the returned size shows how many fitted.
            for (uint32_t i = 0; i < count; ++i) {
                const Array* array = self.GetArray();
                if (array && !movie->HasMemoryFor(array->ElementGrowthBytes(array->Elements().size() + 1) +
                                                  ValueTextBytes(args[i]))) {
                    movie->Trace(LogLevel::Error, "push: not enough memory for the movie's objects");
                    break;
                }
                self.PushBack(args[i]);
            }
            *ret = Value(static_cast<int64_t>(self.GetArraySize()));
            return;
        case Builtin::AddListener:
        case Builtin::RemoveListener: {
            Value list;
            // Listeners live in an array member named _listeners, which CreateObject gives to a
            // MovieClipLoader. Any object that has such an array works the same way.
            if (!self.GetMember("_listeners", &list) || !list.IsArray() || !a0.IsManaged())
                return;
            auto& e = list.GetArray()->Elements();
            // Adding a listener twice keeps one entry, and removing an absent one changes nothing.
            // Both still return true.
            auto it = std::find_if(e.begin(), e.end(), [&](const Value& v) { return v.StrictEquals(a0); });
            if (id == Builtin::AddListener && it == e.end())
                list.PushBack(a0);
            else if (id == Builtin::RemoveListener && it != e.end())
                e.erase(it);
            *ret = true;
            return;
        }
        case Builtin::LoadClip:
            *ret = a0.IsString() && movie->LoadClip(self, a0.GetString(), a1);
            return;
        case Builtin::Count: return;
        }
    }
};

// The handlers hold no state beyond their id, so one static set is shared by all movies.
// Initialise relies on slot i carrying Builtin value i.
BuiltinHandler* Handlers()
{
    static BuiltinHandler handlers[static_cast<size_t>(Builtin::Count)];
    for (size_t i = 0; i < std::size(handlers); ++i)
        handlers[i].id = static_cast<Builtin>(i);
    return handlers;
}

// Refuses NaN and infinities as well as non-numbers, so a bad script value cannot spread into
// matrices. *out is written on success only.
bool FiniteNumber(const Value& v, double* out)
{
    if (!v.IsNumeric() || !std::isfinite(v.GetNumber()))
        return false;
    *out = v.GetNumber();
    return true;
}

// Resolves, opens and decodes an image file named by a movie; null with a
// logged reason when any step fails.
std::shared_ptr<const ImageResource> LoadImageFile(const LoaderStates& states, const std::string& folder,
                                                   const std::string& name, Log& log)
{
    // A builder or opener supplied in the states takes precedence, with the defaults filling in.
    // The folder goes along with the name so that the builder can resolve relative names.
    UrlBuilder& builder = states.urlBuilder ? *states.urlBuilder : DefaultUrlBuilder();
    std::string path;
    if (!builder.BuildURL(UrlLocation{name, folder}, &path)) {
        log.LogMessage(LogLevel::Error, "image \"" + name + "\": the name is refused");
        return nullptr;
    }
    std::unique_ptr<File> file = (states.fileOpener ? *states.fileOpener : DefaultFileOpener()).OpenFile(path);
    if (!file || !file->IsValid()) {
        log.LogMessage(LogLevel::Error, path + ": cannot open the image");
        return nullptr;
    }
    std::string error;
    std::unique_ptr<Image> image = LoadImage(*file, states.imageHandlers, &error);
    file->Close();
    if (!image) {
        log.LogMessage(LogLevel::Error, error);
        return nullptr;
    }
    return std::make_shared<ImageResource>(std::shared_ptr<const Image>(std::move(image)));
}

// Compressed images go to the backend in their own format, while the others are expanded to RGBA8
// first. The result is 0 when ImageToRGBA8 cannot convert the image, as with Palette8.
class RGBAImageCreator final : public ImageCreator {
public:
    uint32_t CreateTexture(const Image& image, RenderBackend& backend) override
    {
        if (IsCompressedImageFormat(image.Format()))
            return backend.CreateCompressedTexture(image);
        std::vector<uint8_t> rgba;
        if (!ImageToRGBA8(image, &rgba))
            return 0;
        return backend.CreateTexture(image.Width(), image.Height(), rgba);
    }
};

// Decides by the text after the last dot, ignoring case, so "Logo.PNG" counts. For "a.b/c" that
// text is ".b/c", which matches nothing. The cast to unsigned char keeps std::tolower defined for
// bytes above 127.
bool IsImagePath(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string ext(path.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".tga" || ext == ".dds" || ext == ".pvr";
}

}  // namespace

// ---------------------------------------------------------------- display objects

DisplayObject::DisplayObject(Movie* owner, NodeType type, std::string name)
    : Object(owner, Kind::DisplayObject), type_(type), name_(std::move(name))
{
    SetClassName(type == NodeType::Clip ? "MovieClip" : type == NodeType::Text ? "TextField" : "DisplayObject");
}

// Returns the first match in child order. Setting _name does not check the siblings, so two
// children can come to share a name, and then the earlier one is found.
DisplayObject* DisplayObject::FindChild(std::string_view name) const
{
    for (const auto& c : children_)
        if (c->name_ == name)
            return c.Get();
    return nullptr;
}

namespace {
// Counts levels including the node itself: a leaf gives 1, a clip holding leaves gives 2.
int32_t Height(const DisplayObject& n)
{
    int32_t h = 0;
    for (const auto& c : n.Children())
        h = std::max(h, Height(*c));
    return h + 1;
}
}  // namespace

// Children are handed to the movie instead of being released here. Otherwise each child's
// destructor would run inside its parent's, and a long chain would use up the stack. Without an
// owner, as at the end of the movie's own destruction, the list is released normally.
DisplayObject::~DisplayObject()
{
    if (Owner()) {
        std::vector<Value> held;
        for (auto& c : children_) {
            // parent_ is a plain pointer that holds no reference, so it must be cleared before
            // this object goes away.
            c->parent_ = nullptr;
            held.emplace_back(static_cast<Object*>(c.Get()));
        }
        children_.clear();
        Owner()->Bury(std::move(held));
    }
}

// Adds this node's depth, with the root at 1, to the height of the child's subtree. The limit also
// bounds the recursive walks over the tree, such as StepFrames, HitVisit and CaptureNode.
bool DisplayObject::CanAdopt(const DisplayObject& child) const
{
    int32_t depth = 1;
    for (const DisplayObject* p = parent_; p; p = p->parent_)
        ++depth;
    return depth + Height(child) <= kMaxDisplayDepth;
}

// Puts the child last, which is on top, since drawing follows list order. A child that would be
// too deep or would contain itself is ignored without notice, so callers that report a result
// check CanAdopt first.
void DisplayObject::AddChild(const Ref<DisplayObject>& child)
{
    if (!child || child.Get() == this || !CanAdopt(*child))
        return;
    // A clip cannot become its own descendant.
    for (DisplayObject* p = parent_; p; p = p->parent_)
        if (p == child.Get())
            return;
    // Removal from the old parent erases that list's reference, and this one keeps the child alive
    // until it is in the new list.
    Ref<DisplayObject> keep = child;
    if (child->parent_)
        child->parent_->RemoveChild(child.Get());
    // A sibling of the same name is replaced. The search comes after the child has left its old
    // parent, so adding a child again to the same parent moves it to the top and does not match
    // itself.
    if (DisplayObject* same = FindChild(child->name_))
        RemoveChild(same);
    child->parent_ = this;
    children_.push_back(child);
}

// Looks at direct children only and returns false for anything else.
bool DisplayObject::RemoveChild(DisplayObject* child)
{
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->Get() == child) {
            // The list may hold the last reference. Without this one, clearing parent_ after the
            // erase could write to a destroyed object.
            Ref<DisplayObject> keep = *it;
            children_.erase(it);
            child->parent_ = nullptr;
            return true;
        }
    return false;
}

// Scales first, then rotates, then moves. At a rotation of 90 degrees with xscale 2, the local
// point (1, 0) lands at (x, y + 2).
Matrix2D DisplayObject::LocalMatrix() const
{
    const double r = rotation * std::numbers::pi / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    Matrix2D m;
    m.a = cs * xscale;
    m.b = sn * xscale;
    m.c = -sn * yscale;
    m.d = cs * yscale;
    m.tx = x;
    m.ty = y;
    return m;
}

Matrix2D DisplayObject::WorldMatrix() const
{
    // Each ancestor is multiplied on the left, from the nearest outwards, so the result maps local
    // points through to the root's parent space.
    Matrix2D m = LocalMatrix();
    for (const DisplayObject* p = parent_; p; p = p->parent_)
        m = p->LocalMatrix() * m;
    return m;
}

// Lookup order matters: fixed properties come first, then children by name, then stored members,
// then built-in methods. A stored member called "play" therefore hides the built-in, and a child
// hides a stored member of the same name. Unknown underscore names fall through to the later
// steps.
bool DisplayObject::GetMember(std::string_view n, Value* out) const
{
    if (!n.empty() && n[0] == '_') {
        if (n == "_name") return *out = Value(name_), true;
        if (n == "_url") return *out = Value(url), true;
        if (n == "_x") return *out = Value(x), true;
        if (n == "_y") return *out = Value(y), true;
        // Scripts see scale and alpha in percent while the fields hold factors: 0.5 reads as 50.
        // SetMember divides by the same 100.
        if (n == "_xscale") return *out = Value(xscale * 100.0), true;
        if (n == "_yscale") return *out = Value(yscale * 100.0), true;
        if (n == "_rotation") return *out = Value(rotation), true;
        if (n == "_alpha") return *out = Value(alpha * 100.0), true;
        if (n == "_visible") return *out = Value(visible), true;
        if (n == "_width") return *out = Value(w * std::fabs(xscale)), true;
        if (n == "_height") return *out = Value(h * std::fabs(yscale)), true;
        if (n == "_currentframe") return *out = Value(static_cast<int64_t>(frame_)), true;
        if (n == "_totalframes") return *out = Value(static_cast<int64_t>(frameCount)), true;
        if (n == "_parent") {
            *out = parent_ ? Value(static_cast<Object*>(parent_)) : Value();
            return parent_ != nullptr;
        }
    }
    if (n == "text" && type_ == NodeType::Text)
        return *out = Value(text), true;
    if (n == "colour" && (type_ == NodeType::Rect || type_ == NodeType::Text))
        return *out = Value(static_cast<int64_t>(colour & 0x00FFFFFFu)), true;
    if (n == "hitTestDisable")
        return *out = Value(hitTestDisable), true;
    if (n == "touchThrough")
        return *out = Value(touchThrough), true;
    if (DisplayObject* c = FindChild(n))
        return *out = Value(static_cast<Object*>(c)), true;
    if (Object::GetMember(n, out))
        return true;
    // Methods are looked up in the movie instead of being stored on each node, so they cost a node
    // no memory.
    if (Owner()) {
        *out = Owner()->BuiltinMethod(n, Kind::DisplayObject);
        return !out->IsUndefined();
    }
    return false;
}

// Returns false for a property that is read-only or a value that is refused, leaving the field
// unchanged. Names without special meaning become stored members.
bool DisplayObject::SetMember(std::string_view n, const Value& v)
{
    double d = 0;
    if (!n.empty() && n[0] == '_') {
        // The range applies to the stored value after the division. Setting _xscale to 200 stores
        // 2, and it is that 2 which must lie within -1e6..1e6.
        auto number = [&](double* field, double factor, double lo, double hi) {
            if (!FiniteNumber(v, &d) || d / factor < lo || d / factor > hi)
                return false;
            *field = d / factor;
            return true;
        };
        if (n == "_x") return number(&x, 1, -1e6, 1e6);
        if (n == "_y") return number(&y, 1, -1e6, 1e6);
        if (n == "_xscale") return number(&xscale, 100, -1e6, 1e6);
        if (n == "_yscale") return number(&yscale, 100, -1e6, 1e6);
        if (n == "_rotation") return number(&rotation, 1, -1e6, 1e6);
        if (n == "_alpha") {
            if (!FiniteNumber(v, &d))
                return false;
            // Alpha is clamped where the other numbers are refused: 150 becomes 1.0.
            alpha = std::clamp(d / 100.0, 0.0, 1.0);
            return true;
        }
        if (n == "_visible") {
            if (v.IsBool())
                visible = v.GetBool();
            else if (v.IsNumeric())
                visible = v.GetNumber() != 0;
            else
                return false;
            return true;
        }
        // The same naming rule as for attach and createEmptyMovieClip: an empty name or one with a
        // dot could not be reached by a path.
        if (n == "_name") {
            if (!v.IsString() || v.GetString().empty() || v.GetString().find('.') != std::string::npos)
                return false;
            name_ = v.GetString();
            return true;
        }
        if (n == "_url" || n == "_currentframe" || n == "_totalframes" || n == "_parent" || n == "_width" ||
            n == "_height")
            return false;
    }
    // A fill's or text's colour as 0xRRGGBB, as the movie's scripts tint a
    // shape the game's data colours (a belt); its alpha stays the node's.
    if (n == "colour" && (type_ == NodeType::Rect || type_ == NodeType::Text)) {
        if (!FiniteNumber(v, &d) || d < 0 || d > 0xFFFFFF)
            return false;
        // Only the low 24 bits are replaced: 0x80FF0000 set to 0x00FF00 becomes 0x8000FF00. A
        // fraction in the number is cut off.
        colour = (colour & 0xFF000000u) | static_cast<uint32_t>(d);
        return true;
    }
    if (n == "hitTestDisable") {
        if (!v.IsBool())
            return false;
        hitTestDisable = v.GetBool();
        return true;
    }
    if (n == "touchThrough") {
        if (!v.IsBool())
            return false;
        touchThrough = v.GetBool();
        return true;
    }
    if (n == "text" && type_ == NodeType::Text) {
        const std::string s = v.IsString() ? v.GetString() : v.ToString();
        // The movie is charged for the change in the string's capacity, not its length. Both sides
        // are cast to signed before subtracting so that a smaller buffer gives a negative charge.
        const size_t before = text.capacity();
        text = Owner() ? Owner()->TranslateText(s) : s;
        Charge(static_cast<std::ptrdiff_t>(text.capacity()) - static_cast<std::ptrdiff_t>(before));
        return true;
    }
    return Object::SetMember(n, v);
}

// Used to break reference cycles. The list is moved out first, so whatever runs while the children
// are released finds this node already empty.
void DisplayObject::ClearReferences()
{
    auto children = std::move(children_);
    children_.clear();
    for (auto& c : children)
        c->parent_ = nullptr;
    children.clear();
    sourceDef = Ref<MovieDef>();
    Object::ClearReferences();
}

// CollectCycles depends on this reporting exactly the counted references to objects. A missed one
// makes garbage look alive, and an extra one could get a live object cleared. parent_ is left out
// because it holds no count.
void DisplayObject::VisitReferences(void (*visit)(Object*, void*), void* context) const
{
    Object::VisitReferences(visit, context);
    for (const auto& c : children_)
        visit(c.Get(), context);
}

// Takes a label or a frame number counted from 1. An unknown label leaves target at 0, which fails
// the range check, so the clip stays where it was. If a label occurs twice, the later entry wins.
bool DisplayObject::GotoFrame(const Value& f, bool play)
{
    int64_t target = 0;
    if (f.IsString()) {
        for (const auto& [label, frame] : labels)
            if (label == f.GetString())
                target = frame;
    } else if (f.IsNumeric() && std::isfinite(f.GetNumber())) {
        target = f.GetInt();
    }
    if (target < 1 || target > frameCount)
        return false;
    frame_ = static_cast<int32_t>(target);
    playing = play;
    // Applied at once, so a script that reads _x straight after the jump sees the new frame's
    // value.
    ApplyTweens();
    return true;
}

// Sets each tweened property from its keys at frame_, overwriting what a script may have stored
// there. Keys of one property must lie next to each other, because each run of equal properties is
// handled as a group.
void DisplayObject::ApplyTweens()
{
    for (size_t i = 0; i < keys.size();) {
        size_t end = i;
        while (end < keys.size() && keys[end].property == keys[i].property)
            ++end;
        // Keys of one property, sorted by frame: hold before the first and
        // after the last, straight lines between.
        const TweenKey* before = nullptr;
        const TweenKey* after = nullptr;
        for (size_t k = i; k < end; ++k) {
            if (keys[k].frame <= frame_)
                before = &keys[k];
            else if (!after)
                after = &keys[k];
        }
        double value;
        if (before && after) {
            // The divisor cannot be zero, since before->frame <= frame_ < after->frame. With keys
            // 0 at frame 1 and 100 at frame 11, frame 6 gives t = 0.5 and a value of 50.
            const double t = static_cast<double>(frame_ - before->frame) / (after->frame - before->frame);
            value = before->value + (after->value - before->value) * t;
        } else {
            // A group has at least one key, so when before is null, after is set.
            value = before ? before->value : after->value;
        }
        switch (keys[i].property) {
        case TweenProperty::X: x = value; break;
        case TweenProperty::Y: y = value; break;
        case TweenProperty::Alpha: alpha = value; break;
        case TweenProperty::Scale: xscale = yscale = value; break;
        case TweenProperty::Rotation: rotation = value; break;
        }
        i = end;
    }
}

// ---------------------------------------------------------------- definitions and loader

ImageResource::ImageResource(std::shared_ptr<const Image> decoded) : image(std::move(decoded))
{
    // A null image is allowed and leaves the sizes at their defaults.
    if (image) {
        width = image->Width();
        height = image->Height();
    }
}

ImageCreator& DefaultImageCreator()
{
    static RGBAImageCreator creator;
    return creator;
}

namespace {

std::string ExportKey(const std::string& path, std::string_view name)
{
    // The newline keeps path and name apart, so "ab" with "c" and "a" with "bc" make different
    // keys.
    std::string key = path;
    key += '\n';
    key += name;
    return key;
}

} // namespace

// The table holds weak pointers, so sharing does not keep an image alive. An entry whose last user
// has gone gives null, just like an unknown one.
std::shared_ptr<ImageResource> SharedExports::Find(const std::string& path, std::string_view name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = resources_.find(ExportKey(path, name));
    return it == resources_.end() ? nullptr : it->second.lock();
}

void SharedExports::Add(const std::string& path, std::string_view name, const std::shared_ptr<ImageResource>& resource)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Dropping expired entries on each add keeps the table from growing with exports that nobody
    // uses any more.
    std::erase_if(resources_, [](const auto& entry) { return entry.second.expired(); });
    resources_[ExportKey(path, name)] = resource;
}

// Makes one resource per export, reusing a live one from another definition of the same path.
// Sharing the resource also shares the texture that TextureFor stores in it.
void MovieDef::LoadExports()
{
    Log& log = states_->log ? *states_->log : DefaultLog();
    SharedExports* shared = states_->sharedExports.get();
    for (const ExportDesc& e : desc_.exports) {
        // A definition made from bytes with no path has nothing to identify it by, so its exports
        // are not shared.
        if (shared && !path_.empty()) {
            if (std::shared_ptr<ImageResource> live = shared->Find(path_, e.name)) {
                images_.emplace_back(e.name, std::move(live));
                continue;
            }
        }
        // The resource is kept even when the file fails to load. Lookups by name still succeed and
        // give the declared size, with no image behind it.
        auto resource = std::make_shared<ImageResource>();
        if (!e.file.empty())
            if (std::shared_ptr<const ImageResource> loaded = LoadImageFile(*states_, folder_, e.file, log))
                resource->image = loaded->image;
        // Laid out at the export's base size; the image fills it.
        resource->width = e.width > 0 ? e.width : resource->image ? resource->image->Width() : 0;
        resource->height = e.height > 0 ? e.height : resource->image ? resource->image->Height() : 0;
        if (shared && !path_.empty())
            shared->Add(path_, e.name, resource);
        images_.emplace_back(e.name, std::move(resource));
    }
}

std::shared_ptr<ImageResource> MovieDef::GetImageResource(std::string_view name) const
{
    for (const auto& [n, r] : images_)
        if (n == name)
            return r;
    return nullptr;
}

// The pointer leads into this definition's own list, so it must not outlive the definition.
const ExportDesc* MovieDef::GetExportedImage(std::string_view name) const
{
    for (const ExportDesc& e : desc_.exports)
        if (e.name == name)
            return &e;
    return nullptr;
}

// Gives an empty reference when the movie cannot be set up. With advanceNow the first frame runs
// here: a first Advance runs exactly one frame whatever its dt, so 0 is enough.
Ref<Movie> MovieDef::CreateInstance(const MemoryParams& params, bool advanceNow) const
{
    Ref<Movie> movie(new Movie());
    if (!movie->Initialise(*this, params))
        return Ref<Movie>();
    if (advanceNow)
        movie->Advance(0.0f, 1, false);
    return movie;
}

namespace {

LoaderStates WithSharedExports(LoaderStates states)
{
    // Filled in once per loader, so all definitions made by it share one export table unless the
    // caller supplied a wider one.
    if (!states.sharedExports)
        states.sharedExports = std::make_shared<SharedExports>();
    return states;
}

} // namespace

// The states sit behind a shared pointer that definitions and movies also hold, so they stay valid
// after the loader is gone.
Loader::Loader(LoaderStates states)
    : states_(std::make_shared<const LoaderStates>(WithSharedExports(std::move(states))))
{
}

Ref<MovieDef> Loader::CreateMovieDef(const std::string& path)
{
    FileOpener& opener = states_->fileOpener ? *states_->fileOpener : DefaultFileOpener();
    Log& log = states_->log ? *states_->log : DefaultLog();
    std::string bytes;
    {
        // The lock covers opening and reading only. Parsing and image loading work on local data
        // and happen after it is released.
        std::lock_guard<std::mutex> lock(mutex_);
        std::unique_ptr<File> file = opener.OpenFile(path);
        if (!file || !file->IsValid()) {
            log.LogMessage(LogLevel::Error, path + ": cannot open the movie file");
            return Ref<MovieDef>();
        }
        if (file->GetLength() > static_cast<int64_t>(kMaxMovieFileBytes)) {
            log.LogMessage(LogLevel::Error, path + ": the file is larger than 1 MiB");
            return Ref<MovieDef>();
        }
        bytes.resize(static_cast<size_t>(std::max<int64_t>(file->GetLength(), 0)));
        int64_t got = 0;
        // Read may return less than was asked for, so it is repeated until the buffer is full. An
        // error or early end stops the loop, and the count check below then rejects the file.
        while (got < static_cast<int64_t>(bytes.size())) {
            const int32_t n = file->Read(reinterpret_cast<uint8_t*>(bytes.data()) + got,
                                         static_cast<int32_t>(bytes.size() - static_cast<size_t>(got)));
            if (n <= 0)
                break;
            got += n;
        }
        file->Close();
        if (got != static_cast<int64_t>(bytes.size())) {
            log.LogMessage(LogLevel::Error, path + ": the movie file could not be read whole");
            return Ref<MovieDef>();
        }
    }
    std::string error;
    Ref<MovieDef> def = CreateMovieDefFromBytes(bytes, path, &error);
    if (!def)
        log.LogMessage(LogLevel::Error, error);
    return def;
}

// The path need not name a real file: it identifies the movie and gives the folder that image
// names are resolved against. On failure the reason goes to outError if that is set, and nothing
// is logged here.
Ref<MovieDef> Loader::CreateMovieDefFromBytes(std::string_view bytes, const std::string& path, std::string* outError)
{
    Ref<MovieDef> def(new MovieDef());
    std::string error;
    if (!ReadMovieDesc(bytes, path, &def->desc_, &error)) {
        if (outError)
            *outError = error;
        return Ref<MovieDef>();
    }
    def->path_ = path;
    const size_t slash = path.rfind('/');
    // The slash stays on the folder: "ui/hud/main" gives "ui/hud/", and a bare name gives an empty
    // folder.
    def->folder_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    def->states_ = states_;
    // Needs path_, folder_ and states_, so it comes after all three are set.
    def->LoadExports();
    return def;
}

// ---------------------------------------------------------------- movie instances

namespace {
// The objects grow by at least this much between two cycle collections.
constexpr size_t kCollectStep = 1u << 20;
// Clip loads a movie may have waiting for the next frame.
constexpr size_t kMaxPendingLoads = 64;
}  // namespace

// The order counts: states_ must be set before BuildNode, which translates texts, and the tree
// must exist before the script host is opened on this movie. On false the movie is unusable and
// the caller drops it.
bool Movie::Initialise(const MovieDef& def, const MemoryParams& params)
{
    def_ = Ref<MovieDef>(const_cast<MovieDef*>(&def));
    states_ = def.states_;
    global_ = Ref<Object>(new Object(this));
    BuiltinHandler* handlers = Handlers();
    for (size_t i = 0; i < static_cast<size_t>(Builtin::Count); ++i) {
        Ref<Object> fn(new NativeFunction(this, &handlers[i], nullptr));
        builtins_.emplace(kBuiltins[i].name, Value(fn.Get()));
    }
    root_ = BuildNode(def.Desc().root, def_);
    // The root is addressed as _root and not by name, and RunFirstFrames leaves an empty name out
    // of the script's label.
    root_->name_.clear();
    root_->url = def.GetFileURL();
    // The root node's own script comes first and the movie's script after it, on a new line. Both
    // run as one chunk in the first frame.
    if (!def.Desc().script.empty())
        root_->pendingScript += (root_->pendingScript.empty() ? "" : "\n") + def.Desc().script;
    // Until a viewport is set, it matches the stage size.
    viewport_.bufferWidth = viewport_.width = static_cast<int32_t>(def.Desc().stageWidth);
    viewport_.bufferHeight = viewport_.height = static_cast<int32_t>(def.Desc().stageHeight);
    memoryLimit_ = params.scriptMemoryLimit;
    collectAt_ = objectBytes_ + kCollectStep;
    script_ = Ref<ScriptHost>(new ScriptHost());
    Allocator& allocator = states_->allocator ? *states_->allocator : DefaultAllocator();
    if (!script_->Open(*this, allocator, params.scriptMemoryLimit, states_->scriptLimits)) {
        GetLog().LogMessage(LogLevel::Error, def.GetFileURL() + ": not enough memory for the movie's scripts");
        return false;
    }
    return true;
}

// Script and listener references go first, then the objects are taken apart in separate passes.
// Each pass needs the one before it to be complete.
Movie::~Movie()
{
    pendingLoads_.clear();
    awaitingInit_.clear();
    intervals_.clear();
    sticky_.clear();
    pressed_ = Ref<DisplayObject>();
    captured_.items.clear();
    if (script_)
        script_->Close();
    // Break every cycle scripts may have made between objects of this movie.
    std::vector<Object*> live(live_.begin(), live_.end());
    // Holding each object through the passes means clearing one cannot destroy another that is
    // still ahead in the list.
    for (Object* o : live)
        o->AddRef();
    for (Object* o : live)
        o->ClearReferences();
    // With no owner, the destructors that run below do not call back into this movie, for instance
    // through Bury.
    for (Object* o : live)
        o->owner_ = nullptr;
    live_.clear();
    builtins_.clear();
    root_ = Ref<DisplayObject>();
    global_ = Ref<Object>();
    for (Object* o : live)
        o->Release();
}

// Releases values without recursion. A destructor that runs in the loop may call Bury again; that
// inner call only queues its values and returns, and the outer loop releases them. A chain of a
// thousand clips thus needs no deeper stack than a chain of two.
void Movie::Bury(std::vector<Value>&& values)
{
    for (Value& v : values)
        if (v.IsManaged())
            graveyard_.push_back(std::move(v));
    values.clear();
    if (draining_)
        return;
    draining_ = true;
    while (!graveyard_.empty()) {
        Value v = std::move(graveyard_.back());
        graveyard_.pop_back();
        // v goes here; what it held lands in the graveyard, not on the stack.
    }
    draining_ = false;
}

size_t Movie::MemoryInUse() const { return objectBytes_ + (script_ ? script_->MemoryInUse() : 0); }

// A limit of 0 means no limit. Use is compared with the limit before subtracting, so the unsigned
// difference cannot wrap: with a limit of 1000 and 900 in use, 100 more fit and 101 do not.
bool Movie::HasMemoryFor(size_t more) const
{
    return memoryLimit_ == 0 || (MemoryInUse() <= memoryLimit_ && more <= memoryLimit_ - MemoryInUse());
}

bool Movie::ScriptsStopped() const { return script_ && script_->Stopped(); }

uint64_t Movie::ScriptStepsRun() const { return script_ ? script_->StepsRun() : 0; }

// Frees objects that only refer to one another. While a script runs it does nothing, because the
// script may hold objects in ways the counts do not show as members.
void Movie::CollectCycles()
{
    if (script_ && script_->Running())
        return;
    // Dead script proxies drop their references first.
    if (script_)
        script_->CollectGarbage();
    // Trial deletion: take away the references the movie's objects hold to
    // one another; what still has references left is held from outside and
    // lives, with everything it reaches. The rest only keep each other.
    gcObjects_.assign(live_.begin(), live_.end());
    // For example, A and B refer to each other and something outside holds A. The counts start at
    // 2 and 1 and drop to 1 and 0. A is kept as a starting point, and B is then reached through A.
    // Without the outside reference both drop to 0 and are collected.
    for (Object* o : gcObjects_) {
        o->gcRefs_ = o->RefCount();
        o->gcReached_ = false;
    }
    for (Object* o : gcObjects_)
        o->VisitReferences(
            [](Object* target, void* self) {
                // References to objects of another movie are not subtracted, as those objects are
                // not part of this count.
                if (target->owner_ == self)
                    --target->gcRefs_;
            },
            this);
    gcWork_.clear();
    for (Object* o : gcObjects_)
        if (o->gcRefs_ > 0) {
            o->gcReached_ = true;
            gcWork_.push_back(o);
        }
    struct Walk {
        Movie* movie;
        std::vector<Object*>* work;
    } walk{this, &gcWork_};
    // An explicit work list is used here instead of recursion, so long chains of objects cannot
    // exhaust the stack.
    while (!gcWork_.empty()) {
        Object* o = gcWork_.back();
        gcWork_.pop_back();
        o->VisitReferences(
            [](Object* target, void* context) {
                auto* w = static_cast<Walk*>(context);
                if (target->owner_ == w->movie && !target->gcReached_) {
                    target->gcReached_ = true;
                    w->work->push_back(target);
                }
            },
            &walk);
    }
    // Compacts the unreached objects to the front of the same list. The write position cannot
    // overtake the read position, so no entry is lost.
    size_t garbage = 0;
    for (Object* o : gcObjects_)
        if (!o->gcReached_)
            gcObjects_[garbage++] = o;
    gcObjects_.resize(garbage);
    // Hold each one while the cycles are cut, so none goes mid-way.
    for (Object* o : gcObjects_)
        o->AddRef();
    for (Object* o : gcObjects_)
        o->ClearReferences();
    for (Object* o : gcObjects_)
        o->Release();
    gcObjects_.clear();
    // The next collection waits until the objects have doubled, or grown by kCollectStep if that
    // is more. With 3 MiB left it comes at 6 MiB, so the cost stays in proportion to what was
    // allocated.
    collectAt_ = objectBytes_ + std::max(objectBytes_, kCollectStep);
}

Log& Movie::GetLog() const { return states_ && states_->log ? *states_->log : DefaultLog(); }

void Movie::Trace(LogLevel level, std::string_view text) const { GetLog().LogMessage(level, text); }

// Text that starts with TXT_ is a key for the translator. Other text, a movie without a
// translator, and a key the translator does not know all give the text back unchanged.
std::string Movie::TranslateText(const std::string& text) const
{
    if (!states_->translator || text.compare(0, 4, "TXT_") != 0)
        return text;
    std::u32string key = Utf8ToUtf32(text);
    if (states_->translator->Capabilities() & kTranslatorStripTrailingNewLines)
        while (!key.empty() && (key.back() == U'\n' || key.back() == U'\r'))
            key.pop_back();
    std::u32string out;
    if (!states_->translator->Translate(key, &out))
        return text;
    return Utf32ToUtf8(out);
}

// Nodes built as children carry no definition of their own, so the nearest ancestor with one
// decides. This is how content brought in by loadClip resolves its library, exports and folder
// against its own file.
const MovieDef& Movie::DefFor(const DisplayObject& node) const
{
    for (const DisplayObject* n = &node; n; n = n->Parent())
        if (n->sourceDef)
            return *n->sourceDef;
    return *def_;
}

// A name is given out only for the kind it was listed with: "push" on a display object is
// undefined.
Value Movie::BuiltinMethod(std::string_view name, Object::Kind kind) const
{
    const auto it = builtins_.find(name);
    if (it == builtins_.end())
        return Value();
    for (const BuiltinInfo& b : kBuiltins)
        if (name == b.name)
            return b.on == kind ? it->second : Value();
    return Value();
}

// Array gives a real array. Any other name becomes the class name of a plain object, with
// MovieClipLoader also getting an empty listener list and its three methods.
Value Movie::CreateObject(std::string_view className)
{
    if (className == "Array")
        return CreateArray();
    Ref<Object> o(new Object(this));
    o->SetClassName(std::string(className));
    if (className == "MovieClipLoader") {
        o->SetMember("_listeners", CreateArray());
        for (const char* m : {"addListener", "removeListener", "loadClip"})
            o->SetMember(m, builtins_.find(std::string_view(m))->second);
    }
    return Value(o.Get());
}

Value Movie::CreateArray()
{
    Ref<Object> a(new Array(this));
    return Value(a.Get());
}

Value Movie::CreateFunction(FunctionHandler* handler, void* userData)
{
    if (!handler)
        return Value();
    Ref<Object> f(new NativeFunction(this, handler, userData));
    return Value(f.Get());
}

// Checks the depth before adding, so a refused clip comes back as undefined. A child that already
// has this name is replaced by AddChild.
Value Movie::CreateClip(DisplayObject& parent, std::string_view name)
{
    Ref<DisplayObject> clip(new DisplayObject(this, NodeType::Clip, std::string(name)));
    if (!parent.CanAdopt(*clip))
        return Value();
    parent.AddChild(clip);
    return Value(static_cast<Object*>(clip.Get()));
}

// Builds fresh objects and arrays on each call, so two clips made from one template do not share
// them.
Value Movie::FromLiteral(const LiteralValue& l)
{
    switch (l.kind) {
    case LiteralValue::Kind::Null: return Value::Null();
    case LiteralValue::Kind::Bool: return Value(l.b);
    case LiteralValue::Kind::Int: return Value(l.i);
    case LiteralValue::Kind::Number: return Value(l.d);
    case LiteralValue::Kind::String: return Value(l.s);
    case LiteralValue::Kind::Object: {
        Value o = CreateObject("Object");
        for (const auto& [k, v] : l.members)
            o.SetMember(k, FromLiteral(v));
        return o;
    }
    case LiteralValue::Kind::Array: {
        Value a = CreateArray();
        for (const LiteralValue& e : l.elements)
            a.PushBack(FromLiteral(e));
        return a;
    }
    }
    return Value();
}

// Creates a node and its subtree from a description that stays untouched and can be reused.
// Scripts are not run here: they wait in pendingScript until RunFirstFrames reaches the node in
// the tree.
Ref<DisplayObject> Movie::BuildNode(const NodeDesc& d, const Ref<MovieDef>& def)
{
    Ref<DisplayObject> n(new DisplayObject(this, d.type, d.name));
    n->x = d.x;
    n->y = d.y;
    n->w = d.w;
    n->h = d.h;
    n->xscale = n->yscale = d.scale;
    n->rotation = d.rotation;
    n->alpha = d.alpha;
    n->visible = d.visible;
    n->colour = d.colour;
    n->text = TranslateText(d.text);
    n->font = d.font;
    n->fontSize = d.fontSize;
    n->align = d.align;
    n->wrap = d.wrap;
    n->imageExport = d.imageExport;
    n->imageSrc = d.imageSrc;
    n->hasHit = d.hasHit;
    std::copy(std::begin(d.hit), std::end(d.hit), n->hit);
    n->frameCount = d.frameCount;
    n->labels = d.labels;
    n->keys = d.keys;
    n->pendingScript = d.script;
    n->sourceDef = def;
    // The call names the base class on purpose: members from the data are stored as they are, even
    // when they are called "_x" or "text", and do not go through the property handling above.
    for (const auto& [k, v] : d.members)
        n->Object::SetMember(k, FromLiteral(v));
    // Children get an empty definition and find this node's through DefFor.
    for (const NodeDesc& c : d.children)
        n->AddChild(BuildNode(c, Ref<MovieDef>()));
    return n;
}

// ---------------------------------------------------------------- variables and invokes

bool Movie::GetVariable(std::string_view path, Value* out) const
{
    // The path's dotted parts are walked in place (variables are read every
    // frame; a list of the parts would be made each time).
    Value cur(static_cast<Object*>(root_.Get()));
    size_t start = 0;
    // _root, _level0 and _global have their special meaning as the first part only. Since the walk
    // starts at the root, "_root.hud.score" and "hud.score" name the same thing.
    bool first = true;
    while (true) {
        const size_t dot = path.find('.', start);
        const std::string_view part = path.substr(start, dot == std::string_view::npos ? path.npos : dot - start);
        if (first && (part == "_root" || part == "_level0")) {
            // The root itself.
        } else if (first && part == "_global") {
            cur = Value(global_.Get());
        } else {
            // An empty part, as in "a..b" or an empty path, fails, and so does going on past a
            // value that is not an object.
            if (part.empty() || !cur.IsManaged())
                return false;
            Value next;
            if (!cur.GetObject()->GetMember(part, &next))
                return false;
            cur = std::move(next);
        }
        first = false;
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // out may be null when the caller only asks whether the path exists. On failure it is left
    // unchanged.
    if (out)
        *out = std::move(cur);
    return true;
}

bool Movie::SetVariable(std::string_view path, const Value& v, bool sticky)
{
    if (path.empty())
        return false;
    // A sticky value is remembered even if its path does not exist yet, so the call can return
    // false and still take effect once ApplySticky finds the parent. Setting the same path again
    // replaces the remembered value.
    if (sticky) {
        auto it = std::find_if(sticky_.begin(), sticky_.end(), [&](const auto& s) { return s.first == path; });
        if (it != sticky_.end())
            it->second = v;
        else
            sticky_.emplace_back(std::string(path), v);
    }
    const size_t dot = path.rfind('.');
    Value parent(static_cast<Object*>(root_.Get()));
    if (dot != std::string_view::npos && !GetVariable(path.substr(0, dot), &parent))
        return false;
    const std::string_view name = dot == std::string_view::npos ? path : path.substr(dot + 1);
    return parent.IsManaged() && parent.GetObject()->SetMember(name, v);
}

// The path's last part is the method and what precedes it is the object, with the root as default.
// The result is reset first, so a failed call leaves undefined.
bool Movie::Invoke(std::string_view path, std::span<const Value> args, Value* outResult)
{
    if (outResult)
        *outResult = Value();
    const size_t dot = path.rfind('.');
    Value object(static_cast<Object*>(root_.Get()));
    if (dot != std::string_view::npos && !GetVariable(path.substr(0, dot), &object))
        return false;
    const std::string_view name = dot == std::string_view::npos ? path : path.substr(dot + 1);
    return object.Invoke(name, args, outResult);
}

bool Movie::Invoke(const Value& object, std::string_view name, std::span<const Value> args, Value* outResult)
{
    return object.Invoke(name, args, outResult);
}

void Movie::ApplySticky()
{
    for (const auto& [path, v] : sticky_) {
        const size_t dot = path.rfind('.');
        Value parent(static_cast<Object*>(root_.Get()));
        if (dot != std::string::npos && !GetVariable(std::string_view(path).substr(0, dot), &parent))
            continue;
        const std::string name = dot == std::string::npos ? path : path.substr(dot + 1);
        // Only a missing member is filled in. A change a script has made since is kept, while a
        // clip that was built anew gets the value again.
        if (parent.IsManaged() && !parent.GetObject()->HasOwnMember(name))
            parent.GetObject()->SetMember(name, v);
    }
}

// ---------------------------------------------------------------- frames

float Movie::Advance(float dt, uint32_t catchUp, bool capture)
{
    // Runs the frames that are due and returns the seconds left until the next one. At 20 frames a
    // second, a dt of 0.17 makes 3 frames due; with a catch-up of 2, two run, 0.02 s stays over,
    // and 0.03 is returned.
    const double frameTime = 1.0 / def_->Desc().frameRate;
    if (!std::isfinite(dt) || dt < 0)
        dt = 0;
    // Every script entry of this advance shares one budget; a handler that
    // advances the movie again stays inside it.
    const bool outermost = advancing_++ == 0 && !script_->Running();
    if (outermost)
        script_->BeginFrame();
    // The first call runs one frame and does not count its dt, so time spent loading does not turn
    // into skipped frames.
    if (!started_) {
        started_ = true;
        RunFrame();
    } else {
        // Movie time moves by the full dt even when frames are dropped, so timers keep to real
        // time.
        time_ += dt;
        accumulator_ += dt;
        const double due = std::floor(accumulator_ / frameTime);
        const double run = std::min<double>(due, std::max<uint32_t>(catchUp, 1));
        accumulator_ -= due * frameTime;  // frames past the catch-up count are dropped
        for (int i = 0; i < static_cast<int>(run); ++i)
            RunFrame();
    }
    --advancing_;
    // Besides the growth threshold, passing three quarters of the memory limit also triggers a
    // collection.
    if (outermost) {
        script_->EndFrame();
        // A safe point: no script or handler runs, so only references held
        // from outside the objects keep them alive.
        if (objectBytes_ >= collectAt_ || (memoryLimit_ && MemoryInUse() > memoryLimit_ / 4 * 3))
            CollectCycles();
    }
    if (capture)
        Capture();
    return static_cast<float>(frameTime - accumulator_);
}

// The order inside a frame matters. Loads come first, so that new content has its first frame in
// this same pass. Handlers run before the playheads move, and first frames come after that, so a
// clip created by a handler is started without also being stepped.
void Movie::RunFrame()
{
    ++framesRun_;
    ProcessLoads();
    RunTimers();
    // Reused frame to frame; a handler that advances the movie again gets
    // its own list.
    std::vector<Ref<DisplayObject>> entering = std::move(entering_);
    entering.clear();
    CollectEnterFrame(*root_, entering);
    // The list holds references, so a handler may remove any clip. A clip removed by an earlier
    // handler still gets its call in this frame.
    for (const auto& node : entering)
        CallHandler(node.Get(), "onEnterFrame");
    entering.clear();
    entering_ = std::move(entering);
    StepFrames(*root_);
    RunFirstFrames(*root_);
    // The list is taken over before any listener runs, as a listener may advance the movie and
    // come back here.
    auto awaiting = std::move(awaitingInit_);
    awaitingInit_.clear();
    for (PendingLoad& load : awaiting) {
        // A target whose first frame has not run, for instance because it was removed from the
        // tree, is put back and checked again next frame.
        if (!load.target->firstFrameDone) {
            awaitingInit_.push_back(std::move(load));
            continue;
        }
        Value listeners;
        load.loader.GetMember("_listeners", &listeners);
        const Value target(static_cast<Object*>(load.target.Get()));
        for (uint32_t i = 0; i < listeners.GetArraySize(); ++i) {
            Value l;
            listeners.GetElement(i, &l);
            l.Invoke("onLoadInit", std::span<const Value>(&target, 1));
        }
    }
    ApplySticky();
}

// Collects parents before children. A node qualifies only after its first frame, so a handler set
// by a first-frame script starts with the next frame. The base-class lookup keeps a child clip
// with that name from being taken for a handler.
void Movie::CollectEnterFrame(DisplayObject& node, std::vector<Ref<DisplayObject>>& out)
{
    Value fn;
    if (node.firstFrameDone && node.Object::GetMember("onEnterFrame", &fn) && fn.IsFunction())
        out.emplace_back(&node);
    for (const auto& c : node.Children())
        CollectEnterFrame(*c, out);
}

void Movie::StepFrames(DisplayObject& node)
{
    if (node.firstFrameDone && node.playing && node.frameCount > 1) {
        // Frames count from 1 and wrap: with 10 frames, 3 goes to 4 and 10 goes to 10 % 10 + 1 =
        // 1.
        node.frame_ = node.frame_ % node.frameCount + 1;
        node.ApplyTweens();
    }
    // No script runs here, so the children cannot change under the walk.
    for (const auto& c : node.Children())
        StepFrames(*c);
}

// Starts nodes that have not run yet, parent before children, so a parent's script can prepare
// things its children's scripts use.
void Movie::RunFirstFrames(DisplayObject& node)
{
    Ref<DisplayObject> keep(&node);
    if (!node.firstFrameDone) {
        // Set before the script runs, so that a script which advances the movie does not start its
        // own node a second time.
        node.firstFrameDone = true;
        node.frame_ = 1;
        node.ApplyTweens();
        // An image that loadClip has already put on the node is kept and not loaded again.
        if (node.GetType() == NodeType::Image && !node.image)
            node.image = ImageFor(node);
        if (!node.pendingScript.empty()) {
            // The script is moved out first, so pendingScript is free to be filled again while the
            // chunk runs.
            const std::string script = std::move(node.pendingScript);
            node.pendingScript.clear();
            const std::string where =
                DefFor(node).GetFileURL() + (node.Name().empty() ? std::string() : "/" + node.Name());
            script_->RunChunk(script, where, Value(static_cast<Object*>(&node)));
        }
    }
    // A first frame's script may add or take away children, so the walk
    // goes over a copy of the list. The copies share one stack kept from
    // frame to frame (each level pushes its children and pops them again,
    // a walk begun by a script included); indices, not iterators, as a deeper
    // level may grow it.
    const size_t base = firstFrameWalk_.size();
    firstFrameWalk_.insert(firstFrameWalk_.end(), node.Children().begin(), node.Children().end());
    const size_t end = firstFrameWalk_.size();
    for (size_t i = base; i < end; ++i) {
        DisplayObject& c = *firstFrameWalk_[i];
        // A child removed or moved elsewhere by an earlier script is skipped. The list's reference
        // still keeps it alive.
        if (c.Parent() == &node)
            RunFirstFrames(c);
    }
    firstFrameWalk_.erase(firstFrameWalk_.begin() + static_cast<std::ptrdiff_t>(base), firstFrameWalk_.end());
}

// Returns the id for ClearInterval, or 0 when the function, the period or the number of intervals
// is refused. The negated comparison also refuses a NaN period.
int32_t Movie::AddInterval(const Value& function, double seconds, std::vector<Value> args)
{
    if (!function.IsFunction() || !(seconds > 0) || intervals_.size() >= 1024)
        return 0;
    size_t bytes = sizeof(Interval) + args.size() * sizeof(Value);
    for (const Value& a : args)
        bytes += ValueTextBytes(a);
    const int32_t id = nextInterval_++;
    // The byte count is stored with the interval, so ClearInterval gives back exactly what was
    // charged here.
    intervals_.push_back({id, function, std::move(args), seconds, time_ + seconds, bytes});
    AddObjectBytes(static_cast<std::ptrdiff_t>(bytes));
    return id;
}

bool Movie::ClearInterval(int32_t id)
{
    for (auto it = intervals_.begin(); it != intervals_.end(); ++it)
        if (it->id == id) {
            AddObjectBytes(-static_cast<std::ptrdiff_t>(it->bytes));
            intervals_.erase(it);
            return true;
        }
    return false;
}

// Fires each due interval once per frame at most. Ids are collected first because a callback may
// add or clear intervals, which would upset a direct walk over the list. One added by a callback
// waits for a later frame.
void Movie::RunTimers()
{
    std::vector<int32_t> due;
    // The small tolerance stops rounding in the summed time from delaying a timer by a whole
    // frame.
    for (const Interval& t : intervals_)
        if (t.next <= time_ + 1e-9)
            due.push_back(t.id);
    for (int32_t id : due) {
        auto it = std::find_if(intervals_.begin(), intervals_.end(), [&](const Interval& t) { return t.id == id; });
        if (it == intervals_.end())
            continue;  // cleared by an earlier timer
        // The next time is set before the call, so a callback that advances the movie does not
        // fire itself again. Missed ticks are dropped: with a period of 1, next at 5 and time at
        // 7.5, 6 is already past, so it becomes 8.5.
        it->next += it->period;
        if (it->next <= time_)
            it->next = time_ + it->period;
        // Copies, because the callback may clear its own interval or add others, either of which
        // would invalidate it.
        const Value fn = it->function;
        const std::vector<Value> args = it->args;
        fn.GetFunction()->Call(Value(), args, nullptr);
    }
}

// ---------------------------------------------------------------- loading clips

bool Movie::LoadClip(const Value& loader, std::string_view url, const Value& target)
{
    // The target may be a clip or a path to one. This only queues the load; the file is opened by
    // ProcessLoads at the start of the next frame, and true does not mean that it will succeed.
    Value t = target;
    if (target.IsString() && !GetVariable(target.GetString(), &t))
        t = Value();
    if (!t.IsDisplayObject() || url.empty() || url.size() > 1023) {
        Trace(LogLevel::Warning, "loadClip: no target clip for \"" + std::string(url.substr(0, 200)) + "\"");
        return false;
    }
    if (pendingLoads_.size() >= kMaxPendingLoads) {
        Trace(LogLevel::Warning, "loadClip: too many loads wait for the next frame");
        return false;
    }
    pendingLoads_.push_back({loader, std::string(url), Ref<DisplayObject>(t.GetDisplayObject())});
    return true;
}

void Movie::ProcessLoads()
{
    // The queue is emptied first, so a load requested by a listener waits for the next frame and
    // cannot keep this loop going.
    auto loads = std::move(pendingLoads_);
    pendingLoads_.clear();
    for (PendingLoad& load : loads) {
        DisplayObject& target = *load.target;
        const Value targetValue(static_cast<Object*>(&target));
        Value listeners;
        load.loader.GetMember("_listeners", &listeners);
        // The target clip is put in front of each event's own arguments.
        auto notify = [&](const char* event, std::vector<Value> args) {
            args.insert(args.begin(), targetValue);
            const Value list = listeners;  // a handler may change the listeners
            for (uint32_t i = 0; i < list.GetArraySize(); ++i) {
                Value l;
                list.GetElement(i, &l);
                l.Invoke(event, args);
            }
        };
        UrlBuilder& builder = states_->urlBuilder ? *states_->urlBuilder : DefaultUrlBuilder();
        std::string path;
        // The name is resolved against the folder of the file the target currently belongs to,
        // before the load replaces that definition.
        UrlLocation where{load.url, DefFor(target).Folder()};
        std::unique_ptr<File> file;
        if (builder.BuildURL(where, &path))
            file = (states_->fileOpener ? *states_->fileOpener : DefaultFileOpener()).OpenFile(path);
        // A name the resolver refuses, a file that is missing, not a plain
        // file or too large all look the same to the movie, so a script
        // cannot probe what lies outside its folder.
        const bool image = IsImagePath(path);
        if (file && file->IsValid() && !image && file->GetLength() > static_cast<int64_t>(kMaxMovieFileBytes))
            file.reset();
        if (!file || !file->IsValid()) {
            Trace(LogLevel::Error, "loadClip: cannot open \"" + load.url + "\"");
            notify("onLoadError", {Value("URLNotFound")});
            continue;
        }
        const int64_t length = file->GetLength();
        Ref<MovieDef> def;
        std::shared_ptr<const ImageResource> loadedImage;
        std::string error;
        if (image) {
            // Images go to the first handler that claims their bytes.
            std::shared_ptr<Image> decoded = LoadImage(*file, states_->imageHandlers, &error);
            if (decoded)
                loadedImage = std::make_shared<ImageResource>(std::move(decoded));
        } else if (length >= 0 && length <= static_cast<int64_t>(kMaxMovieFileBytes)) {
            std::string bytes(static_cast<size_t>(length), '\0');
            int64_t got = 0;
            while (got < length) {
                const int32_t n = file->Read(reinterpret_cast<uint8_t*>(bytes.data()) + got,
                                             static_cast<int32_t>(length - got));
                if (n <= 0)
                    break;
                got += n;
            }
            if (got != length) {
                error = path + ": could not be read whole";
            } else {
                def = Ref<MovieDef>(new MovieDef());
                // The reader's reason may quote the file; the log names the
                // file only.
                if (ReadMovieDesc(bytes, path, &def->desc_, nullptr)) {
                    def->path_ = path;
                    const size_t slash = path.rfind('/');
                    def->folder_ = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
                    def->states_ = states_;
                    def->LoadExports();
                } else {
                    def = Ref<MovieDef>();
                    error = path + ": not a movie file";
                }
            }
        } else {
            error = path + ": the file is larger than 1 MiB";
        }
        file->Close();
        // Failures leave the loop before the target is touched, so a clip whose load fails keeps
        // its old content.
        if (!error.empty()) {
            Trace(LogLevel::Error, "loadClip: " + error);
            notify("onLoadError", {Value("LoadNeverCompleted")});
            continue;
        }
        // The file has been read whole by now, so start and progress follow one another directly
        // and progress reports the full length for both numbers.
        notify("onLoadStart", {});
        notify("onLoadProgress", {Value(length), Value(length)});
        // The target keeps its name, place and transform; its content goes.
        auto old = target.Children();
        // The walk goes over a copy, since RemoveChild edits the target's own list.
        for (const auto& c : old)
            target.RemoveChild(c.Get());
        while (!target.Members().empty())
            target.DeleteMember(target.Members().front().first);
        target.url = path;
        target.labels.clear();
        target.keys.clear();
        target.frameCount = 1;
        target.frame_ = 1;
        target.playing = true;
        if (def) {
            const NodeDesc& root = def->Desc().root;
            // From here on DefFor finds the loaded file for the target and for the children built
            // below it.
            target.sourceDef = def;
            target.w = root.w;
            target.h = root.h;
            target.frameCount = root.frameCount;
            target.labels = root.labels;
            target.keys = root.keys;
            for (const auto& [k, v] : root.members)
                target.Object::SetMember(k, FromLiteral(v));
            for (const NodeDesc& c : root.children)
                target.AddChild(BuildNode(c, Ref<MovieDef>()));
            target.pendingScript = root.script;
            if (!def->Desc().script.empty())
                target.pendingScript += (target.pendingScript.empty() ? "" : "\n") + def->Desc().script;
        } else {
            // An image file becomes one child node of the image's size. Its decoded image is
            // attached directly, so RunFirstFrames has nothing to load.
            NodeDesc image;
            image.type = NodeType::Image;
            image.name = "image";
            image.imageSrc = path;
            image.w = loadedImage->width;
            image.h = loadedImage->height;
            Ref<DisplayObject> node = BuildNode(image, Ref<MovieDef>());
            node->image = loadedImage;
            target.AddChild(node);
        }
        // Makes RunFirstFrames treat the target as new later in this frame and run the loaded
        // script. onLoadInit waits for that, whereas onLoadComplete is sent before any of the new
        // scripts have run.
        target.firstFrameDone = false;
        notify("onLoadComplete", {Value(int32_t{200})});
        awaitingInit_.push_back(std::move(load));
    }
}

// ---------------------------------------------------------------- drawing and input

void Movie::ViewportToStage(float px, float py, double* outX, double* outY) const
{
    // Turns viewport pixels into stage units, NaN when a scale is zero. ShowAll fits the stage
    // with one factor and centres it: a 1280x720 stage in a 1920x1200 viewport gives k = 1.5 and
    // bars of 60 above and below, so pixel (960, 660) becomes (640, 400).
    const MovieDesc& d = def_->Desc();
    double kx = viewport_.scale * viewport_.aspectRatio, ky = viewport_.scale;
    double ox = viewport_.left, oy = viewport_.top;
    if (d.scaleMode == ScaleMode::ShowAll && viewport_.width > 0 && viewport_.height > 0) {
        const double k = std::min(viewport_.width / d.stageWidth, viewport_.height / d.stageHeight) * viewport_.scale;
        kx = ky = k;
        ox += (viewport_.width - d.stageWidth * k) / 2;
        oy += (viewport_.height - d.stageHeight * k) / 2;
    }
    if (!(std::fabs(kx) > 1e-12) || !(std::fabs(ky) > 1e-12)) {
        *outX = *outY = NAN;
        return;
    }
    *outX = (px - ox) / kx;
    *outY = (py - oy) / ky;
}

namespace {

// An explicit hit rectangle, given as left, top, width and height, takes the place of the node's
// own box. Edges count as inside in both cases.
bool ContainsLocal(const DisplayObject& n, double lx, double ly)
{
    if (n.hasHit)
        return lx >= n.hit[0] && ly >= n.hit[1] && lx <= n.hit[0] + n.hit[2] && ly <= n.hit[1] + n.hit[3];
    return lx >= 0 && ly >= 0 && lx <= n.w && ly <= n.h && n.w > 0 && n.h > 0;
}

// Visits children last to first, the reverse of the drawing order, so the topmost shape wins.
// hitTestDisable takes out the whole subtree. Clips are not hit themselves, only what they
// contain, and alpha plays no part.
DisplayObject* HitVisit(DisplayObject& node, const Matrix2D& parent, double sx, double sy, HitTestType type)
{
    if ((type == HitTestType::ShapesNoInvisible && !node.visible) || node.hitTestDisable)
        return nullptr;
    const Matrix2D m = parent * node.LocalMatrix();
    const auto& children = node.Children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (DisplayObject* hit = HitVisit(**it, m, sx, sy, type))
            return hit;
    if (node.GetType() == NodeType::Clip)
        return nullptr;
    Matrix2D inv;
    // A node scaled to nothing has no inverse and cannot be hit.
    if (!m.Invert(&inv))
        return nullptr;
    double lx, ly;
    inv.Apply(sx, sy, &lx, &ly);
    return ContainsLocal(node, lx, ly) ? &node : nullptr;
}

}  // namespace

DisplayObject* Movie::HitShape(double sx, double sy, HitTestType type) const
{
    // Catches the NaN that ViewportToStage gives for a zero scale.
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return nullptr;
    return HitVisit(*root_, Matrix2D(), sx, sy, type);
}

int32_t Movie::HitTest(float x, float y, HitTestType type) const
{
    double sx, sy;
    ViewportToStage(x, y, &sx, &sy);
    return HitShape(sx, sy, type) ? 1 : 0;
}

bool Movie::CallHandler(DisplayObject* node, const char* name, std::span<const Value> args)
{
    return Value(static_cast<Object*>(node)).Invoke(name, args);
}

// Returns true when the movie takes the event, so the caller can keep it from whatever lies
// beneath. A movie that is hidden or has input switched off takes none.
bool Movie::HandleEvent(const InputEvent& e)
{
    if (!inputEnabled_ || !visible_)
        return false;
    double sx, sy;
    ViewportToStage(e.x, e.y, &sx, &sy);
    // Held by reference, because a handler may remove the node that was hit.
    Ref<DisplayObject> hit(HitShape(sx, sy, HitTestType::ShapesNoInvisible));
    // Climbs from the hit shape to the nearest ancestor that stores one of these functions, so a
    // button clip reacts when any shape inside it is touched.
    auto handlerOf = [&](std::initializer_list<const char*> names) -> DisplayObject* {
        for (DisplayObject* n = hit.Get(); n; n = n->Parent())
            for (const char* name : names) {
                Value fn;
                if (n->Object::GetMember(name, &fn) && fn.IsFunction())
                    return n;
            }
        return nullptr;
    };
    switch (e.kind) {
    case InputEvent::Kind::MouseDown: {
        // Having any of the three handlers makes a node the press target. One with just onRelease
        // still has to be remembered here so that the release reaches it.
        Ref<DisplayObject> target(handlerOf({"onPress", "onRelease", "onReleaseOutside"}));
        if (!target)
            return false;
        pressed_ = target;
        // The press point goes with it in the screen's pixels, as the
        // event came: a handler that hands it on to the game needs where
        // the finger went down, not the stage.
        const Value args[] = {Value(static_cast<double>(e.x)), Value(static_cast<double>(e.y))};
        CallHandler(target.Get(), "onPress", args);
        return true;
    }
    case InputEvent::Kind::MouseUp: {
        // Without a press to finish, the release calls no handler; the result only says whether
        // something that reacts to releases lies under the point.
        if (!pressed_)
            return handlerOf({"onRelease"}) != nullptr;
        // pressed_ is emptied before the handler runs, so a handler that feeds in further events
        // starts from a clean state.
        Ref<DisplayObject> pressed = std::move(pressed_);
        pressed_ = Ref<DisplayObject>();
        // The release counts as inside when the shape under the point is the pressed node or
        // anything below it in the tree.
        bool over = false;
        for (DisplayObject* n = hit.Get(); n && !over; n = n->Parent())
            over = n == pressed.Get();
        CallHandler(pressed.Get(), over ? "onRelease" : "onReleaseOutside");
        return true;
    }
    case InputEvent::Kind::Tap: {
        Ref<DisplayObject> target(handlerOf({"onGesture"}));
        if (!target)
            return false;
        // Unlike onPress, the gesture receives its point in stage units.
        const Value args[] = {Value("tap"), Value(sx), Value(sy)};
        CallHandler(target.Get(), "onGesture", args);
        return true;
    }
    case InputEvent::Kind::MouseMove: return static_cast<bool>(hit);
    }
    return false;
}

// The flag on any ancestor is enough. The answer holds between press and release, since pressed_
// is empty outside that time.
bool Movie::PressGoesThrough() const
{
    for (const DisplayObject* n = pressed_.Get(); n; n = n->Parent())
        if (n->touchThrough)
            return true;
    return false;
}

// Copies what is to be drawn out of the tree, so that Display needs only this list and later
// script changes do not show until the next capture. A hidden movie captures no items.
void Movie::Capture()
{
    // The last frame's items are written over in place: their strings keep
    // their buffers, so a frame like the last captures without allocating.
    capturedCount_ = 0;
    captured_.viewport = viewport_;
    captured_.frame.width = viewport_.bufferWidth;
    captured_.frame.height = viewport_.bufferHeight;
    captured_.frame.renderTexture = (viewport_.flags & kViewportRenderTexture) != 0;
    captured_.frame.backgroundAlpha = backgroundAlpha_;
    if (visible_)
        CaptureNode(*root_, Matrix2D(), 1.0);
    // Cuts off items left over from a longer previous frame.
    captured_.items.resize(capturedCount_);
}

// Adds the node before its children, so children are drawn over it. An invisible node leaves out
// its whole subtree, and alpha multiplies on the way down.
void Movie::CaptureNode(const DisplayObject& node, const Matrix2D& parent, double alpha)
{
    if (!node.visible)
        return;
    alpha *= node.alpha;
    const Matrix2D m = parent * node.LocalMatrix();
    const NodeType type = node.GetType();
    if ((type == NodeType::Rect || type == NodeType::Image || type == NodeType::Text) && node.w > 0 && node.h > 0) {
        if (capturedCount_ == captured_.items.size())
            captured_.items.emplace_back();
        // The item may still hold last frame's data, so each field has to be written here,
        // including those its type does not use.
        DrawItem& item = captured_.items[capturedCount_++];
        item.type = type;
        const double local[4][2] = {{0, 0}, {node.w, 0}, {node.w, node.h}, {0, node.h}};
        // Stage to viewport: the inverse of ViewportToStage.
        const MovieDesc& d = def_->Desc();
        // Must stay in step with ViewportToStage, or touches would land beside what is drawn.
        double kx = viewport_.scale * viewport_.aspectRatio, ky = viewport_.scale;
        double ox = viewport_.left, oy = viewport_.top;
        if (d.scaleMode == ScaleMode::ShowAll && viewport_.width > 0 && viewport_.height > 0) {
            const double k =
                std::min(viewport_.width / d.stageWidth, viewport_.height / d.stageHeight) * viewport_.scale;
            kx = ky = k;
            ox += (viewport_.width - d.stageWidth * k) / 2;
            oy += (viewport_.height - d.stageHeight * k) / 2;
        }
        for (int i = 0; i < 4; ++i) {
            double sx, sy;
            m.Apply(local[i][0], local[i][1], &sx, &sy);
            double vx = ox + sx * kx, vy = oy + sy * ky;
            // For a render texture the picture is flipped vertically: with a buffer height of 720,
            // a y of 0 becomes 720.
            if (captured_.frame.renderTexture)
                vy = viewport_.bufferHeight - vy;
            item.corners[i] = {static_cast<float>(vx), static_cast<float>(vy), i == 1 || i == 2 ? 1.0f : 0.0f,
                               i >= 2 ? 1.0f : 0.0f};
        }
        // The colour's own alpha is scaled by the inherited one: 0x80 at an alpha of 0.5 gives 64.
        const uint32_t a = static_cast<uint32_t>(std::lround(((node.colour >> 24) & 0xFF) * alpha));
        item.argb = (node.colour & 0x00FFFFFF) | (std::min<uint32_t>(a, 255) << 24);
        item.text = node.text;
        item.font = node.font;
        // The glyphs scale with the box they wrap in: the text's own clip
        // transforms and the stage's fit to the viewport, along its lines'
        // height.
        item.fontSize = static_cast<float>(node.fontSize * std::hypot(m.c, m.d) * ky);
        item.align = static_cast<TextAlign>(node.align % 3);
        item.image = node.imageExport.empty() ? node.imageSrc : node.imageExport;
        item.imageResource = node.image;
    }
    for (const auto& c : node.Children())
        CaptureNode(*c, m, alpha);
}

// An export name is looked up in the node's definition and takes precedence over a source name.
// Source images are cached by folder and name, as the same name may mean different files in
// different folders.
std::shared_ptr<const ImageResource> Movie::ImageFor(const DisplayObject& node)
{
    const MovieDef& def = DefFor(node);
    if (!node.imageExport.empty())
        return def.GetImageResource(node.imageExport);
    if (node.imageSrc.empty())
        return nullptr;
    const std::string key = def.Folder() + "\n" + node.imageSrc;
    const auto it = images_.find(key);
    if (it != images_.end())
        return it->second;
    std::shared_ptr<const ImageResource> r = LoadImageFile(*states_, def.Folder(), node.imageSrc, GetLog());
    images_.emplace(key, r);  // a failure is remembered too: one message per name
    return r;
}

uint32_t Movie::TextureFor(const ImageResource& r, RenderBackend& backend) const
{
    // A texture is reused for the backend that made it. One with no backend recorded is accepted
    // for any. For a different backend the image is uploaded again, and a result of 0 is not kept
    // as final, so the next draw tries once more.
    if (r.texture && (!r.textureBackend || r.textureBackend == &backend))
        return r.texture;
    if (!r.image)
        return 0;
    ImageCreator& creator = states_->imageCreator ? *states_->imageCreator : DefaultImageCreator();
    r.texture = creator.CreateTexture(*r.image, backend);
    r.textureBackend = &backend;
    return r.texture;
}

// Draws the captured items in order without reading the tree, so it has no effect until a capture
// has been made.
void Movie::Display(RenderBackend& backend) const
{
    backend.BeginFrame(captured_.frame);
    const Viewport& v = captured_.viewport;
    if (v.scissorWidth > 0 && v.scissorHeight > 0)
        backend.SetScissor(v.scissorLeft, v.scissorTop, v.scissorWidth, v.scissorHeight);
    for (const DrawItem& item : captured_.items) {
        if (item.type == NodeType::Text)
            backend.DrawText(item.font, item.fontSize, item.text, item.corners, item.align, item.argb);
        else if (!item.imageResource)
            backend.DrawQuad(0, item.corners, item.argb);
        else {
            // The texture matrix maps the quad's 0..1 coordinates to the part of the texture to
            // show, so one texture can serve several images.
            const ImageResource& r = *item.imageResource;
            QuadVertex corners[4];
            for (int i = 0; i < 4; ++i) {
                double u, v;
                r.textureMatrix.Apply(item.corners[i].u, item.corners[i].v, &u, &v);
                corners[i] = {item.corners[i].x, item.corners[i].y, static_cast<float>(u), static_cast<float>(v)};
            }
            backend.DrawQuad(TextureFor(r, backend), corners, item.argb);
        }
    }
    backend.EndFrame();
}

}  // namespace platform::flashui
