#include "reportengine/Preview.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "reportengine/Print.h"
#include "reportengine/Render.h"

namespace lwb::report {

namespace {

struct FilterEntry {
  const char* name;
  SaveFormat format;
  const char* suffix;
};

const FilterEntry kFilters[] = {
    {"PDF file (*.pdf)", SaveFormat::Pdf, "pdf"},
    {"CSV file, separated by semicolons (*.csv)", SaveFormat::Csv, "csv"},
    {"HTML file (*.html *.htm)", SaveFormat::Html, "html"},
    {"Excel workbook (*.xlsx)", SaveFormat::Xlsx, "xlsx"},
    {"Excel XML spreadsheet (*.xml)", SaveFormat::ExcelXml, "xml"},
};

// Zoom choices: factor, or 0 for page width and -1 for the whole page.
struct ZoomEntry {
  const char* text;
  double factor;
};
const ZoomEntry kZooms[] = {{"Page width", 0}, {"Whole page", -1}, {"50%", 0.5},  {"75%", 0.75},
                            {"100%", 1.0},     {"150%", 1.5},      {"200%", 2.0}, {"300%", 3.0}};

QToolButton* Button(const QString& text, const QString& objectName, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setObjectName(objectName);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

}  // namespace

PreviewWindow::PreviewWindow(const Document& document, QWidget* parent)
    : QDialog(parent), document_(document) {
  setObjectName(QStringLiteral("PreviewWindow"));
  setWindowTitle(document.title.isEmpty() ? QStringLiteral("Preview")
                                          : QStringLiteral("Preview - ") + document.title);
  setModal(true);
  setSizeGripEnabled(true);

  auto* bar = new QHBoxLayout;
  auto* print = Button(QStringLiteral("Print..."), QStringLiteral("ButtonPrint"), this);
  auto* save = Button(QStringLiteral("Save..."), QStringLiteral("ButtonSave"), this);
  firstButton_ = Button(QStringLiteral("|<"), QStringLiteral("ButtonFirst"), this);
  prevButton_ = Button(QStringLiteral("<"), QStringLiteral("ButtonPrior"), this);
  nextButton_ = Button(QStringLiteral(">"), QStringLiteral("ButtonNext"), this);
  lastButton_ = Button(QStringLiteral(">|"), QStringLiteral("ButtonLast"), this);
  firstButton_->setToolTip(QStringLiteral("First page"));
  prevButton_->setToolTip(QStringLiteral("Previous page"));
  nextButton_->setToolTip(QStringLiteral("Next page"));
  lastButton_->setToolTip(QStringLiteral("Last page"));
  pageBox_ = new QSpinBox(this);
  pageBox_->setObjectName(QStringLiteral("EditPage"));
  pageBox_->setRange(1, std::max(1, document.PageCount()));
  pageCount_ = new QLabel(PageCountText(), this);
  zoomBox_ = new QComboBox(this);
  zoomBox_->setObjectName(QStringLiteral("ComboZoom"));
  for (const ZoomEntry& z : kZooms) zoomBox_->addItem(QString::fromLatin1(z.text), z.factor);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("ButtonClose"));
  close->setAutoDefault(false);

  bar->addWidget(print);
  bar->addWidget(save);
  bar->addSpacing(12);
  bar->addWidget(firstButton_);
  bar->addWidget(prevButton_);
  bar->addWidget(pageBox_);
  bar->addWidget(pageCount_);
  bar->addWidget(nextButton_);
  bar->addWidget(lastButton_);
  bar->addSpacing(12);
  bar->addWidget(zoomBox_);
  bar->addStretch(1);
  bar->addWidget(close);

  view_ = new QLabel;
  view_->setObjectName(QStringLiteral("PageView"));
  view_->setAlignment(Qt::AlignCenter);
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(view_);
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(scroll_, 1);
  scroll_->viewport()->installEventFilter(this);

  connect(print, &QToolButton::clicked, this, [this] { PrintWithDialog(); });
  connect(save, &QToolButton::clicked, this, [this] { SaveWithDialog(); });
  connect(firstButton_, &QToolButton::clicked, this, [this] { SetPage(0); });
  connect(prevButton_, &QToolButton::clicked, this, [this] { SetPage(page_ - 1); });
  connect(nextButton_, &QToolButton::clicked, this, [this] { SetPage(page_ + 1); });
  connect(lastButton_, &QToolButton::clicked, this, [this] { SetPage(document_.PageCount() - 1); });
  connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { SetPage(v - 1); });
  connect(zoomBox_, &QComboBox::activated, this, [this](int i) {
    const double f = zoomBox_->itemData(i).toDouble();
    if (f == 0) {
      SetFit(Fit::Width);
    } else if (f < 0) {
      SetFit(Fit::WholePage);
    } else {
      SetZoom(f);
    }
  });
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  if (const QScreen* screen = this->screen()) {
    const QRect avail = screen->availableGeometry();
    resize(std::min(avail.width() * 3 / 4, 1000), avail.height() * 9 / 10);
  } else {
    resize(900, 800);
  }
  Refresh();
}

QString PreviewWindow::PageCountText() const {
  return QStringLiteral("of %1").arg(document_.PageCount());
}

QStringList PreviewWindow::SaveFilterNames() {
  QStringList names;
  for (const FilterEntry& f : kFilters) names << QString::fromLatin1(f.name);
  return names;
}

double PreviewWindow::ScreenDpi() const {
  const double dpi = logicalDpiX();
  return dpi > 0 ? dpi : 96.0;
}

void PreviewWindow::SetPage(int index) {
  const int clamped = std::clamp(index, 0, std::max(0, document_.PageCount() - 1));
  if (clamped == page_ && !view_->pixmap().isNull()) return;
  page_ = clamped;
  Refresh();
}

void PreviewWindow::SetZoom(double factor) {
  fit_ = Fit::None;
  zoom_ = std::clamp(factor, 0.1, 8.0);
  Refresh();
}

void PreviewWindow::SetFit(Fit fit) {
  fit_ = fit;
  Refresh();
}

void PreviewWindow::Refresh() {
  const int count = document_.PageCount();
  {
    const QSignalBlocker block(pageBox_);
    pageBox_->setValue(page_ + 1);
  }
  firstButton_->setEnabled(page_ > 0);
  prevButton_->setEnabled(page_ > 0);
  nextButton_->setEnabled(page_ + 1 < count);
  lastButton_->setEnabled(page_ + 1 < count);
  {
    const QSignalBlocker block(zoomBox_);
    int selected = -1;
    for (int i = 0; i < zoomBox_->count(); ++i) {
      const double f = zoomBox_->itemData(i).toDouble();
      if ((fit_ == Fit::Width && f == 0) || (fit_ == Fit::WholePage && f < 0) ||
          (fit_ == Fit::None && f > 0 && std::abs(f - zoom_) < 1e-9)) {
        selected = i;
      }
    }
    if (selected >= 0) zoomBox_->setCurrentIndex(selected);
  }
  if (count == 0) {
    view_->setText(QStringLiteral("The report has no pages."));
    return;
  }
  const PageSetup& setup = document_.PageAt(page_).Setup();
  const double dpi = ScreenDpi();
  const QSize area = scroll_->viewport()->size() - QSize(24, 24);
  const double pageWpx = setup.WidthMM() / 25.4 * dpi;
  const double pageHpx = setup.HeightMM() / 25.4 * dpi;
  if (fit_ == Fit::Width && area.width() > 0) zoom_ = std::max(0.1, area.width() / pageWpx);
  if (fit_ == Fit::WholePage && area.width() > 0 && area.height() > 0) {
    zoom_ = std::max(0.1, std::min(area.width() / pageWpx, area.height() / pageHpx));
  }
  const double ratio = devicePixelRatioF();
  QImage image = RenderPageImage(document_, page_, dpi * zoom_ * ratio);
  image.setDevicePixelRatio(ratio);
  view_->setPixmap(QPixmap::fromImage(image));
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  // A fitted zoom follows the size of the page area.
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize && fit_ != Fit::None) Refresh();
  return QDialog::eventFilter(watched, event);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_PageDown:
      SetPage(page_ + 1);
      return;
    case Qt::Key_PageUp:
      SetPage(page_ - 1);
      return;
    case Qt::Key_Home:
      if (event->modifiers() & Qt::ControlModifier) {
        SetPage(0);
        return;
      }
      break;
    case Qt::Key_End:
      if (event->modifiers() & Qt::ControlModifier) {
        SetPage(document_.PageCount() - 1);
        return;
      }
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

void PreviewWindow::PrintWithDialog() {
  if (document_.PageCount() == 0) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(document_.title.isEmpty() ? QStringLiteral("Larkspur Workbook") : document_.title);
  printer.setCreator(document_.creator);
  QPrintDialog dialog(&printer, this);
  dialog.setMinMax(1, document_.PageCount());
  if (dialog.exec() != QDialog::Accepted) return;
  QString error;
  if (!PrintOn(printer, document_, &error)) QMessageBox::warning(this, QStringLiteral("Print"), error);
}

bool PreviewWindow::SaveTo(const QString& path, SaveFormat format, QString* error) const {
  return SaveDocument(document_, path, format, error);
}

void PreviewWindow::SaveWithDialog() {
  const QStringList filters = SaveFilterNames();
  QString selected = filters.front();
  QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save"), QString(),
                                              filters.join(QStringLiteral(";;")), &selected);
  if (path.isEmpty()) return;
  const int index = std::max<int>(0, static_cast<int>(filters.indexOf(selected)));
  const FilterEntry& f = kFilters[index];
  if (QFileInfo(path).suffix().isEmpty()) path += QLatin1Char('.') + QString::fromLatin1(f.suffix);
  QString error;
  if (!SaveTo(path, f.format, &error)) QMessageBox::warning(this, QStringLiteral("Save"), error);
}

void ShowPreview(const Document& document, QWidget* parent, const QString& caption) {
  PreviewWindow window(document, parent);
  if (!caption.isEmpty()) window.setWindowTitle(caption);
  window.exec();
}

}  // namespace lwb::report
