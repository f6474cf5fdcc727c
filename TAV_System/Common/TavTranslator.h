#pragma once

// TavTranslator: the game's UI texts in the player's language.
//
// Texts live in translation databases, binary files with one column per
// language; a JSON manifest ("DATABASES": [{"FILENAME": path}, ...]) lists the
// databases to load. Only the column of the chosen language is kept when a
// database loads. Texts are looked up by key (UI keys start with "TXT_"),
// optionally with named parameters that replace markup in the text: "#["
// NAME "]" by default (the game sets its own tokens). A parameter whose value
// is itself a key ("TXT_...") is translated too.
//
// Languages (id, column name, device language code):
//    1 "CHINESE"     zh-Hans, zh-Hant
//    2 "FRENCH"      fr
//    3 "GERMAN"      de
//    4 "ITALIAN"     it
//    5 "JAPANESE"    ja
//    6 "KOREAN"      ko
//    7 "RUSSIAN"     ru
//    8 "SPANISH"     es
//    9 "UK ENGLISH"  en-GB
//   10 "US ENGLISH"  any other code; also the fallback language
//
// Database file (integers 32-bit signed little-endian, no alignment; a string
// is its byte length L, L bytes of UTF-8 and one NUL byte):
//   column count N (>= 1), N column names, entry count E (>= 0),
//   E entries: key, then N texts in column order.
// Every count and length is checked against the bytes that are left before
// anything is allocated; a truncated or malformed file is refused as a whole
// (Create answers null, GetLastError says why, nothing is added).
//
// Keys match ignoring ASCII letter case. The key hash is taken over the
// case-folded key, so a key asked for in another case is always found.
//
// Main thread only; the module is not guarded.

#include "TavLinkedList.h"

#include <cstdint>

class TavStringT;
class TavStringHashMap;
class TavMemoryId;

class TavTranslator {
public:
    enum Language : int32_t {
        kLanguageNone = 0,
        kLanguageChinese = 1,
        kLanguageFrench = 2,
        kLanguageGerman = 3,
        kLanguageItalian = 4,
        kLanguageJapanese = 5,
        kLanguageKorean = 6,
        kLanguageRussian = 7,
        kLanguageSpanish = 8,
        kLanguageUKEnglish = 9,
        kLanguageUSEnglish = 10,
        kLanguageFallback = kLanguageUSEnglish,
        kLanguageCount = 10,
    };

    // Texts or keys longer than this are refused when a database loads (the
    // entry's longest length is a 16-bit field).
    static constexpr uint32_t kMaxStringLength = 0xFFFF;

    // One key with its text in the kept language. Fields in this order.
    struct Entry {
        TavStringT* key = nullptr;
        TavStringT* text = nullptr;
        uint32_t keyHash = 0;
        // Byte length of the longest of the entry's texts over all columns.
        uint16_t longestLength = 0;
        // Number of markup parameters in the kept text.
        uint16_t markupCount = 0;
        uint32_t reserved[2] = {0, 0};
    };

    // A loaded database. The key and text strings use fixed buffers that
    // point into the two byte blocks (length + 2 bytes each: text, NUL and the
    // guard byte 3); they are never reallocated. Fields in this order.
    struct Database {
        int32_t languageId = 0;
        int32_t entryCount = 0;
        Entry* entries = nullptr;
        char* keyBlock = nullptr;
        TavStringT* keyStrings = nullptr;
        TavStringT* textStrings = nullptr;
        char* textBlock = nullptr;
        TavLinkedListNode<Database> node{this};
    };

    // ---- Module state ----
    // Restores the defaults: no databases, language 0 (not set), tokens "#["
    // and "]". The state also starts with these defaults without this call.
    static void Initialise();
    // Destroys every database and restores the defaults.
    static void Deinitialise();
    // The memory id "Localisation System" everything is allocated under.
    static TavMemoryId* GetMemoryId();

    // ---- Language ----
    // Sets the language databases are loaded in; set it before loading. 0
    // selects GetDeviceLanguage(); an id outside 1-10 selects the fallback 10.
    static void SetLanguage(int32_t id);
    // The current language id (0 until set).
    static int32_t GetLanguage();
    // The device's preferred language code ("fr", "en-GB", "zh-Hans", ...)
    // mapped by exact comparison with the table; any other code gives 10.
    static int32_t GetDeviceLanguage();
    // The code GetDeviceLanguage maps. Until it is set it comes from the
    // process locale (LC_ALL, then LC_MESSAGES, then LANG; see
    // LanguageCodeFromLocale). Null restores that default.
    static void SetDeviceLanguageCode(const char* code);
    static const char* GetDeviceLanguageCode();
    // A device language code from a POSIX locale name: "fr_FR.UTF-8" gives
    // "fr", "en_GB" gives "en-GB", "zh_TW"/"zh_HK"/"zh_MO" give "zh-Hant" and
    // other "zh" locales "zh-Hans"; "C", "POSIX", empty or null give "en".
    // Writes at most capacity - 1 characters; answers outCode.
    static char* LanguageCodeFromLocale(const char* locale, char* outCode, int32_t capacity);
    // The language id of an exact device code ("en-US" gives 10).
    static int32_t LanguageFromCode(const char* code);
    // The column name of a language id 1-10, else null.
    static const char* GetColumnName(int32_t id);

    // ---- Markup ----
    // Replaces the open and close tokens (UTF-8, copied). Markup counts are
    // taken when a database loads, so set the tokens before loading. An empty
    // or null token is a programming error (fatal stop).
    static void SetMarkupTokens(const char* openToken, const char* closeToken);
    static const TavStringT& GetOpenToken();
    static const TavStringT& GetCloseToken();

    // ---- Databases ----
    // Reads the manifest and calls Create for each "FILENAME" of its
    // "DATABASES" array, in order, with the current language. Answers 1 when
    // the manifest was read and every listed database loaded; 0 otherwise
    // (the databases that did load stay loaded; GetLastError says what
    // failed: an unreadable manifest, no "DATABASES" array, an element
    // without a "FILENAME" string, or a database that was refused).
    static int32_t LoadConfig(const char* manifestPath);
    // Loads one database keeping the column of languageId (0: the device
    // language; outside 1-10: the fallback), or the fallback column when the
    // file has no column for it, and appends it to the list. Null, with
    // nothing added, when the file cannot be read or is malformed (truncated,
    // a negative or oversized count or length, a string without its NUL
    // byte or with a NUL inside, no column for the language nor the
    // fallback). Destroy with Destroy or DestroyAll.
    static Database* Create(const char* path, int32_t languageId);
    // Frees the database's blocks and arrays and unlinks it. Null is ignored.
    static void Destroy(Database* database);
    static void DestroyAll();
    // The loaded databases, in load order.
    static TavLinkedList<Database>& GetDatabases();
    // The reason the last Create or LoadConfig failed ("" when the last one
    // succeeded).
    static const char* GetLastError();

    // ---- Lookup ----
    // The hash of a key: h = 0; per byte b (ASCII letters folded to lower
    // case, then sign-extended): h = rotl(h, 1) ^ b.
    static uint32_t HashKey(const char* key);
    // The entry of the key, searching the databases in load order and each
    // database's entries in file order; null when none matches.
    static const Entry* FindEntry(const char* key);
    // The entry's text, or the key itself when no entry matches (no markup
    // substituted). The text lives as long as its database.
    static const TavStringT& Translate(const TavStringT& key);
    // A new string: the entry's text with its markup substituted from the
    // parameters (null: none) and nested keys translated; the text as it is
    // when it has no markup; the key when no entry matches.
    static TavStringT TranslateWithParameters(const TavStringT& key, const TavStringHashMap* parameters);
    // The entry's text with markup substituted (nested keys translated),
    // written into out.
    static void TranslateEntry(const Entry& entry, TavStringT& out, const TavStringHashMap* parameters);
    // Stores value under name in the caller's parameter map (both UTF-8).
    static void SetParameter(TavStringHashMap& parameters, const char* name, const char* value);
    static void SetParameter(TavStringHashMap& parameters, const char* name, int64_t value);

    // Writes text into out (emptied first) with every open token ... close
    // token replaced by the parameter of that name. With nested 1, a value
    // that starts with "TXT_" is translated first (its translation is written
    // as it stands, without further substitution). A name without a
    // parameter, and an open token with no close token after it, are written
    // as they stand. Empty tokens substitute nothing.
    static void SubstituteMarkup(TavStringT& out, const TavStringT& text, const TavStringT& openToken,
                                 const TavStringT& closeToken, const TavStringHashMap* parameters, int32_t nested);
    // The number of open ... close token pairs in the entry's text (an open
    // token with no close token after it is not counted).
    static int32_t CountMarkup(const Entry& entry);
    static int32_t CountMarkupInText(const TavStringT& text, const TavStringT& openToken,
                                     const TavStringT& closeToken);
};
