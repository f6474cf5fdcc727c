/*
 * Turns an XML text or file into navigation build settings, all or nothing. Parse and Load differ
 * only in where the document comes from; both hand it to ReadRoot, which walks a table of element
 * names, target members and ranges. Values gather in a local copy that replaces the caller's
 * settings only after the last check. Failures go through Fail, which stores a reason when asked
 * and yields the 0 to return.
 */
#include "NavConfigFile.h"

#include "NavMeshGenerator.h"

#include "TavXML.h"

#define RAPIDXML_NO_EXCEPTIONS
#include <rapidxml/rapidxml.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct Field {
    const char* name;
    // A pointer to member lets one loop fill any of the settings, so a further element needs only
    // its row in the table.
    float NavBuildSettings::*member;
    float minimum;     // inclusive unless `above`
    bool above;        // the value must be strictly above `minimum`
    float maximum;
};

constexpr Field kFields[] = {
    {"CellSize", &NavBuildSettings::cellSize, 0.0f, true, 1000.0f},
    {"CellHeight", &NavBuildSettings::cellHeight, 0.0f, true, 1000.0f},
    {"TileSize", &NavBuildSettings::tileSize, 1.0f, false, 255.0f},
    {"TumboHeight", &NavBuildSettings::agentHeight, 0.0f, true, 1000.0f},
    {"TumboMaxClimb", &NavBuildSettings::agentClimb, 0.0f, false, 1000.0f},
    {"TumboRadius", &NavBuildSettings::agentRadius, 0.0f, false, 1000.0f},
    {"MaxEdgeLength", &NavBuildSettings::edgeLength, 0.0f, false, 1.0e6f},
    {"MaxEdgeError", &NavBuildSettings::edgeError, 0.0f, false, 1.0e6f},
    {"RegionMinSize", &NavBuildSettings::regionMinSize, 0.0f, false, 1.0e4f},
    {"RegionMergeSize", &NavBuildSettings::regionMergeSize, 0.0f, false, 1.0e4f},
    {"DetailSampleDistance", &NavBuildSettings::detailSampleDistance, 0.0f, false, 1.0e6f},
    {"DetailSampleError", &NavBuildSettings::detailSampleError, 0.0f, false, 1.0e6f},
    {"WalkableSlopeAngle", &NavBuildSettings::walkableSlope, 0.0f, false, 90.0f},
};

int32_t Fail(TavStringT* error, const char* text)
{
    if (error)
        error->AssignCString(text);
    return 0;
}

// Accepts a number with white space around it and nothing else: " 0.3 " passes, "0.3m" fails. On
// failure *out keeps its value.
bool ReadNumber(const char* text, float* out)
{
    if (!text)
        return false;
    // strtof sets errno on a range error but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text || errno == ERANGE)
        return false;
    while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
        ++end;
    // strtof also reads "inf" and "nan"; isfinite turns them away.
    if (*end != '\0' || !std::isfinite(value))
        return false;
    *out = value;
    return true;
}

} // namespace

namespace {

int32_t ReadRoot(const rapidxml::xml_document<char>* document, NavBuildSettings* out, TavStringT* error)
{
    const rapidxml::xml_node<char>* root = document ? document->first_node("NavConfig") : nullptr;
    if (!root)
        return Fail(error, "navigation configuration: no <NavConfig> element");
    // Starting from *out keeps the settings that have no element in the table, such as the tile
    // counts and the bounds.
    NavBuildSettings read = *out;
    char message[160];
    for (const Field& field : kFields) {
        const rapidxml::xml_node<char>* node = root->first_node(field.name);
        if (!node || node->next_sibling(field.name)) {
            std::snprintf(message, sizeof(message), "navigation configuration: <%s> must appear once", field.name);
            return Fail(error, message);
        }
        float value = 0.0f;
        // With `above` the minimum itself fails: a CellSize of 0 is refused, which keeps the
        // division by cellSize below defined, while a TumboRadius of 0 passes.
        const bool low = !ReadNumber(node->value(), &value) ||
                         (field.above ? !(value > field.minimum) : !(value >= field.minimum));
        if (low || value > field.maximum) {
            std::snprintf(message, sizeof(message), "navigation configuration: <%s> is not a number in range",
                          field.name);
            return Fail(error, message);
        }
        read.*field.member = value;
    }
    // The tile cache keeps a layer's width in a byte: the tile and its
    // border on both sides must fit.
    const double radiusCells = std::ceil(static_cast<double>(read.agentRadius) / read.cellSize);
    // A radius of 0.6 with cells of 0.25 gives ceil(2.4) = 3, so 6 border cells on each side: a
    // tile of 243 makes 255 and passes, 244 makes 256 and fails. MakeConfig derives its border the
    // same way.
    const double width = std::floor(static_cast<double>(read.tileSize)) + 2.0 * (radiusCells + 3.0);
    if (width > 255.0)
        return Fail(error, "navigation configuration: the tile with its border is wider than 255 cells");
    *out = read;
    return 1;
}

} // namespace

int32_t NavConfigFile::Parse(char* text, NavBuildSettings* out, TavStringT* error)
{
    if (!text || !out)
        return Fail(error, "navigation configuration: nothing to read");
    // The nodes belong to this document and point into the text, so ReadRoot has to copy the
    // numbers out while both are alive.
    TavRapidXMLDocument document("");
    if (!document.Parse(text))
        return Fail(error, "navigation configuration: not well-formed XML");
    return ReadRoot(document.GetDocument(), out, error);
}

int32_t NavConfigFile::Load(const char* path, NavBuildSettings* out, TavStringT* error)
{
    if (!path || !out)
        return Fail(error, "navigation configuration: nothing to read");
    TavRapidXMLDocument document(path);
    if (!document.LoadAndParse(0))
        return Fail(error, "navigation configuration: cannot read the file or not well-formed XML");
    return ReadRoot(document.GetDocument(), out, error);
}
