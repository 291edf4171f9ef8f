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
  // The log ends with a line end, so the caret at the end sits at the start of an empty last line:
  // the newest lines are in view from their first column.
  const std::string text = logfile::ReadLogText(logPath);
  view.setPlainText(QString::fromStdString(text));
  view.moveCursor(QTextCursor::End);
  view.ensureCursorVisible();
  view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
}

}  // namespace lwb
