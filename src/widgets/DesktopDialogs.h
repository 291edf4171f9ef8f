// The choosers and modal dialogs of the desktop program behind one interface beside UiServices: open
// and save file dialogs, the folder, colour and program choosers, and the modal run of the program's
// own dialogs; with them the few things the window asks of the desktop itself: open a web page, print
// a text on the default printer, whether the machine has a network connection. The window, its frames
// and dialogs ask through it, so that tests answer without a modal wait, a browser, a printer or the
// network (RecordingDesktopDialogs), and the desktop does the real thing (QtDesktopDialogs).
#pragma once

#include <QColor>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QDialog;
class QTextEdit;
class QWidget;

namespace lwb {

// One showing of a file dialog. The filter is "description|patterns|description|patterns..."
// (patterns separated by ";").
struct FileChoice {
  std::string Title;
  std::string Filter;
  std::string StartFolder;
  std::string FileName;       // the name shown at first
  std::string DefaultSuffix;  // appended to a name typed without one; empty: none
};

// A "description|patterns|..." filter as Qt file dialogs take it ("description (*.a *.b);;...").
QString QtFileFilter(const std::string& filter);

class DesktopDialogs {
 public:
  virtual ~DesktopDialogs() = default;
  // The chosen full path; empty when the user cancelled. A save dialog asks nothing itself about a
  // file that exists: the command asks.
  virtual std::string ChooseOpenFile(const FileChoice& choice) = 0;
  virtual std::string ChooseSaveFile(const FileChoice& choice) = 0;
  // A folder chosen from `start`, `prompt` above the folder list (empty: the dialog's own); empty
  // when cancelled.
  virtual std::string ChooseFolder(const std::string& caption, const std::string& prompt,
                                   const std::string& start) = 0;
  // A colour picked from `current`; nothing when cancelled.
  virtual std::optional<QColor> ChooseColour(const QColor& current) = 0;
  // An existing program file; empty when cancelled.
  virtual std::string ChooseProgram(const std::string& caption) = 0;
  // Shows one of the program's dialogs modally and returns its result (QDialog::Accepted for OK).
  virtual int RunModal(QDialog& dialog) = 0;

  // Opens `url` in the user's web browser.
  virtual void OpenUrl(const std::string& url) = 0;
  // Prints `text` on the default printer without a dialog; `title` names the print job.
  virtual void PrintText(QTextEdit& text, const QString& title) = 0;
  // Whether the machine has a network connection at all: an interface other than loopback that is up,
  // running and has an address. Asks no server; an unreachable server is found by whoever asks it.
  virtual bool NetworkConnected() = 0;
};

// The real dialogs, over the modal dialog that is up, else over the parent (the main window).
class QtDesktopDialogs : public DesktopDialogs {
 public:
  explicit QtDesktopDialogs(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParent(QWidget* parent) { parent_ = parent; }

  std::string ChooseOpenFile(const FileChoice& choice) override;
  std::string ChooseSaveFile(const FileChoice& choice) override;
  std::string ChooseFolder(const std::string& caption, const std::string& prompt, const std::string& start) override;
  std::optional<QColor> ChooseColour(const QColor& current) override;
  std::string ChooseProgram(const std::string& caption) override;
  int RunModal(QDialog& dialog) override;
  void OpenUrl(const std::string& url) override;
  void PrintText(QTextEdit& text, const QString& title) override;
  bool NetworkConnected() override;

 private:
  QWidget* Parent() const;
  QWidget* parent_;
};

// Shows nothing: records every request and answers from what the test set up.
class RecordingDesktopDialogs : public DesktopDialogs {
 public:
  enum class Kind { Open, Save, Folder, Colour, Program, Modal };
  struct Request {
    Kind kind;
    FileChoice file;      // Open, Save
    std::string caption;  // Folder, Program; Modal: the dialog's title
    std::string prompt;   // Folder
    std::string start;    // Folder
    QColor colour;        // Colour: the colour it started from
    std::string dialog;   // Modal: the dialog's class ("lwb::TRangeSelectionForm")
  };

  std::string ChooseOpenFile(const FileChoice& choice) override;
  std::string ChooseSaveFile(const FileChoice& choice) override;
  std::string ChooseFolder(const std::string& caption, const std::string& prompt, const std::string& start) override;
  std::optional<QColor> ChooseColour(const QColor& current) override;
  std::string ChooseProgram(const std::string& caption) override;
  // Runs onModal on the dialog (a test fills or clicks it there) and returns what it returns;
  // without onModal, modalResult.
  int RunModal(QDialog& dialog) override;
  void OpenUrl(const std::string& url) override { pages.push_back(url); }
  void PrintText(QTextEdit& text, const QString& title) override;
  bool NetworkConnected() override { return networkConnected; }

  // The requests of one kind, in order.
  std::vector<Request> Asked(Kind kind) const;

  std::vector<Request> requests;
  // The answers of the open, save, folder and program choosers in the order asked; none left: cancel.
  std::deque<std::string> paths;
  std::deque<QColor> colours;  // none left, or an invalid colour: cancel
  std::function<int(QDialog&)> onModal;
  int modalResult = 0;  // QDialog::Rejected

  std::vector<std::string> pages;  // the web pages opened, in order
  struct Printed {
    std::string title;
    std::string text;  // plain text
  };
  std::vector<Printed> printed;
  bool networkConnected = false;  // no test reaches the internet

 private:
  std::string NextPath(Request request);
};

}  // namespace lwb
