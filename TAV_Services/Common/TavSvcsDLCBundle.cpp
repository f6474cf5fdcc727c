/*
 * Turns content manifests, registries, server replies and download progress records from text into
 * bundle data and back, and checks names, dates and files against that data. ParseManifest is the
 * main way in: signature, keyed hash and path rules must all pass before the caller's bundle is
 * replaced. The names it accepts are later joined to a folder by ResolveInside, which VerifyFiles
 * uses to find each file and compare its digests. The registry and progress functions come in
 * writer and reader pairs, so a format change on one side needs the same change on the other.
 * Apart from the sequence counter, the functions keep no state between calls.
 */
#include "TavSvcsDLCBundle.h"

#include "TavJSON.h"
#include "TavString.h"
#include "TavSvcsCommon.h"
#include "TavSvcsDLCVerify.h"

#include <cstring>

namespace {

// Atomic, so that two threads constructing bundles at the same moment still get different ids.
std::atomic<int32_t> g_nextSequenceId{0};

// Gives null for a null or non-object parent as well as for an absent key, so lookups can be
// chained without a test at each level. With duplicate keys the first one wins.
const TavJSONValue* Member(const TavJSONValue* object, const char* key)
{
    if (!object || object->type != kTavJSONObject)
        return nullptr;
    for (size_t i = 0; i < object->count; ++i)
        if (std::strcmp(object->keys[i], key) == 0)
            return object->values[i];
    return nullptr;
}

// Reads typed members during ParseManifest. A missing or mistyped member is reported and replaced
// by an empty value; it does not stop the parse, so whatever must be fatal needs its own check
// there. The path argument only serves the report text.
struct Reader {
    TavSvcsDLCReportFn report;
    void* context;

    void Missing(const char* path) const
    {
        if (!report)
            return;
        const std::string detail = std::string("Could not find \"") + path + "\"";
        report("Invalid manifest data format", detail.c_str(), context);
    }
    // A string member; reported and left empty when missing or mistyped.
    std::string String(const TavJSONValue* object, const char* key, const char* path) const
    {
        const TavJSONValue* value = Member(object, key);
        if (!value || value->type != kTavJSONString) {
            Missing(path);
            return std::string();
        }
        return value->string;
    }
    bool Bool(const TavJSONValue* object, const char* key, const char* path) const
    {
        const TavJSONValue* value = Member(object, key);
        if (!value || (value->type != kTavJSONTrue && value->type != kTavJSONFalse)) {
            Missing(path);
            return false;
        }
        return value->type == kTavJSONTrue;
    }
    // The pointer returned belongs to the parsed tree, so it must not be used after the TavJSON
    // object is gone.
    const TavJSONValue* Object(const TavJSONValue* object, const char* key, const char* path) const
    {
        const TavJSONValue* value = Member(object, key);
        if (!value || value->type != kTavJSONObject) {
            Missing(path);
            return nullptr;
        }
        return value;
    }
};

void Report(TavSvcsDLCReportFn report, void* context, const char* message, const std::string& detail)
{
    if (report)
        report(message, detail.c_str(), context);
}

} // namespace

// An empty destination folder gives the bare name, with no leading slash; IsPlainFolder would
// refuse "/a.pak" because its first part is empty. Folder "data" and name "a.pak" give
// "data/a.pak".
std::string TavSvcsDLCDataBundleFile::RelativePath() const
{
    return destinationFolder.empty() ? name : destinationFolder + "/" + name;
}

TavSvcsDLCDataBundle::TavSvcsDLCDataBundle() : sequenceId(g_nextSequenceId.fetch_add(1)) {}

// The match is exact, case included, and there is no fallback language here. The text returned
// points into this bundle, so copy it if the bundle may change or be destroyed.
const char* TavSvcsDLCDataBundle::FindNotificationText(const char* language) const
{
    if (!language)
        return nullptr;
    for (const auto& [code, text] : notificationTexts)
        if (code == language)
            return text.c_str();
    return nullptr;
}

// Compares identity only: file lists, dates and sequenceId play no part.
bool TavSvcsDLCDataBundle::IsSameAs(const TavSvcsDLCDataBundle& other) const
{
    return name == other.name && version == other.version;
}

namespace TavSvcsDLCBundleFiles {

int32_t UpdateTypeCode(const std::string& updateType)
{
    // The position in this table is the code that callers see, so the order must stay in step with
    // TavSvcsDLCMessage::GetUpdateType: "forced-blocker" is at index 2 and gives 2.
    static const char* const kTypes[] = {"option-blocker", "option-async", "forced-blocker", "forced-async"};
    for (int32_t i = 0; i < 4; ++i)
        if (updateType == kTypes[i])
            return i;
    return -1;
}

// Accepts one path component. Separators and colons are refused, so a name can neither add a
// folder level nor name a drive; "." and ".." are refused only as whole names, so "a..b" passes.
bool IsPlainName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The cast matters where char is signed: bytes of 0x80 and above would compare as negative and
    // every non-ASCII UTF-8 name would be refused.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == '/' || c == '\\' || c == ':')
            return false;
    return true;
}

// Splits at each slash and applies IsPlainName to every part. "data/maps" passes; "/data", "data/"
// and "a//b" fail because each yields an empty part. The empty string passes and means the
// bundle's own root.
bool IsPlainFolder(const std::string& folder)
{
    if (folder.empty())
        return true;
    size_t start = 0;
    for (;;) {
        const size_t slash = folder.find('/', start);
        const std::string part = folder.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!IsPlainName(part))
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// Joins a checked relative path to a folder: "Active/b7" and "data/a.pak" give
// "Active/b7/data/a.pak". An empty relative path is refused here although IsPlainFolder accepts
// it, since the result would be the folder itself. On failure out keeps its old value.
bool ResolveInside(const std::string& folder, const std::string& relative, std::string& out)
{
    if (folder.empty() || !IsPlainFolder(relative) || relative.empty())
        return false;
    std::string joined = folder;
    if (joined.back() != '/')
        joined += '/';
    joined += relative;
    // Plain parts cannot climb; the prefix test guards the join itself.
    if (joined.compare(0, folder.size(), folder) != 0)
        return false;
    out.swap(joined);
    return true;
}

// Skips leading white space, takes one optional sign and stops at the first character that is not
// a digit: " 42abc" gives 42, "-12" gives -12, and an empty text gives 0. It reports no error, so
// a missing field that Reader returned as empty also becomes 0.
int64_t ParseDecimal(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Unsigned arithmetic keeps a long digit run defined, where signed overflow would not be.
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<uint32_t>(text[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<int64_t>(static_cast<int32_t>(value));
}

// Returns 1 and replaces out only when every check has passed; on 0 the caller's bundle is
// untouched. The work is done in a local bundle for that reason.
int32_t ParseManifest(const char* text, size_t length, const std::string& signatureHex,
                      const TavSvcsDLCManifestKeys& keys, TavSvcsDLCDataBundle& out, TavSvcsDLCReportFn report,
                      void* context)
{
    if (!text)
        return 0;
    // Comes before parsing, so that no byte of an unsigned text reaches the JSON parser. The
    // signature covers the exact bytes, so text must be passed as received, without trimming or
    // reformatting.
    if (!TavSvcsDLCVerify::VerifySignature(keys.contentPublicKey, text, length, signatureHex)) {
        Report(report, context, "Failed security check", "Bad signature");
        return 0;
    }
    TavJSON json;
    if (!json.Parse(text, length))
        return 0;
    const TavJSONValue* root = json.GetRoot();
    const TavJSONValue* hash = Member(root, "securityHash");
    if (!hash || hash->type != kTavJSONString) {
        Report(report, context, "Unexpected server response", "Could not find \"securityHash\" JSON node");
        return 0;
    }
    const Reader reader{report, context};
    TavSvcsDLCDataBundle bundle;
    // The constructor has just drawn a new id; the caller's id is put back so that the record
    // keeps its identity through the final move.
    bundle.sequenceId = out.sequenceId;
    bundle.name = reader.String(root, "name", "name");
    bundle.version = reader.String(root, "version", "version");
    const TavJSONValue* availability = reader.Object(root, "availability", "availability");

    // The keyed hash covers name, version and the availability object, joined without separators:
    // "b7" and "1.2" start the input as "b71.2". Availability is written again from the parsed
    // tree, not cut from the text, so a change to the output of WriteToString would make existing
    // manifests fail here. When the object is missing it adds nothing.
    std::string input = bundle.name + bundle.version;
    if (availability) {
        TavStringT compact;
        TavJSON::WriteToString(availability, &compact);
        input += compact.CStr();
    }
    TavStringT expected;
    TavSvcsCommon::ComputeReplyHash(input.data(), static_cast<uint32_t>(input.size()),
                                    TavStringT(keys.servicesKey.c_str()), expected);
    if (std::strcmp(expected.CStr(), hash->string) != 0) {
        Report(report, context, "Failed security check", "Bad hash");
        return 0;
    }

    bundle.fsd = reader.String(root, "fsd", "fsd");
    // Entries whose value is not a string are skipped without a report; the rest keep their order,
    // which decides the match if a language appears twice.
    if (const TavJSONValue* texts = reader.Object(root, "notificationText", "notificationText")) {
        for (size_t i = 0; i < texts->count; ++i)
            if (texts->values[i]->type == kTavJSONString)
                bundle.notificationTexts.emplace_back(texts->keys[i], texts->values[i]->string);
    }
    bundle.updateType = reader.String(root, "updateType", "updateType");
    // A missing availability leaves both pointers null. The reads below then report each absent
    // member and give date 0 and checkWithServer false, which IsBundleAvailable treats as no
    // limit.
    const TavJSONValue* from = availability ? reader.Object(availability, "from", "from") : nullptr;
    const TavJSONValue* until = availability ? reader.Object(availability, "until", "until") : nullptr;
    const std::string fromDate = reader.String(from, "date", "from.date");
    const std::string untilDate = reader.String(until, "date", "until.date");
    bundle.fromChecksWithServer = reader.Bool(from, "checkWithServer", "from.checkWithServer");
    bundle.untilChecksWithServer = reader.Bool(until, "checkWithServer", "until.checkWithServer");
    bundle.fromDate = ParseDecimal(fromDate);
    bundle.untilDate = ParseDecimal(untilDate);

    // A missing files array is reported but not fatal: the bundle then has an empty list, which
    // VerifyFiles passes.
    const TavJSONValue* files = Member(root, "files");
    if (!files || files->type != kTavJSONArray) {
        reader.Missing("files");
    } else {
        for (size_t i = 0; i < files->count; ++i) {
            const TavJSONValue* entry = files->values[i];
            TavSvcsDLCDataBundleFile file;
            file.name = reader.String(entry, "name", "files.name");
            file.destinationFolder = reader.String(entry, "destinationfolder", "files.destinationfolder");
            file.size = static_cast<int32_t>(ParseDecimal(reader.String(entry, "size", "files.size")));
            file.url = reader.String(entry, "url", "files.url");
            file.checksum = reader.String(entry, "checksum", "files.checksum");
            file.signature = reader.String(entry, "signature", "files.signature");
            bundle.files.push_back(std::move(file));
        }
    }

    // Every name here becomes a path under the content folder.
    if (!IsPlainName(bundle.name)) {
        Report(report, context, "Invalid manifest data format", "Bundle name is not a plain name: \"" + bundle.name + "\"");
        return 0;
    }
    if (!bundle.fsd.empty() && !IsPlainFolder(bundle.fsd)) {
        Report(report, context, "Invalid manifest data format", "fsd is not a plain path: \"" + bundle.fsd + "\"");
        return 0;
    }
    for (const TavSvcsDLCDataBundleFile& file : bundle.files) {
        if (!IsPlainName(file.name) || !IsPlainFolder(file.destinationFolder)) {
            Report(report, context, "Invalid manifest data format",
                   "File path is not plain: \"" + file.destinationFolder + "/" + file.name + "\"");
            return 0;
        }
    }
    // Keeps the exact bytes and their signature together, because a later signature check succeeds
    // only on the same bytes, not on JSON written again from the fields.
    bundle.manifestText.assign(text, length);
    bundle.signatureHex = signatureHex;
    out = std::move(bundle);
    return 1;
}

// Both ends are inclusive: with from 100 and until 200, times 100 and 200 are both inside the
// window. A date of 0 or less sets no limit on its side and does not consult the clock.
bool IsBundleAvailable(const TavSvcsDLCDataBundle& bundle, int64_t (*now)(int32_t kind))
{
    auto holds = [now](int64_t date, bool server, bool lower) {
        if (date <= 0)
            return true;
        // Kind 2 asks for server time alone, kind 3 accepts device time as a fallback. A negative
        // server time counts as not known and closes the window, so a bundle that demands server
        // time is not offered on the device's clock.
        const int64_t time = now(server ? 2 : 3);
        if (server && time < 0)
            return false;
        return lower ? time >= date : time <= date;
    };
    return holds(bundle.fromDate, bundle.fromChecksWithServer, true) &&
           holds(bundle.untilDate, bundle.untilChecksWithServer, false);
}

// Writes the array that ParseRegistry reads, in list order; an empty list gives "[]". Only these
// three values are stored, so the rest of a bundle has to come from its manifest.
std::string WriteRegistry(const TavSvcsDLCBundleList& list)
{
    std::string text = "[";
    for (size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            text += ",";
        text += "{\"manifestName\": \"" + list[i]->name + "\", \"activationTime\": " +
                std::to_string(list[i]->activationTime) + ", \"serverNotified\": " +
                (list[i]->serverNotified ? "true" : "false") + "}";
    }
    return text + "]";
}

// False means the text was null or not JSON. Valid JSON that is not an array gives true with an
// empty list. An element with missing or mistyped members is still added with its default values,
// so callers must be ready for an entry whose manifestName was never read.
bool ParseRegistry(const char* text, size_t length, std::vector<TavSvcsDLCRegistryEntry>& out)
{
    out.clear();
    TavJSON json;
    if (!text || !json.Parse(text, length))
        return false;
    const TavJSONValue* root = json.GetRoot();
    if (!root || root->type != kTavJSONArray)
        return true;
    for (size_t i = 0; i < root->count; ++i) {
        const TavJSONValue* entry = root->values[i];
        TavSvcsDLCRegistryEntry item;
        if (const TavJSONValue* time = Member(entry, "activationTime");
            time && time->type == kTavJSONNumber && (time->numberFlags & TavJSONValue::kIntValid))
            item.activationTime = time->integer;
        if (const TavJSONValue* notified = Member(entry, "serverNotified"))
            item.serverNotified = notified->type == kTavJSONTrue;
        if (const TavJSONValue* name = Member(entry, "manifestName"); name && name->type == kTavJSONString)
            item.manifestName = name->string;
        out.push_back(std::move(item));
    }
    return true;
}

// Stops at the first file that cannot be resolved, cannot be read or differs in either digest, and
// names it in outBad; on success outBad is left alone. The digests are compared as text, so the
// letter case of the hex digits counts.
bool VerifyFiles(const std::string& folder, const TavSvcsDLCDataBundle& bundle, const std::string& servicesKey,
                 std::string& outBad)
{
    std::string path;
    std::string md5;
    std::string sha1;
    for (const TavSvcsDLCDataBundleFile& file : bundle.files) {
        if (!ResolveInside(folder, file.RelativePath(), path) ||
            !TavSvcsDLCVerify::FileDigests(path.c_str(), servicesKey, md5, sha1) || md5 != file.checksum ||
            sha1 != file.signature) {
            outBad = file.RelativePath();
            return false;
        }
    }
    return true;
}

// Resets out first, so nothing from an earlier reply survives a failure. Only responseCode is
// required; a reply without manifestLocation is still read, with both has flags false.
TavSvcsDLCReplyStatus ParseServerReply(const char* text, size_t length, TavSvcsDLCServerReply& out)
{
    out = TavSvcsDLCServerReply();
    TavJSON json;
    if (!text || !json.Parse(text, length))
        return kTavSvcsDLCReplyNotJSON;
    const TavJSONValue* root = json.GetRoot();
    const TavJSONValue* code = Member(root, "responseCode");
    if (!code || code->type != kTavJSONNumber || !(code->numberFlags & TavJSONValue::kIntValid))
        return kTavSvcsDLCReplyNoCode;
    out.responseCode = code->integer;
    const TavJSONValue* location = Member(root, "manifestLocation");
    // The index is shared by name, url and has: 0 is the active offer, 1 the pending one.
    const char* const kWhich[2] = {"active", "pending"};
    for (int32_t i = 0; i < 2; ++i) {
        const TavJSONValue* entry = Member(location, kWhich[i]);
        const TavJSONValue* name = Member(entry, "name");
        const TavJSONValue* address = Member(entry, "url");
        if (name && address && name->type == kTavJSONString && address->type == kTavJSONString) {
            out.name[i] = name->string;
            out.url[i] = address->string;
            // An offer counts only when both texts are non-empty, so test has before using name or
            // url.
            out.has[i] = !out.name[i].empty() && !out.url[i].empty();
        }
    }
    return kTavSvcsDLCReplyRead;
}

// Builds the next piece of a JSON text that is left open on purpose, so that a finished file can
// be recorded by appending alone. The first piece is {"name": "b7","files":[{"name":
// "a.pak","dest": "data"} and later ones are ,{"name": "b.pak","dest": ""}. A wrong fileExists
// would put a second header in the middle or start the text with a comma.
std::string ProgressAppendText(const TavSvcsDLCDataBundle& bundle, const TavSvcsDLCDataBundleFile& file,
                               bool fileExists)
{
    TavStringT name;
    TavStringT dest;
    TavStringT bundleName;
    TavJSON::AppendEscaped(&name, file.name.c_str(), file.name.size());
    TavJSON::AppendEscaped(&dest, file.destinationFolder.c_str(), file.destinationFolder.size());
    std::string text;
    if (!fileExists) {
        TavJSON::AppendEscaped(&bundleName, bundle.name.c_str(), bundle.name.size());
        text += std::string("{\"name\": ") + bundleName.CStr() + ",\"files\":[";
    } else {
        text += ",";
    }
    text += std::string("{\"name\": ") + name.CStr() + ",\"dest\": " + dest.CStr() + "}";
    return text;
}

bool ApplyProgress(const char* text, size_t length, TavSvcsDLCDataBundle& bundle)
{
    if (!text)
        return false;
    std::string closed(text, length);
    // Supplies the two brackets that ProgressAppendText leaves off. If the last record was cut
    // short the text still does not parse, and the function returns false with no file marked.
    closed += "]}";
    TavJSON json;
    if (!json.Parse(closed.data(), closed.size()))
        return false;
    const TavJSONValue* files = Member(json.GetRoot(), "files");
    if (!files || files->type != kTavJSONArray)
        return true;
    for (size_t i = 0; i < files->count; ++i) {
        const TavJSONValue* name = Member(files->values[i], "name");
        const TavJSONValue* dest = Member(files->values[i], "dest");
        if (!name || !dest || name->type != kTavJSONString || dest->type != kTavJSONString)
            continue;
        // Both name and folder must match, since the same name may occur in several folders.
        // Records with no matching file are ignored, and done is only ever set here, never
        // cleared.
        for (TavSvcsDLCDataBundleFile& file : bundle.files) {
            if (file.name == name->string && file.destinationFolder == dest->string) {
                file.done = true;
                break;
            }
        }
    }
    return true;
}

} // namespace TavSvcsDLCBundleFiles
