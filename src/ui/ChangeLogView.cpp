/*
 * Copies a change-log View onto the help panel's Qt controls, skipping any control that is null.
 */
#include "ui/ChangeLogView.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace lwb {

void FillHelpPanel(const HelpPanelControls& c, const changelog::View& view) {
  if (c.Panel) c.Panel->setWindowTitle(QString::fromStdString(view.Caption));
  if (c.Title) c.Title->setText(QString::fromStdString(view.Title));
  if (c.Versions) {
    // The blocker holds back the combo's signals until this block ends, so clearing and refilling
    // the combo does not run its change handler.
    const QSignalBlocker block(c.Versions);
    c.Versions->clear();
    for (const std::string& v : view.Versions) c.Versions->addItem(QString::fromStdString(v));
    c.Versions->setCurrentIndex(view.Versions.empty() ? -1 : view.SelectedVersion);
    c.Versions->setVisible(view.ShowVersions);
  }
  if (c.ChangesSince) c.ChangesSince->setVisible(view.ShowVersions);
  if (!c.Text) return;
  c.Text->clear();
  QTextCursor cursor(c.Text->document());
  bool first = true;
  for (const changelog::Paragraph& p : view.Text) {
    // The first paragraph goes into the empty block that clear() leaves, and each later one opens
    // a new block. An empty text therefore becomes an empty line.
    if (!first) cursor.insertBlock();
    first = false;
    QTextCharFormat format;
    format.setForeground(QColor::fromRgb(p.Rgb));
    format.setFontWeight(p.Bold ? QFont::Bold : QFont::Normal);
    cursor.insertText(QString::fromStdString(p.Text), format);
  }
  QTextCursor start(c.Text->document());
  start.movePosition(QTextCursor::Start);
  c.Text->setTextCursor(start);
}

}  // namespace lwb
