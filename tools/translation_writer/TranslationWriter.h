#pragma once

// The translator's database from readable JSON:
//
//   {"columns": ["US ENGLISH", "FRENCH"],
//    "texts": {"TXT_HELLO": {"US ENGLISH": "Hello", "FRENCH": "Bonjour"}}}
//
// Columns are the translator's language column names, in the order written;
// keys are written sorted, each with one text per column (an empty text where
// a language has none). The manifest lists the database for the translator's
// LoadConfig.

#include <string>
#include <string_view>
#include <vector>

namespace translationwriter {

// False (with reasons, nothing written to outDatabase) for text that is not
// JSON, no or empty "columns", a column that is not a string or repeats,
// "texts" missing or not an object, a key not starting "TXT_", a key whose
// value is not an object of strings, a language not among the columns, or a
// text or key longer than the translator takes.
bool WriteDatabase(std::string_view json, std::string* outDatabase, std::vector<std::string>* outProblems);
// {"DATABASES":[{"FILENAME":"<path>"}]}
std::string WriteManifest(const std::vector<std::string>& databasePaths);

} // namespace translationwriter
