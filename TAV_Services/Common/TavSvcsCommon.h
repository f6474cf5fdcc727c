#pragma once

// What the services share: storage data files, the request and reply hashes,
// the UTC offset and language code the requests carry, and JSON string
// escaping.
//
// A storage data file is one marker byte followed by the content: 10 for the
// plain content (no storage key), 20 for content passed through the engine's
// keyed password transform with the storage key. Saving goes through the engine's crash-consistent save: the bytes
// go to a temporary file beside the target, are synced and renamed over it,
// so a crash or a full disk leaves the previous file byte for byte.

#include <cstdint>

class TavStringT;

namespace TavSvcsCommon {

// Clock kinds of GetTime.
enum TimeKind : int32_t {
    kTimeDevice = 1,         // the device clock
    kTimeServer = 2,         // the trusted server time, -1 when none accepted
    kTimeServerOrDevice = 3, // the trusted server time, else the device clock
};

// Error severities of the error report, by number: "Error", "Warning",
// "Fatal", "Info", "Debug".
enum Severity : int32_t {
    kSeverityError = 0,
    kSeverityWarning = 1,
    kSeverityFatal = 2,
    kSeverityInfo = 3,
    kSeverityDebug = 4,
};

// Keeps copies of the services key and the product name (both from the
// caller's settings; none is built in) and starts the common mutex. Answers
// true.
bool Initialise(const TavStringT& servicesKey, const TavStringT& productName);
// Ends the mutex and empties every kept value.
void Deinitialise();
// The logging URL and the core id the error report uses (null: empty). An
// empty core id silences the report until the next portal reply.
void SetSessionIds(const char* loggingURL, const char* coreId);
// Seconds of the clock of that kind; any other kind is a programming error
// (fatal).
int64_t GetTime(int32_t kind);
// The application's version text.
void GetProductVersion(TavStringT& out);
// The active downloadable-content bundle's name (empty when none), copied in
// and out under the common mutex: the content worker writes it while request
// builders on the main thread read it.
void GetDLCBundleName(TavStringT& out);
void SetDLCBundleName(const char* name);

// Gzip-compresses the whole input into the caller's buffer (default level,
// window bits 31, memory level 8) and answers the bytes written. A buffer too
// small for the whole stream, or a zlib failure, sets *outFailed (may be
// null) and the answer is then not a complete stream.
uint32_t GzipCompress(void* output, uint32_t capacity, const void* input, uint32_t inputSize, bool* outFailed);

// The error report's query head: "qmCoreId=", "&productName=",
// "&productVersion=", "&clientUtc=" (device clock), "&utcOffset=",
// "&securityHash=", "&deviceType=", "&deviceOS=", "&deviceOSVersion=",
// "&deviceResolution=" ("%ux%u"), text values URL-encoded. False, with `out`
// untouched, while the logging URL or the core id is empty.
bool BuildCommonQuery(TavStringT& out);
// The whole error report body: the query head, then "&errorSeverity=",
// "&errorService=", "&errorCode=", "&errorMessage=", "&errorDebug=". False
// as for BuildCommonQuery.
bool BuildErrorReport(int32_t severity, const char* service, int32_t code, const char* message, const char* debug,
                      TavStringT& out);
// Posts the error report to the logging URL without waiting for or reading
// the reply. Best effort: false when nothing was sent (no logging URL or no
// core id, or the post was refused).
bool ReportError(int32_t severity, const char* service, int32_t code, const char* message, const char* debug);

// Writes the marker and the data to the engine path ("DOCUMENTS:..." or a
// platform path): marker 10 and the data unchanged with an empty storage key,
// otherwise marker 20 and the data transformed with the key. True when every
// byte was written and the file replaced the old one.
bool StorageDataSave(const char* path, const void* data, uint32_t size, const TavStringT& storageKey);

// Reads a storage data file into a buffer (memory id "TavSvcsCommon", 16-byte
// aligned) that ends with a NUL byte not counted in the size. Marker 10: the
// content after the marker, whatever the key. Marker 20: the content
// transformed back with the storage key; without a key the file is refused.
// A file holding only the marker reads as "" with size 0. Any other marker, a
// missing or unreadable file: data null, size 0, false.
// The out values are always written. Free the data with StorageDataFree.
bool StorageDataLoad(const char* path, void** outData, uint32_t* outSize, const TavStringT& storageKey);
// Null is ignored.
void StorageDataFree(void* data);

// Makes an engine-path folder with its parents, readable by the user only
// (0700), and marks it as not to be backed up. True when it exists.
bool CreatePrivateFolder(const char* path);

// The reply hash: the SHA-1, as 40 lower-case hex digits, of the services key
// followed by the 32 lower-case hex digits of the MD5 of the data. Replaces
// `out`.
void ComputeReplyHash(const char* data, uint32_t length, const TavStringT& servicesKey, TavStringT& out);
// The requests' "securityHash": the SHA-1, as 40 lower-case hex digits, of the
// core id, the product name and the services key with nothing between them.
// Replaces `out`.
void ComputeSecurityHash(const TavStringT& coreId, const TavStringT& productName, const TavStringT& servicesKey,
                         TavStringT& out);

// A UTC offset in seconds as hours rounded to the nearest quarter hour, a tie
// going to the higher quarter: -12600 s is -3.5, 450 s is 0.25.
float UtcOffsetHours(int32_t offsetSeconds);
// The device's offset (local civil time minus UTC) the same way.
float GetUtcOffsetHours();
// The "utcOffset" text of the hours: "%+.2f" ("-3.50", "+0.25"). Replaces `out`.
void FormatUtcOffset(float hours, TavStringT& out);

// The services' language code of a device language, compared ignoring ASCII
// case: "en" and "en-us" give "en-us"; "en-gb" gives "en-gb"; "fr", "de",
// "it", "es", "ja" and "ko" give themselves (lower case); "zh-hans" and
// "zh-hant" give "zh"; anything else (null included) gives "en-us".
const char* LanguageCodeFor(const char* deviceLanguage);
// The code of the device's preferred language.
const char* GetLanguageCode();

// JSON string escaping of UTF-8 text: "\b", "\t", "\n", "\f", "\r", "\"",
// "\/" and "\\"; the other control characters as "\u00XX" (raw they would
// make the text unreadable); every other code point unchanged. Replaces `out`.
void EscapeJSONString(const TavStringT& input, TavStringT& out);

} // namespace TavSvcsCommon
