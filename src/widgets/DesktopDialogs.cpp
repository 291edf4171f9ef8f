/*
 * Implements the desktop dialog interface twice: QtDesktopDialogs shows real Qt dialogs over the
 * modal window that is up, and RecordingDesktopDialogs logs every request and answers from queues
 * a test fills beforehand. The real open and save choosers share one helper that differs only in
 * accept and file mode, and both turn the "description|patterns" filter into Qt's form through
 * QtFileFilter. On both sides a cancel gives an empty path or no colour.
 */
#include "widgets/DesktopDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QNetworkInterface>
#include <QPrinter>
#include <QStringList>
#include <QTextEdit>
#include <QUrl>

namespace lwb {

QString QtFileFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList out;
  // Reads description and pattern pairs; a trailing description without patterns is dropped. "Text
  // (*.txt)|*.txt;*.log" becomes "Text (*.txt *.log)": the patterns already bracketed in the
  // description are cut so they do not show twice, then semicolons become spaces.
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    // paren > 0 keeps whole a description that begins with " (".
    const int paren = description.lastIndexOf(" (");
    if (paren > 0 && description.endsWith(')')) description.truncate(paren);
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    out << description + " (" + patterns + ")";
  }
  // The pairs are joined with ";;", which RunFileDialog splits again into separate name filters.
  return out.join(";;");
}

// ---- the real dialogs ----

namespace {

std::string RunFileDialog(QWidget* parent, const FileChoice& c, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent, QString::fromStdString(c.Title), QString::fromStdString(c.StartFolder));
  dialog.setAcceptMode(mode);
  // Opening requires an existing file; saving accepts a new name.
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(QtFileFilter(c.Filter).split(";;"));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);  // the commands ask themselves
  if (!c.DefaultSuffix.empty()) dialog.setDefaultSuffix(QString::fromStdString(c.DefaultSuffix));
  if (!c.FileName.empty()) dialog.selectFile(QString::fromStdString(c.FileName));
  // A cancel or an empty selection gives an empty path; only the first selected file is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace

QWidget* QtDesktopDialogs::Parent() const {
  // Putting the chooser over the active modal dialog keeps it above that dialog; with none up the
  // stored parent is used, which may be null.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return parent_;
}

std::string QtDesktopDialogs::ChooseOpenFile(const FileChoice& choice) {
  return RunFileDialog(Parent(), choice, QFileDialog::AcceptOpen);
}

std::string QtDesktopDialogs::ChooseSaveFile(const FileChoice& choice) {
  return RunFileDialog(Parent(), choice, QFileDialog::AcceptSave);
}

std::string QtDesktopDialogs::ChooseFolder(const std::string& caption, const std::string& prompt,
                                           const std::string& start) {
  QFileDialog dialog(Parent(), QString::fromStdString(caption), QString::fromStdString(start));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (!prompt.empty()) dialog.setLabelText(QFileDialog::LookIn, QString::fromStdString(prompt));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

std::optional<QColor> QtDesktopDialogs::ChooseColour(const QColor& current) {
  const QColor picked = QColorDialog::getColor(current, Parent());
  // QColorDialog::getColor returns an invalid colour on cancel, which is turned into no value.
  if (!picked.isValid()) return std::nullopt;
  return picked;
}

std::string QtDesktopDialogs::ChooseProgram(const std::string& caption) {
  QFileDialog dialog(Parent(), QString::fromStdString(caption));
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

int QtDesktopDialogs::RunModal(QDialog& dialog) { return dialog.exec(); }

void QtDesktopDialogs::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }

void QtDesktopDialogs::PrintText(QTextEdit& text, const QString& title) {
  QPrinter printer;  // the default printer, no dialog
  printer.setDocName(title);
  text.print(&printer);
}

bool QtDesktopDialogs::NetworkConnected() {
  // The first interface that is up, running, not loopback and has at least one address entry gives
  // true; if none qualifies, the answer is false.
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    const auto flags = i.flags();
    if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
        (flags & QNetworkInterface::IsLoopBack))
      continue;
    if (!i.addressEntries().isEmpty()) return true;
  }
  return false;
}

// ---- the recording stand-in ----

std::string RecordingDesktopDialogs::NextPath(Request request) {
  // The request is recorded before the answer is taken, so a cancel still appears in requests; an
  // empty queue answers cancel.
  requests.push_back(std::move(request));
  if (paths.empty()) return {};
  std::string answer = std::move(paths.front());
  paths.pop_front();
  return answer;
}

std::string RecordingDesktopDialogs::ChooseOpenFile(const FileChoice& choice) {
  // The empty braces fill the remaining Request fields in declaration order.
  return NextPath({Kind::Open, choice, {}, {}, {}, {}, {}});
}

std::string RecordingDesktopDialogs::ChooseSaveFile(const FileChoice& choice) {
  return NextPath({Kind::Save, choice, {}, {}, {}, {}, {}});
}

std::string RecordingDesktopDialogs::ChooseFolder(const std::string& caption, const std::string& prompt,
                                                  const std::string& start) {
  return NextPath({Kind::Folder, {}, caption, prompt, start, {}, {}});
}

std::string RecordingDesktopDialogs::ChooseProgram(const std::string& caption) {
  return NextPath({Kind::Program, {}, caption, {}, {}, {}, {}});
}

std::optional<QColor> RecordingDesktopDialogs::ChooseColour(const QColor& current) {
  // The starting colour is recorded; a queued invalid colour acts as a cancel, as an empty queue
  // does.
  requests.push_back({Kind::Colour, {}, {}, {}, {}, current, {}});
  if (colours.empty()) return std::nullopt;
  const QColor answer = colours.front();
  colours.pop_front();
  if (!answer.isValid()) return std::nullopt;
  return answer;
}

int RecordingDesktopDialogs::RunModal(QDialog& dialog) {
  // Records the dialog's title and its class name from the meta-object.
  requests.push_back({Kind::Modal, {}, dialog.windowTitle().toStdString(), {}, {}, {},
                      dialog.metaObject()->className()});
  // onModal, when set, takes precedence over modalResult.
  return onModal ? onModal(dialog) : modalResult;
}

void RecordingDesktopDialogs::PrintText(QTextEdit& text, const QString& title) {
  // Nothing is printed; only the title and the plain text are kept.
  printed.push_back({title.toStdString(), text.toPlainText().toStdString()});
}

// Returns copies, so the caller can keep them while requests grows.
std::vector<RecordingDesktopDialogs::Request> RecordingDesktopDialogs::Asked(Kind kind) const {
  std::vector<Request> out;
  for (const Request& r : requests)
    if (r.kind == kind) out.push_back(r);
  return out;
}

}  // namespace lwb
