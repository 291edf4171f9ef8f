// The log panel's view: the whole log file as plain text, without wrapping, scrolled to the newest
// line. A snapshot: lines written later appear when the panel is opened again.
#pragma once

#include <string>

class QPlainTextEdit;

namespace lwb {

// Makes the view read-only, unwrapped, with both scroll bars as needed.
void SetUpLogView(QPlainTextEdit& view);
// Empties the view and, when the log exists, shows all of it with the caret at the end.
void LoadLogIntoView(QPlainTextEdit& view, const std::string& logPath);

}  // namespace lwb
