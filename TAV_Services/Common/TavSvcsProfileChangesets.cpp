/*
 * Imports server-made edits of the game data, keeps them ordered by id and applies them to a
 * document exported from the game. Import copies new changesets into a pending list. ApplyPending
 * exports the game data, runs Apply on each pending changeset and hands the edited document back
 * to the game. Within Apply, each edit finds its target with ResolvePath and first records the old
 * value in a shared undo list, so a failure at a later step can restore the tree. The last applied
 * id moves forward only after the game has accepted the import.
 */
#include "TavSvcsProfileChangesets.h"

#include "TavDictionary.h"
#include "TavSvcsGameProfile.h"

#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads optional white space, an optional sign and decimal digits up to the
// first other character; nothing readable gives 0.
int64_t ReadDecimal(const char* text)
{
    // The text must not be null; the first character is read unconditionally.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // Accumulates unsigned, so an overlong number wraps around instead of causing signed overflow,
    // which is undefined. The negation below is unsigned for the same reason.
    uint64_t value = 0;
    while (*text >= '0' && *text <= '9')
        value = value * 10 + static_cast<uint64_t>(*text++ - '0');
    return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

// Leaves *out untouched when it answers false, so callers set it to 0 beforehand. A null changeset
// is accepted and counts as having no id.
bool ReadId(const TavDictionaryEntry* changeset, int64_t* out)
{
    const TavDictionaryEntry* id = changeset ? TavDictionaryEntry::GetEntry(changeset, "id", 1) : nullptr;
    if (!id)
        return false;
    if (id->type == kTavDictionaryInt) {
        *out = id->intValue;
        return true;
    }
    // The bound lies just under 2^63 (about 9.223e18), beyond which the cast to int64_t would be
    // undefined; infinities and NaN are excluded too. An id of 12.9 becomes 12.
    if (id->type == kTavDictionaryFloat && std::isfinite(id->floatValue) && std::fabs(id->floatValue) < 9.2e18f) {
        *out = static_cast<int64_t>(id->floatValue);
        return true;
    }
    return false;
}

// These names appear in the reported messages, and the `expected` strings in ApplyDelta and
// ApplyAbsolute use the same spelling. Keep the two in step.
const char* TypeName(const TavDictionaryEntry* entry)
{
    switch (entry->type) {
    case kTavDictionaryNull: return "json_null";
    case kTavDictionaryBool: return "json_boolean";
    case kTavDictionaryInt: return "json_integer";
    case kTavDictionaryFloat: return "json_real";
    case kTavDictionaryString: return "json_string";
    case kTavDictionaryArray: return "json_array";
    case kTavDictionaryObject: return "json_object";
    default: return "unknown";
    }
}

bool IsNumber(const TavDictionaryEntry* entry)
{
    return entry->type == kTavDictionaryInt || entry->type == kTavDictionaryFloat;
}

// The type of the child, not the look of the value text, decides how they are compared. Children
// that are booleans, nulls, arrays or objects never match.
bool ElementMatches(const TavDictionaryEntry* element, const std::string& name, const std::string& value)
{
    const TavDictionaryEntry* child = TavDictionaryEntry::GetEntry(element, name.c_str(), 1);
    if (!child)
        return false;
    switch (child->type) {
    case kTavDictionaryInt:
        // Both sides are cut to 32 bits, so a child holding 4294967297 (2^32 + 1) matches the
        // value "1".
        return static_cast<int32_t>(child->intValue) == static_cast<int32_t>(ReadDecimal(value.c_str()));
    case kTavDictionaryFloat:
        return std::fabs(static_cast<double>(child->floatValue) - std::strtod(value.c_str(), nullptr)) <= 0.0001;
    case kTavDictionaryString:
        return child->stringValue && std::strcmp(child->stringValue->CStr(), value.c_str()) == 0;
    default:
        return false;
    }
}

TavDictionaryEntry* SelectElement(TavDictionaryEntry* array, const std::string& selector)
{
    // Three characters are the least that leave something between the brackets, so inner[0] below
    // always exists; "[]" is refused here.
    if (selector.size() < 3 || selector.front() != '[' || selector.back() != ']')
        return nullptr;
    const std::string inner = selector.substr(1, selector.size() - 2);
    if (inner[0] != '@') {
        const int64_t index = ReadDecimal(inner.c_str());
        // Refuses "[-1]" and anything that would lose bits in the cast to uint32_t and so select a
        // different element.
        if (index < 0 || index > UINT32_MAX)
            return nullptr;
        return TavDictionaryEntry::GetEntryByIndex(array, static_cast<uint32_t>(index));
    }
    // Splits at the first '=', so the value may itself contain one. For "[@sku=gold]", inner is
    // "@sku=gold" and equals is 4, giving the name "sku" and the value "gold".
    const size_t equals = inner.find('=');
    if (equals == std::string::npos)
        return nullptr;
    const std::string name = inner.substr(1, equals - 1);
    const std::string value = inner.substr(equals + 1);
    for (TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(array, 0); element;
         element = TavDictionaryEntry::GetNext(element))
        if (ElementMatches(element, name, value))
            return element;
    return nullptr;
}

// One change as it was before: the target and its old value.
struct Undo {
    // Not owned. It points into the tree being edited, so the entry has to stay alive until the
    // rollback has run or the record is dropped.
    TavDictionaryEntry* target = nullptr;
    int32_t type = kTavDictionaryNull;
    uint8_t boolValue = 0;
    int64_t intValue = 0;
    float floatValue = 0.0f;
    TavStringT text;
    // Number of children before the edit. Appending is the one change made to arrays, so this
    // count is enough to undo it.
    uint32_t count = 0;
};

// Must be called before the target is changed. It fills the scalar fields whatever the type is;
// RollBack then uses the one that belongs to the recorded type.
Undo Remember(TavDictionaryEntry* target)
{
    Undo undo;
    undo.target = target;
    undo.type = target->type;
    undo.boolValue = target->boolValue;
    undo.intValue = target->intValue;
    undo.floatValue = target->floatValue;
    if (target->type == kTavDictionaryString && target->stringValue)
        undo.text = *target->stringValue;
    undo.count = target->children.GetCount();
    return undo;
}

void RollBack(std::vector<Undo>& undos)
{
    // Newest first matters when one target is edited twice. With 10 raised to 15 by a delta and
    // then set to 100, the records hold 10 and 15; going backwards restores 15 and then 10, while
    // going forwards would end at 15. It also restores edits inside an appended element before
    // that element is deleted.
    for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
        TavDictionaryEntry* target = it->target;
        switch (it->type) {
        case kTavDictionaryBool: target->boolValue = it->boolValue; break;
        case kTavDictionaryInt: target->intValue = it->intValue; break;
        case kTavDictionaryFloat: target->floatValue = it->floatValue; break;
        case kTavDictionaryString: TavDictionaryEntry::SetString(target, it->text); break;
        case kTavDictionaryArray:
            // Elements were appended at the end, so those from index count onward are the new
            // ones. With 3 recorded and 5 present, the entry at index 3 is deleted twice.
            while (target->children.GetCount() > it->count)
                TavDictionaryEntry::Delete(TavDictionaryEntry::GetEntryByIndex(target, it->count));
            break;
        default: break;
        }
    }
    undos.clear();
}

// The attribute makes the compiler check the arguments against the format string. It sits on a
// separate declaration because GCC does not accept it on a function definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // Cuts the message at 1023 characters and still terminates it, so a very long path in a
    // changeset shortens the report and nothing else.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

constexpr const char* kBadChangeset = "Bad profile changeset";

// Stops at the first member it cannot apply and leaves the earlier edits in the tree. The caller
// must pass `undos` to RollBack when this answers false.
bool ApplyDelta(TavDictionaryEntry* gamedata, const TavDictionaryEntry* delta, int64_t id, std::vector<Undo>& undos,
                const TavSvcsProfileChangesets::Reporter& reporter)
{
    for (const TavDictionaryEntry* member = TavDictionaryEntry::GetEntryByIndex(delta, 0); member;
         member = TavDictionaryEntry::GetNext(member)) {
        // The member's name is the whole path, as in "wallet.coins": 50. The target has to exist
        // already, since edits change entries and never create the one a path names.
        const char* name = member->name.CStr();
        TavDictionaryEntry* target = TavSvcsProfileChangesets::ResolvePath(gamedata, name);
        if (!target) {
            // The formatted string is a temporary that lives until this call returns, so a report
            // function must copy the detail if it wants to keep it.
            reporter(kBadChangeset,
                     Format("Invalid delta entry path for [%s] specified in changeset [%" PRId64 "]", name, id).c_str());
            return false;
        }
        const char* expected = nullptr;
        switch (target->type) {
        case kTavDictionaryInt:
            // The break leaves the switch with `expected` set, and the check after the switch
            // reports the mismatch. Nothing has been recorded or changed for this member at that
            // point.
            if (!IsNumber(member)) {
                expected = "json_integer";
                break;
            }
            undos.push_back(Remember(target));
            if (member->type == kTavDictionaryInt) {
                // Added as unsigned so that a sum beyond 64 bits wraps instead of being undefined
                // behaviour.
                target->intValue = static_cast<int64_t>(static_cast<uint64_t>(target->intValue) +
                                                        static_cast<uint64_t>(member->intValue));
            } else {
                const float amount = member->floatValue;
                // Truncates toward zero, so 2.9 adds 2 and -2.9 takes away 2. A float that int64_t
                // cannot hold adds 0, and the changeset carries on.
                const int64_t whole =
                    std::isfinite(amount) && std::fabs(amount) < 9.2e18f ? static_cast<int64_t>(amount) : 0;
                target->intValue = static_cast<int64_t>(static_cast<uint64_t>(target->intValue) +
                                                        static_cast<uint64_t>(whole));
            }
            break;
        case kTavDictionaryFloat:
            if (!IsNumber(member)) {
                expected = "json_real";
                break;
            }
            undos.push_back(Remember(target));
            target->floatValue += member->type == kTavDictionaryInt ? static_cast<float>(member->intValue)
                                                                    : member->floatValue;
            break;
        case kTavDictionaryArray:
            if (member->type != kTavDictionaryArray) {
                expected = "json_array";
                break;
            }
            // One record covers all the elements appended below, because it holds the count from
            // before the first of them.
            undos.push_back(Remember(target));
            for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(member, 0); element;
                 element = TavDictionaryEntry::GetNext(element))
                TavDictionaryEntry::AddCopy(target, element);
            break;
        // Booleans, strings, nulls and objects have no meaningful amount to add; a boolean or
        // string can be changed through "absolute" instead.
        default:
            reporter(kBadChangeset, Format("Cannot perform delta changes on profile entry [%s] of type [%s]", name,
                                           TypeName(target))
                                        .c_str());
            return false;
        }
        if (expected) {
            reporter(kBadChangeset, Format("Delta entry [%s] in profile changeset [%" PRId64 "] is a [%s]. Expecting [%s]",
                                           name, id, TypeName(member), expected)
                                        .c_str());
            return false;
        }
    }
    return true;
}

// Follows the same contract as ApplyDelta: it stops at the first bad member and relies on the
// caller to roll back. It adds to the same undo list, so one rollback covers both passes.
bool ApplyAbsolute(TavDictionaryEntry* gamedata, const TavDictionaryEntry* absolute, int64_t id,
                   std::vector<Undo>& undos, const TavSvcsProfileChangesets::Reporter& reporter)
{
    for (const TavDictionaryEntry* member = TavDictionaryEntry::GetEntryByIndex(absolute, 0); member;
         member = TavDictionaryEntry::GetNext(member)) {
        const char* name = member->name.CStr();
        TavDictionaryEntry* target = TavSvcsProfileChangesets::ResolvePath(gamedata, name);
        if (!target) {
            reporter(kBadChangeset, Format("Invalid absolute entry path for [%s] specified in changeset [%" PRId64 "]",
                                           name, id)
                                        .c_str());
            return false;
        }
        const char* expected = nullptr;
        switch (target->type) {
        // A boolean target takes only a boolean; a 0 or 1 is refused, whereas integer and float
        // targets accept either kind of number.
        case kTavDictionaryBool:
            if (member->type != kTavDictionaryBool) {
                expected = "json_boolean";
                break;
            }
            undos.push_back(Remember(target));
            target->boolValue = member->boolValue;
            break;
        case kTavDictionaryInt:
            if (!IsNumber(member)) {
                expected = "json_integer";
                break;
            }
            undos.push_back(Remember(target));
            // The whole 64-bit value: counters and times beyond 2^31 stay
            // intact.
            if (member->type == kTavDictionaryInt)
                target->intValue = member->intValue;
            else
                target->intValue = std::isfinite(member->floatValue) && std::fabs(member->floatValue) < 9.2e18f
                                       ? static_cast<int64_t>(member->floatValue)
                                       : 0;
            break;
        case kTavDictionaryFloat:
            if (!IsNumber(member)) {
                expected = "json_real";
                break;
            }
            undos.push_back(Remember(target));
            target->floatValue =
                member->type == kTavDictionaryInt ? static_cast<float>(member->intValue) : member->floatValue;
            break;
        case kTavDictionaryString:
            if (member->type != kTavDictionaryString) {
                expected = "json_string";
                break;
            }
            undos.push_back(Remember(target));
            // A string entry without text is written as an empty string, so SetString is not
            // handed a null.
            TavDictionaryEntry::SetString(target, member->stringValue ? member->stringValue->CStr() : "");
            break;
        // Arrays, objects and nulls cannot be replaced as a whole; arrays grow through "delta",
        // and members of an object are reached by a longer path.
        default:
            reporter(kBadChangeset, Format("Cannot perform absolute changes on profile entry [%s] of type [%s]", name,
                                           TypeName(target))
                                        .c_str());
            return false;
        }
        if (expected) {
            reporter(kBadChangeset,
                     Format("Absolute entry [%s] in profile changeset [%" PRId64 "] is a [%s]. Expecting [%s]", name, id,
                            TypeName(member), expected)
                         .c_str());
            return false;
        }
    }
    return true;
}

} // namespace

// The copy lives as an element of a private array document. m_entry points into that document, so
// it stays valid exactly as long as m_document does.
TavSvcsProfileChangeset::TavSvcsProfileChangeset(const TavDictionaryEntry* source)
    : m_document(std::make_unique<TavDictionary>(nullptr, kTavDictionaryArray))
{
    m_entry = m_document->AddCopy(source);
    m_hasId = ReadId(m_entry, &m_id);
}

// Defined here, where TavDictionary is a complete type; the header only forward-declares it, and
// unique_ptr needs the full type to delete it.
TavSvcsProfileChangeset::~TavSvcsProfileChangeset() = default;

const TavStringT* TavSvcsProfileChangeset::GetDisplayText() const
{
    const TavDictionaryEntry* message = TavDictionaryEntry::GetEntry(m_entry, "message", 1);
    const TavDictionaryEntry* text = message ? TavDictionaryEntry::GetEntry(message, "displayText", 1) : nullptr;
    return text && text->type == kTavDictionaryString ? text->stringValue : nullptr;
}

const TavSvcsProfileChangeset* TavSvcsProfileChangesetList::GetChangeset(int32_t n) const
{
    if (n < 0 || n >= GetCount())
        return nullptr;
    // A list has no random access, so this walks n nodes, and a loop that calls it for every index
    // takes quadratic time.
    auto it = m_items.begin();
    std::advance(it, n);
    return it->get();
}

bool TavSvcsProfileChangesetList::ContainsId(int64_t id) const
{
    // HasId is tested first because a changeset without an id also reports 0, which would
    // otherwise look like a real id of 0.
    for (const auto& item : m_items)
        if (item->HasId() && item->GetId() == id)
            return true;
    return false;
}

namespace TavSvcsProfileChangesets {

// Walks one component per pass, and the type of the current entry decides how it is read. For
// "items.[@sku=gold].count" it takes the child "items" of the root object, then the first array
// element whose "sku" is "gold", then that element's "count". A dot always separates, so a member
// name containing one cannot be reached.
TavDictionaryEntry* ResolvePath(TavDictionaryEntry* root, const char* path)
{
    if (!root || !path)
        return nullptr;
    TavDictionaryEntry* current = root;
    int32_t components = 0;
    const char* start = path;
    for (;;) {
        const char* end = std::strchr(start, '.');
        const std::string component(start, end ? static_cast<size_t>(end - start) : std::strlen(start));
        if (++components > kMaxPathComponents)
            return nullptr;
        if (current->type == kTavDictionaryArray) {
            current = SelectElement(current, component);
        } else if (current->type == kTavDictionaryObject) {
            TavDictionaryEntry* found = nullptr;
            // If several children share the name, the first one wins.
            for (TavDictionaryEntry* child = TavDictionaryEntry::GetEntryByIndex(current, 0); child;
                 child = TavDictionaryEntry::GetNext(child))
                if (std::strcmp(child->name.CStr(), component.c_str()) == 0) {
                    found = child;
                    break;
                }
            current = found;
        } else {
            // A number, string, boolean or null has nothing below it, so a path that continues
            // past one resolves to null.
            current = nullptr;
        }
        // No further dot means this was the last component, so the entry found is the answer; a
        // failed step ends the walk early with null.
        if (!current || !end)
            return current;
        start = end + 1;
    }
}

// With lastChangeset 10 and 12 already pending, an array with the ids 11, 12, 9, 13, 13 adds 11
// and 13 and answers 2. The second 13 is skipped because the first is in the pending list by then.
int32_t Import(const TavDictionaryEntry* changesetArray, int64_t lastChangeset, TavSvcsProfileChangesetList& pending)
{
    if (!changesetArray || changesetArray->type != kTavDictionaryArray)
        return 0;
    int32_t added = 0;
    for (const TavDictionaryEntry* element = TavDictionaryEntry::GetEntryByIndex(changesetArray, 0); element;
         element = TavDictionaryEntry::GetNext(element)) {
        int64_t id = 0;
        if (element->type != kTavDictionaryObject || !ReadId(element, &id))
            continue;
        // A changeset that arrives again (in the list and then the poll)
        // must not be applied twice.
        if (id <= lastChangeset || pending.ContainsId(id))
            continue;
        pending.m_items.push_back(std::make_unique<TavSvcsProfileChangeset>(element));
        ++added;
    }
    // The order is more than cosmetic: ApplyPending sets the last applied id from the changesets
    // it takes off the front. If 13 were applied before 12, a later Import would treat 12 as
    // already done.
    if (pending.m_items.size() > 1)
        pending.m_items.sort([](const auto& a, const auto& b) { return a->GetId() < b->GetId(); });
    return added;
}

int32_t Apply(TavDictionaryEntry* gamedata, const TavDictionaryEntry* changeset, const Reporter& reporter)
{
    // Used only in the messages, where a changeset without a readable id shows as 0; a missing id
    // does not refuse the changeset here.
    int64_t id = 0;
    ReadId(changeset, &id);
    std::vector<Undo> undos;
    bool failed = false;
    // "delta" must be present even when there is nothing to add, and an empty object passes. The
    // same holds for "absolute" below.
    const TavDictionaryEntry* delta = changeset ? TavDictionaryEntry::GetEntry(changeset, "delta", 1) : nullptr;
    if (!delta || delta->type != kTavDictionaryObject) {
        reporter(kBadChangeset,
                 Format("Invalid profile changeset [%" PRId64 "] format - missing JSON entry \"delta\"", id).c_str());
        failed = true;
    } else {
        failed = !ApplyDelta(gamedata, delta, id, undos, reporter);
    }
    // Runs after the deltas, so where both parts name the same path the absolute value is the one
    // that remains. It is skipped after a failed delta, which also means that changeset is not
    // null here.
    if (!failed) {
        const TavDictionaryEntry* absolute = TavDictionaryEntry::GetEntry(changeset, "absolute", 1);
        if (!absolute || absolute->type != kTavDictionaryObject) {
            reporter(kBadChangeset,
                     Format("Invalid profile changeset [%" PRId64 "] format - missing JSON entry \"absolute\"", id)
                         .c_str());
            failed = true;
        } else {
            failed = !ApplyAbsolute(gamedata, absolute, id, undos, reporter);
        }
    }
    // Checked even after a failure so that this problem is reported as well. When it is the only
    // problem, all the edits made above are still undone.
    if (!changeset || !TavDictionaryEntry::GetEntry(changeset, "commands", 1)) {
        reporter(kBadChangeset,
                 Format("Invalid profile changeset [%" PRId64 "] format - missing JSON entry \"commands\"", id).c_str());
        failed = true;
    }
    if (failed) {
        RollBack(undos);
        return 0;
    }
    return 1;
}

int32_t ApplyPending(TavSvcsGameProfileInterface& game, TavSvcsProfileChangesetList& pending,
                     TavSvcsProfileChangesetList& applied, int64_t* ioLastChangeset, bool* outFailed,
                     const Reporter& reporter)
{
    // Destroys the changesets of the previous run, so pointers obtained from `applied` earlier,
    // display texts included, are invalid from here on.
    applied.Clear();
    *outFailed = false;
    // The edits go into this exported document, and the game sees them only through Load. If Save
    // fails, the pending list and the last id are left as they were.
    TavDictionary document(nullptr, kTavDictionaryObject);
    int32_t version = -1;
    if (!game.Save(&version, &document, 3))
        return 0;
    // Kept locally until Load succeeds, so the early returns below leave *ioLastChangeset alone.
    int64_t lastApplied = *ioLastChangeset;
    while (!pending.m_items.empty()) {
        auto& head = pending.m_items.front();
        // Stops at the first refusal so that no later changeset overtakes it. With 11, 12 and 13
        // pending and 12 refused, 11 is still imported: the answer is 1, the last id becomes 11,
        // *outFailed is true, and 12 and 13 stay pending.
        if (!Apply(document.GetRoot(), head->GetEntry(), reporter)) {
            *outFailed = true;
            break;
        }
        lastApplied = head->GetId();
        // Splicing moves the list node itself, so the changeset is neither copied nor destroyed
        // and pointers to it stay valid.
        applied.m_items.splice(applied.m_items.end(), pending.m_items, pending.m_items.begin());
    }
    // With nothing applied there is nothing new to import, so the game is not asked to load its
    // own data again.
    if (applied.m_items.empty())
        return 0;
    // Hands back the version that Save reported. On refusal the applied changesets go in front of
    // the remaining ones, which keeps the pending list in ascending order since their ids come
    // first. *outFailed keeps the value the loop gave it, so it tells of a refused changeset and
    // not of a refused import.
    if (!game.Load(version, &document, 3)) {
        reporter("App failed to import profile game data after changeset was applied", "");
        // The game kept its data, so none of these edits happened: they stay
        // pending and are not skipped by the next fetch.
        pending.m_items.splice(pending.m_items.begin(), applied.m_items);
        return 0;
    }
    *ioLastChangeset = lastApplied;
    return applied.GetCount();
}

} // namespace TavSvcsProfileChangesets
