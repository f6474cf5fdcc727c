/*
 * Loads translation databases, keeps one language column of each, and turns keys into text with
 * optional parameters filled in. Create checks a whole file before it allocates anything, then
 * copies keys and texts into blocks and links the database into a shared list that FindEntry
 * searches in load order. Language, markup tokens, the device code and the last error live in one
 * State without a lock. Language and tokens should be set before loading, because the kept column
 * and the stored markup counts are fixed at that moment.
 */
#include "TavTranslator.h"

#include "TavAssert.h"
#include "TavDictionary.h"
#include "TavFile.h"
#include "TavMemory.h"
#include "TavMemoryStream.h"
#include "TavString.h"
#include "TavStringHashMap.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

TavMemoryId s_memoryId("Localisation System", 0x80000000u);

// One supported language. columnName is matched against the column headings of a database,
// ignoring case; codes are matched exactly, and a null slot is unused. US ENGLISH has no code, so
// no device code matches its row directly.
struct LanguageRow {
    int32_t id;
    const char* columnName;
    const char* codes[2];
};

// FindRow indexes this table by id - 1, so the rows must stay in id order without gaps: id 3 has
// to be the third row.
const LanguageRow kLanguages[TavTranslator::kLanguageCount] = {
    {1, "CHINESE", {"zh-Hans", "zh-Hant"}},
    {2, "FRENCH", {"fr", nullptr}},
    {3, "GERMAN", {"de", nullptr}},
    {4, "ITALIAN", {"it", nullptr}},
    {5, "JAPANESE", {"ja", nullptr}},
    {6, "KOREAN", {"ko", nullptr}},
    {7, "RUSSIAN", {"ru", nullptr}},
    {8, "SPANISH", {"es", nullptr}},
    {9, "UK ENGLISH", {"en-GB", nullptr}},
    {10, "US ENGLISH", {nullptr, nullptr}},
};

const char* const kDefaultOpenToken = "#[";
const char* const kDefaultCloseToken = "]";
const char* const kNestedKeyPrefix = "TXT_";

// Module state, built on first use so that no static initialiser touches the
// string pool.
struct State {
    // Load order is search order. The links are the nodes inside the databases, so a database must
    // be unlinked before it is freed.
    TavLinkedList<TavTranslator::Database> databases;
    int32_t languageId = TavTranslator::kLanguageNone;
    TavStringT openToken{kDefaultOpenToken};
    TavStringT closeToken{kDefaultCloseToken};
    TavStringT nestedKeyPrefix{kNestedKeyPrefix};
    // Holds a valid code only while deviceCodeSet is true; clearing the flag makes the next query
    // read the environment again.
    char deviceCode[32] = {};
    bool deviceCodeSet = false;
    char lastError[320] = {};

    // Databases still loaded at exit are freed with the state.
    ~State()
    {
        // Destroy unlinks the node it is given, which is what moves the head on and ends this
        // loop.
        while (auto* node = databases.GetHead())
            TavTranslator::Destroy(node->item);
    }
};

State& GetState()
{
    static State state;
    return state;
}

void SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));

void SetError(const char* format, ...)
{
    State& state = GetState();
    va_list arguments;
    va_start(arguments, format);
    // A message longer than the buffer is cut at 319 characters and still terminated.
    std::vsnprintf(state.lastError, sizeof state.lastError, format, arguments);
    va_end(arguments);
    // Translation data comes with the content, so a broken file is worth a
    // line in the log as well as the status the caller gets.
    std::fprintf(stderr, "TavTranslator: %s\n", state.lastError);
}

void ClearError()
{
    GetState().lastError[0] = '\0';
}

// Folds ASCII letters only and ignores the C locale, so the bytes of multi-byte UTF-8 characters
// pass unchanged. HashKey and EqualIgnoringCase both rely on it: keys that compare equal must also
// hash equal.
char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b) {
        if (FoldCase(*a) != FoldCase(*b))
            return false;
    }
    // The loop stops at the end of the shorter string, so this is true only if both ended
    // together: "TXT_A" does not match "TXT_AB".
    return *a == *b;
}

const LanguageRow* FindRow(int32_t id)
{
    // Also refuses ids from callers that lie outside the table. Create uses the row of
    // kLanguageFallback without a null test, so that constant must name a row here.
    if (id < 1 || id > TavTranslator::kLanguageCount)
        return nullptr;
    return &kLanguages[id - 1];
}

// A string of the database file, checked against the bytes left: a length
// that is negative, over the limit or past the end, a missing NUL after the
// text, or a NUL inside it is refused.
struct FileString {
    // Points into the loaded file data, not at a copy, so it is valid only while that data is;
    // PlaceString copies the bytes out.
    const char* text = nullptr;
    uint32_t length = 0;
};

enum class ReadResult { kOk, kTruncated, kBadLength, kTooLong, kNoTerminator, kEmbeddedNul };

const char* Describe(ReadResult result)
{
    switch (result) {
    case ReadResult::kOk:
        return "ok";
    case ReadResult::kTruncated:
        return "the file ends early";
    case ReadResult::kBadLength:
        return "a negative length";
    case ReadResult::kTooLong:
        return "a string longer than 65535 bytes";
    case ReadResult::kNoTerminator:
        return "a string without its terminating NUL byte";
    case ReadResult::kEmbeddedNul:
        return "a string with a NUL byte inside";
    }
    return "?";
}

ReadResult ReadInt32(TavMemoryStream& stream, int32_t* out)
{
    // On failure neither the stream position nor *out changes.
    if (stream.GetRemaining() < 4)
        return ReadResult::kTruncated;
    uint8_t bytes[4];
    // The value is put together from bytes, low byte first, so the result depends neither on the
    // alignment of the data nor on the byte order of the machine: 2C 01 00 00 reads as 300.
    stream.Read(bytes, 4);
    *out = int32_t(uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
                   (uint32_t(bytes[3]) << 24));
    return ReadResult::kOk;
}

ReadResult ReadString(TavMemoryStream& stream, FileString* out)
{
    int32_t length = 0;
    if (ReadResult result = ReadInt32(stream, &length); result != ReadResult::kOk)
        return result;
    // The sign is tested before the casts below, which would turn a negative length into a huge
    // unsigned one.
    if (length < 0)
        return ReadResult::kBadLength;
    if (uint32_t(length) > TavTranslator::kMaxStringLength)
        return ReadResult::kTooLong;
    // The extra byte is the NUL. This test has to come before text[length] is read, or that read
    // could leave the file data.
    if (stream.GetRemaining() < size_t(length) + 1)
        return ReadResult::kTruncated;
    const char* text = reinterpret_cast<const char*>(stream.GetPosition());
    if (text[length] != '\0')
        return ReadResult::kNoTerminator;
    // Comparison and hashing stop at the first NUL, so a key with one inside would match by its
    // first part alone.
    if (std::memchr(text, '\0', size_t(length)))
        return ReadResult::kEmbeddedNul;
    stream.Skip(size_t(length) + 1);
    out->text = text;
    out->length = uint32_t(length);
    return ReadResult::kOk;
}

// The smallest string in the file: its length word and its NUL.
constexpr size_t kMinStringBytes = 5;

// Places a string of `length` bytes at `place` (length + 2 bytes of a block)
// as a fixed-buffer engine string.
void PlaceString(TavStringT& string, char* place, const FileString& source)
{
    // The capacity is exactly the text length, so the append fills the place without needing a
    // larger buffer. The assertion catches a string that left its block.
    string.SetFixedBuffer(place, source.length, 1);
    string.AppendBytes(source.text, source.length);
    TAV_ASSERT(string.GetMode() == TavStringT::kModeFixed, "a placed string must keep its block");
}

const char* FindToken(std::string_view text, size_t from, const TavStringT& token, size_t* outPosition)
{
    std::string_view needle(token.CStr(), token.GetLength());
    size_t position = text.find(needle, from);
    if (position == std::string_view::npos)
        return nullptr;
    *outPosition = position;
    return text.data() + position;
}

} // namespace

// ---------------------------------------------------------------------------
// Module state

void TavTranslator::Initialise()
{
    Deinitialise();
}

void TavTranslator::Deinitialise()
{
    // Databases go first; the tokens can then return to their defaults without leaving entries
    // whose markup was counted with other tokens.
    DestroyAll();
    State& state = GetState();
    state.languageId = kLanguageNone;
    state.openToken.AssignCString(kDefaultOpenToken);
    state.closeToken.AssignCString(kDefaultCloseToken);
    state.deviceCodeSet = false;
    state.lastError[0] = '\0';
}

TavMemoryId* TavTranslator::GetMemoryId()
{
    return &s_memoryId;
}

// ---------------------------------------------------------------------------
// Language

void TavTranslator::SetLanguage(int32_t id)
{
    // An unset language is resolved here, once, and an unknown id becomes the fallback. Databases
    // already loaded keep the column they were created with, so a change of language needs them
    // loaded again.
    if (id == kLanguageNone)
        id = GetDeviceLanguage();
    else if (!FindRow(id))
        id = kLanguageFallback;
    GetState().languageId = id;
}

int32_t TavTranslator::GetLanguage()
{
    return GetState().languageId;
}

int32_t TavTranslator::GetDeviceLanguage()
{
    return LanguageFromCode(GetDeviceLanguageCode());
}

void TavTranslator::SetDeviceLanguageCode(const char* code)
{
    State& state = GetState();
    // Null forgets the stored code, and the next GetDeviceLanguageCode works it out from the
    // locale variables again.
    if (!code) {
        state.deviceCodeSet = false;
        return;
    }
    std::snprintf(state.deviceCode, sizeof state.deviceCode, "%s", code);
    state.deviceCodeSet = true;
}

const char* TavTranslator::GetDeviceLanguageCode()
{
    State& state = GetState();
    // The environment is read on the first query only; later changes to the variables have no
    // effect until the flag is cleared. A variable that is set but empty counts as unset.
    if (!state.deviceCodeSet) {
        // The locale variables in the order the C library gives them
        // precedence for messages.
        const char* locale = nullptr;
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            if (value && *value) {
                locale = value;
                break;
            }
        }
        LanguageCodeFromLocale(locale, state.deviceCode, int32_t(sizeof state.deviceCode));
        state.deviceCodeSet = true;
    }
    return state.deviceCode;
}

// Reduces a locale name to a code that LanguageFromCode can look up. "en_GB.UTF-8" splits into
// "en" and "GB" and gives "en-GB"; "de_DE" gives "de"; "zh_TW" gives "zh-Hant"; "C.UTF-8" and a
// null locale give "en".
char* TavTranslator::LanguageCodeFromLocale(const char* locale, char* outCode, int32_t capacity)
{
    TAV_ASSERT(outCode && capacity > 0, "an output buffer is needed");
    // "language[_territory][.codeset][@modifier]"
    char language[16] = {};
    char territory[16] = {};
    size_t i = 0;
    if (locale) {
        size_t n = 0;
        while (locale[i] && locale[i] != '_' && locale[i] != '-' && locale[i] != '.' && locale[i] != '@') {
            // Characters beyond the 15 that fit are dropped but still stepped over, so the scan
            // reaches the separator. The arrays start zeroed, which keeps both parts terminated.
            if (n + 1 < sizeof language)
                language[n++] = FoldCase(locale[i]);
            ++i;
        }
        if (locale[i] == '_' || locale[i] == '-') {
            ++i;
            n = 0;
            while (locale[i] && locale[i] != '.' && locale[i] != '@') {
                char c = locale[i++];
                if (n + 1 < sizeof territory)
                    territory[n++] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
            }
        }
    }
    const char* code = language;
    // The language part is already in lower case, hence "c" and "posix" for the locale names "C"
    // and "POSIX".
    if (language[0] == '\0' || std::strcmp(language, "c") == 0 || std::strcmp(language, "posix") == 0) {
        code = "en";
    } else if (std::strcmp(language, "en") == 0 && std::strcmp(territory, "GB") == 0) {
        code = "en-GB";
    } else if (std::strcmp(language, "zh") == 0) {
        bool traditional = std::strcmp(territory, "TW") == 0 || std::strcmp(territory, "HK") == 0 ||
                           std::strcmp(territory, "MO") == 0 || std::strcmp(territory, "HANT") == 0;
        code = traditional ? "zh-Hant" : "zh-Hans";
    }
    std::snprintf(outCode, size_t(capacity), "%s", code);
    return outCode;
}

// The match is exact, including case. A code without a row, such as plain "en" or "pt", gives the
// fallback language.
int32_t TavTranslator::LanguageFromCode(const char* code)
{
    if (!code)
        return kLanguageFallback;
    for (const LanguageRow& row : kLanguages) {
        for (const char* rowCode : row.codes) {
            if (rowCode && std::strcmp(rowCode, code) == 0)
                return row.id;
        }
    }
    return kLanguageFallback;
}

const char* TavTranslator::GetColumnName(int32_t id)
{
    const LanguageRow* row = FindRow(id);
    return row ? row->columnName : nullptr;
}

// ---------------------------------------------------------------------------
// Markup tokens

void TavTranslator::SetMarkupTokens(const char* openToken, const char* closeToken)
{
    // Empty tokens would match at any position and mark no boundary. Entries already loaded keep
    // the markup count taken with the old tokens, and TranslateWithParameters goes by that count.
    if (!openToken || !*openToken || !closeToken || !*closeToken)
        TAV_FATAL("TavTranslator::SetMarkupTokens needs two non-empty tokens");
    State& state = GetState();
    state.openToken.AssignCString(openToken);
    state.closeToken.AssignCString(closeToken);
}

const TavStringT& TavTranslator::GetOpenToken()
{
    return GetState().openToken;
}

const TavStringT& TavTranslator::GetCloseToken()
{
    return GetState().closeToken;
}

// ---------------------------------------------------------------------------
// Databases

int32_t TavTranslator::LoadConfig(const char* manifestPath)
{
    ClearError();
    TavDictionary manifest(GetMemoryId());
    if (!manifest.Load(manifestPath, nullptr, nullptr, nullptr, nullptr, nullptr)) {
        SetError("the manifest \"%s\" cannot be read or is not valid JSON", manifestPath ? manifestPath : "(null)");
        return 0;
    }
    const TavDictionaryEntry* databases = TavDictionaryEntry::GetEntry(manifest.GetRoot(), "DATABASES", 1);
    if (!databases || databases->type != kTavDictionaryArray) {
        SetError("the manifest \"%s\" has no \"DATABASES\" array", manifestPath);
        return 0;
    }
    // Every listed database is tried; the first failure is the one reported.
    int32_t result = 1;
    std::string firstError;
    int32_t index = 0;
    // A failed element does not undo the others: databases that did load stay in the list even
    // when the result is 0.
    for (auto* node = databases->children.GetHead(); node; node = node->next, ++index) {
        TavStringT fileName;
        const TavDictionaryEntry* element = node->item;
        const TavDictionaryEntry* entry =
            element->type == kTavDictionaryObject ? TavDictionaryEntry::GetEntry(element, "FILENAME", 1) : nullptr;
        if (!entry || !TavDictionaryEntry::GetString(entry, &fileName)) {
            SetError("element %d of \"DATABASES\" in \"%s\" has no \"FILENAME\" string", int(index), manifestPath);
        } else if (Create(fileName.CStr(), GetState().languageId)) {
            continue;
        }
        // Create clears the last error on entry, so the first message is copied out here and put
        // back after the loop.
        if (result) {
            firstError = GetState().lastError;
            result = 0;
        }
    }
    std::snprintf(GetState().lastError, sizeof GetState().lastError, "%s", firstError.c_str());
    return result;
}

// Reads the file twice. The first pass validates every string and adds up the bytes needed; the
// second copies into blocks of exactly that size. A failure in the first pass therefore has
// nothing to release, and the list does not see a half-built database.
TavTranslator::Database* TavTranslator::Create(const char* path, int32_t languageId)
{
    ClearError();
    if (!path)
        path = "(null)";
    if (languageId == kLanguageNone)
        languageId = GetDeviceLanguage();
    const LanguageRow* requestedRow = FindRow(languageId);
    if (!requestedRow)
        requestedRow = FindRow(kLanguageFallback);
    const LanguageRow* fallbackRow = FindRow(kLanguageFallback);

    TavFile file;
    if (!file.Load(path)) {
        SetError("the translation database \"%s\" cannot be read or is empty", path);
        return nullptr;
    }
    TavMemoryStream stream;
    stream.Initialise(file.GetData(), size_t(file.GetSize()));

    ReadResult result = ReadResult::kOk;
    auto fail = [&](const char* what) -> Database* {
        // The lambda sees the current value of result by reference. A failed read adds its reason;
        // a count that was read well but makes no sense leaves result at kOk and takes the shorter
        // message.
        if (result != ReadResult::kOk)
            SetError("the translation database \"%s\" is malformed: %s (%s, at byte %zu)", path, what,
                     Describe(result), stream.Tell());
        else
            SetError("the translation database \"%s\" is malformed: %s (at byte %zu)", path, what, stream.Tell());
        return nullptr;
    };

    // Columns.
    int32_t columnCount = 0;
    if ((result = ReadInt32(stream, &columnCount)) != ReadResult::kOk)
        return fail("no column count");
    if (columnCount < 1)
        return fail("the column count is below 1");
    // Bounds the count by the bytes left before it drives a loop: with 50 bytes left, at most 10
    // columns of 5 bytes can follow. Dividing rather than multiplying keeps a huge count from
    // overflowing.
    if (size_t(columnCount) > stream.GetRemaining() / kMinStringBytes)
        return fail("the column count is larger than the file");
    int32_t requestedColumn = -1;
    int32_t fallbackColumn = -1;
    for (int32_t column = 0; column < columnCount; ++column) {
        FileString name;
        if ((result = ReadString(stream, &name)) != ReadResult::kOk)
            return fail("a bad column name");
        // When several columns match, the last one counts.
        if (EqualIgnoringCase(name.text, requestedRow->columnName))
            requestedColumn = column;
        if (EqualIgnoringCase(name.text, fallbackRow->columnName))
            fallbackColumn = column;
    }
    int32_t keptLanguage = requestedRow->id;
    int32_t keptColumn = requestedColumn;
    // A file without the requested column is loaded in the fallback language, and the database
    // records which language it really holds.
    if (keptColumn < 0) {
        keptLanguage = fallbackRow->id;
        keptColumn = fallbackColumn;
    }
    if (keptColumn < 0) {
        SetError("the translation database \"%s\" has no \"%s\" column and no \"%s\" column", path,
                 requestedRow->columnName, fallbackRow->columnName);
        return nullptr;
    }

    // Entries: the first pass checks every string and sizes the blocks.
    int32_t entryCount = 0;
    if ((result = ReadInt32(stream, &entryCount)) != ReadResult::kOk)
        return fail("no entry count");
    if (entryCount < 0)
        return fail("a negative entry count");
    // An entry is one key plus one text per column, so with 2 columns it takes at least 15 bytes.
    // This keeps the allocations below in proportion to the file size.
    if (size_t(entryCount) > stream.GetRemaining() / (kMinStringBytes * (size_t(columnCount) + 1)))
        return fail("the entry count is larger than the file");
    const size_t entriesStart = stream.Tell();
    size_t keyBytes = 0;
    size_t textBytes = 0;
    for (int32_t e = 0; e < entryCount; ++e) {
        FileString string;
        if ((result = ReadString(stream, &string)) != ReadResult::kOk)
            return fail("a bad key");
        // The 2 extra bytes must match the step of keyPlace in the second pass: a key of 6
        // characters takes 8 bytes. The texts follow the same rule with textPlace.
        keyBytes += string.length + 2;
        for (int32_t column = 0; column < columnCount; ++column) {
            if ((result = ReadString(stream, &string)) != ReadResult::kOk)
                return fail("a bad text");
            if (column == keptColumn)
                textBytes += string.length + 2;
        }
    }
    Database* database = TAV_NEW(&s_memoryId) Database;
    database->languageId = keptLanguage;
    database->entryCount = entryCount;
    if (entryCount > 0) {
        database->entries = TAV_NEW_ARRAY(&s_memoryId, Entry, size_t(entryCount));
        database->keyBlock = TAV_NEW_ARRAY(&s_memoryId, char, keyBytes);
        database->keyStrings = TAV_NEW_ARRAY(&s_memoryId, TavStringT, size_t(entryCount));
        database->textStrings = TAV_NEW_ARRAY(&s_memoryId, TavStringT, size_t(entryCount));
        database->textBlock = TAV_NEW_ARRAY(&s_memoryId, char, textBytes);
    }

    // Second pass: everything was checked, so it cannot fail.
    stream.Seek(int64_t(entriesStart), TavMemoryStream::kSeekFromBegin);
    char* keyPlace = database->keyBlock;
    char* textPlace = database->textBlock;
    for (int32_t e = 0; e < entryCount; ++e) {
        Entry& entry = database->entries[e];
        FileString string;
        result = ReadString(stream, &string);
        TAV_ASSERT(result == ReadResult::kOk, "checked in the first pass");
        TavStringT& key = database->keyStrings[e];
        PlaceString(key, keyPlace, string);
        keyPlace += string.length + 2;
        uint32_t longest = 0;
        TavStringT& text = database->textStrings[e];
        // Texts of the other columns still have to be read to move the stream on, and they count
        // towards longest, which covers all languages and not just the kept one.
        for (int32_t column = 0; column < columnCount; ++column) {
            result = ReadString(stream, &string);
            TAV_ASSERT(result == ReadResult::kOk, "checked in the first pass");
            if (string.length > longest)
                longest = string.length;
            if (column == keptColumn) {
                PlaceString(text, textPlace, string);
                textPlace += string.length + 2;
            }
        }
        // The entry points at elements of the two string arrays, so those must not be moved or
        // freed before the entries are done with.
        entry.key = &key;
        entry.text = &text;
        entry.longestLength = uint16_t(longest);
        // entry.text has to be set first, as CountMarkup reads it. The cap below keeps a larger
        // count from wrapping to 0, which would mean no markup.
        const int32_t markupCount = CountMarkup(entry);
        entry.markupCount = uint16_t(markupCount > 0xFFFF ? 0xFFFF : markupCount);
        entry.keyHash = HashKey(key.CStr());
    }
    TAV_ASSERT(size_t(keyPlace - database->keyBlock) == keyBytes, "key block sized by the first pass");
    TAV_ASSERT(size_t(textPlace - database->textBlock) == textBytes, "text block sized by the first pass");

    GetState().databases.Append(&database->node);
    return database;
}

void TavTranslator::Destroy(Database* database)
{
    if (!database)
        return;
    if (database->node.IsLinked())
        database->node.list->Remove(&database->node);
    // The string records go before the blocks that their fixed buffers lie in.
    TAV_DELETE_ARRAY(database->textStrings);
    TAV_DELETE_ARRAY(database->keyStrings);
    TAV_DELETE_ARRAY(database->textBlock);
    TAV_DELETE_ARRAY(database->keyBlock);
    TAV_DELETE_ARRAY(database->entries);
    TAV_DELETE(database);
}

void TavTranslator::DestroyAll()
{
    TavLinkedList<Database>& databases = GetState().databases;
    while (auto* node = databases.GetHead())
        Destroy(node->item);
}

TavLinkedList<TavTranslator::Database>& TavTranslator::GetDatabases()
{
    return GetState().databases;
}

const char* TavTranslator::GetLastError()
{
    return GetState().lastError;
}

// ---------------------------------------------------------------------------
// Lookup

uint32_t TavTranslator::HashKey(const char* key)
{
    uint32_t hash = 0;
    if (!key)
        return hash;
    for (; *key; ++key) {
        // Going through int8_t gives the same hash whether plain char is signed or not; a byte of
        // 0x80 or more is sign-extended and flips the upper 24 bits as well.
        const int32_t byte = int8_t(FoldCase(*key));
        // Rotates left by one bit, then mixes in the byte. For "Ab": 0 becomes 97, then 194 xor 98
        // gives 160, the same as for "AB".
        hash = ((hash << 1) | (hash >> 31)) ^ uint32_t(byte);
    }
    return hash;
}

const TavTranslator::Entry* TavTranslator::FindEntry(const char* key)
{
    if (!key)
        return nullptr;
    const uint32_t hash = HashKey(key);
    // The first match wins, so a key present in two databases comes from the one loaded earlier.
    // The entry stays valid until its database is destroyed.
    for (auto* node = GetState().databases.GetHead(); node; node = node->next) {
        const Database* database = node->item;
        for (int32_t e = 0; e < database->entryCount; ++e) {
            const Entry& entry = database->entries[e];
            // The hash only filters out most candidates cheaply; different keys can share one, so
            // the text comparison decides.
            if (entry.keyHash == hash && EqualIgnoringCase(entry.key->CStr(), key))
                return &entry;
        }
    }
    return nullptr;
}

const TavStringT& TavTranslator::Translate(const TavStringT& key)
{
    if (key.GetWidth() == 1) {
        if (const Entry* entry = FindEntry(key.CStr()))
            return *entry->text;
    }
    // An unknown or wide key comes back as the very object passed in, so the result must not be
    // kept longer than the key.
    return key;
}

TavStringT TavTranslator::TranslateWithParameters(const TavStringT& key, const TavStringHashMap* parameters)
{
    TavStringT out;
    const Entry* entry = key.GetWidth() == 1 ? FindEntry(key.CStr()) : nullptr;
    // Text without markup is copied straight out, which saves the token scan.
    if (entry && entry->markupCount != 0)
        TranslateEntry(*entry, out, parameters);
    else
        out = entry ? *entry->text : key;
    return out;
}

void TavTranslator::TranslateEntry(const Entry& entry, TavStringT& out, const TavStringHashMap* parameters)
{
    const State& state = GetState();
    SubstituteMarkup(out, *entry.text, state.openToken, state.closeToken, parameters, 1);
}

void TavTranslator::SetParameter(TavStringHashMap& parameters, const char* name, const char* value)
{
    TavStringT key(name ? name : "");
    // A name that is already in the map has its value replaced. Null names and values are treated
    // as empty text.
    if (TavStringT* stored = parameters.FindOrInsert(key))
        stored->AssignCString(value ? value : "");
}

void TavTranslator::SetParameter(TavStringHashMap& parameters, const char* name, int64_t value)
{
    // The longest value, -9223372036854775808, needs 20 characters and the NUL.
    char text[24];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    SetParameter(parameters, name, text);
}

// Copies the text while replacing each open token, name and close token by the parameter of that
// name. For "Hi #[NAME]!" with NAME set to "Bo", open is 3, the name spans 5 to 9 and after is 10,
// so the pieces "Hi ", "Bo" and "!" are appended.
void TavTranslator::SubstituteMarkup(TavStringT& out, const TavStringT& text, const TavStringT& openToken,
                                     const TavStringT& closeToken, const TavStringHashMap* parameters,
                                     int32_t nested)
{
    if (&out == &text) {
        // Writing into the text being read: work on a copy.
        TavStringT copy(text);
        SubstituteMarkup(out, copy, openToken, closeToken, parameters, nested);
        return;
    }
    out.Clear();
    out.AppendBytes("", 0);
    // Only single-byte text is scanned; wide text counts as empty here and leaves out empty.
    const std::string_view source(text.CStr(), text.GetWidth() == 1 ? text.GetLength() : 0);
    // With two empty tokens both searches would succeed on the spot and position would never
    // advance, so such text is copied as it is.
    if (openToken.IsEmpty() || closeToken.IsEmpty() || openToken.GetWidth() != 1 || closeToken.GetWidth() != 1) {
        out.AppendBytes(source.data(), uint32_t(source.size()));
        return;
    }
    const TavStringT& prefix = GetState().nestedKeyPrefix;
    TavStringT name;
    size_t position = 0;
    while (position < source.size()) {
        size_t open = 0;
        size_t close = 0;
        if (!FindToken(source, position, openToken, &open) ||
            !FindToken(source, open + openToken.GetLength(), closeToken, &close)) {
            // No further markup, or an open token that is never closed: the
            // rest is plain text.
            break;
        }
        out.AppendBytes(source.data() + position, uint32_t(open - position));
        const size_t nameStart = open + openToken.GetLength();
        name.Clear();
        name.AppendBytes(source.data() + nameStart, uint32_t(close - nameStart));
        const TavStringT* value = parameters ? parameters->Find(name) : nullptr;
        const size_t after = close + closeToken.GetLength();
        if (!value) {
            // A name without a parameter stays visible in the result, tokens included.
            out.AppendBytes(source.data() + open, uint32_t(after - open));
        } else if (nested == 1 && value->GetWidth() == 1 &&
                   std::strncmp(value->CStr(), prefix.CStr(), prefix.GetLength()) == 0) {
            // The value is itself a key, such as "TXT_SWORD", and its translation is inserted.
            // This goes one level deep: markup inside the inserted text is not replaced. The
            // prefix test is case-sensitive, although the lookup is not.
            out.AppendString(Translate(*value));
        } else {
            out.AppendString(*value);
        }
        // Scanning goes on in the source after the close token, so inserted values are not
        // searched for tokens.
        position = after;
    }
    if (position < source.size())
        out.AppendBytes(source.data() + position, uint32_t(source.size() - position));
}

int32_t TavTranslator::CountMarkup(const Entry& entry)
{
    const State& state = GetState();
    return entry.text ? CountMarkupInText(*entry.text, state.openToken, state.closeToken) : 0;
}

int32_t TavTranslator::CountMarkupInText(const TavStringT& text, const TavStringT& openToken,
                                         const TavStringT& closeToken)
{
    if (openToken.IsEmpty() || closeToken.IsEmpty() || text.GetWidth() != 1)
        return 0;
    const std::string_view source(text.CStr(), text.GetLength());
    int32_t count = 0;
    size_t position = 0;
    size_t open = 0;
    size_t close = 0;
    // Walks the text the way SubstituteMarkup does, so a count of 0 means there is nothing to
    // replace. An open token that is not closed adds nothing: "#[A] and #[B" counts 1.
    while (FindToken(source, position, openToken, &open) &&
           FindToken(source, open + openToken.GetLength(), closeToken, &close)) {
        ++count;
        position = close + closeToken.GetLength();
    }
    return count;
}
