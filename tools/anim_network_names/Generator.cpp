/*
 * Turns a network's list files into its generated header and source, steered by the NetworkRules
 * passed in. Each list goes through LoadTable, which reads, parses and checks it; the entries then
 * go to the writer for the unit's shape, which returns both texts in memory, and only after that
 * is the disk written to. The steps share one outErrors, so refusals from several lists collect
 * there in order.
 */
#include "Generator.h"

#include "CodeWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace AnimNames {

namespace {

bool ReadFile(const std::string& path, std::string& outText)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    outText = text.str();
    // An empty file still counts as read: inserting no characters sets the fail bit of `text`, not
    // of `in`. Its missing entries are refused later by the count check in CheckTable.
    return !in.bad();
}

bool WriteFileReplacing(const std::string& path, const std::string& text, std::vector<ListError>& outErrors)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing before the test flushes the buffer, so this one check covers a failed open,
        // write or flush. The enclosing block also ends the stream's life before the rename.
        out.close();
        if (!out)
        {
            std::remove(temporary.c_str());
            outErrors.push_back({path, 0, "cannot be written"});
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error)
    {
        std::remove(temporary.c_str());
        outErrors.push_back({path, 0, "cannot be replaced: " + error.message()});
        return false;
    }
    return true;
}

bool LoadTable(const std::string& path, const TableRules& rules, const std::string& network,
               std::vector<NameEntry>& outEntries, std::vector<ListError>& outErrors)
{
    std::string text;
    if (!ReadFile(path, text))
    {
        outErrors.push_back({path, 0, "cannot be read"});
        return false;
    }
    const bool parsed = ParseNameList(text, path, outEntries, outErrors);
    // A line that failed to parse shifts every later index: the table's own
    // checks would only repeat that fault.
    return parsed && CheckTable(outEntries, rules, network, path, outErrors);
}

} // namespace

bool GenerateNetworkUnit(const NetworkRules& rules, const GeneratorSettings& settings,
                         std::vector<ListError>& outErrors)
{
    std::error_code error;
    const std::filesystem::path dir(settings.outputDir);
    if (rules.shape == UnitShape::EventNames)
    {
        std::vector<NameEntry> names;
        if (!LoadTable(settings.namesFile, rules.events, rules.network, names, outErrors))
            return false;
        const GeneratedUnit unit =
            WriteEventNamesUnit(names, std::filesystem::path(settings.namesFile).filename().string());
        // The error is not looked at here: if the folder could not be made, opening the temporary
        // file fails and WriteFileReplacing reports it.
        std::filesystem::create_directories(settings.outputDir, error);
        return WriteFileReplacing((dir / unit.headerName).string(), unit.header, outErrors) &&
               WriteFileReplacing((dir / unit.sourceName).string(), unit.source, outErrors);
    }
    std::vector<NameEntry> requests;
    std::vector<NameEntry> nodes;
    // Both lists are loaded before either result is tested, so one run reports the faults of both.
    const bool requestsGood = LoadTable(settings.requestsFile, rules.requests, rules.network, requests, outErrors);
    const bool nodesGood = LoadTable(settings.nodesFile, rules.nodes, rules.network, nodes, outErrors);
    if (!requestsGood || !nodesGood)
        return false;

    const std::string listNames = std::filesystem::path(settings.requestsFile).filename().string() + " and " +
                                  std::filesystem::path(settings.nodesFile).filename().string();
    const GeneratedUnit unit = WriteNetworkUnit(rules, requests, nodes, listNames);
    std::filesystem::create_directories(settings.outputDir, error);
    return WriteFileReplacing((dir / unit.headerName).string(), unit.header, outErrors) &&
           WriteFileReplacing((dir / unit.sourceName).string(), unit.source, outErrors);
}

} // namespace AnimNames
