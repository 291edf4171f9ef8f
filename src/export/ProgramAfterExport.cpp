/*
 * Turns the preferences' parameter text into the argument vector of the program after an export.
 * RunProgramAfterExport first splits the text with SplitArguments, then runs ReplacePlaceholders
 * over each argument, and passes program and arguments to the caller's starter, or to
 * platform::StartProgram when none is given. Because splitting comes first, blanks or quotes
 * inside an inserted value never split or join arguments.
 */
#include "export/ProgramAfterExport.h"

#include "platform/Process.h"

namespace lwb {

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  // The open quote character, or 0 outside quotes; whitespace separates arguments only while it is
  // 0.
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote == '\'') {
      if (c == '\'')
        quote = 0;
      else
        current += c;
    } else if (quote == '"') {
      if (c == '"') {
        quote = 0;
      } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
        current += text[++i];
      } else {
        current += c;
      }
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (inArgument) {
        args.push_back(std::move(current));
        current.clear();
        inArgument = false;
      }
    } else {
      // Set before the quote test, so a quoted empty text still yields an argument: a "" b gives
      // "a", "", "b".
      inArgument = true;
      if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '\\' && i + 1 < text.size()) {
        current += text[++i];
      } else {
        current += c;
      }
    }
  }
  if (inArgument) args.push_back(std::move(current));
  return args;
}

std::string ReplacePlaceholders(std::string_view argument, const ProgramPlaceholders& values) {
  std::string out;
  out.reserve(argument.size());
  for (size_t i = 0; i < argument.size(); ++i) {
    const char c = argument[i];
    // A '%' at the very end of the argument is copied as it is.
    if (c != '%' || i + 1 >= argument.size()) {
      out += c;
      continue;
    }
    const std::string* value = nullptr;
    switch (argument[i + 1]) {
      case 'C':
      case 'c':
        value = &values.Comments;
        break;
      case 'F':
      case 'f':
        value = &values.File;
        break;
      case 'I':
      case 'i':
        value = &values.UnitId;
        break;
      case 'L':
      case 'l':
        value = &values.Location;
        break;
      case 'P':
      case 'p':
        value = &values.Folder;
        break;
      case 'S':
      case 's':
        value = &values.Serial;
        break;
      default:
        break;
    }
    if (value) {
      out += *value;
      ++i;
    } else {
      // An unknown letter keeps the '%', and the letter itself is copied on the next pass; so
      // "%%C" becomes "%" followed by the comments.
      out += c;
    }
  }
  return out;
}

int RunProgramAfterExport(const std::string& program, const std::string& parameters,
                          const ProgramPlaceholders& values, const ProgramStarter& start) {
  std::vector<std::string> args = SplitArguments(parameters);
  for (std::string& a : args) a = ReplacePlaceholders(a, values);
  return start ? start(program, args) : platform::StartProgram(program, args);
}

}  // namespace lwb
