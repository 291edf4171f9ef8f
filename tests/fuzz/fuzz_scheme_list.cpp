// The scheme-list file "list.lwr": read as the list file, then as the list of a user schemes folder
// that holds it beside a copy of a shipped scheme.
#include <filesystem>

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  using namespace lwb;
  static const std::string folder = [] {
    const std::string f = fuzz::TempPath("list-schemes");
    fs::create_directories(f);
    fs::copy_file(fs::path(LWB_FUZZ_SOURCE_DIR) / "data" / "default" / "FHWA.lwq", fs::path(f) / "Mine.lwq",
                  fs::copy_options::overwrite_existing);
    return f;
  }();
  const std::string path = folder + "/" + ClassificationSchemeList::kListFileName;
  fuzz::WriteFile(path, data, size);

  ClassificationSchemeFileList file;
  file.SetPath(path);
  if (file.Load() == 0) {
    for (const ClassificationSchemeFileRecord& r : file.Records()) file.Contains(r.GetFileName(), r.SchemeId);
  }
  ClassificationSchemeList list;
  try {
    list.SetFolders(folder, (fs::path(LWB_FUZZ_SOURCE_DIR) / "data" / "default").string());
  } catch (const SchemeVersionError&) {
    return 0;
  }
  if (list.FindByName("FHWA") < 0) fuzz::Fail("the shipped FHWA went missing from the list");
  for (int i = 0; i < list.GetCount(); ++i) list.GetItem(i)->GetDisplayName();
  return 0;
}
