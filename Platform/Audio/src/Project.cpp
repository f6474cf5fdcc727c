// Reads a sound project (JSON) into pool records, checking every field.
//
// {"project": "Game",
//  "banks": [{"name": "sfx", "load": "memory"|"stream"|"decompress"|0|1|2}],
//  "categories": [{"name": "SFX", "parent": "master", "volume": 1}],
//  "events": [{"path": "group/event", "category": "SFX",
//              "sounds": [{"bank": "sfx", "sample": "beep", "weight": 1}],
//              "pick": "random"|"sequential", "loop": false, "volume": 1, "pitch": 0,
//              "maxPlaybacks": 0, "onLimit": "stealOldest"|"stealQuietest"|"fail"|"failIfQuietest",
//              "3d": {"min": 1, "max": 100},
//              "parameters": [{"name": "speed", "min": 0, "max": 1, "value": 0}],
//              "curves": [{"param": "speed", "target": "volume"|"pitch", "points": [[0, 1], [1, 0]]}],
//              "lengthMs": 500}],
//  "music": {"parameters": [...], "cues": [{"name": "theme", "fadeIn": 0.5, "fadeOut": 0.5,
//            "layers": [{"bank": "music", "sample": "pads", "param": "intensity", "points": [[0, 0], [1, 1]]}]}]}}
#include "internal/Kit.h"
#include "internal/Util.h"

#include <yajl/yajl_tree.h>

#include <cmath>
#include <new>
#include <string>

namespace platform::audio {

namespace {

// Carries the caller's error buffer through the helpers. The message is formatted at once, so
// where may point into a record that is freed as soon as the parse unwinds.
struct Reader {
    char* error;
    size_t capacity;
    Result fail(const char* what, const char* where)
    {
        return Fail(error, capacity, "project: %s (%s)", what, where);
    }
};

// Yields null both for a missing key and for a value that is not an object, so callers need no
// type check of their own before asking for a required field. With a repeated key the first one
// wins.
yajl_val member(yajl_val object, const char* key)
{
    if (!YAJL_IS_OBJECT(object))
        return nullptr;
    for (size_t i = 0; i < object->u.object.len; ++i)
        if (std::strcmp(object->u.object.keys[i], key) == 0)
            return object->u.object.values[i];
    return nullptr;
}

// An absent optional key succeeds and leaves out as it was, which is why callers put the default
// there beforehand. A key that is present must hold a non-empty string, even when it is optional.
bool readText(yajl_val object, const char* key, char* out, size_t capacity, bool required)
{
    const yajl_val v = member(object, key);
    if (!v)
        return !required;
    if (!YAJL_IS_STRING(v) || !v->u.string[0])
        return false;
    return CopyName(out, capacity, v->u.string);
}

// Absence keeps the preset value, as in readText. Both limits are inclusive, and the test is made
// on the double before it is narrowed to float.
bool readNumber(yajl_val object, const char* key, float* out, float lo, float hi)
{
    const yajl_val v = member(object, key);
    if (!v)
        return true;
    // The flag shows that yajl could represent the number as a double; without it the d field must
    // not be used.
    if (!YAJL_IS_NUMBER(v) || !(v->u.number.flags & YAJL_NUMBER_DOUBLE_VALID))
        return false;
    const double d = v->u.number.d;
    if (!std::isfinite(d) || d < lo || d > hi)
        return false;
    *out = static_cast<float>(d);
    return true;
}

bool readBool(yajl_val object, const char* key, bool* out)
{
    const yajl_val v = member(object, key);
    if (!v)
        return true;
    if (YAJL_IS_TRUE(v))
        *out = true;
    else if (YAJL_IS_FALSE(v))
        *out = false;
    else
        return false;
    return true;
}

// Separates a missing array, which succeeds with a null out, from a wrong type or too many
// elements, which fail. An explicit JSON null counts as a wrong type. Callers size fixed arrays
// and pool requests by the limit enforced here.
bool arrayOf(yajl_val object, const char* key, yajl_val* out, size_t maxCount)
{
    const yajl_val v = member(object, key);
    *out = nullptr;
    if (!v)
        return true;
    if (!YAJL_IS_ARRAY(v) || v->u.array.len > maxCount)
        return false;
    *out = v;
    return true;
}

// Accepts the null that arrayOf leaves for a missing key, so loops over an optional list simply
// run zero times.
size_t lengthOf(yajl_val array) { return array ? array->u.array.len : 0; }

// Fills out from index 0 and sets the count after the last entry has passed. The list must come
// from arrayOf with a limit that fits out, since the loop runs for the full list length.
Result readParameters(Reader& r, yajl_val list, ParameterDef* out, int32_t* outCount, int32_t max, const char* where)
{
    for (size_t i = 0; i < lengthOf(list); ++i) {
        const yajl_val p = list->u.array.values[i];
        ParameterDef& d = out[i];
        if (!readText(p, "name", d.name, sizeof d.name, true))
            return r.fail("a parameter needs a name under 64 bytes", where);
        for (size_t j = 0; j < i; ++j)
            if (std::strcmp(out[j].name, d.name) == 0)
                return r.fail("duplicate parameter", d.name);
        // The order is tested after narrowing to float, so two limits that differ as doubles but
        // round to the same float are refused. Writing it as a negated less-than would also refuse
        // NaN.
        if (!readNumber(p, "min", &d.minimum, -1e6f, 1e6f) || !readNumber(p, "max", &d.maximum, -1e6f, 1e6f) ||
            !(d.minimum < d.maximum))
            return r.fail("parameter range must be finite with min < max", d.name);
        // The minimum is the default, set before the read because readNumber leaves it alone when
        // "value" is missing.
        d.initial = d.minimum;
        if (!readNumber(p, "value", &d.initial, d.minimum, d.maximum))
            return r.fail("parameter value outside its range", d.name);
    }
    (void)max;
    *outCount = static_cast<int32_t>(lengthOf(list));
    return Result::Ok;
}

// Stores up to kMaxCurvePoints pairs in the curve. A missing or empty "points" succeeds with a
// count of 0; readEvent turns that into an error, while the music layers accept it.
Result readPoints(Reader& r, yajl_val object, Curve* curve, const char* where)
{
    yajl_val points;
    if (!arrayOf(object, "points", &points, kMaxCurvePoints))
        return r.fail("curve points must be an array of at most 8 [x, y] pairs", where);
    for (size_t i = 0; i < lengthOf(points); ++i) {
        const yajl_val pair = points->u.array.values[i];
        if (!YAJL_IS_ARRAY(pair) || pair->u.array.len != 2)
            return r.fail("a curve point is [x, y]", where);
        float xy[2];
        for (int k = 0; k < 2; ++k) {
            const yajl_val n = pair->u.array.values[k];
            if (!YAJL_IS_NUMBER(n) || !(n->u.number.flags & YAJL_NUMBER_DOUBLE_VALID) ||
                !std::isfinite(n->u.number.d) || std::fabs(n->u.number.d) > 1e6)
                return r.fail("a curve point holds two finite numbers", where);
            xy[k] = static_cast<float>(n->u.number.d);
        }
        // Compared as stored floats, so neighbouring points have a real gap in x: [0, 1], [1, 0]
        // passes, and [0, 1], [0, 0] does not.
        if (i > 0 && !(xy[0] > curve->points[i - 1].x))
            return r.fail("curve points must rise in x", where);
        curve->points[i] = {xy[0], xy[1]};
    }
    curve->numPoints = static_cast<int32_t>(lengthOf(points));
    return Result::Ok;
}

// Serves both event sounds and music layers. The project's bank list must be complete beforehand,
// because the bank name is looked up there; the sample name is copied without being checked
// against any bank's content.
Result readSound(Reader& r, const ProjectDesc& project, yajl_val s, SoundRef* out, const char* where)
{
    if (!readText(s, "bank", out->bank, sizeof out->bank, true) ||
        !readText(s, "sample", out->sample, sizeof out->sample, true))
        return r.fail("a sound names its bank and its sample (names under 64 and 32 bytes)", where);
    bool known = false;
    for (int32_t b = 0; b < project.numBanks; ++b)
        known = known || std::strcmp(project.banks[b].name, out->bank) == 0;
    if (!known)
        return r.fail("a sound names a bank the project does not list", where);
    if (!readNumber(s, "weight", &out->weight, 0.0f, 1e6f))
        return r.fail("sound weight must be a number >= 0", where);
    return Result::Ok;
}

int32_t parameterIndex(const ParameterDef* list, int32_t count, const char* name)
{
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(list[i].name, name) == 0)
            return i;
    return -1;
}

// Fills one EventDef that the caller has already constructed, so optional fields keep their
// defaults. On failure it returns at once and leaves the sounds array attached to d, where
// FreeProject finds it.
Result readEvent(Reader& r, EventSystem::Impl& kit, const ProjectDesc& project, yajl_val e, EventDef* d)
{
    if (!readText(e, "path", d->path, sizeof d->path, true))
        return r.fail("an event needs a path under 128 bytes", "events");
    // From here on messages name the event by its path, which is why the path is read first.
    const char* where = d->path;
    char category[kNameCapacity] = "master";
    if (!readText(e, "category", category, sizeof category, false))
        return r.fail("category must be a name", where);
    // The category is stored as an index into the kit's list, so this project's own categories
    // must already have been added there.
    d->category = FindCategory(kit, category);
    if (d->category < 0)
        return r.fail("unknown category", where);
    yajl_val sounds;
    if (!arrayOf(e, "sounds", &sounds, kMaxEventSounds) || lengthOf(sounds) == 0)
        return r.fail("an event has 1 to 16 sounds", where);
    d->sounds = kit.pool.AllocateArray<SoundRef>(lengthOf(sounds));
    if (!d->sounds)
        return Result::OutOfMemory;
    d->numSounds = static_cast<int32_t>(lengthOf(sounds));
    for (int32_t i = 0; i < d->numSounds; ++i)
        if (Result res = readSound(r, project, sounds->u.array.values[i], &d->sounds[i], where); res != Result::Ok)
            return res;
    char pick[16] = "random";
    if (!readText(e, "pick", pick, sizeof pick, false) ||
        (std::strcmp(pick, "random") != 0 && std::strcmp(pick, "sequential") != 0))
        return r.fail("pick is \"random\" or \"sequential\"", where);
    // The text is known to be one of two words by now, so the first letter is enough to tell them
    // apart.
    d->pickRandom = pick[0] == 'r';
    float maxPlaybacks = 0.0f;
    float length = 0.0f;
    if (!readBool(e, "loop", &d->loop) || !readNumber(e, "volume", &d->volume, 0.0f, 16.0f) ||
        !readNumber(e, "pitch", &d->pitch, -4.0f, 4.0f) || !readNumber(e, "maxPlaybacks", &maxPlaybacks, 0.0f, 1024.0f) ||
        !readNumber(e, "lengthMs", &length, 0.0f, 3.6e6f))
        return r.fail("loop, volume (0..16), pitch (-4..4 octaves), maxPlaybacks (0..1024) or lengthMs is invalid",
                      where);
    // A fraction is refused rather than rounded: 2.5 has floor 2 and fails, while 2 passes.
    // lengthMs has no such check and is truncated, so 500.7 becomes 500.
    if (maxPlaybacks != std::floor(maxPlaybacks))
        return r.fail("maxPlaybacks must be whole", where);
    d->maxPlaybacks = static_cast<int32_t>(maxPlaybacks);
    d->lengthMs = static_cast<int32_t>(length);
    char onLimit[24] = "stealOldest";
    if (!readText(e, "onLimit", onLimit, sizeof onLimit, false))
        return r.fail("onLimit must be a name", where);
    // The index in this table is cast straight to OnLimit, so the order here must match the enum's
    // values. Reordering one without the other would silently change the behaviour of events.
    static const char* const kLimits[] = {"stealOldest", "stealQuietest", "fail", "failIfQuietest"};
    int32_t limit = -1;
    for (int32_t i = 0; i < 4; ++i)
        if (std::strcmp(onLimit, kLimits[i]) == 0)
            limit = i;
    if (limit < 0)
        return r.fail("onLimit is stealOldest, stealQuietest, fail or failIfQuietest", where);
    d->onLimit = static_cast<OnLimit>(limit);
    if (const yajl_val three = member(e, "3d")) {
        // Either distance may be left out and keeps the EventDef default; the comparison then
        // covers the resulting pair, so giving just a min above the default max is refused too.
        if (!YAJL_IS_OBJECT(three) || !readNumber(three, "min", &d->minDistance, 1e-3f, 1e6f) ||
            !readNumber(three, "max", &d->maxDistance, 1e-3f, 1e6f) || !(d->minDistance <= d->maxDistance))
            return r.fail("3d holds min and max distances, 0 < min <= max", where);
        d->is3d = true;
    }
    yajl_val parameters, curves;
    if (!arrayOf(e, "parameters", &parameters, kMaxEventParameters))
        return r.fail("at most 8 parameters", where);
    // Parameters come before curves because each curve stores the index of its parameter in this
    // list.
    if (Result res = readParameters(r, parameters, d->parameters, &d->numParameters, kMaxEventParameters, where);
        res != Result::Ok)
        return res;
    if (!arrayOf(e, "curves", &curves, kMaxEventCurves))
        return r.fail("at most 4 curves", where);
    for (size_t i = 0; i < lengthOf(curves); ++i) {
        const yajl_val c = curves->u.array.values[i];
        Curve& curve = d->curves[i];
        char param[kNameCapacity], target[16] = "volume";
        if (!readText(c, "param", param, sizeof param, true) ||
            (curve.parameter = parameterIndex(d->parameters, d->numParameters, param)) < 0)
            return r.fail("a curve names one of the event's parameters", where);
        if (!readText(c, "target", target, sizeof target, false) ||
            (std::strcmp(target, "volume") != 0 && std::strcmp(target, "pitch") != 0))
            return r.fail("a curve's target is volume or pitch", where);
        // Target 1 is pitch and 0 is volume; a curve that names no target gets volume from the
        // preset text.
        curve.target = target[0] == 'p' ? 1 : 0;
        if (Result res = readPoints(r, c, &curve, where); res != Result::Ok)
            return res;
        if (curve.numPoints == 0)
            return r.fail("a curve needs points", where);
    }
    d->numCurves = static_cast<int32_t>(lengthOf(curves));
    return Result::Ok;
}

// Works in two passes over a list that arrayOf has limited to kMaxCategories, which the local
// arrays rely on. The first pass checks names, parents and volumes and counts the new names; the
// second appends them to the kit. The kit must already hold "master", the default parent.
Result readCategories(Reader& r, EventSystem::Impl& kit, yajl_val list, int32_t* added)
{
    // Checked first, added after, so that a refused project adds nothing.
    char names[kMaxCategories][kNameCapacity];
    char parents[kMaxCategories][kNameCapacity];
    float volumes[kMaxCategories];
    const int32_t n = static_cast<int32_t>(lengthOf(list));
    int32_t fresh = 0;
    for (int32_t i = 0; i < n; ++i) {
        const yajl_val c = list->u.array.values[i];
        std::strcpy(parents[i], "master");
        volumes[i] = 1.0f;
        if (!readText(c, "name", names[i], kNameCapacity, true) ||
            !readText(c, "parent", parents[i], kNameCapacity, false) ||
            !readNumber(c, "volume", &volumes[i], 0.0f, 16.0f))
            return r.fail("a category has a name, an optional parent and a volume 0..16", "categories");
        // A parent may be in the kit already or stand earlier in this list. Together with the
        // refusal of a category as its own parent, this rules out cycles among the categories
        // added.
        bool parentKnown = FindCategory(kit, parents[i]) >= 0;
        for (int32_t j = 0; j < i; ++j) {
            if (std::strcmp(names[j], names[i]) == 0)
                return r.fail("duplicate category", names[i]);
            parentKnown = parentKnown || std::strcmp(names[j], parents[i]) == 0;
        }
        if (!parentKnown || std::strcmp(names[i], parents[i]) == 0)
            return r.fail("a category's parent must come before it", names[i]);
        // A name the kit already has is accepted but not counted, and the second pass skips it, so
        // its existing parent and volume stay in force.
        if (FindCategory(kit, names[i]) < 0)
            ++fresh;
    }
    // Just the new names take up room: with two listed categories, one of them known, a single
    // free slot is enough.
    if (kit.numCategories + fresh > kMaxCategories)
        return r.fail("too many categories", "categories");
    for (int32_t i = 0; i < n; ++i) {
        if (FindCategory(kit, names[i]) >= 0)
            continue;
        Category& c = kit.categories[kit.numCategories];
        c = Category{};
        std::strcpy(c.name, names[i]);
        // The parent is found because earlier entries are already counted in numCategories. The
        // new entry itself is not counted yet, so a parent's index is always lower than its
        // child's.
        c.parent = FindCategory(kit, parents[i]);
        c.volume = volumes[i];
        ++kit.numCategories;
    }
    *added = fresh;
    return Result::Ok;
}

}  // namespace

// Returns the index that events and child categories store, or -1. The search stops at
// numCategories, so records left behind by a rollback are not seen.
int32_t FindCategory(const EventSystem::Impl& kit, const char* name)
{
    for (int32_t i = 0; i < kit.numCategories; ++i)
        if (std::strcmp(kit.categories[i].name, name) == 0)
            return i;
    return -1;
}

// Also takes a half-built project: members not yet allocated are null, which the pool's Free
// ignores. It does not touch the categories that the project added to the kit.
void FreeProject(EventSystem::Impl& kit, ProjectDesc* project)
{
    if (!project)
        return;
    // The sounds arrays go first, since the pointers to them live inside the events block that is
    // freed next.
    if (project->events)
        for (int32_t i = 0; i < project->numEvents; ++i)
            kit.pool.Free(project->events[i].sounds);
    kit.pool.Free(project->events);
    kit.pool.Free(project->banks);
    kit.pool.Free(project->musicParameters);
    kit.pool.Free(project->cues);
    kit.pool.Free(project);
}

// Builds the project in the pool and hands it over through out on success; the caller then
// releases it with FreeProject. On failure the local guards below free the JSON tree and the
// records and take back added categories, so each early return needs no cleanup of its own and out
// stays unset.
Result ParseProject(EventSystem::Impl& kit, const void* data, size_t size, ProjectDesc** out, char* error,
                    size_t errorCapacity)
{
    Reader r{error, errorCapacity};
    if (!data || size == 0 || size > (64u << 20))
        return r.fail("empty or larger than 64 MB", "file");
    // The parser takes a C string, so a NUL would end the text early and the rest of the file
    // would be ignored.
    if (std::memchr(data, 0, size))
        return r.fail("holds a NUL byte", "file");
    // The copy supplies the terminating NUL, which the caller's buffer need not have.
    const std::string text(static_cast<const char*>(data), size);
    char parseError[256] = {};
    const yajl_val root = yajl_tree_parse(text.c_str(), parseError, sizeof parseError);
    if (!root) {
        // Line breaks in the parser's message become spaces, keeping the report on one line.
        for (char& c : parseError)
            if (c == '\n')
                c = ' ';
        return Fail(error, errorCapacity, "project: not JSON: %s", parseError);
    }
    // Releases the tree on every return below. Texts must be copied out of it, as readText does,
    // because no pointer into the tree outlives this function.
    struct Free {
        yajl_val v;
        ~Free() { yajl_tree_free(v); }
    } freeRoot{root};
    if (!YAJL_IS_OBJECT(root))
        return r.fail("the top level must be an object", "file");

    ProjectDesc* p = kit.pool.AllocateArray<ProjectDesc>(1);
    if (!p)
        return Result::OutOfMemory;
    new (p) ProjectDesc();
    // Owns the half-built project until p is cleared at the end. It is declared right after the
    // construction so that any later failure returns the memory to the pool.
    struct Guard {
        EventSystem::Impl& kit;
        ProjectDesc* p;
        ~Guard() { FreeProject(kit, p); }
    } guard{kit, p};

    if (!readText(root, "project", p->name, sizeof p->name, true))
        return r.fail("\"project\" must name the project in at most 256 bytes", "project");
    yajl_val banks, categories, events;
    if (!arrayOf(root, "banks", &banks, kMaxProjectBanks))
        return r.fail("\"banks\" must be an array of at most 64 banks", "banks");
    p->numBanks = static_cast<int32_t>(lengthOf(banks));
    // An empty list still asks for one record, so a null result means that the pool is exhausted
    // and not that there are no banks. Events and cues follow the same pattern.
    p->banks = kit.pool.AllocateArray<WaveBankInfo>(p->numBanks ? p->numBanks : 1);
    if (!p->banks)
        return Result::OutOfMemory;
    for (int32_t i = 0; i < p->numBanks; ++i) {
        const yajl_val b = banks->u.array.values[i];
        WaveBankInfo& info = p->banks[i];
        if (!readText(b, "name", info.name, sizeof info.name, true))
            return r.fail("a bank needs a name under 64 bytes", "banks");
        for (int32_t j = 0; j < i; ++j)
            if (std::strcmp(p->banks[j].name, info.name) == 0)
                return r.fail("duplicate bank", info.name);
        const yajl_val load = member(b, "load");
        // A missing "load" is treated as the text "memory" and gives 1; "stream" gives 0 and
        // "decompress" gives 2. An unknown word gives -1 and is refused below.
        if (!load || YAJL_IS_STRING(load)) {
            const char* t = load ? load->u.string : "memory";
            info.loadType = std::strcmp(t, "stream") == 0   ? 0
                            : std::strcmp(t, "memory") == 0 ? 1
                            : std::strcmp(t, "decompress") == 0 ? 2
                                                                : -1;
        } else if (YAJL_IS_INTEGER(load) && load->u.number.i >= 0 && load->u.number.i <= 255) {
            // Whole numbers pass through unchanged, including those from 3 to 255 that have no
            // word here.
            info.loadType = static_cast<int32_t>(load->u.number.i);
        } else {
            info.loadType = -1;
        }
        if (info.loadType < 0)
            return r.fail("a bank's load is stream, memory, decompress or a number 0..255", info.name);
    }
    // Events are read against the categories as they will be after this
    // project; the categories are added only when the whole project is good.
    const int32_t categoriesBefore = kit.numCategories;
    if (!arrayOf(root, "categories", &categories, kMaxCategories))
        return r.fail("\"categories\" must be an array of at most 64", "categories");
    // On failure nothing has been added, so the rollback can be set up after this call.
    // numCategories receives the number of new categories, not the length of the list.
    if (Result res = readCategories(r, kit, categories, &p->numCategories); res != Result::Ok)
        return res;
    struct CategoryUndo {
        EventSystem::Impl& kit;
        int32_t count;
        bool keep = false;
        // Lowering the count is enough to drop the additions, because they were appended at the
        // end and readCategories resets a slot before reusing it. With 3 categories before and 2
        // added, a later failure sets 5 back to 3.
        ~CategoryUndo()
        {
            if (!keep)
                kit.numCategories = count;
        }
    } undo{kit, categoriesBefore};

    if (!arrayOf(root, "events", &events, kMaxProjectEvents))
        return r.fail("\"events\" must be an array of at most 4096 events", "events");
    p->numEvents = static_cast<int32_t>(lengthOf(events));
    p->events = kit.pool.AllocateArray<EventDef>(p->numEvents ? p->numEvents : 1);
    if (!p->events)
        return Result::OutOfMemory;
    for (int32_t i = 0; i < p->numEvents; ++i) {
        // Pool memory holds no constructed object, so the default values that the optional fields
        // rely on come from this construction.
        new (&p->events[i]) EventDef();
        if (Result res = readEvent(r, kit, *p, events->u.array.values[i], &p->events[i]); res != Result::Ok)
            return res;
        // Compares with the earlier events alone, so each pair is tested once; at the limit of
        // 4096 events that makes about 8.4 million comparisons.
        for (int32_t j = 0; j < i; ++j)
            if (std::strcmp(p->events[j].path, p->events[i].path) == 0)
                return r.fail("duplicate event path", p->events[i].path);
    }

    // The section is optional; without it the project keeps the music members it was constructed
    // with.
    if (const yajl_val music = member(root, "music")) {
        if (!YAJL_IS_OBJECT(music))
            return r.fail("\"music\" must be an object", "music");
        yajl_val parameters, cues;
        if (!arrayOf(music, "parameters", &parameters, kMaxMusicParameters))
            return r.fail("at most 16 music parameters", "music");
        // Room for the maximum is taken whatever the list holds, and all slots are constructed, so
        // those beyond numMusicParameters have defined defaults.
        p->musicParameters = kit.pool.AllocateArray<ParameterDef>(kMaxMusicParameters);
        if (!p->musicParameters)
            return Result::OutOfMemory;
        for (int32_t i = 0; i < kMaxMusicParameters; ++i)
            new (&p->musicParameters[i]) ParameterDef();
        // Must run before the cues, whose layers look up their parameter by name in this list.
        if (Result res = readParameters(r, parameters, p->musicParameters, &p->numMusicParameters,
                                        kMaxMusicParameters, "music");
            res != Result::Ok)
            return res;
        if (!arrayOf(music, "cues", &cues, kMaxCues))
            return r.fail("at most 256 cues", "music");
        p->numCues = static_cast<int32_t>(lengthOf(cues));
        p->cues = kit.pool.AllocateArray<CueDef>(p->numCues ? p->numCues : 1);
        if (!p->cues)
            return Result::OutOfMemory;
        for (int32_t i = 0; i < p->numCues; ++i) {
            CueDef& cue = *new (&p->cues[i]) CueDef();
            const yajl_val c = cues->u.array.values[i];
            yajl_val layers;
            if (!readText(c, "name", cue.name, sizeof cue.name, true))
                return r.fail("a cue needs a name under 64 bytes", "music");
            if (!readNumber(c, "fadeIn", &cue.fadeIn, 0.0f, 60.0f) || !readNumber(c, "fadeOut", &cue.fadeOut, 0.0f, 60.0f))
                return r.fail("fades are 0..60 seconds", cue.name);
            if (!arrayOf(c, "layers", &layers, kMaxCueLayers) || lengthOf(layers) == 0)
                return r.fail("a cue has 1 to 4 layers", cue.name);
            cue.numLayers = static_cast<int32_t>(lengthOf(layers));
            for (int32_t k = 0; k < cue.numLayers; ++k) {
                const yajl_val l = layers->u.array.values[k];
                LayerDef& layer = cue.layers[k];
                // Layers use the same reader as event sounds, so the bank must be listed in the
                // project and a weight is accepted here as well.
                if (Result res = readSound(r, *p, l, &layer.sound, cue.name); res != Result::Ok)
                    return res;
                char param[kNameCapacity];
                // A layer without "param" keeps its default curve, and any "points" it has are not
                // read. Once the key is present, it must name a music parameter.
                if (member(l, "param")) {
                    if (!readText(l, "param", param, sizeof param, true) ||
                        (layer.curve.parameter = parameterIndex(p->musicParameters, p->numMusicParameters, param)) < 0)
                        return r.fail("a layer's param must be a music parameter", cue.name);
                    if (Result res = readPoints(r, l, &layer.curve, cue.name); res != Result::Ok)
                        return res;
                }
            }
        }
    }
    // Nothing after this can fail. Keeping the categories and clearing the guard's pointer belong
    // together: the destructors still run on return, but then change nothing, because FreeProject
    // ignores null.
    undo.keep = true;
    guard.p = nullptr;
    *out = p;
    return Result::Ok;
}

}  // namespace platform::audio
