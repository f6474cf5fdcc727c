/*
 * Fills a fixed set of message presets from XML, driven by a table that ties each element name to
 * a value type and a byte offset in KinetraMessagePreset. Load reads a file into the shared static
 * presets that Get hands out, while Parse reads text from memory into the caller's array; both go
 * through ReadDocument, then ReadPreset, then the text reader for the field's type. A read is all
 * or nothing: values gather in a local array and are copied out only once both presets are
 * complete. Until a Load succeeds, Get returns the default values.
 */
#include "KinetraMessagePresets.h"

#include "TavDebug.h"
#include "TavXML.h"

#define RAPIDXML_NO_EXCEPTIONS
#include <rapidxml/rapidxml.hpp>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>
#include <vector>

namespace {

// Selects both the text reader and the number of bytes written: int32_t, float or bool. The
// compiler does not compare it with the member's real type, so a wrong entry in kFields would
// write the wrong bytes without any error.
enum class FieldType : uint8_t { Int, Float, Bool };

struct Field
{
    const char* name;
    FieldType type;
    // Vector components add a multiple of sizeof(float) to the member's offset, which relies on x,
    // y and z being consecutive floats: HitPointLocalY lies 4 bytes after HitPointLocalX.
    size_t offset; // into KinetraMessagePreset
};

// ReadPreset demands an element for each row here, so adding a row makes files without that
// element fail to load. kFieldCount must match the number of rows, since a missing row would have
// a null name that reaches strlen.
const Field kFields[KinetraMessagePresets::kFieldCount] = {
    {"RigPartIndex", FieldType::Int, offsetof(KinetraMessagePreset, rigPartIndex)},
    {"HitPointLocalX", FieldType::Float, offsetof(KinetraMessagePreset, hitPointLocal) + 0 * sizeof(float)},
    {"HitPointLocalY", FieldType::Float, offsetof(KinetraMessagePreset, hitPointLocal) + 1 * sizeof(float)},
    {"HitPointLocalZ", FieldType::Float, offsetof(KinetraMessagePreset, hitPointLocal) + 2 * sizeof(float)},
    {"HitNormalLocalX", FieldType::Float, offsetof(KinetraMessagePreset, hitNormalLocal) + 0 * sizeof(float)},
    {"HitNormalLocalY", FieldType::Float, offsetof(KinetraMessagePreset, hitNormalLocal) + 1 * sizeof(float)},
    {"HitNormalLocalZ", FieldType::Float, offsetof(KinetraMessagePreset, hitNormalLocal) + 2 * sizeof(float)},
    {"HitDirectionLocalX", FieldType::Float, offsetof(KinetraMessagePreset, hitDirectionLocal) + 0 * sizeof(float)},
    {"HitDirectionLocalY", FieldType::Float, offsetof(KinetraMessagePreset, hitDirectionLocal) + 1 * sizeof(float)},
    {"HitDirectionLocalZ", FieldType::Float, offsetof(KinetraMessagePreset, hitDirectionLocal) + 2 * sizeof(float)},
    {"HitDirectionWorldX", FieldType::Float, offsetof(KinetraMessagePreset, hitDirectionWorld) + 0 * sizeof(float)},
    {"HitDirectionWorldY", FieldType::Float, offsetof(KinetraMessagePreset, hitDirectionWorld) + 1 * sizeof(float)},
    {"HitDirectionWorldZ", FieldType::Float, offsetof(KinetraMessagePreset, hitDirectionWorld) + 2 * sizeof(float)},
    {"SourcePointWorldX", FieldType::Float, offsetof(KinetraMessagePreset, sourcePointWorld) + 0 * sizeof(float)},
    {"SourcePointWorldY", FieldType::Float, offsetof(KinetraMessagePreset, sourcePointWorld) + 1 * sizeof(float)},
    {"SourcePointWorldZ", FieldType::Float, offsetof(KinetraMessagePreset, sourcePointWorld) + 2 * sizeof(float)},
    {"Priority", FieldType::Int, offsetof(KinetraMessagePreset, priority)},
    {"ReachDelay", FieldType::Float, offsetof(KinetraMessagePreset, reachDelay)},
    {"ReachDuration", FieldType::Float, offsetof(KinetraMessagePreset, reachDuration)},
    {"MaxReachSpeed", FieldType::Float, offsetof(KinetraMessagePreset, maxReachSpeed)},
    {"ReflexAnimStart", FieldType::Float, offsetof(KinetraMessagePreset, reflexAnimStart)},
    {"ReflexAnimRampDuration", FieldType::Float, offsetof(KinetraMessagePreset, reflexAnimRampDuration)},
    {"ReflexAnimFullDuration", FieldType::Float, offsetof(KinetraMessagePreset, reflexAnimFullDuration)},
    {"ReflexAnimDerampDuration", FieldType::Float, offsetof(KinetraMessagePreset, reflexAnimDerampDuration)},
    {"ReflexAnimMaxWeight", FieldType::Float, offsetof(KinetraMessagePreset, reflexAnimMaxWeight)},
    {"ReflexLookDuration", FieldType::Float, offsetof(KinetraMessagePreset, reflexLookDuration)},
    {"DeathTriggerDelay", FieldType::Float, offsetof(KinetraMessagePreset, deathTriggerDelay)},
    {"DeathRelaxDuration", FieldType::Float, offsetof(KinetraMessagePreset, deathRelaxDuration)},
    {"ShotPartImpactMagnitude", FieldType::Float, offsetof(KinetraMessagePreset, shotPartImpactMagnitude)},
    {"ShotBodyImpactMagnitude", FieldType::Float, offsetof(KinetraMessagePreset, shotBodyImpactMagnitude)},
    {"ShotTorqueMultiplier", FieldType::Float, offsetof(KinetraMessagePreset, shotTorqueMultiplier)},
    {"ShotLiftBoost", FieldType::Float, offsetof(KinetraMessagePreset, shotLiftBoost)},
    {"ShotImpulseYield", FieldType::Float, offsetof(KinetraMessagePreset, shotImpulseYield)},
    {"ImpulseYieldDuration", FieldType::Float, offsetof(KinetraMessagePreset, impulseYieldDuration)},
    {"ImpulseBalanceErrorMagnitude", FieldType::Float, offsetof(KinetraMessagePreset, impulseBalanceErrorMagnitude)},
    {"ImpulseBalanceErrorDuration", FieldType::Float, offsetof(KinetraMessagePreset, impulseBalanceErrorDuration)},
    {"BalanceAssistance", FieldType::Float, offsetof(KinetraMessagePreset, balanceAssistance)},
    {"ImpulseLegStrengthReduction", FieldType::Float, offsetof(KinetraMessagePreset, impulseLegStrengthReduction)},
    {"ImpulseLegStrengthReductionDuration", FieldType::Float, offsetof(KinetraMessagePreset, impulseLegStrengthReductionDuration)},
    {"ShotDeathBalanceErrorMagnitude", FieldType::Float, offsetof(KinetraMessagePreset, shotDeathBalanceErrorMagnitude)},
    {"ShotDeathBalanceStrength", FieldType::Float, offsetof(KinetraMessagePreset, shotDeathBalanceStrength)},
    {"ReachSku", FieldType::Int, offsetof(KinetraMessagePreset, reachSku)},
    {"ReflexAnim", FieldType::Int, offsetof(KinetraMessagePreset, reflexAnim)},
    {"ReachSwitch", FieldType::Bool, offsetof(KinetraMessagePreset, reachSwitch)},
    {"ReflexAnimSwitch", FieldType::Bool, offsetof(KinetraMessagePreset, reflexAnimSwitch)},
    {"ReflexLookSwitch", FieldType::Bool, offsetof(KinetraMessagePreset, reflexLookSwitch)},
    {"ForcedFalldownSwitch", FieldType::Bool, offsetof(KinetraMessagePreset, forcedFalldownSwitch)},
    {"TargetTimeBeforeFalldown", FieldType::Float, offsetof(KinetraMessagePreset, targetTimeBeforeFalldown)},
    {"TargetNumberOfStepsBeforeFalldown", FieldType::Int, offsetof(KinetraMessagePreset, targetNumberOfStepsBeforeFalldown)},
    {"ImpulseDirWorldOrLocal", FieldType::Bool, offsetof(KinetraMessagePreset, impulseDirWorldOrLocal)},
    {"LookAtWoundOrShotSource", FieldType::Bool, offsetof(KinetraMessagePreset, lookAtWoundOrShotSource)},
    {"DeathTrigger", FieldType::Bool, offsetof(KinetraMessagePreset, deathTrigger)},
    {"DeathTriggerOnHeadshot", FieldType::Bool, offsetof(KinetraMessagePreset, deathTriggerOnHeadshot)},
};

// Shared by Load, Get and Reset without a lock, so a reader on another thread needs its own
// ordering against Load and Reset.
KinetraMessagePreset s_presets[KinetraMessagePresets::kPresetCount];

using Node = rapidxml::xml_node<char>;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The text begins (after white space) with a number: an optional sign, then
// a digit, or a point and a digit.
bool StartsWithNumber(const char* text)
{
    // Stops at the terminating zero too, because that is not white space.
    while (IsSpace(*text))
        ++text;
    if (*text == '+' || *text == '-')
        ++text;
    // Only one point is skipped, so "-.5" passes while "..5", "inf", "nan" and empty text do not.
    if (*text == '.')
        ++text;
    return std::isdigit(static_cast<unsigned char>(*text)) != 0;
}

// Reads a decimal integer and ignores what follows the digits: "3.7" gives 3 and "12abc" gives 12.
// On failure out keeps its value.
bool ReadInt(const char* text, int32_t& out)
{
    if (!StartsWithNumber(text))
        return false;
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise reject
    // a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // The end test catches ".5", which passes StartsWithNumber but holds no integer digits for
    // strtoll. The limits then refuse values that fit long long but not int32_t, such as
    // 2147483648.
    if (end == text || errno == ERANGE || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Like ReadInt, takes the leading number and ignores the rest, so "0.5s" gives 0.5.
bool ReadFloat(const char* text, float& out)
{
    if (!StartsWithNumber(text))
        return false;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    // A number too large for float, such as 1e50, comes back from strtof as infinity and is
    // refused here.
    if (end == text || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// "true" or "false" in any letter case after leading white space; trailing
// white space is allowed, nothing else.
bool ReadBool(const char* text, bool& out)
{
    while (IsSpace(*text))
        ++text;
    size_t length = 0;
    // out is written before the tail is checked, so "truest" returns false with out already set;
    // callers must use out only on success.
    if (strncasecmp(text, "true", 4) == 0) {
        out = true;
        length = 4;
    } else if (strncasecmp(text, "false", 5) == 0) {
        out = false;
        length = 5;
    } else {
        return false;
    }
    for (text += length; *text; ++text)
        if (!IsSpace(*text))
            return false;
    return true;
}

// The element's own text: rapidxml's value is not NUL-terminated when the
// element has children, so it is copied out with its size.
std::string TextOf(const Node* node)
{
    return std::string(node->value(), node->value_size());
}

// Fills one preset field by field, looking each element up by name, so their order in the file is
// free and unknown elements are ignored. It stops at the first missing or unreadable field,
// leaving out partly filled; ReadDocument therefore passes a temporary.
bool ReadPreset(const Node* element, uint32_t index, const char* name, KinetraMessagePreset& out,
                std::string& outError)
{
    for (const Field& field : kFields) {
        // The name match is case-sensitive and takes the first hit, so a repeated element has no
        // effect.
        const Node* child = element->first_node(field.name, std::strlen(field.name));
        if (!child) {
            outError = std::string(name) + ": preset " + std::to_string(index + 1) + " has no element \"" +
                       field.name + "\"";
            return false;
        }
        const std::string text = TextOf(child);
        // Offsets count bytes, hence the char pointer; memcpy then stores the value without
        // treating the struct as an array of another type.
        char* target = reinterpret_cast<char*>(&out) + field.offset;
        bool read = false;
        switch (field.type) {
        case FieldType::Int: {
            int32_t value = 0;
            read = ReadInt(text.c_str(), value);
            if (read)
                std::memcpy(target, &value, sizeof(value));
            break;
        }
        case FieldType::Float: {
            float value = 0.0f;
            read = ReadFloat(text.c_str(), value);
            if (read)
                std::memcpy(target, &value, sizeof(value));
            break;
        }
        case FieldType::Bool: {
            bool value = false;
            read = ReadBool(text.c_str(), value);
            if (read)
                std::memcpy(target, &value, sizeof(value));
            break;
        }
        }
        if (!read) {
            // Presets are numbered from 1 in messages, and at most 32 characters of the offending
            // text are quoted to keep the line short.
            outError = std::string(name) + ": element \"" + field.name + "\" of preset " + std::to_string(index + 1) +
                       (field.type == FieldType::Bool ? " is not true or false" : " does not begin with a number") +
                       " (\"" + text.substr(0, 32) + "\")";
            return false;
        }
    }
    return true;
}

// Each false return sets outError, and Load depends on that because it tests the text instead of
// the result.
bool ReadDocument(const TavRapidXMLDocument& document, const char* name,
                  KinetraMessagePreset (&outPresets)[KinetraMessagePresets::kPresetCount], std::string& outError)
{
    const Node* root = document.GetDocument() ? document.GetDocument()->first_node("MessagePresets") : nullptr;
    if (!root) {
        outError = std::string(name) + ": no element \"MessagePresets\"";
        return false;
    }
    const Node* element = root->first_node("Preset");
    if (!element) {
        outError = std::string(name) + ": no element \"Preset\" in \"MessagePresets\"";
        return false;
    }
    // Collects both presets before outPresets is touched, so a fault in the second one cannot
    // leave the first already replaced.
    KinetraMessagePreset read[KinetraMessagePresets::kPresetCount];
    for (uint32_t i = 0; i < KinetraMessagePresets::kPresetCount; ++i) {
        // The first pass has been checked above; this catches a file that ends after one preset.
        if (!element) {
            outError = std::string(name) + ": preset " + std::to_string(i + 1) + " is missing (\"MessagePresets\" "
                       "holds fewer than two elements from its first \"Preset\")";
            return false;
        }
        if (!ReadPreset(element, i, name, read[i], outError))
            return false;
        // Takes the next sibling whatever its name, so only the first element has to be called
        // "Preset".
        element = element->next_sibling();
    }
    for (uint32_t i = 0; i < KinetraMessagePresets::kPresetCount; ++i)
        outPresets[i] = read[i];
    return true;
}

} // namespace

// The text needs no terminating zero, as size gives its length. On failure outPresets is unchanged
// and outError says why, beginning with name.
bool KinetraMessagePresets::Parse(const char* text, size_t size, const char* name,
                                  KinetraMessagePreset (&outPresets)[kPresetCount], std::string& outError)
{
    if (!name)
        name = "message presets";
    if (!text) {
        outError = std::string(name) + ": no text";
        return false;
    }
    // rapidxml parses in place and needs the terminating zero.
    std::vector<char> copy(text, text + size);
    // The parsed nodes point into this buffer. It is declared before the document, so it is
    // destroyed after it and outlives ReadDocument's use of the nodes.
    copy.push_back('\0');
    TavRapidXMLDocument document(name);
    if (!document.Parse(copy.data())) {
        outError = std::string(name) + ": not well-formed XML";
        return false;
    }
    return ReadDocument(document, name, outPresets, outError);
}

bool KinetraMessagePresets::Load(const char* path)
{
    if (!path)
        path = kDefaultPath;
    std::string error;
    TavRapidXMLDocument document(path);
    if (!document.LoadAndParse(0))
        error = std::string(path) + ": cannot be read or is not well-formed XML";
    else
        ReadDocument(document, path, s_presets, error);
    // Values and error text have been copied out by now, so nothing below needs the parsed tree.
    document.Release();
    // An empty error means success. Otherwise s_presets still holds what it had before the call,
    // whether defaults or an earlier load.
    if (!error.empty()) {
        TavDebug::Printf("error: Message presets refused, both presets keep their values: %s\n", error.c_str());
        return false;
    }
    return true;
}

const KinetraMessagePreset& KinetraMessagePresets::Get(uint32_t index)
{
    // An index past the end yields the last preset: with two presets, index 7 gives index 1. The
    // reference is to static storage, so a later Load or Reset shows through it.
    return s_presets[index < kPresetCount ? index : kPresetCount - 1];
}

void KinetraMessagePresets::Reset()
{
    // Assigns in place, so references handed out by Get stay valid and now read the defaults.
    for (KinetraMessagePreset& preset : s_presets)
        preset = KinetraMessagePreset();
}
