#include "ui/LogPanel.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

#include "ui/LogFile.h"

namespace lwb {

void SetUpLogView(QPlainTextEdit& view) {
  view.setReadOnly(true);
  view.setLineWrapMode(QPlainTextEdit::NoWrap);
  view.setWordWrapMode(QTextOption::NoWrap);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view.setUndoRedoEnabled(false);
  QFont mono("Liberation Mono");
  mono.setStyleHint(QFont::Monospace);
  view.setFont(mono);
}

void LoadLogIntoView(QPlainTextEdit& view, const std::string& logPath) {
  view.clear();
  std::string text = logfile::ReadLogText(logPath);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  view.setPlainText(QString::fromStdString(text));
  view.moveCursor(QTextCursor::End);
  view.ensureCursorVisible();
}

}  // namespace lwb
