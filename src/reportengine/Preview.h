// The preview window: the document's pages with zoom and page navigation, printing through the print
// dialog, and saving as PDF, CSV (";"), HTML, XLSX or Excel XML. Needs a QApplication.
#pragma once

#include <QDialog>
#include <QString>

#include "reportengine/Document.h"
#include "reportengine/SaveFilters.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace lwb::report {

class PreviewWindow : public QDialog {
 public:
  // The document must outlive the window.
  explicit PreviewWindow(const Document& document, QWidget* parent = nullptr);

  // Zoom: a factor (1.0 = real size on the screen), or fitted to the page width or the whole page.
  enum class Fit { None, Width, WholePage };

  int CurrentPage() const { return page_; }  // 0-based
  void SetPage(int index);                   // clamped to the pages
  double Zoom() const { return zoom_; }
  void SetZoom(double factor);
  void SetFit(Fit fit);

  // What the toolbar's buttons do, callable without clicking.
  void PrintWithDialog();
  void SaveWithDialog();
  bool SaveTo(const QString& path, SaveFormat format, QString* error = nullptr) const;

  // The file-type filters of the save dialog, in order: PDF, CSV, HTML, XLSX, Excel XML.
  static QStringList SaveFilterNames();

  QLabel* PageView() const { return view_; }
  QString PageCountText() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Refresh();
  double ScreenDpi() const;

  const Document& document_;
  int page_ = 0;
  double zoom_ = 1.0;
  Fit fit_ = Fit::Width;
  QScrollArea* scroll_ = nullptr;
  QLabel* view_ = nullptr;
  QSpinBox* pageBox_ = nullptr;
  QLabel* pageCount_ = nullptr;
  QComboBox* zoomBox_ = nullptr;
  QToolButton* firstButton_ = nullptr;
  QToolButton* prevButton_ = nullptr;
  QToolButton* nextButton_ = nullptr;
  QToolButton* lastButton_ = nullptr;
};

// Shows the document in a modal preview window and returns when the user closes it.
void ShowPreview(const Document& document, QWidget* parent = nullptr, const QString& caption = QString());

}  // namespace lwb::report
