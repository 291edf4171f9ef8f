/*
 * A modal preview dialog over a Document. It draws the current page into a label as an image at
 * the screen's DPI times the zoom, and lets the user turn pages, zoom, find text, edit texts in
 * place, delete pages, change the page setup, print, save in several formats and load a saved
 * report. Nearly every change ends in Refresh, which clamps the page index, updates the page box,
 * buttons and zoom box with their signals blocked, and draws the page again. At most one text is
 * open for editing (editItem_); most actions call CommitEdit first, so the typed text is kept
 * before the page or the document changes under it. The flags edited_ and unsaved_ record changes
 * made by hand: edited_ stops the report from being prepared again from its source, and unsaved_
 * makes closing and loading ask first.
 */
#include "reportengine/Preview.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextDocument>
#include <QTextOption>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "reportengine/Print.h"
#include "reportengine/Render.h"
#include "reportengine/ReportFile.h"
#include "reportengine/TextMeasure.h"

namespace lwb::report {

namespace {

// One save type: the filter text shown in the save dialog, the format written, and the extension
// added to a name typed without one. Filters are matched back to entries by their text.
struct FilterEntry {
  const char* name;
  SaveFormat format;
  const char* suffix;
};

// SaveFilterNames lists these in this order and the first is the dialog's starting choice. An
// index into that list is also an index into this array, which SaveWithDialog relies on.
const FilterEntry kFilters[] = {
    {"PDF file (*.pdf)", SaveFormat::Pdf, "pdf"},
    {"CSV file, separated by semicolons (*.csv)", SaveFormat::Csv, "csv"},
    {"HTML file (*.html *.htm)", SaveFormat::Html, "html"},
    {"Excel workbook (*.xlsx)", SaveFormat::Xlsx, "xlsx"},
    {"Excel XML spreadsheet (*.xml)", SaveFormat::ExcelXml, "xml"},
    {"Larkspur Workbook report (*.lwp)", SaveFormat::Report, "lwp"},
};
// The one filter Load offers; it has the same text as the last save filter.
const char kReportFilter[] = "Larkspur Workbook report (*.lwp)";

// Zoom choices: factor, or 0 for page width and -1 for the whole page.
struct ZoomEntry {
  const char* text;
  double factor;
};
// Refresh selects the box entry by comparing the stored factors, and ZoomStep steps only through
// the positive ones, so wheel zooming moves between 50% and 300%.
const ZoomEntry kZooms[] = {{"Page width", 0}, {"Whole page", -1}, {"50%", 0.5},  {"75%", 0.75},
                            {"100%", 1.0},     {"150%", 1.5},      {"200%", 2.0}, {"300%", 3.0}};

// Papers the page setup offers, by their portrait size.
struct PaperEntry {
  const char* name;
  double width, height;
};
// PageSetupDialog preselects the entry whose size matches the current paper within 0.5 mm each
// way. Chosen reads sizes by combo index, so any entry after these keeps the report's own size.
const PaperEntry kPapers[] = {{"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}, {"A4", 210, 297},
                              {"A3", 297, 420},         {"A5", 148, 210}};

// Smallest printable area a page setup may leave, millimetres.
constexpr double kMinContentMM = 20;

// Creates a text-only tool button owned by parent, carrying the given object name.
QToolButton* Button(const QString& text, const QString& objectName, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setObjectName(objectName);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// The page setup dialog: paper, orientation and margins.
class PageSetupDialog : public QDialog {
 public:
  // A paper that matches no entry in kPapers gets one more combo entry with its own size, so that
  // choosing OK without touching the combo keeps the report's paper.
  PageSetupDialog(const PageSetup& current, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PageSetupDialog"));
    setWindowTitle(QStringLiteral("Page Setup"));
    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("ComboPaper"));
    int chosen = -1;
    for (const PaperEntry& p : kPapers) {
      paper_->addItem(QStringLiteral("%1 (%2 x %3 mm)")
                          .arg(QLatin1String(p.name))
                          .arg(p.width, 0, 'f', 1)
                          .arg(p.height, 0, 'f', 1));
      // Example: a current paper of 210 x 297 matches A4, index 2. A paper of 211 x 297 is 1 mm
      // off, matches nothing, and gets the extra entry.
      if (std::abs(p.width - current.paperWidthMM) < 0.5 && std::abs(p.height - current.paperHeightMM) < 0.5)
        chosen = paper_->count() - 1;
    }
    if (chosen < 0) {
      paper_->addItem(QStringLiteral("As the report (%1 x %2 mm)")
                          .arg(current.paperWidthMM, 0, 'f', 1)
                          .arg(current.paperHeightMM, 0, 'f', 1));
      chosen = paper_->count() - 1;
    }
    paper_->setCurrentIndex(chosen);
    // Chosen starts from this copy, so settings the dialog does not show pass through unchanged.
    current_ = current;
    portrait_ = new QRadioButton(QStringLiteral("Portrait"), this);
    portrait_->setObjectName(QStringLiteral("RadioPortrait"));
    landscape_ = new QRadioButton(QStringLiteral("Landscape"), this);
    landscape_->setObjectName(QStringLiteral("RadioLandscape"));
    (current.landscape ? landscape_ : portrait_)->setChecked(true);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(portrait_);
    orientation->addWidget(landscape_);
    orientation->addStretch(1);

    // Each margin may be 0 to 100 mm with one decimal. Whether the four together leave enough room
    // is checked only on OK.
    auto margin = [this](const char* name, double value) {
      auto* box = new QDoubleSpinBox(this);
      box->setObjectName(QLatin1String(name));
      box->setRange(0, 100);
      box->setDecimals(1);
      box->setSuffix(QStringLiteral(" mm"));
      box->setValue(value);
      return box;
    };
    left_ = margin("EditMarginLeft", current.margins.left);
    top_ = margin("EditMarginTop", current.margins.top);
    right_ = margin("EditMarginRight", current.margins.right);
    bottom_ = margin("EditMarginBottom", current.margins.bottom);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Paper size:"), paper_);
    form->addRow(QStringLiteral("Orientation:"), orientation);
    form->addRow(QStringLiteral("Left margin:"), left_);
    form->addRow(QStringLiteral("Top margin:"), top_);
    form->addRow(QStringLiteral("Right margin:"), right_);
    form->addRow(QStringLiteral("Bottom margin:"), bottom_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The dialog stays open with a warning while the chosen content area is narrower or lower than
    // kMinContentMM; only a valid choice reaches accept().
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
      const RectMM area = Chosen().ContentRect();
      if (area.w < kMinContentMM || area.h < kMinContentMM) {
        QMessageBox::warning(this, QStringLiteral("Page Setup"),
                             QStringLiteral("The margins leave no room for the report on this paper."));
        return;
      }
      accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  }

  // Only an index inside kPapers replaces the size; the extra entry keeps current_'s size.
  // Orientation and all four margins always come from the widgets.
  PageSetup Chosen() const {
    PageSetup s = current_;
    const int i = paper_->currentIndex();
    if (i >= 0 && i < static_cast<int>(std::size(kPapers))) {
      s.paperWidthMM = kPapers[i].width;
      s.paperHeightMM = kPapers[i].height;
    }
    s.landscape = landscape_->isChecked();
    s.margins = MarginsMM{left_->value(), top_->value(), right_->value(), bottom_->value()};
    return s;
  }

 private:
  PageSetup current_;
  QComboBox* paper_;
  QRadioButton* portrait_;
  QRadioButton* landscape_;
  QDoubleSpinBox *left_, *top_, *right_, *bottom_;
};

// The text editor over the page: Enter keeps the text, Shift+Enter breaks the line, Escape drops it.
class ItemEditor : public QPlainTextEdit {
 public:
  // commit and cancel call back into the window. With no wrapping and no scroll bars, the box the
  // window sizes shows each line as typed.
  ItemEditor(QWidget* parent, std::function<void()> commit, std::function<void()> cancel)
      : QPlainTextEdit(parent), commit_(std::move(commit)), cancel_(std::move(cancel)) {
    setObjectName(QStringLiteral("EditText"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Box);
  }

 protected:
  // Return or keypad Enter without Shift commits. With Shift the key goes to the base class, which
  // inserts a line break.
  void keyPressEvent(QKeyEvent* e) override {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && !(e->modifiers() & Qt::ShiftModifier)) {
      commit_();
      return;
    }
    if (e->key() == Qt::Key_Escape) {
      cancel_();
      return;
    }
    QPlainTextEdit::keyPressEvent(e);
  }
  // Losing focus also commits, but only while the editor is visible, so focus lost through hiding
  // it does nothing. CommitEdit also returns at once when no item is open, which is why CancelEdit
  // clears editItem_ before hiding.
  void focusOutEvent(QFocusEvent* e) override {
    QPlainTextEdit::focusOutEvent(e);
    if (isVisible()) commit_();
  }

 private:
  std::function<void()> commit_, cancel_;
};

// Texts are shown and edited with "\n" line breaks, whichever breaks they were made with.
QString Lines(const QString& text) {
  // "\r\n" is replaced first so each pair becomes one break. Example: "a\r\nb" gives "a\nb";
  // replacing lone '\r' first would give "a\n\nb".
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

}  // namespace

// The window works on its own copy of the document. folder_ starts at the options' folder and then
// follows the last file saved or loaded.
PreviewWindow::PreviewWindow(Document document, QWidget* parent, PreviewOptions options)
    : QDialog(parent), document_(std::move(document)), options_(std::move(options)), folder_(options_.folder) {
  setObjectName(QStringLiteral("PreviewWindow"));
  setWindowTitle(document_.title.isEmpty() ? QStringLiteral("Preview")
                                           : QStringLiteral("Preview - ") + document_.title);
  setModal(true);
  setSizeGripEnabled(true);

  // The overwrite question is left to ChooseSavePath, which asks it about the name after the
  // type's extension has been added.
  dialogs_.saveFile = [this](const QString& caption, const QString& start, const QStringList& filters,
                             QString* filter) {
    return QFileDialog::getSaveFileName(this, caption, start, filters.join(QStringLiteral(";;")), filter,
                                        QFileDialog::DontConfirmOverwrite);
  };
  dialogs_.openFile = [this](const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(this, caption, folder, filter);
  };
  // Cancel gives nullopt. Chosen is read only after OK, and OK has already checked the content
  // area.
  dialogs_.pageSetup = [this](const PageSetup& current) -> std::optional<PageSetup> {
    PageSetupDialog dialog(current, this);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Chosen();
  };
  dialogs_.warning = [this](const QString& caption, const QString& text) {
    QMessageBox::warning(this, caption, text);
  };
  dialogs_.confirm = [this](const QString& caption, const QString& text) {
    return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
  };
  // Maps the three-button box to UnsavedAnswer; closing the box any other way falls to default and
  // counts as Cancel.
  dialogs_.unsaved = [this](const QString& caption, const QString& text) {
    switch (QMessageBox::warning(this, caption, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                 QMessageBox::Cancel)) {
      case QMessageBox::Save:
        return UnsavedAnswer::Save;
      case QMessageBox::Discard:
        return UnsavedAnswer::Discard;
      default:
        return UnsavedAnswer::Cancel;
    }
  };

  auto* bar = new QHBoxLayout;
  auto* print = Button(QStringLiteral("Print..."), QStringLiteral("ButtonPrint"), this);
  auto* load = Button(QStringLiteral("Load..."), QStringLiteral("ButtonLoad"), this);
  auto* save = Button(QStringLiteral("Save..."), QStringLiteral("ButtonSave"), this);
  auto* setup = Button(QStringLiteral("Page Setup..."), QStringLiteral("ButtonPageSetup"), this);
  editButton_ = Button(QStringLiteral("Edit"), QStringLiteral("ButtonEdit"), this);
  editButton_->setCheckable(true);
  editButton_->setToolTip(QStringLiteral("Click a text of the page to change it"));
  auto* tools = Button(QStringLiteral("Tools"), QStringLiteral("ButtonTools"), this);
  toolsMenu_ = new QMenu(tools);
  toolsMenu_->setObjectName(QStringLiteral("MenuTools"));
  QAction* find = toolsMenu_->addAction(QStringLiteral("Find Text..."));
  find->setObjectName(QStringLiteral("ActionFind"));
  find->setShortcut(QKeySequence::Find);
  QAction* findNext = toolsMenu_->addAction(QStringLiteral("Find Next"));
  findNext->setObjectName(QStringLiteral("ActionFindNext"));
  findNext->setShortcut(QKeySequence::FindNext);
  toolsMenu_->addSeparator();
  QAction* picture = toolsMenu_->addAction(QStringLiteral("Save Page as Picture..."));
  picture->setObjectName(QStringLiteral("ActionSavePicture"));
  QAction* remove = toolsMenu_->addAction(QStringLiteral("Delete Page"));
  remove->setObjectName(QStringLiteral("ActionDeletePage"));
  addActions({find, findNext});  // shortcuts work without opening the menu
  tools->setMenu(toolsMenu_);
  tools->setPopupMode(QToolButton::InstantPopup);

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
  pageCount_ = new QLabel(this);
  zoomBox_ = new QComboBox(this);
  zoomBox_->setObjectName(QStringLiteral("ComboZoom"));
  // Each entry keeps its factor as item data: 0 fits the width, -1 fits the whole page. Refresh
  // reads these back to select the entry.
  for (const ZoomEntry& z : kZooms) zoomBox_->addItem(QString::fromLatin1(z.text), z.factor);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("ButtonClose"));
  close->setAutoDefault(false);

  bar->addWidget(print);
  bar->addWidget(load);
  bar->addWidget(save);
  bar->addWidget(setup);
  bar->addWidget(editButton_);
  bar->addWidget(tools);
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

  // The find bar, under the toolbar while it is wanted.
  findBar_ = new QWidget(this);
  findBar_->setObjectName(QStringLiteral("FindBar"));
  auto* findLayout = new QHBoxLayout(findBar_);
  findLayout->setContentsMargins(0, 0, 0, 0);
  findEdit_ = new QLineEdit(findBar_);
  findEdit_->setObjectName(QStringLiteral("EditFind"));
  findEdit_->setPlaceholderText(QStringLiteral("Text to find"));
  auto* findButton = Button(QStringLiteral("Find Next"), QStringLiteral("ButtonFindNext"), findBar_);
  findResult_ = new QLabel(findBar_);
  findResult_->setObjectName(QStringLiteral("LabelFindResult"));
  auto* findClose = Button(QStringLiteral("Hide"), QStringLiteral("ButtonFindClose"), findBar_);
  findClose->setToolTip(QStringLiteral("Hide the find bar (Esc)"));
  findLayout->addWidget(new QLabel(QStringLiteral("Find:"), findBar_));
  findLayout->addWidget(findEdit_, 1);
  findLayout->addWidget(findButton);
  findLayout->addWidget(findResult_, 1);
  findLayout->addWidget(findClose);
  findBar_->hide();

  // The page is a pixmap on a label that fills the scroll area and centres the pixmap. PageOrigin
  // relies on that centring to map clicks to millimetres.
  view_ = new QLabel;
  view_->setObjectName(QStringLiteral("PageView"));
  view_->setAlignment(Qt::AlignCenter);
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(view_);
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(Qt::AlignCenter);
  scroll_->setBackgroundRole(QPalette::Dark);
  // The editor is a child of the page label, so the rectangles from ItemRectInView place it
  // directly over the text.
  editor_ = new ItemEditor(
      view_, [this] { CommitEdit(); }, [this] { CancelEdit(); });
  editor_->hide();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(findBar_);
  layout->addWidget(scroll_, 1);
  // The viewport's filter takes wheel and resize events, the scroll area's takes keys, and the
  // label's takes clicks; eventFilter tells them apart by the watched object.
  scroll_->viewport()->installEventFilter(this);
  scroll_->installEventFilter(this);
  view_->installEventFilter(this);

  connect(print, &QToolButton::clicked, this, [this] { PrintWithDialog(); });
  connect(load, &QToolButton::clicked, this, [this] { LoadWithDialog(); });
  connect(save, &QToolButton::clicked, this, [this] { SaveWithDialog(); });
  connect(setup, &QToolButton::clicked, this, [this] { PageSetupWithDialog(); });
  connect(editButton_, &QToolButton::clicked, this, [this](bool on) { SetEditMode(on); });
  connect(find, &QAction::triggered, this, [this] { ShowFindBar(); });
  // With an empty search text, Find Next opens the find bar instead of searching.
  connect(findNext, &QAction::triggered, this, [this] {
    if (findEdit_->text().isEmpty()) {
      ShowFindBar();
      return;
    }
    FindNext(findEdit_->text());
  });
  connect(picture, &QAction::triggered, this, [this] { SavePagePictureWithDialog(); });
  connect(remove, &QAction::triggered, this, [this] { DeleteCurrentPageAsked(); });
  connect(findEdit_, &QLineEdit::returnPressed, this, [this] { FindNext(findEdit_->text()); });
  connect(findButton, &QToolButton::clicked, this, [this] { FindNext(findEdit_->text()); });
  // Hiding the bar forgets the match, so the next drawing of the page has no highlight.
  connect(findClose, &QToolButton::clicked, this, [this] {
    findBar_->hide();
    foundItem_ = -1;
    foundPage_ = -1;
    Refresh();
  });
  connect(firstButton_, &QToolButton::clicked, this, [this] { SetPage(0); });
  connect(prevButton_, &QToolButton::clicked, this, [this] { SetPage(page_ - 1); });
  connect(nextButton_, &QToolButton::clicked, this, [this] { SetPage(page_ + 1); });
  connect(lastButton_, &QToolButton::clicked, this, [this] { SetPage(document_.PageCount() - 1); });
  // The box counts pages from 1. Refresh sets it with signals blocked, so its own updates do not
  // call SetPage back.
  connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { SetPage(v - 1); });
  // activated fires only for a choice the user makes, not when Refresh calls setCurrentIndex.
  connect(zoomBox_, &QComboBox::activated, this, [this](int i) { SetZoomStep(i); });
  // accept ends in done(), where unsaved changes are asked about.
  connect(close, &QPushButton::clicked, this, &QDialog::accept);

  // Three quarters of the available width, at most 1000 px, and nine tenths of the height.
  // Example: 1920 x 1040 available gives 1000 x 936.
  if (const QScreen* screen = this->screen()) {
    const QRect avail = screen->availableGeometry();
    resize(std::min(avail.width() * 3 / 4, 1000), avail.height() * 9 / 10);
  } else {
    resize(900, 800);
  }
  Refresh();
  // The page has the keys from the start: Page Up and Page Down turn pages.
  scroll_->setFocus();
}

PreviewWindow::~PreviewWindow() = default;

QString PreviewWindow::PageCountText() const {
  return QStringLiteral("of %1").arg(document_.PageCount());
}

QStringList PreviewWindow::SaveFilterNames() {
  QStringList names;
  for (const FilterEntry& f : kFilters) names << QString::fromLatin1(f.name);
  return names;
}

QStringList PreviewWindow::ZoomNames() {
  QStringList names;
  for (const ZoomEntry& z : kZooms) names << QString::fromLatin1(z.text);
  return names;
}

// Falls back to 96 when the widget reports no positive logical DPI.
double PreviewWindow::ScreenDpi() const {
  const double dpi = logicalDpiX();
  return dpi > 0 ? dpi : 96.0;
}

double PreviewWindow::PixelsPerMM() const {
  return ScreenDpi() * zoom_ / 25.4;
}

// Clamps to the existing pages (page 0 when there are none). The same page is skipped only when a
// pixmap already shows, so the first call always draws. An open edit is committed first because
// editItem_ indexes the current page's items.
void PreviewWindow::SetPage(int index) {
  const int clamped = std::clamp(index, 0, std::max(0, document_.PageCount() - 1));
  if (clamped == page_ && !view_->pixmap().isNull()) return;
  CommitEdit();
  page_ = clamped;
  Refresh();
}

// An explicit zoom ends any fit mode and is held between 0.1 and 8.
void PreviewWindow::SetZoom(double factor) {
  CommitEdit();
  fit_ = Fit::None;
  zoom_ = std::clamp(factor, 0.1, 8.0);
  Refresh();
}

void PreviewWindow::SetFit(Fit fit) {
  CommitEdit();
  fit_ = fit;
  Refresh();
}

// Indexes outside kZooms are ignored; a factor of 0 or below picks a fit mode instead of a factor.
void PreviewWindow::SetZoomStep(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kZooms))) return;
  const double f = kZooms[index].factor;
  if (f == 0) {
    SetFit(Fit::Width);
  } else if (f < 0) {
    SetFit(Fit::WholePage);
  } else {
    SetZoom(f);
  }
}

// The controls are updated even when the report is empty; only the drawing is skipped then.
void PreviewWindow::Refresh() {
  const int count = document_.PageCount();
  page_ = std::clamp(page_, 0, std::max(0, count - 1));
  {
    // Blocked so that setting the range and value does not call SetPage.
    const QSignalBlocker block(pageBox_);
    pageBox_->setRange(1, std::max(1, count));
    pageBox_->setValue(page_ + 1);
  }
  pageCount_->setText(PageCountText());
  firstButton_->setEnabled(page_ > 0);
  prevButton_->setEnabled(page_ > 0);
  nextButton_->setEnabled(page_ + 1 < count);
  lastButton_->setEnabled(page_ + 1 < count);
  {
    const QSignalBlocker block(zoomBox_);
    int selected = -1;
    // Fit modes match by the sign of the stored factor, an explicit zoom by its exact value. When
    // nothing matches, the box keeps its current entry.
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
    view_->setPixmap(QPixmap());
    view_->setText(QStringLiteral("The report has no pages."));
    return;
  }
  const PageSetup& setup = document_.PageAt(page_).Setup();
  const double dpi = ScreenDpi();
  // In fit modes the zoom is worked out again from the viewport less 24 px. Example: an 824 px
  // wide viewport leaves 800; a page 210 mm wide at 96 dpi is about 793.7 px, so the zoom becomes
  // about 1.008.
  const QSize area = scroll_->viewport()->size() - QSize(24, 24);
  const double pageWpx = setup.WidthMM() / 25.4 * dpi;
  const double pageHpx = setup.HeightMM() / 25.4 * dpi;
  if (fit_ == Fit::Width && area.width() > 0) zoom_ = std::max(0.1, area.width() / pageWpx);
  if (fit_ == Fit::WholePage && area.width() > 0 && area.height() > 0) {
    zoom_ = std::max(0.1, std::min(area.width() / pageWpx, area.height() / pageHpx));
  }
  // Drawn in device pixels and then tagged with the ratio, so the image is sharp on dense screens
  // while its logical size stays at dpi times zoom.
  const double ratio = devicePixelRatioF();
  QImage image = RenderPageImage(document_, page_, dpi * zoom_ * ratio);
  // The text found last, marked on the screen only.
  if (foundPage_ == page_ && foundItem_ >= 0 && foundItem_ < static_cast<int>(document_.PageAt(page_).Items().size())) {
    const RectMM& r = document_.PageAt(page_).Items()[static_cast<size_t>(foundItem_)].rect;
    const double dpm = dpi * zoom_ * ratio / 25.4;
    QPainter p(&image);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.fillRect(QRectF(r.x * dpm, r.y * dpm, r.w * dpm, r.h * dpm), QColor(255, 230, 0));
  }
  image.setDevicePixelRatio(ratio);
  view_->setPixmap(QPixmap::fromImage(image));
}

// Top-left corner of the centred pixmap inside the label. It uses the device-independent size so
// the pixel ratio does not move it.
QPoint PreviewWindow::PageOrigin() const {
  const QSizeF shown = view_->pixmap().deviceIndependentSize();
  return QPoint(static_cast<int>((view_->width() - shown.width()) / 2),
                static_cast<int>((view_->height() - shown.height()) / 2));
}

// Maps a view point to millimetres through PageOrigin and PixelsPerMM, then tests text items with
// the edges included. Returns -1 when no page shows or no text is there.
int PreviewWindow::TextItemAt(const QPoint& viewPos) const {
  if (document_.PageCount() == 0 || view_->pixmap().isNull()) return -1;
  const QPoint origin = PageOrigin();
  const double ppm = PixelsPerMM();
  const double x = (viewPos.x() - origin.x()) / ppm;
  const double y = (viewPos.y() - origin.y()) / ppm;
  const auto& items = document_.PageAt(page_).Items();
  // The topmost (last drawn) text there wins.
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
    const Item& item = items[static_cast<size_t>(i)];
    if (item.kind != ItemKind::Text) continue;
    const RectMM& r = item.rect;
    if (x >= r.x && x <= r.Right() && y >= r.y && y <= r.Bottom()) return i;
  }
  return -1;
}

// The inverse of TextItemAt's mapping: millimetres to view pixels, rounded outwards to whole
// pixels. An invalid index gives an empty rectangle.
QRect PreviewWindow::ItemRectInView(int item) const {
  if (document_.PageCount() == 0) return {};
  const auto& items = document_.PageAt(page_).Items();
  if (item < 0 || item >= static_cast<int>(items.size())) return {};
  const RectMM& r = items[static_cast<size_t>(item)].rect;
  const QPoint origin = PageOrigin();
  const double ppm = PixelsPerMM();
  return QRectF(origin.x() + r.x * ppm, origin.y() + r.y * ppm, r.w * ppm, r.h * ppm).toAlignedRect();
}

// Turning editing off commits the open text. The button is set here too, so calling this from code
// keeps the button in step.
void PreviewWindow::SetEditMode(bool on) {
  if (!on) CommitEdit();
  editMode_ = on;
  editButton_->setChecked(on);
  view_->setCursor(on ? Qt::IBeamCursor : Qt::ArrowCursor);
}

// Any other open text is committed first. The font is the item's point size times the zoom, at
// least 1 pt, so the typed text comes close to the size shown.
bool PreviewWindow::BeginEdit(int item) {
  CommitEdit();
  if (document_.PageCount() == 0) return false;
  const auto& items = document_.PageAt(page_).Items();
  if (item < 0 || item >= static_cast<int>(items.size()) || items[static_cast<size_t>(item)].kind != ItemKind::Text)
    return false;
  editItem_ = item;
  const Item& it = items[static_cast<size_t>(item)];
  QFont font = ToQFont(it.style->font);
  font.setPointSizeF(std::max(1.0, it.style->font.pointSize * zoom_));
  editor_->setFont(font);
  editor_->setPlainText(Lines(it.text));
  // Typed where the text stands: centred texts grow from the middle, right-aligned ones to the left.
  QTextOption option = editor_->document()->defaultTextOption();
  option.setAlignment(Qt::Alignment(it.style->align & Qt::AlignHorizontal_Mask));
  editor_->document()->setDefaultTextOption(option);
  editor_->selectAll();
  QRect place = ItemRectInView(item);
  // The box is tall enough for every line and at least 60 px wide. Example: three lines with a
  // line spacing of 16 px need 56 px.
  const int lines = static_cast<int>(Lines(it.text).count(QLatin1Char('\n'))) + 1;
  const QFontMetrics fm(font);
  place.setHeight(std::max(place.height(), fm.lineSpacing() * lines + 8));
  place.setWidth(std::max(place.width(), 60));
  editor_->setGeometry(place);
  editor_->show();
  editor_->raise();
  editor_->setFocus();
  return true;
}

// editItem_ is cleared before hiding, because hiding may move focus and reach focusOutEvent, which
// calls this again. The item is written only when its normalised text differs, so opening and
// closing a text unchanged does not mark the report unsaved.
void PreviewWindow::CommitEdit() {
  if (editItem_ < 0) return;
  const int item = editItem_;
  editItem_ = -1;
  HideEditor();
  const QString text = editor_->toPlainText();
  const auto& items = document_.PageAt(page_).Items();
  if (item < static_cast<int>(items.size()) && Lines(items[static_cast<size_t>(item)].text) != text)
    SetItemText(page_, item, text);
}

void PreviewWindow::CancelEdit() {
  editItem_ = -1;
  HideEditor();
}

void PreviewWindow::HideEditor() {
  // Typing ends with the keys back on the page (Page Down turns it), not on whichever button is next.
  const bool typing = editor_->hasFocus();
  editor_->hide();
  if (typing) scroll_->setFocus();
}

// Rejects a bad page, a bad index or an item that is not text. Sets edited_, which stops any later
// page setup from preparing the report again, and unsaved_. The page is drawn again only if it is
// the one shown.
bool PreviewWindow::SetItemText(int page, int item, const QString& text) {
  if (page < 0 || page >= document_.PageCount()) return false;
  auto& items = document_.PageAt(page).Items();
  if (item < 0 || item >= static_cast<int>(items.size()) || items[static_cast<size_t>(item)].kind != ItemKind::Text)
    return false;
  items[static_cast<size_t>(item)].text = text;
  edited_ = true;
  unsaved_ = true;
  if (page == page_) Refresh();
  return true;
}

void PreviewWindow::ShowFindBar() {
  findBar_->show();
  findEdit_->setFocus();
  findEdit_->selectAll();
}

// Matches text items containing the text, ignoring case. Steps 0 to pages visit the start page
// from startItem, then each other page, then the start page again up to startItem. Example: with 3
// pages and the last match at page 1 item 4, it searches page 1 from item 5, pages 2 and 0, then
// page 1 items 0 to 4, so a single match is found again.
bool PreviewWindow::FindNext(const QString& text) {
  if (text.isEmpty() || document_.PageCount() == 0) return false;
  CommitEdit();
  // Search from the item after the last match (or the top of the current page), round the report once.
  int startPage = foundPage_ >= 0 ? foundPage_ : page_;
  int startItem = foundPage_ >= 0 ? foundItem_ + 1 : 0;
  const int pages = document_.PageCount();
  for (int step = 0; step <= pages; ++step) {
    const int p = (startPage + step) % pages;
    const auto& items = document_.PageAt(p).Items();
    const int from = step == 0 ? startItem : 0;
    const int to = step == pages ? std::min<int>(startItem, static_cast<int>(items.size()))
                                 : static_cast<int>(items.size());
    for (int i = from; i < to; ++i) {
      const Item& item = items[static_cast<size_t>(i)];
      if (item.kind == ItemKind::Text && item.text.contains(text, Qt::CaseInsensitive)) {
        foundPage_ = p;
        foundItem_ = i;
        findResult_->setText(QString());
        page_ = p;
        Refresh();
        // Bring the match into view.
        const QRect r = ItemRectInView(i);
        // Centres the match with 20 px of margin at the sides and 40 px above and below.
        scroll_->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 20, r.height() / 2 + 40);
        return true;
      }
    }
  }
  // Without a match the highlight is cleared and the result label says so.
  foundPage_ = -1;
  foundItem_ = -1;
  findResult_->setText(QStringLiteral("\"%1\" is not in the report.").arg(text));
  Refresh();
  return false;
}

// Writes the current page as a PNG at 150 dpi.
bool PreviewWindow::SavePagePicture(const QString& path, QString* error) const {
  return SavePagePng(document_, page_, path, 150, error);
}

void PreviewWindow::SavePagePictureWithDialog() {
  if (document_.PageCount() == 0) return;
  CommitEdit();
  QString filter = QStringLiteral("PNG picture (*.png)");
  const QString path = ChooseSavePath(QStringLiteral("Save Page as Picture"), {filter}, &filter,
                                      [](const QString& typed, const QString&) {
                                        return QFileInfo(typed).suffix().isEmpty() ? typed + QStringLiteral(".png")
                                                                                   : typed;
                                      });
  if (path.isEmpty()) return;
  RememberFolderOf(path);
  QString error;
  if (!SavePagePicture(path, &error)) Warn(QStringLiteral("Save Page as Picture"), error);
}

// With one page nothing is asked; DeleteCurrentPage then refuses with a warning.
bool PreviewWindow::DeleteCurrentPageAsked() {
  if (document_.PageCount() > 1 &&
      !Confirm(QStringLiteral("Delete Page"),
               QStringLiteral("Delete page %1 of %2 from the report?\n\nA deleted page cannot be brought back.")
                   .arg(page_ + 1)
                   .arg(document_.PageCount()))) {
    return false;
  }
  return DeleteCurrentPage();
}

// The open edit is dropped, not committed, since its page goes away. The match is cleared because
// item and page indexes shift, and Refresh clamps page_ when the last page was deleted.
bool PreviewWindow::DeleteCurrentPage() {
  if (document_.PageCount() <= 1) {
    Warn(QStringLiteral("Delete Page"), QStringLiteral("The last page of a report cannot be deleted."));
    return false;
  }
  CancelEdit();
  document_.DeletePage(page_);
  edited_ = true;
  unsaved_ = true;
  foundPage_ = -1;
  foundItem_ = -1;
  Refresh();
  return true;
}

bool PreviewWindow::eventFilter(QObject* watched, QEvent* event) {
  // A click into the page gives the scroll area the keys; the page turns with them all the same.
  if (watched == scroll_ && event->type() == QEvent::KeyPress && NavigationKey(static_cast<QKeyEvent*>(event)))
    return true;
  // Wheel events that Wheel does not take go on to the scroll area, which scrolls.
  if (watched == scroll_->viewport() && event->type() == QEvent::Wheel && Wheel(static_cast<QWheelEvent*>(event)))
    return true;
  // A fitted zoom follows the size of the page area.
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize && fit_ != Fit::None) {
    CommitEdit();
    Refresh();
  }
  // In edit mode a left click is consumed: on a text it opens the editor, anywhere else it commits
  // the open text.
  if (watched == view_ && event->type() == QEvent::MouseButtonPress && editMode_) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      const int item = TextItemAt(mouse->position().toPoint());
      if (item >= 0)
        BeginEdit(item);
      else
        CommitEdit();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Page Up and Page Down, and Home and End with Ctrl, turn pages and are consumed even at the first
// or last page, so they never scroll the area. A new page is shown from its top.
bool PreviewWindow::NavigationKey(const QKeyEvent* event) {
  const bool control = event->modifiers() & Qt::ControlModifier;
  int target = -1;
  switch (event->key()) {
    case Qt::Key_PageDown:
      target = page_ + 1;
      break;
    case Qt::Key_PageUp:
      target = page_ - 1;
      break;
    case Qt::Key_Home:
      if (!control) return false;
      target = 0;
      break;
    case Qt::Key_End:
      if (!control) return false;
      target = document_.PageCount() - 1;
      break;
    default:
      return false;
  }
  if (target >= 0 && target < document_.PageCount() && target != page_) {
    SetPage(target);
    scroll_->verticalScrollBar()->setValue(scroll_->verticalScrollBar()->minimum());
  }
  return true;
}

// Returns true when the event is used here. It is used for Ctrl zooming, and for turning pages at
// the scroll ends.
bool PreviewWindow::Wheel(const QWheelEvent* event) {
  const int delta = event->angleDelta().y();
  if (delta == 0) {
    wheelRest_ = 0;
    return false;  // sideways: the scroll area scrolls
  }
  // A notch is 120; finer wheels and touchpads add up to one before anything turns.
  constexpr int kNotch = 120;
  const bool zoom = event->modifiers() & Qt::ControlModifier;
  // Switching between zooming and scrolling drops what the other had gathered.
  if (zoom != wheelZooms_) wheelRest_ = 0;
  wheelZooms_ = zoom;
  if (zoom) {
    // Example: a touchpad sending 40 three times gathers 120 and zooms one step; 300 gives two
    // steps and keeps 60.
    wheelRest_ += delta;
    while (std::abs(wheelRest_) >= kNotch) {
      ZoomStep(wheelRest_ > 0 ? 1 : -1);
      wheelRest_ -= wheelRest_ > 0 ? kNotch : -kNotch;
    }
    return true;
  }
  // Within the page the area scrolls; at its end the next turn of the wheel shows the next page from
  // its top (upwards: the previous page from its bottom).
  QScrollBar* bar = scroll_->verticalScrollBar();
  const bool down = delta < 0;
  const bool atEnd = down ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum();
  // Away from the ends the area scrolls and any gathered amount is dropped. At an end, turning
  // against the gathered direction starts again from zero.
  if (!atEnd || (wheelRest_ != 0 && (wheelRest_ < 0) != down)) {
    wheelRest_ = 0;
    if (!atEnd) return false;
  }
  wheelRest_ += delta;
  // At an end, a notch of -120 turns to the next page. Smaller amounts are consumed and gathered,
  // so the area does not bounce.
  if (std::abs(wheelRest_) < kNotch) return true;
  wheelRest_ = 0;
  const int target = page_ + (down ? 1 : -1);
  if (target < 0 || target >= document_.PageCount()) return true;
  SetPage(target);
  // The area learns the new page's size before it is placed at the page's top or bottom.
  QCoreApplication::sendPostedEvents(scroll_->viewport(), QEvent::LayoutRequest);
  QCoreApplication::sendPostedEvents(scroll_, QEvent::LayoutRequest);
  bar->setValue(down ? bar->minimum() : bar->maximum());
  return true;
}

// Example: after fitting, the zoom is 1.008. Up gives 1.5 and down gives 1.0, because of the 1e-6
// margin. At 300%, up finds nothing and the zoom stays.
void PreviewWindow::ZoomStep(int direction) {
  // The next factor of the zoom box in that direction, from whatever the zoom is now.
  double next = 0;
  for (const ZoomEntry& z : kZooms) {
    if (z.factor <= 0) continue;
    if (direction > 0 && z.factor > zoom_ + 1e-6 && (next == 0 || z.factor < next)) next = z.factor;
    if (direction < 0 && z.factor < zoom_ - 1e-6 && z.factor > next) next = z.factor;
  }
  if (next > 0) SetZoom(next);
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
  // Page keys are handled before anything else. Escape with the find bar hidden goes to QDialog,
  // which rejects the dialog and so reaches done().
  if (NavigationKey(event)) return;
  switch (event->key()) {
    case Qt::Key_Escape:
      // Escape closes the find bar first, the window only when nothing else is open.
      if (findBar_->isVisible()) {
        findBar_->hide();
        return;
      }
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

// Does nothing when no warning function is set.
void PreviewWindow::Warn(const QString& caption, const QString& text) {
  if (dialogs_.warning) dialogs_.warning(caption, text);
}

void PreviewWindow::RememberFolderOf(const QString& path) {
  folder_ = QFileInfo(path).absolutePath();
}

// Without a confirm function the answer is No.
bool PreviewWindow::Confirm(const QString& caption, const QString& text) {
  return dialogs_.confirm && dialogs_.confirm(caption, text);
}

// Asks until it gets a usable name: an empty name means cancelled, a folder is refused, and an
// existing file or link needs a Yes. After a refusal or a No, the dialog opens again at the path
// just tried.
QString PreviewWindow::ChooseSavePath(const QString& caption, const QStringList& filters, QString* filter,
                                      const std::function<QString(const QString&, const QString&)>& complete) {
  QString start = folder_;
  for (;;) {
    const QString typed = dialogs_.saveFile(caption, start, filters, filter);
    if (typed.isEmpty()) return {};
    const QString path = complete(typed, *filter);
    const QFileInfo info(path);
    start = path;
    if (info.isDir()) {
      Warn(caption, QStringLiteral("\"%1\" is a folder. Choose a file name.").arg(QDir::toNativeSeparators(path)));
      continue;
    }
    if (!info.exists() && !info.isSymLink()) return path;
    if (Confirm(caption, QStringLiteral("\"%1\" already exists in \"%2\".\n\nDo you want to replace it?")
                             .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())))) {
      return path;
    }
  }
}

// The open edit is committed first so it counts as a change. Without an unsaved function the
// answer is Cancel. Save lets the caller go on only when the file was actually written.
bool PreviewWindow::MayDropChanges(const QString& caption) {
  CommitEdit();
  if (!unsaved_) return true;
  const UnsavedAnswer answer =
      dialogs_.unsaved
          ? dialogs_.unsaved(caption, QStringLiteral("The pages of this report were changed (texts edited or pages "
                                                     "deleted) and the changes have not been saved.\n\n"
                                                     "Do you want to save them first?"))
          : UnsavedAnswer::Cancel;
  switch (answer) {
    case UnsavedAnswer::Save:
      return SaveWithDialog();
    case UnsavedAnswer::Discard:
      return true;
    case UnsavedAnswer::Cancel:
      break;
  }
  return false;
}

// accept and reject both end here, so every way of closing asks about unsaved changes, and a
// refusal keeps the window open.
void PreviewWindow::done(int result) {
  if (!MayDropChanges(QStringLiteral("Close"))) return;
  QDialog::done(result);
}

void PreviewWindow::PrintWithDialog() {
  if (document_.PageCount() == 0) return;
  CommitEdit();
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(document_.title.isEmpty() ? QStringLiteral("Larkspur Workbook") : document_.title);
  printer.setCreator(document_.creator);
  QPrintDialog dialog(&printer, this);
  // Only pages 1 to the page count can be chosen.
  dialog.setMinMax(1, document_.PageCount());
  // Printed to a file, the report goes to the export folder unless the user says otherwise.
  if (!options_.folder.isEmpty()) {
    // Used only when the dialog has a line edit with that object name. '/' becomes '-' so the
    // title cannot name a subfolder: "North/South" gives "North-South.pdf".
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filename"))) {
      QString file = document_.title.isEmpty() ? QStringLiteral("Larkspur Workbook") : document_.title;
      file.replace(QLatin1Char('/'), QLatin1Char('-'));
      name->setText(QDir(options_.folder).absoluteFilePath(file + QStringLiteral(".pdf")));
    }
  }
  if (dialog.exec() != QDialog::Accepted) return;
  QString error;
  if (!PrintOn(printer, document_, &error)) Warn(QStringLiteral("Print"), error);
}

bool PreviewWindow::SaveTo(const QString& path, SaveFormat format, QString* error) const {
  return SaveDocument(document_, path, format, error);
}

bool PreviewWindow::SaveWithDialog() {
  CommitEdit();
  const QStringList filters = SaveFilterNames();
  QString selected = filters.front();
  // Filter text that is not in the list gives index -1, which becomes 0, the PDF entry.
  const auto entry = [&filters](const QString& filter) -> const FilterEntry& {
    return kFilters[std::max<int>(0, static_cast<int>(filters.indexOf(filter)))];
  };
  // A name typed without an extension gets the chosen type's one, before anything is asked of it.
  const QString path = ChooseSavePath(QStringLiteral("Save"), filters, &selected, [&](const QString& typed, const QString& filter) {
    return QFileInfo(typed).suffix().isEmpty() ? typed + QLatin1Char('.') + QString::fromLatin1(entry(filter).suffix)
                                               : typed;
  });
  if (path.isEmpty()) return false;
  // A name typed with a known type ("county.lwp") is saved as that type, whichever filter is chosen.
  SaveFormat format = entry(selected).format;
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("htm") ||
      std::any_of(std::begin(kFilters), std::end(kFilters),
                  [&](const FilterEntry& e) { return suffix == QLatin1String(e.suffix); })) {
    format = FormatForFileName(path);
  }
  RememberFolderOf(path);
  QString error;
  // unsaved_ is cleared only after a successful write. edited_ stays set, so the report is not
  // prepared again from its source afterwards.
  if (!SaveTo(path, format, &error)) {
    Warn(QStringLiteral("Save"), error);
    return false;
  }
  unsaved_ = false;
  return true;
}

// The open edit is dropped because its index belongs to the old pages. page_ is kept and clamped
// by Refresh, and the window title follows the new document's title.
void PreviewWindow::ReplaceDocument(Document document) {
  CancelEdit();
  document_ = std::move(document);
  foundPage_ = -1;
  foundItem_ = -1;
  setWindowTitle(document_.title.isEmpty() ? QStringLiteral("Preview")
                                           : QStringLiteral("Preview - ") + document_.title);
  Refresh();
}

// A file that loads with no pages counts as a failure. On any failure the shown report, its flags
// and its relayout source stay as they were.
bool PreviewWindow::LoadFrom(const QString& path, QString* error) {
  QString why;
  std::optional<Document> loaded = LoadReportFile(path, &why);
  if (loaded && loaded->PageCount() == 0) {
    loaded.reset();
    why = QStringLiteral("\"%1\" holds no pages.").arg(path);
  }
  if (!loaded) {
    if (error) *error = why;
    return false;
  }
  // The loaded pages have no source to be prepared from again: page setup scales them.
  options_.relayout = nullptr;
  // The loaded file is what is on disk, so nothing is marked edited or unsaved, and the view
  // starts on the first page.
  edited_ = false;
  unsaved_ = false;
  page_ = 0;
  ReplaceDocument(std::move(*loaded));
  return true;
}

void PreviewWindow::LoadWithDialog() {
  // Unsaved changes are asked about before the file dialog opens, and Cancel stops the load.
  if (!MayDropChanges(QStringLiteral("Load"))) return;
  const QString path = dialogs_.openFile(QStringLiteral("Load"), folder_, QString::fromLatin1(kReportFilter));
  if (path.isEmpty()) return;
  RememberFolderOf(path);
  QString error;
  if (!LoadFrom(path, &error)) Warn(QStringLiteral("Load"), error);
}

// Checks the same minimum content area as the dialog, and a positive paper size as well, since
// this can be called without the dialog.
bool PreviewWindow::ApplyPageSetup(const PageSetup& paper, QString* error) {
  CommitEdit();
  const RectMM area = paper.ContentRect();
  if (!(paper.paperWidthMM > 0 && paper.paperHeightMM > 0) || area.w < kMinContentMM || area.h < kMinContentMM) {
    if (error) *error = QStringLiteral("The margins leave no room for the report on this paper.");
    return false;
  }
  // An empty report accepts any valid setup and has nothing to change.
  if (document_.PageCount() == 0) return true;
  // Prepared again while the source is there and nothing was changed by hand; an edited report keeps
  // its edits and is scaled like a loaded one.
  if (options_.relayout && !edited_) {
    // When preparing again fails or gives no pages, the shown report stays unchanged and the error
    // says so.
    Document again;
    if (options_.relayout(paper, again) && again.PageCount() > 0) {
      ReplaceDocument(std::move(again));
      return true;
    }
    if (error) *error = QStringLiteral("The report could not be prepared again on this paper.");
    return false;
  }
  // Without a source, or after edits by hand, the pages are scaled onto the new paper.
  ReplaceDocument(ScaledOnto(document_, paper));
  return true;
}

void PreviewWindow::PageSetupWithDialog() {
  if (document_.PageCount() == 0) return;
  CommitEdit();
  // The dialog starts from the setup of the page shown.
  const std::optional<PageSetup> chosen = dialogs_.pageSetup(document_.PageAt(page_).Setup());
  if (!chosen) return;
  QString error;
  if (!ApplyPageSetup(*chosen, &error)) Warn(QStringLiteral("Page Setup"), error);
}

// The window takes a copy of the document and exec blocks until it closes. Changes made in it
// reach nothing outside, except files saved or printed. A non-empty caption replaces the title the
// constructor set.
void ShowPreview(const Document& document, QWidget* parent, const QString& caption, const PreviewOptions& options) {
  PreviewWindow window(document, parent, options);
  if (!caption.isEmpty()) window.setWindowTitle(caption);
  window.exec();
}

}  // namespace lwb::report
