// lwb-schemegen TABLE OUTPUT: writes the scheme file of a readable classification table.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "SchemeTable.h"

// Reads the whole table as text, builds the scheme and saves it. The exit status is 2 for wrong
// usage, 1 for a failed read, bad table or failed write, and 0 on success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: lwb-schemegen TABLE OUTPUT.lwq\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "lwb-schemegen: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  lwb::ClassificationScheme scheme;
  std::string error;
  // The error text already names the table line, so it is only prefixed with the table's path.
  if (!lwb::schemegen::BuildSchemeFromTable(text.str(), scheme, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (lwb::ClassificationScheme::SaveToFile(scheme, argv[2]) != 0) {
    std::fprintf(stderr, "lwb-schemegen: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
