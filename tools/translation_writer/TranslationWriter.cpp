/*
 * Turns JSON texts into the translator's binary database and builds the manifest text that names
 * database files. WriteDatabase checks the document first, gathering reasons in a local list, and
 * serialises through PutInt and PutString only when that list is still empty. Rows are gathered in
 * a sorted map, so the order of keys in the JSON does not change the bytes. WriteManifest shares
 * no state with it.
 */
#include "TranslationWriter.h"

#include "TavJSON.h"
#include "TavTranslator.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

namespace translationwriter {

namespace {

// Four bytes, lowest first, whatever the host's byte order: 258 is written as 02 01 00 00.
void PutInt(std::string& out, int32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF));
}

// The length counts the text without its closing zero byte, so "Hello" takes 4 + 5 + 1 = 10 bytes.
void PutString(std::string& out, const std::string& text)
{
    PutInt(out, static_cast<int32_t>(text.size()));
    out += text;
    out.push_back('\0');
}

bool Fits(const std::string& text)
{
    return text.size() <= TavTranslator::kMaxStringLength && text.find('\0') == std::string::npos;
}

} // namespace

bool WriteDatabase(std::string_view json, std::string* outDatabase, std::vector<std::string>* outProblems)
{
    std::vector<std::string> problems;
    TavJSON doc;
    const TavJSONValue* root = nullptr;
    if (doc.Parse(json.data(), json.size()) != 1 || !(root = doc.GetRoot()) || root->type != kTavJSONObject) {
        problems.push_back("the texts are not a JSON object");
    } else {
        const TavJSONValue* columns = nullptr;
        const TavJSONValue* texts = nullptr;
        std::vector<std::string> names;
        if (TavJSON::GetArrayByName(root, &columns, "columns") != 1 || columns->count == 0)
            problems.push_back("\"columns\" must list at least one language");
        else
            for (size_t i = 0; i < columns->count; ++i) {
                const TavJSONValue* c = columns->values[i];
                if (c->type != kTavJSONString || !*c->string)
                    problems.push_back("column " + std::to_string(i) + " is not a name");
                else if (std::find(names.begin(), names.end(), c->string) != names.end())
                    problems.push_back(std::string("column \"") + c->string + "\" repeats");
                else
                    names.emplace_back(c->string);
            }
        if (TavJSON::GetObjectByName(root, &texts, "texts") != 1)
            problems.push_back("\"texts\" must be an object of keys");
        std::map<std::string, std::vector<std::string>> rows;
        // The test of problems ends the loop after the first bad key, though every bad language
        // within that key is still reported. It also keeps rows from being matched against an
        // incomplete list of columns.
        for (size_t i = 0; texts && problems.empty() && i < texts->count; ++i) {
            const std::string key = texts->keys[i];
            const TavJSONValue* byLanguage = texts->values[i];
            if (key.rfind("TXT_", 0) != 0 || !Fits(key)) {
                problems.push_back("key \"" + key + "\" must start with TXT_ and fit the translator");
                continue;
            }
            if (rows.count(key)) {
                problems.push_back("key \"" + key + "\" repeats");
                continue;
            }
            if (byLanguage->type != kTavJSONObject) {
                problems.push_back("key \"" + key + "\" needs an object of texts by language");
                continue;
            }
            // One slot per column, all empty at first, so a language the key leaves out is still
            // written as an empty text and the later columns keep their places.
            std::vector<std::string> row(names.size());
            for (size_t j = 0; j < byLanguage->count; ++j) {
                const auto at = std::find(names.begin(), names.end(), byLanguage->keys[j]);
                const TavJSONValue* text = byLanguage->values[j];
                if (at == names.end())
                    problems.push_back("key \"" + key + "\": \"" + byLanguage->keys[j] + "\" is not a column");
                else if (text->type != kTavJSONString || !Fits(text->string))
                    problems.push_back("key \"" + key + "\": the " + *at + " text must be a string that fits");
                else
                    row[static_cast<size_t>(at - names.begin())] = text->string;
            }
            rows.emplace(key, std::move(row));
        }
        // Layout: column count, column names, row count, then for each row its key and one text
        // per column. Texts carry no language tag, so their order must match that of the names.
        if (problems.empty()) {
            std::string out;
            PutInt(out, static_cast<int32_t>(names.size()));
            for (const std::string& n : names)
                PutString(out, n);
            PutInt(out, static_cast<int32_t>(rows.size()));
            for (const auto& [key, row] : rows) {
                PutString(out, key);
                for (const std::string& text : row)
                    PutString(out, text);
            }
            *outDatabase = std::move(out);
        }
    }
    const bool ok = problems.empty();
    // Reasons are appended, which keeps what the caller's list already held; a null list drops
    // them.
    if (outProblems)
        outProblems->insert(outProblems->end(), problems.begin(), problems.end());
    return ok;
}

// Quotes and backslashes gain a backslash so that a path cannot end its JSON string early. An
// empty list gives {"DATABASES":[]} and a newline.
std::string WriteManifest(const std::vector<std::string>& databasePaths)
{
    std::string out = "{\"DATABASES\":[";
    for (size_t i = 0; i < databasePaths.size(); ++i) {
        if (i)
            out += ",";
        out += "{\"FILENAME\":\"";
        for (char c : databasePaths[i]) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += "\"}";
    }
    return out + "]}\n";
}

} // namespace translationwriter
