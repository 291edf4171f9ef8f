// What the classification scheme editor asks of the main window after it changed scheme files.
#pragma once

namespace lwb {

class SchemeEditorHost {
 public:
  virtual ~SchemeEditorHost() = default;
  // Reloads the application's scheme list from the folders (after a scheme file was written,
  // renamed or deleted). Returns 0.
  virtual int ReloadSchemeList() = 0;
  // Reloads the list, gives the current study the list's copy of its scheme and processes it again:
  // 0, or -1 when the study's scheme is not in the list.
  virtual int ReapplySchemeAndProcess() = 0;
};

}  // namespace lwb
