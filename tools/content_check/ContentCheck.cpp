/*
 * Reports names that code or bundle data ask for but the bundle does not hold. CheckAll scans the
 * code folders with GatherFromCode, then ReadBundle fills a BundleIndex with what the bundle
 * defines and appends the requests its own data makes; FindMissing compares the two. Lookups are
 * binary searches, so the index lists must be sorted before FindMissing runs, which
 * BundleReader::Run does as its last step. Files that cannot be read or parsed go into a separate
 * list of problems, which CheckAll puts after the missing names.
 */
#include "ContentCheck.h"

#include "TavJSON.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace contentcheck {

namespace {

namespace fs = std::filesystem;

// ASCII ranges rather than isalnum, so the locale plays no part and bytes of multi-byte UTF-8
// characters end a word.
bool IsWordByte(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool StartsWith(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && text.substr(0, start.size()) == start;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// Empty text is refused, since all_of alone would accept it; an empty literal or a bare prefix
// therefore never counts as a name.
bool AllWordBytes(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsWordByte);
}

// "TXT_" and word bytes, not ending in "_" (a key's start that code
// completes at run time).
bool IsWholeKey(std::string_view text)
{
    // "TXT_OK" passes; "TXT_QUEST_TITLE_" does not, because code appends the rest and the literal
    // alone is no key.
    return text.size() > 4 && StartsWith(text, "TXT_") && AllWordBytes(text) && text.back() != '_';
}

// "Media/..." with an extension and no format or template markers.
bool IsBundlePath(std::string_view text)
{
    if (!StartsWith(text, "Media/") || text.find_first_of("%{}*<> \\") != std::string_view::npos)
        return false;
    const size_t slash = text.rfind('/');
    const size_t dot = text.rfind('.');
    // The file name needs a byte on each side of its last dot. In "Media/UI/a.gfx" the slash is at
    // 8 and the dot at 10, so 10 > 9 holds; "Media/.json" and "Media/a." fail. The prefix
    // guarantees that a slash was found.
    return dot != std::string_view::npos && dot > slash + 1 && dot + 1 < text.size();
}

// Accepts a single level after the prefix: "ControlParameters|Speed" passes, while a second "|" is
// no word byte and fails.
bool IsNetworkNode(std::string_view text)
{
    constexpr std::string_view kPrefix = "ControlParameters|";
    return StartsWith(text, kPrefix) && AllWordBytes(text.substr(kPrefix.size()));
}

void Add(std::vector<Request>* out, Kind kind, std::string name, const std::string& where)
{
    out->push_back({kind, std::move(name), where});
}

// Every whole key word in free text (a movie's script, a data string).
void GatherKeyWords(std::string_view text, const std::string& where, std::vector<Request>* out)
{
    // A match inside a longer word, such as the one in "MY_TXT_A", is passed over, because the
    // byte before it is a word byte.
    for (size_t at = text.find("TXT_"); at != std::string_view::npos; at = text.find("TXT_", at + 1)) {
        if (at > 0 && IsWordByte(text[at - 1]))
            continue;
        size_t end = at + 4;
        while (end < text.size() && IsWordByte(text[end]))
            ++end;
        const std::string_view word = text.substr(at, end - at);
        if (IsWholeKey(word))
            Add(out, Kind::kText, std::string(word), where);
        // Together with the at + 1 of the loop, the search resumes at the first byte after the
        // word, so a "TXT_" inside a key does not yield a second one.
        at = end - 1;
    }
}

// The audio calls whose first argument is a sound tag.
constexpr std::string_view kSoundCalls[] = {"CreateEvent", "PlayEvent",  "PlaySound",
                                            "PlayAudioEvent", "PlayAudio", "playAudio"};
// The calls whose first argument is an event of the player character's
// audio list.
constexpr std::string_view kPlayerSoundCalls[] = {"PlayOnPlayer"};
// The calls whose first argument is a request of an animation network.
constexpr std::string_view kNetworkCalls[] = {"SendRequest", "SendRequestUnless", "BroadcastRequest"};

// Whether the text before a literal ends with one of the calls' names and
// its opening parenthesis.
template <size_t N>
bool FollowsCall(std::string_view before, const std::string_view (&calls)[N])
{
    // Walks backwards from the opening quote: blanks, the parenthesis, spaces, then the name. For
    // `PlaySound( "BEEP"` it arrives at "PlaySound". In `PlaySound(x, "BEEP"` the byte before the
    // blank is a comma, so a later argument does not count.
    size_t end = before.size();
    while (end > 0 && (before[end - 1] == ' ' || before[end - 1] == '\t'))
        --end;
    if (end == 0 || before[end - 1] != '(')
        return false;
    size_t nameEnd = end - 1;
    while (nameEnd > 0 && before[nameEnd - 1] == ' ')
        --nameEnd;
    size_t nameStart = nameEnd;
    while (nameStart > 0 && IsWordByte(before[nameStart - 1]))
        --nameStart;
    // The whole word is compared, so a function named "StopPlayEvent" is not taken for
    // "PlayEvent".
    const std::string_view name = before.substr(nameStart, nameEnd - nameStart);
    return std::find(std::begin(calls), std::end(calls), name) != std::end(calls);
}

// The audio calls of a movie's script: PlayEvent("TAG").
void GatherScriptSounds(std::string_view text, const std::string& where, std::vector<Request>* out)
{
    constexpr std::string_view kCall = "PlayEvent(\"";
    for (size_t at = text.find(kCall); at != std::string_view::npos; at = text.find(kCall, at + 1)) {
        const size_t start = at + kCall.size();
        const size_t end = text.find('"', start);
        // Without a closing quote here there is none further on either, so the scan can stop.
        if (end == std::string_view::npos)
            return;
        const std::string_view tag = text.substr(start, end - start);
        // Arguments with other bytes in them are not plain tags and make no request.
        if (AllWordBytes(tag))
            Add(out, Kind::kSoundTag, std::string(tag), where);
    }
}

// Sorts a literal into at most one request; the first matching branch wins. The literal's own form
// is tried before the call in front of it, so a whole "TXT_" key passed to PlaySound is requested
// as a text, not as a sound tag. A literal that fits no branch is ignored. The order of the
// branches therefore matters when a new kind is added.
void ClassifyLiteral(std::string_view literal, std::string_view before, const std::string& where,
                     std::vector<Request>* out)
{
    if (IsWholeKey(literal))
        Add(out, Kind::kText, std::string(literal), where);
    else if (IsNetworkNode(literal))
        Add(out, Kind::kNetworkNode, std::string(literal), where);
    else if (IsBundlePath(literal))
        Add(out, Kind::kFile, std::string(literal), where);
    else if (AllWordBytes(literal) && FollowsCall(before, kSoundCalls))
        Add(out, Kind::kSoundTag, std::string(literal), where);
    else if (AllWordBytes(literal) && FollowsCall(before, kPlayerSoundCalls))
        Add(out, Kind::kPlayerSoundEvent, std::string(literal), where);
    else if (AllWordBytes(literal) && FollowsCall(before, kNetworkCalls))
        Add(out, Kind::kNetworkNode, std::string(literal), where);
    else if (literal.size() > 3 && literal.substr(0, 3) == "mc_" && AllWordBytes(literal)) {
        // A hint's movie clip ("mc_drag"): the hint bubble says the text
        // of its upper-case name, TXT_HINT_MC_DRAG.
        std::string key = "TXT_HINT_";
        // The cast to unsigned char keeps the argument within the range toupper is defined for.
        for (const char c : literal)
            key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        Add(out, Kind::kText, key, where);
    }
}

// Sets outOk to false when the file cannot be opened, since a failed open sets the stream's fail
// bit. An empty file still counts as read, so callers that need content test for empty bytes
// themselves.
std::string ReadWhole(const fs::path& path, bool* outOk)
{
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *outOk = static_cast<bool>(in) || in.eof();
    return bytes;
}

// Works on the path text alone, without touching the disk, and gives forward slashes on every
// platform, so results compare equal to the "Media/..." names written in code and data.
std::string Relative(const fs::path& path, const fs::path& root)
{
    return path.lexically_relative(root).generic_string();
}

// Fills doc or sets one message that reads on after a file name, as BundleReader::Problem joins
// the two. Comments in the JSON are accepted.
bool ParseFile(const fs::path& path, TavJSON* doc, std::string* outError)
{
    bool ok = false;
    const std::string bytes = ReadWhole(path, &ok);
    if (!ok || bytes.empty()) {
        *outError = "cannot be read";
        return false;
    }
    // A missing root counts as a failure too, so after success callers use GetRoot() without a
    // null test.
    if (doc->Parse(bytes.data(), bytes.size(), TavJSON::kAllowComments) != 1 || !doc->GetRoot()) {
        *outError = std::string("is not JSON (") + doc->GetError() + ")";
        return false;
    }
    return true;
}

// Null for a null object, for another type and for an absent key, which lets calls be nested
// without tests in between. Of duplicate keys the first one is returned.
const TavJSONValue* Member(const TavJSONValue* object, const char* key)
{
    if (!object || object->type != kTavJSONObject)
        return nullptr;
    for (size_t i = 0; i < object->count; ++i)
        if (std::strcmp(object->keys[i], key) == 0)
            return object->values[i];
    return nullptr;
}

// A metadata section file ("Media/Metadata/<name>.json") holds its section
// under the section's name; a bare file is read as the section itself.
const TavJSONValue* SectionOf(const TavJSONValue* root, const std::string& file)
{
    // For "Media/Metadata/Term.json" the stem is "Term", and root["Term"] is returned if it is an
    // object. Otherwise the root itself is returned.
    const std::string stem = std::filesystem::path(file).stem().string();
    const TavJSONValue* section = Member(root, stem.c_str());
    return section && section->type == kTavJSONObject ? section : root;
}

// Returns the value's own string, not a copy, so it is to be used while the document is alive;
// Null when the member is absent or not a string.
const char* MemberString(const TavJSONValue* object, const char* key)
{
    const TavJSONValue* value = Member(object, key);
    return value && value->type == kTavJSONString ? value->string : nullptr;
}

// The values of an array member (none when it is not an array).
std::vector<const TavJSONValue*> Elements(const TavJSONValue* object, const char* key)
{
    // Holds pointers into the document, not copies. An absent member leaves the vector empty, so
    // callers loop over the result without testing it.
    std::vector<const TavJSONValue*> out;
    const TavJSONValue* array = Member(object, key);
    if (array && array->type == kTavJSONArray)
        out.assign(array->values, array->values + array->count);
    return out;
}

// The names any data file asks for: keys and sound calls in its strings,
// bundle paths, the tags of its audio event lists, an object spec's shop
// item.
void GatherFromValue(const TavJSONValue* value, const std::string& where, std::vector<Request>* out)
{
    // Walks the whole tree by calling itself on each member or element. Strings are searched for
    // names at any depth, and objects are also checked for the members that carry names under a
    // fixed key. Member keys themselves are not searched, just their values.
    if (!value)
        return;
    if (value->type == kTavJSONString && value->string) {
        // One string can give several requests: a script may mention many keys and sounds, while a
        // bundle path has to be the entire string.
        const std::string_view text(value->string);
        GatherKeyWords(text, where, out);
        GatherScriptSounds(text, where, out);
        if (IsBundlePath(text))
            Add(out, Kind::kFile, std::string(text), where);
        return;
    }
    if (value->type != kTavJSONObject && value->type != kTavJSONArray)
        return;
    if (value->type == kTavJSONObject) {
        // A list entry without a TAG string is skipped. The tag is taken as it stands, whatever
        // bytes it has.
        for (const TavJSONValue* event : Elements(value, "AUDIO_EVENTS"))
            if (const char* tag = MemberString(event, "TAG"))
                Add(out, Kind::kSoundTag, tag, where);
        // An unlock's or a feat's name on the screens that announce it.
        if (const char* text = MemberString(value, "TextID"))
            Add(out, Kind::kText, text, where);
    }
    // This also visits the TextID string again, so a key found there can be added twice;
    // FindMissing folds such duplicates.
    for (size_t i = 0; i < value->count; ++i)
        GatherFromValue(value->values[i], where, out);
}

// Establishes the order Contains depends on. Duplicates are dropped because a name may be defined
// in more than one place.
void SortUnique(std::vector<std::string>* names)
{
    std::sort(names->begin(), names->end());
    names->erase(std::unique(names->begin(), names->end()), names->end());
}

// The vector must already be sorted, as binary_search gives no meaningful answer otherwise.
bool Contains(const std::vector<std::string>& sorted, const std::string& name)
{
    return std::binary_search(sorted.begin(), sorted.end(), name);
}

// A translation database: column count, column names, entry count, entries
// (key and one text per column); every string is a 32-bit length, its bytes
// and a NUL.
class DatabaseReader {
public:
    // Keeps a view, not a copy: the bytes must outlive the reader and the views that String hands
    // out. A failed read can leave the position partway through a field, so callers stop at the
    // first false.
    explicit DatabaseReader(std::string_view bytes) : m_bytes(bytes) {}

    bool Int(int32_t* out)
    {
        // m_at never passes the end of the bytes, so this subtraction cannot wrap around.
        if (m_bytes.size() - m_at < 4)
            return false;
        uint32_t v = 0;
        // Little-endian, read from the highest byte down: bytes 05 01 00 00 give 0x00000105, which
        // is 261. Going through uint8_t prevents sign extension of bytes from 0x80 up.
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | static_cast<uint8_t>(m_bytes[m_at + static_cast<size_t>(i)]);
        m_at += 4;
        *out = static_cast<int32_t>(v);
        return true;
    }

    bool String(std::string_view* out)
    {
        int32_t length = 0;
        // The extra byte is the closing NUL. The length is widened to size_t before the addition,
        // so the largest int32_t does not overflow.
        if (!Int(&length) || length < 0 || m_bytes.size() - m_at < static_cast<size_t>(length) + 1)
            return false;
        *out = m_bytes.substr(m_at, static_cast<size_t>(length));
        m_at += static_cast<size_t>(length);
        // Steps over the NUL and fails if another byte stands there, which catches a length that
        // does not fit its string.
        return m_bytes[m_at++] == '\0';
    }

private:
    std::string_view m_bytes;
    size_t m_at = 0;
};

// The placeholders of a text, sorted: "%(NAME)" and "#[NAME]" markup, "{NAME}"
// (which no translation call fills) and the format conversions "%d", "%i",
// "%s".
std::vector<std::string> Placeholders(std::string_view text)
{
    std::vector<std::string> out;
    // Each form is at least two bytes long, so the scan stops one byte before the end and text[i +
    // 1] stays in range.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        const char next = text[i + 1];
        char close = 0;
        if (c == '%' && next == '(')
            close = ')';
        else if (c == '#' && next == '[')
            close = ']';
        else if (c == '{')
            close = '}';
        if (close) {
            // For "%(NAME)" at i = 0 the name starts at 2 and the closing byte is at 6, so bytes 0
            // to 6 are stored, markers included. "{" is a single opening byte, hence the different
            // offset.
            const size_t start = c == '{' ? i + 1 : i + 2;
            const size_t end = text.find(close, start);
            // When the closing byte is missing or the inside is not a plain name, i stays put and
            // the scan moves on by one byte. In "{A {B}}" the outer brace is thus rejected and
            // "{B}" is still found.
            if (end != std::string_view::npos && AllWordBytes(text.substr(start, end - start))) {
                out.emplace_back(text.substr(i, end + 1 - i));
                i = end;
            }
        } else if (c == '%' && (next == 'd' || next == 'i' || next == 's')) {
            out.emplace_back(text.substr(i, 2));
            ++i;
        } else if (c == '%' && next == '%') {
            // Skips both signs of an escaped percent; otherwise the second one in "%%d" would be
            // read as the start of "%d".
            ++i;
        }
    }
    // Sorted because a translation may put its placeholders in another order. Duplicates stay, so
    // one "%d" against two is still a difference.
    std::sort(out.begin(), out.end());
    return out;
}

// Used in messages, where an empty list is spelled "none".
std::string Joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += (out.empty() ? "" : " ") + name;
    return out.empty() ? "none" : out;
}

} // namespace

// Appends the keys that have a text in each column to outKeys and placeholder mismatches to
// outProblems. False means the layout is broken; keys and problems gathered up to that point stay
// in the vectors.
bool ReadTranslationDatabase(std::string_view bytes, std::vector<std::string>* outKeys,
                             std::vector<std::string>* outProblems)
{
    DatabaseReader reader(bytes);
    int32_t columns = 0;
    // A string takes at least five bytes (length and NUL), so a 100-byte file can name 20 columns
    // at most. The check comes before the vector is sized, so a wild count cannot cause a huge
    // allocation.
    if (!reader.Int(&columns) || columns < 1 || static_cast<size_t>(columns) > bytes.size() / 5)
        return false;
    std::vector<std::string_view> names(static_cast<size_t>(columns));
    for (std::string_view& name : names)
        if (!reader.String(&name))
            return false;
    int32_t entries = 0;
    if (!reader.Int(&entries) || entries < 0)
        return false;
    std::vector<std::string_view> texts(names.size());
    for (int32_t e = 0; e < entries; ++e) {
        std::string_view key;
        if (!reader.String(&key))
            return false;
        bool everyColumn = true;
        // Goes on after an empty text, because the remaining columns must be read to bring the
        // reader to the next entry.
        for (std::string_view& text : texts) {
            if (!reader.String(&text))
                return false;
            everyColumn = everyColumn && !text.empty();
        }
        // A key lacking a text in some language is left out of the index, so a request for it is
        // reported as missing.
        if (!everyColumn)
            continue;
        outKeys->emplace_back(key);
        // Every language fills the same placeholders, and only forms a
        // translation call fills.
        const std::vector<std::string> first = Placeholders(texts[0]);
        // The first column is the yardstick: each other column is compared with it, so a mistake
        // in the first shows up against the others. The "{NAME}" check below covers the first
        // column as well.
        for (size_t c = 0; c < texts.size(); ++c) {
            const std::vector<std::string> own = c == 0 ? first : Placeholders(texts[c]);
            if (c > 0 && own != first)
                outProblems->push_back("text key " + std::string(key) + ": " + std::string(names[c]) + " has " +
                                       Joined(own) + " where " + std::string(names[0]) + " has " + Joined(first));
            for (const std::string& placeholder : own)
                if (placeholder.front() == '{')
                    outProblems->push_back("text key " + std::string(key) + ": " + std::string(names[c]) + " has " +
                                           placeholder + ", which no translation call fills");
        }
    }
    return true;
}

namespace {

// The player character's audio list: the events code plays on the player.
constexpr const char* kPlayerAudio = "Media/Characters/Tumbo/TumboAudio.json";

// Makes one pass over a bundle, writing into the caller's index, requests and problems through
// references, so these must outlive it. Requests are appended, which keeps those already gathered
// from code.
class BundleReader {
public:
    BundleReader(const std::string& bundleDir, BundleIndex* index, std::vector<Request>* requests,
                 std::vector<std::string>* problems)
        : m_root(bundleDir), m_index(*index), m_requests(*requests), m_problems(*problems)
    {
    }

    bool Run()
    {
        // Without this folder the readers below would each report their own file as unreadable, so
        // one problem is recorded and the run ends.
        if (!fs::is_directory(m_root / "Media")) {
            Problem("Media", "is not a folder");
            return false;
        }
        // Must come first: ReadNetworks, ReadQuests and GatherData pick their files from this
        // list.
        IndexFiles();
        ReadTexts();
        // ReadTranslationDatabase is a free function that cannot touch m_ok, so its findings are
        // collected aside and turned into a failed run here.
        for (const std::string& problem : m_textProblems) {
            m_problems.push_back(problem);
            m_ok = false;
        }
        ReadSounds();
        ReadNetworks();
        ReadIcons();
        ReadShop();
        ReadConsumables();
        ReadQuests();
        GatherData();
        // Sorting waits until the readers are done, since they append in file order.
        SortUnique(&m_index.texts);
        SortUnique(&m_index.soundTags);
        SortUnique(&m_index.playerSoundEvents);
        SortUnique(&m_index.networkNames);
        SortUnique(&m_index.files);
        SortUnique(&m_index.quests);
        SortUnique(&m_index.shopItems);
        SortUnique(&m_index.icons);
        SortUnique(&m_index.consumables);
        // False if any problem was recorded, even though the index holds whatever could be read.
        return m_ok;
    }

private:
    void Problem(const std::string& file, const std::string& what)
    {
        m_problems.push_back(file + " " + what);
        m_ok = false;
    }

    // Records the problem itself, so callers just move on when it returns false.
    bool Parse(const std::string& file, TavJSON* doc)
    {
        std::string error;
        if (ParseFile(m_root / file, doc, &error))
            return true;
        Problem(file, error);
        return false;
    }

    void IndexFiles()
    {
        std::error_code error;
        for (fs::recursive_directory_iterator it(m_root / "Media", error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file())
                m_index.files.push_back(Relative(it->path(), m_root));
        // Directory order is unspecified; sorting here gives the later readers, and so their
        // requests and problems, the same order on each run.
        std::sort(m_index.files.begin(), m_index.files.end());
    }

    void ReadTexts()
    {
        const std::string manifest = "Media/Translations/TranslationManifest.json";
        TavJSON doc;
        if (!Parse(manifest, &doc))
            return;
        const std::vector<const TavJSONValue*> databases = Elements(doc.GetRoot(), "DATABASES");
        if (databases.empty())
            Problem(manifest, "lists no database");
        for (const TavJSONValue* database : databases) {
            const char* name = MemberString(database, "FILENAME");
            bool ok = false;
            // FILENAME is relative to the bundle root, unlike the FILE_NAME entries of the audio
            // list, which are relative to the audio folder.
            const std::string bytes = name ? ReadWhole(m_root / name, &ok) : std::string();
            // An entry without a name is charged to the manifest; one whose file is unreadable or
            // empty is charged to that file.
            if (!name || !ok || bytes.empty())
                Problem(name ? name : manifest, name ? "cannot be read" : "has a database without FILENAME");
            else if (!ReadTranslationDatabase(bytes, &m_index.texts, &m_textProblems))
                Problem(name, "is not a translation database");
        }
    }

    void ReadSounds()
    {
        const std::string folder = "Media/Audio/";
        TavJSON list;
        if (!Parse(folder + "FilesList.json", &list))
            return;
        // The event paths of the sound projects. They must be complete before the tag files are
        // read, because a tag counts only if its path is among them.
        std::set<std::string> paths;
        for (const TavJSONValue* project : Elements(list.GetRoot(), "FEV_FILES")) {
            TavJSON doc;
            const char* name = MemberString(project, "FILE_NAME");
            if (!name || !Parse(folder + name, &doc))
                continue;
            for (const TavJSONValue* event : Elements(doc.GetRoot(), "events"))
                if (const char* path = MemberString(event, "path"))
                    paths.insert(path);
        }
        for (const TavJSONValue* file : Elements(list.GetRoot(), "JSON_FILES")) {
            TavJSON doc;
            const char* name = MemberString(file, "FILE_NAME");
            if (!name || !Parse(folder + name, &doc))
                continue;
            for (const TavJSONValue* event : Elements(doc.GetRoot(), "EVENTS")) {
                const char* tag = MemberString(event, "TAG");
                const char* path = MemberString(event, "PATH");
                // A tag mapped to "ui/beep" is indexed if some project has an event with that
                // path. Otherwise it stays out, and code that plays the tag gets reported.
                if (tag && path && paths.count(path))
                    m_index.soundTags.emplace_back(tag);
            }
        }
        // These names go into their own list, as PlayOnPlayer takes an event of this file and not
        // a tag.
        TavJSON player;
        if (Parse(kPlayerAudio, &player))
            for (const TavJSONValue* event : Elements(player.GetRoot(), "AUDIO_EVENTS"))
                if (const char* name = MemberString(event, "EVENT"))
                    m_index.playerSoundEvents.emplace_back(name);
    }

    // A network holds its node names as text among its bytes: every run of
    // name bytes ("|" joins a node's levels) is indexed.
    void ReadNetworks()
    {
        for (const std::string& file : m_index.files) {
            if (!StartsWith(file, "Media/RuntimeNetwork/") || !EndsWith(file, ".qmb"))
                continue;
            bool ok = false;
            const std::string bytes = ReadWhole(m_root / file, &ok);
            size_t start = 0;
            // Runs one step past the last byte so that a name reaching the end of the file is
            // closed too. For the bytes "ab", NUL, "c", i = 2 stores "ab" and i = 4 stores "c".
            for (size_t i = 0; i <= bytes.size(); ++i) {
                if (i < bytes.size() && (IsWordByte(bytes[i]) || bytes[i] == '|'))
                    continue;
                if (i > start)
                    m_index.networkNames.push_back(bytes.substr(start, i - start));
                start = i + 1;
            }
        }
    }

    void ReadIcons()
    {
        const std::string file = "Media/UI/IconForFlash.json";
        TavJSON doc;
        if (!Parse(file, &doc))
            return;
        const TavJSONValue* root = doc.GetRoot();
        // Each key is an icon's name and its string value a picture under the canvas folder. A
        // root of another type gives no icons.
        for (size_t i = 0; root->type == kTavJSONObject && i < root->count; ++i) {
            m_index.icons.emplace_back(root->keys[i]);
            if (root->values[i]->type == kTavJSONString)
                Add(&m_requests, Kind::kFile, "Media/UI/Canvas/" + std::string(root->values[i]->string), file);
        }
    }

    // The shop group's categories are tabs labelled by their ids; every item
    // is a card with an icon, unless it is a colour swatch.
    void ReadShopCategories(const TavJSONValue* parent, bool labelled, const std::string& file)
    {
        // Calls itself for nested categories. labelled tells whether the categories at this level
        // are tabs that need a text and pictures; items are handled the same way at each level.
        for (const TavJSONValue* category : Elements(parent, "categories")) {
            const char* id = MemberString(category, "identifier");
            if (id && labelled) {
                std::string label = std::string("TXT_CAT_") + id;
                // Only the text key is upper-cased: the id "hats" asks for "TXT_CAT_HATS" but for
                // the icons "hats" and "hats_locked".
                std::transform(label.begin(), label.end(), label.begin(),
                               [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
                Add(&m_requests, Kind::kText, label, file + " (category " + id + ")");
                // Its tab shows the category's picture, and the box a
                // locked tab opens shows the locked one.
                Add(&m_requests, Kind::kIcon, id, file + " (category)");
                Add(&m_requests, Kind::kIcon, std::string(id) + "_locked", file + " (category)");
            }
            for (const TavJSONValue* item : Elements(category, "items")) {
                const char* itemId = MemberString(item, "identifier");
                if (!itemId)
                    continue;
                m_index.shopItems.emplace_back(itemId);
                const char* type = MemberString(Member(item, "attributes"), "type");
                // Of the types that start with "customisation_", just the outfit needs an icon. An
                // item with no type needs one as well, and testing that first keeps the null
                // pointer away from the calls after it.
                if (!type || !StartsWith(type, "customisation_") || std::strcmp(type, "customisation_outfit") == 0)
                    Add(&m_requests, Kind::kIcon, itemId, file + " (item)");
                // Used from the inventory, a consumable item does what the
                // consumable of its name does: without one it does nothing.
                if (type && std::strcmp(type, "consumable") == 0)
                    Add(&m_requests, Kind::kConsumable, itemId, file + " (item)");
            }
            // Children are labelled only under the category "Shop" that sits directly at the root;
            // the pointer comparison rules out a deeper category of the same id.
            ReadShopCategories(category, id && parent == m_shopRoot && std::strcmp(id, "Shop") == 0, file);
        }
    }

    void ReadShop()
    {
        const std::string file = "Media/Metadata/shop.json";
        TavJSON doc;
        if (!Parse(file, &doc))
            return;
        // Set before the walk, which compares parents with it. It points into the local document,
        // so it has meaning only during the call below.
        m_shopRoot = doc.GetRoot();
        ReadShopCategories(m_shopRoot, false, file);
    }

    // The consumables' names (an absent file names none).
    void ReadConsumables()
    {
        const std::string file = "Media/Metadata/Consumables.json";
        // Tested before Parse, which would record an absent file as a problem.
        if (!fs::exists(m_root / file))
            return;
        TavJSON doc;
        if (!Parse(file, &doc))
            return;
        for (const TavJSONValue* consumable : Elements(SectionOf(doc.GetRoot(), file), "CONSUMABLES"))
            if (const char* name = MemberString(consumable, "NAME")) {
                m_index.consumables.emplace_back(name);
                // While it works, the experience bar's boost notice shows
                // the consumable's icon by its name.
                Add(&m_requests, Kind::kIcon, name, file + " (consumable)");
            }
    }

    // Quests of every act; the terms' child quests and each quest's title and
    // description keys (the id without its first five bytes, "Quest").
    void ReadQuests()
    {
        for (const std::string& file : m_index.files) {
            if (!StartsWith(file, "Media/Metadata/QuestAct") || !EndsWith(file, ".json"))
                continue;
            TavJSON doc;
            if (!Parse(file, &doc))
                continue;
            for (const TavJSONValue* quest : Elements(SectionOf(doc.GetRoot(), file), "Quests")) {
                const char* id = MemberString(quest, "id");
                if (!id)
                    continue;
                m_index.quests.emplace_back(id);
                // "Quest12" gives "12" and so asks for "TXT_QUEST_TITLE_12". The length test keeps
                // id + 5 inside the string; an id of five bytes or fewer gives an empty suffix.
                const std::string suffix = std::strlen(id) > 5 ? id + 5 : "";
                Add(&m_requests, Kind::kText, "TXT_QUEST_TITLE_" + suffix, file + " (quest " + id + ")");
                Add(&m_requests, Kind::kText, "TXT_QUEST_DESC_" + suffix, file + " (quest " + id + ")");
            }
        }
        const std::string terms = "Media/Metadata/Term.json";
        TavJSON doc;
        if (!Parse(terms, &doc))
            return;
        // Child quests are requests, not definitions: each name must match the id of a quest read
        // from the act files above.
        for (const TavJSONValue* term : Elements(SectionOf(doc.GetRoot(), terms), "Terms"))
            for (const TavJSONValue* child : Elements(term, "child_quests"))
                if (const char* name = MemberString(child, "name"))
                    Add(&m_requests, Kind::kQuest, name, terms);
    }

    // Every data file: metadata, specifications, movies, levels.
    void GatherData()
    {
        const std::vector<std::string> files = m_index.files;
        for (const std::string& file : files) {
            // All three extensions are parsed as JSON here, so a file of these kinds that is not
            // JSON is recorded as a problem.
            if (!EndsWith(file, ".json") && !EndsWith(file, ".spec") && !EndsWith(file, ".gfx"))
                continue;
            TavJSON doc;
            if (!Parse(file, &doc))
                continue;
            GatherFromValue(doc.GetRoot(), file, &m_requests);
            // The member is either the item's id itself or an object with an "id". MemberString
            // copes with a null, so a file without the member leaves item null.
            const TavJSONValue* shopping = Member(doc.GetRoot(), "SHOPPING_DATA");
            const char* item = shopping && shopping->type == kTavJSONString ? shopping->string
                                                                             : MemberString(shopping, "id");
            if (EndsWith(file, ".spec") && item)
                Add(&m_requests, Kind::kShopItem, item, file);
        }
    }

    fs::path m_root;
    const TavJSONValue* m_shopRoot = nullptr;
    // Filled by ReadTexts and moved into m_problems by Run.
    std::vector<std::string> m_textProblems;
    BundleIndex& m_index;
    std::vector<Request>& m_requests;
    std::vector<std::string>& m_problems;
    // Stays true until the first problem is recorded.
    bool m_ok = true;
};

// Compared with the bare folder name, so such a folder is skipped at any depth below the scanned
// top folders.
bool IsSkippedFolder(const std::string& name)
{
    return name == "tests" || name == "testing" || name == "fuzz" || name == "bench" || name == "build";
}

bool IsCodeFile(const fs::path& path)
{
    const std::string ext = path.extension().string();
    return ext == ".cpp" || ext == ".h" || ext == ".mm" || ext == ".c";
}

} // namespace

const char* KindName(Kind kind)
{
    // With no default label, compilers can warn when a new Kind has no case; the return after the
    // switch covers a value outside the enumeration.
    switch (kind) {
    case Kind::kText: return "text key";
    case Kind::kSoundTag: return "sound tag";
    case Kind::kPlayerSoundEvent: return "player sound event";
    case Kind::kNetworkNode: return "network name";
    case Kind::kFile: return "file";
    case Kind::kQuest: return "quest";
    case Kind::kShopItem: return "shop item";
    case Kind::kIcon: return "icon";
    case Kind::kConsumable: return "consumable";
    }
    return "name";
}

// A small scanner that knows just enough C++ to tell string literals from comments and character
// literals, so a quote inside either of those does not open a string. It does not run the
// preprocessor, so literals in disabled code are gathered too. line and lineStart follow the
// position, for the "path:line" of a request and for the text that FollowsCall looks at.
void GatherFromCode(std::string_view source, const std::string& path, std::vector<Request>* outRequests)
{
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
            lineStart = i + 1;
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '/') {
            while (i + 1 < source.size() && source[i + 1] != '\n')
                ++i;
        } else if (c == '/' && i + 1 < source.size() && source[i + 1] == '*') {
            const size_t end = source.find("*/", i + 2);
            // A comment that is never closed runs to the end of the source.
            const size_t stop = end == std::string_view::npos ? source.size() : end + 2;
            // The jump below passes over these newlines, so they are counted here to keep the line
            // number right.
            for (size_t j = i; j < stop; ++j)
                if (source[j] == '\n') {
                    ++line;
                    lineStart = j + 1;
                }
            // One short of the stop, as the loop's own increment adds the last step.
            i = stop - 1;
        } else if (c == '\'') {
            // A character literal ('"' among them).
            ++i;
            // A backslash takes the next byte with it, so the escaped quote in '\'' does not end
            // the literal.
            while (i < source.size() && source[i] != '\'' && source[i] != '\n')
                i += source[i] == '\\' ? 2 : 1;
        } else if (c == '"') {
            const size_t start = i + 1;
            // Turns false at the first backslash; a literal with escapes is not taken as a name,
            // as its source bytes differ from its value.
            bool plain = true;
            ++i;
            while (i < source.size() && source[i] != '"' && source[i] != '\n') {
                plain = plain && source[i] != '\\';
                i += source[i] == '\\' ? 2 : 1;
            }
            if (i >= source.size() || source[i] != '"' || !plain)
                continue;
            // A raw or prefixed literal (R"(...)", u8"...") is not a name.
            if (start >= 2 && IsWordByte(source[start - 2]))
                continue;
            // The second argument runs from the start of the line up to the opening quote, so a
            // call is recognised when its name stands on the same line as the literal.
            ClassifyLiteral(source.substr(start, i - start), source.substr(lineStart, start - 1 - lineStart),
                            path + ":" + std::to_string(line), outRequests);
        }
    }
}

// Appends to the caller's vectors and returns false if any problem was recorded, even when most of
// the bundle was read.
bool ReadBundle(const std::string& bundleDir, BundleIndex* outIndex, std::vector<Request>* outRequests,
                std::vector<std::string>* outProblems)
{
    return BundleReader(bundleDir, outIndex, outRequests, outProblems).Run();
}

// Gives one line per missing name, grouped by kind and sorted by name within a kind. The index
// must be sorted, as ReadBundle leaves it.
std::vector<std::string> FindMissing(const BundleIndex& index, const std::vector<Request>& requests)
{
    const auto holds = [&index](const Request& r) {
        switch (r.kind) {
        case Kind::kText: return Contains(index.texts, r.name);
        case Kind::kSoundTag: return Contains(index.soundTags, r.name);
        case Kind::kPlayerSoundEvent: return Contains(index.playerSoundEvents, r.name);
        case Kind::kNetworkNode: return Contains(index.networkNames, r.name);
        case Kind::kFile:
            // The movie loader takes a ".swf" name's ".gfx" file.
            return Contains(index.files, r.name) ||
                   (EndsWith(r.name, ".swf") && Contains(index.files, r.name.substr(0, r.name.size() - 4) + ".gfx"));
        case Kind::kQuest: return Contains(index.quests, r.name);
        case Kind::kShopItem: return Contains(index.shopItems, r.name);
        case Kind::kIcon: return Contains(index.icons, r.name);
        case Kind::kConsumable: return Contains(index.consumables, r.name);
        }
        return false;
    };
    // Pointers into requests, which does not change during the call, so no strings are copied for
    // sorting.
    std::vector<const Request*> missing;
    for (const Request& r : requests)
        if (!holds(r))
            missing.push_back(&r);
    // Stable, so requests for the same name keep the order in which they were gathered and the
    // first asker is the one named in the report.
    std::stable_sort(missing.begin(), missing.end(), [](const Request* a, const Request* b) {
        return a->kind != b->kind ? a->kind < b->kind : a->name < b->name;
    });
    std::vector<std::string> out;
    const Request* previous = nullptr;
    for (const Request* r : missing) {
        // After the sort, equal requests are neighbours, so comparing with the last reported one
        // is enough: a key asked for in twenty places gives a single line.
        if (previous && previous->kind == r->kind && previous->name == r->name)
            continue;
        previous = r;
        out.push_back(std::string(KindName(r->kind)) + " " + r->name + ", asked by " + r->where);
    }
    return out;
}

std::vector<std::string> CheckAll(const std::string& sourceRoot, const std::string& bundleDir)
{
    std::vector<Request> requests;
    std::vector<std::string> problems;
    const fs::path root(sourceRoot);
    std::error_code error;
    for (const fs::directory_entry& top : fs::directory_iterator(root, error)) {
        const std::string name = top.path().filename().string();
        // Selects the top-level folders that hold the program's own code; other folders, such as
        // tools, are not scanned.
        const bool game = name == "Source" || name == "App" || name == "Platform" || StartsWith(name, "TAV_");
        if (!top.is_directory() || !game)
            continue;
        for (fs::recursive_directory_iterator it(top.path(), error), end; !error && it != end; it.increment(error)) {
            if (it->is_directory() && IsSkippedFolder(it->path().filename().string())) {
                // Keeps the iterator from entering the skipped folder; continue alone would just
                // move on to that folder's content.
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file() || !IsCodeFile(it->path()))
                continue;
            bool ok = false;
            const std::string source = ReadWhole(it->path(), &ok);
            if (!ok)
                problems.push_back(Relative(it->path(), root) + " cannot be read");
            GatherFromCode(source, Relative(it->path(), root), &requests);
        }
    }
    if (error)
        problems.push_back(sourceRoot + " cannot be walked (" + error.message() + ")");
    BundleIndex index;
    // The bundle's requests land behind those from code, so a missing name that both ask for is
    // reported with its place in the code. The return value is not needed, since problems holds
    // the reasons.
    ReadBundle(bundleDir, &index, &requests, &problems);
    std::vector<std::string> out = FindMissing(index, requests);
    // An empty result means that no requested name was missing and no problem was recorded.
    out.insert(out.end(), problems.begin(), problems.end());
    return out;
}

} // namespace contentcheck
