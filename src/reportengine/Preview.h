// The preview window: the report's pages with zoom and page navigation, printing through the print
// dialog, saving (PDF, CSV with ";", HTML, XLSX, Excel XML, or the report itself), loading a saved
// report, page setup (paper, orientation, margins), editing the texts of the pages, and the tools menu
// (find text, save a page as a picture, delete a page). Needs a QApplication.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "reportengine/Document.h"
#include "reportengine/PreviewOptions.h"
#include "reportengine/SaveFilters.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QSpinBox;
class QToolButton;
class QKeyEvent;
class QWheelEvent;

namespace lwb::report {

class PreviewWindow : public QDialog {
 public:
  // The window keeps its own copy of the document: edits, loads and page setup change that copy.
  explicit PreviewWindow(Document document, QWidget* parent = nullptr, PreviewOptions options = {});
  ~PreviewWindow() override;

  const Document& Doc() const { return document_; }

  // Zoom: a factor (1.0 = real size on the screen), or fitted to the page width or the whole page.
  enum class Fit { None, Width, WholePage };

  int CurrentPage() const { return page_; }  // 0-based
  void SetPage(int index);                   // clamped to the pages
  double Zoom() const { return zoom_; }
  void SetZoom(double factor);
  void SetFit(Fit fit);
  // The zoom steps of the zoom box, as factors (the fitted ones worked out for the window's size).
  static QStringList ZoomNames();
  void SetZoomStep(int index);

  // The dialogs the commands open, replaceable so that tests never wait for one. The defaults are the
  // desktop's file dialogs, the page setup dialog and message boxes.
  enum class UnsavedAnswer { Save, Discard, Cancel };
  struct Dialogs {
    // Returns the chosen path ("" when cancelled); *filter holds and returns the chosen filter. `start`
    // is a folder, or a file whose name is offered again. The dialog does not ask about replacing a
    // file: the window asks itself, once the name carries the extension of the type it is saved as.
    std::function<QString(const QString& caption, const QString& start, const QStringList& filters,
                          QString* filter)>
        saveFile;
    std::function<QString(const QString& caption, const QString& folder, const QString& filter)> openFile;
    std::function<std::optional<PageSetup>(const PageSetup& current)> pageSetup;
    std::function<void(const QString& caption, const QString& text)> warning;
    // A question with Yes and No, No the default; true for Yes.
    std::function<bool(const QString& caption, const QString& text)> confirm;
    // Changed pages that were not saved: save them, throw them away, or stay (the default).
    std::function<UnsavedAnswer(const QString& caption, const QString& text)> unsaved;
  };
  Dialogs& PreviewDialogs() { return dialogs_; }
  // Where the next Save or Load dialog starts: the export folder first, then the folder last used.
  const QString& Folder() const { return folder_; }

  // What the toolbar's commands do, callable without clicking.
  // The print dialog; its print-to-file name starts in the export folder.
  void PrintWithDialog();
  // Save: the file type from the chosen filter (or from a known extension typed with the name); a name
  // typed without an extension gets the type's one before the window asks whether an existing file may
  // be replaced. No offers the dialog again. True when the report was written.
  bool SaveWithDialog();
  bool SaveTo(const QString& path, SaveFormat format, QString* error = nullptr) const;
  // Load: a report saved by Save. A file that is not one, or is damaged, is refused with a message and
  // the window keeps what it shows. Changed pages not yet saved are offered for saving first.
  void LoadWithDialog();
  bool LoadFrom(const QString& path, QString* error = nullptr);
  // Page setup: the report prepared again on the paper (pages broken anew) while its source is at hand
  // and its pages unedited; otherwise every page scaled onto the paper.
  void PageSetupWithDialog();
  bool ApplyPageSetup(const PageSetup& paper, QString* error = nullptr);

  // Edit: with edit mode on, a click on a text of the page opens it in an editor over the page; Enter
  // (or a click elsewhere) keeps the typed text, Escape drops it, Shift+Enter starts a new line.
  void SetEditMode(bool on);
  bool EditMode() const { return editMode_; }
  int TextItemAt(const QPoint& viewPos) const;  // index of the topmost text item there, or -1
  QRect ItemRectInView(int item) const;         // where an item of the current page shows in PageView()
  bool BeginEdit(int item);
  void CommitEdit();
  void CancelEdit();
  QPlainTextEdit* Editor() const { return editor_; }
  bool SetItemText(int page, int item, const QString& text);
  // Changed by hand (edited texts, deleted pages) since prepared or loaded.
  bool Edited() const { return edited_; }
  // Changed since prepared, loaded or last saved: closing (or loading another report) asks first.
  bool Unsaved() const { return unsaved_; }

  // Tools.
  void ShowFindBar();
  // Finds the text (any letter case) in the texts after the last match, wrapping round at the end;
  // shows its page and marks it. False when no text of the report holds it.
  bool FindNext(const QString& text);
  int FoundItem() const { return foundItem_; }  // on the current page, -1 when none is marked
  bool SavePagePicture(const QString& path, QString* error = nullptr) const;
  void SavePagePictureWithDialog();
  bool DeleteCurrentPage();
  // The Tools command: asks first; false when the page stays.
  bool DeleteCurrentPageAsked();
  QMenu* ToolsMenu() const { return toolsMenu_; }

  // The file-type filters of the save dialog, in order: PDF, CSV, HTML, XLSX, Excel XML, report.
  static QStringList SaveFilterNames();

  QLabel* PageView() const { return view_; }
  QString PageCountText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Every way of closing (Close, Escape, the window's close button) asks about changed pages first.
  void done(int result) override;

 private:
  void Refresh();
  void ReplaceDocument(Document document);
  double ScreenDpi() const;
  double PixelsPerMM() const;
  QPoint PageOrigin() const;
  void Warn(const QString& caption, const QString& text);
  void RememberFolderOf(const QString& path);
  bool Confirm(const QString& caption, const QString& text);
  // Asks for a file name until one is chosen that is new or may be replaced; `complete` gives the name
  // the file is written under. "" when cancelled.
  QString ChooseSavePath(const QString& caption, const QStringList& filters, QString* filter,
                         const std::function<QString(const QString& typed, const QString& filter)>& complete);
  // Changed pages not saved: true when the caller may go on (saved or thrown away).
  bool MayDropChanges(const QString& caption);
  void HideEditor();
  bool NavigationKey(const QKeyEvent* event);
  bool Wheel(const QWheelEvent* event);
  void ZoomStep(int direction);

  Document document_;
  PreviewOptions options_;
  Dialogs dialogs_;
  QString folder_;
  int page_ = 0;
  double zoom_ = 1.0;
  Fit fit_ = Fit::Width;
  bool editMode_ = false;
  bool edited_ = false;
  bool unsaved_ = false;
  int wheelRest_ = 0;        // wheel turns at a page's end (or with Ctrl) not yet amounting to one notch
  bool wheelZooms_ = false;  // wheelRest_ was turned with Ctrl
  int editItem_ = -1;
  int foundPage_ = -1;
  int foundItem_ = -1;
  QScrollArea* scroll_ = nullptr;
  QLabel* view_ = nullptr;
  QSpinBox* pageBox_ = nullptr;
  QLabel* pageCount_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
  QToolButton* firstButton_ = nullptr;
  QToolButton* prevButton_ = nullptr;
  QToolButton* nextButton_ = nullptr;
  QToolButton* lastButton_ = nullptr;
  QToolButton* editButton_ = nullptr;
  QMenu* toolsMenu_ = nullptr;
  QWidget* findBar_ = nullptr;
  QLineEdit* findEdit_ = nullptr;
  QLabel* findResult_ = nullptr;
  QPlainTextEdit* editor_ = nullptr;
};

// Shows the document in a modal preview window and returns when the user closes it.
void ShowPreview(const Document& document, QWidget* parent = nullptr, const QString& caption = QString(),
                 const PreviewOptions& options = {});

}  // namespace lwb::report
