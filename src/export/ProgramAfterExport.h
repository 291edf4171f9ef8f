// The user's program after an export: the parameter text of the preferences is split into arguments
// first, then the placeholders inside each argument are replaced once, and the program is started
// directly with that argument vector. No shell ever sees the texts, so a location or a file name that
// holds blanks, quotes, ";" or "$(...)" reaches the program as it is, inside its one argument.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lwb {

// Splits a parameter text into arguments as a shell would, but without any expansion: blanks and tabs
// separate arguments; double or single quotes group words (the quotes are removed); inside double
// quotes a backslash keeps a following '"' or '\' literal, outside quotes a backslash keeps any
// following character literal; inside single quotes every character is literal. An unclosed quote
// runs to the end of the text. A quoted empty text ("") is an argument of its own.
std::vector<std::string> SplitArguments(std::string_view text);

// The values of the placeholders (UTF-8).
struct ProgramPlaceholders {
  std::string Comments;  // %C: the study's comments
  std::string File;      // %F: the PDF, one written file, or empty
  std::string UnitId;    // %I: the unit ID
  std::string Location;  // %L: the study's location
  std::string Folder;    // %P: the output folder of the run
  std::string Serial;    // %S: the unit's serial number
};

// Replaces %C, %F, %I, %L, %P and %S (either letter case) in one pass from left to right; inserted
// values are never scanned again. Any other '%' stays as it is.
std::string ReplacePlaceholders(std::string_view argument, const ProgramPlaceholders& values);

// Starts a program with its arguments; returns 0 when it was started (see platform::StartProgram).
using ProgramStarter = std::function<int(const std::string& program, const std::vector<std::string>& args)>;

// Splits `parameters`, replaces the placeholders in each argument and starts `program`. Returns 0 when
// the program was started, else the starter's error.
int RunProgramAfterExport(const std::string& program, const std::string& parameters,
                          const ProgramPlaceholders& values, const ProgramStarter& start);

}  // namespace lwb
