/*
 * Builds the about dialog on a gradient panel: a painted road picture at the left; name, version,
 * contact text and a clickable website label stacked at the right; and a legal line with a Close
 * button beneath. AboutPicture draws the picture in code at the scaled size. SetVersion and
 * SetWebsite fill in text after construction. A left click on the website label calls
 * LabelWebsiteClick, which hands the stored address to the OpenWebPage callback when one is set.
 * The fixed size is the designed size grown to the layout's size hint, and it is worked out again
 * when the website text changes.
 */
#include "ui/AboutForm.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "widgets/BitmapButton.h"
#include "widgets/ScreenScale.h"

namespace lwb {

namespace {

// The panel's horizontal gradient.
class GradientFrame : public QFrame {
 public:
  using QFrame::QFrame;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().topRight());
    g.setColorAt(0, QColor(0xE8, 0xEE, 0xF7));
    g.setColorAt(1, QColor(0xFF, 0xFF, 0xFF));
    // Fills the whole rect itself, light blue at the left fading to white at the right, in place
    // of QFrame's own painting.
    p.fillRect(rect(), g);
  }
};

// A label that answers a click with the left button.
class LinkLabel : public QLabel {
 public:
  LinkLabel(std::function<void()> onClick, QWidget* parent) : QLabel(parent), onClick_(std::move(onClick)) {}

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Acts only on release inside the label, so pressing and dragging off cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

}  // namespace

QPixmap AboutPicture(int width, int height) {
  // The pixmap starts uninitialised; the sky and verge fills below cover every pixel between them.
  QPixmap pm(width, height);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Coordinates are fractions of width and height so the picture scales; the hose overhang, corner
  // radii and blossoms are fixed pixel sizes.
  const double w = width, h = height;
  // Sky and verge.
  QLinearGradient sky(0, 0, 0, h * 0.45);
  sky.setColorAt(0, QColor(0x9C, 0xC8, 0xEE));
  sky.setColorAt(1, QColor(0xE4, 0xF1, 0xFB));
  p.fillRect(QRectF(0, 0, w, h * 0.45), sky);
  p.fillRect(QRectF(0, h * 0.45, w, h * 0.55), QColor(0x7C, 0xAE, 0x5A));
  // The road in perspective.
  QPainterPath road;
  road.moveTo(w * 0.42, h * 0.45);
  road.lineTo(w * 0.58, h * 0.45);
  road.lineTo(w * 1.05, h);
  // The bottom corners lie past both edges, so the road's sides run off the picture.
  road.lineTo(w * -0.05, h);
  road.closeSubpath();
  p.fillPath(road, QColor(0x55, 0x58, 0x5C));
  p.setPen(QPen(QColor(0xF2, 0xF2, 0xF2), 3, Qt::DashLine));
  p.drawLine(QPointF(w * 0.5, h * 0.46), QPointF(w * 0.5, h));
  // Two hoses across the road, and the counter at the verge.
  p.setPen(QPen(QColor(0x15, 0x15, 0x15), 4));
  for (double y : {0.72, 0.80}) {
    // Spread is wider than the road: at y = 0.72 it is 0.6846, so the hose runs from -0.18w to
    // 1.18w + 18 and crosses the whole picture.
    const double spread = 0.42 + (y - 0.45) * 0.98;
    p.drawLine(QPointF(w * (0.5 - spread), h * y), QPointF(w * (0.5 + spread) + 18, h * y));
  }
  const QRectF box(w * 0.86, h * 0.66, w * 0.11, h * 0.16);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
  p.setBrush(QColor(0x8E, 0x5B, 0xB5));  // larkspur violet
  p.drawRoundedRect(box, 4, 4);
  p.setBrush(QColor(0xD8, 0xF0, 0xD0));
  // The inset is 20% from the left, right and top and 50% from the bottom, giving a display in the
  // box's upper part.
  p.drawRect(box.adjusted(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2, -box.height() * 0.5));
  // A larkspur spike in the corner.
  p.setPen(QPen(QColor(0x3E, 0x6B, 0x2A), 2));
  p.drawLine(QPointF(w * 0.08, h * 0.9), QPointF(w * 0.08, h * 0.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x6A, 0x4C, 0xC8));
  for (int i = 0; i < 6; ++i) {
    const double y = h * (0.52 + i * 0.055);
    // Six blossoms from 0.52h down in steps of 0.055h, alternately 6 px either side of the stem.
    p.drawEllipse(QPointF(w * 0.08 + (i % 2 ? 6 : -6), y), 6, 5);
  }
  return pm;
}

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutForm");
  setWindowTitle("About Larkspur Workbook");
  // A fixed-size dialog with only a title and close button.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  AdvPanelAbout = new GradientFrame(this);
  AdvPanelAbout->setObjectName("AdvPanelAbout");
  outer->addWidget(AdvPanelAbout);

  Image1 = new QLabel(AdvPanelAbout);
  Image1->setObjectName("Image1");
  Image1->setPixmap(AboutPicture(Scaled(300), Scaled(225)));
  // The label is fixed to the pixmap's own size, so the picture is never stretched.
  Image1->setFixedSize(Scaled(300), Scaled(225));

  LabelSoftwareName = new QLabel("Larkspur Workbook", AdvPanelAbout);
  LabelSoftwareName->setObjectName("LabelSoftwareName");
  QFont big = LabelSoftwareName->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  LabelSoftwareName->setFont(big);
  LabelSoftwareName->setAlignment(Qt::AlignRight);

  LabelSoftwareVersion = new QLabel("Version 1.2.3.4", AdvPanelAbout);
  LabelSoftwareVersion->setObjectName("LabelSoftwareVersion");
  LabelSoftwareVersion->setAlignment(Qt::AlignRight);

  LabelContact = new QLabel(AdvPanelAbout);
  LabelContact->setObjectName("LabelContact");
  // Plain text, so the contact lines are shown as written and never read as markup.
  LabelContact->setTextFormat(Qt::PlainText);
  LabelContact->setText(
      "Contacting Us:\n"
      "Larkspur Traffic Instruments\n"
      "1200 Meadow Lane, Suite 4\n"
      "Fairview, OR 97000\n"
      "Phone: +1 555 0142\n"
      "E-Mail: support@larkspurtraffic.example");

  auto* websiteRow = new QHBoxLayout;
  auto* websiteCaption = new QLabel("Website:", AdvPanelAbout);
  LabelWebsite = new LinkLabel([this] { LabelWebsiteClick(); }, AdvPanelAbout);
  LabelWebsite->setObjectName("LabelWebsite");
  LabelWebsite->setCursor(Qt::PointingHandCursor);
  // The label shows plain text, so the blue and underline below give it a link's look.
  LabelWebsite->setTextFormat(Qt::PlainText);
  QPalette link = LabelWebsite->palette();
  link.setColor(QPalette::WindowText, QColor(0x00, 0x33, 0xCC));
  LabelWebsite->setPalette(link);
  QFont underline = LabelWebsite->font();
  underline.setUnderline(true);
  LabelWebsite->setFont(underline);
  websiteRow->addWidget(websiteCaption);
  websiteRow->addWidget(LabelWebsite);
  websiteRow->addStretch();

  LabelLegal = new QLabel(AdvPanelAbout);
  LabelLegal->setObjectName("LabelLegal");
  LabelLegal->setTextFormat(Qt::PlainText);
  LabelLegal->setText(
      "Copyright (C) 2026 Larkspur Traffic Instruments.  All rights reserved.\n"
      "Provided as is, without warranty of any kind.");
  QFont small = LabelLegal->font();
  small.setPointSizeF(small.pointSizeF() * 0.85);
  LabelLegal->setFont(small);

  BitmapButtonClose = new TBitmapButton("Close", AdvPanelAbout);
  BitmapButtonClose->setObjectName("BitmapButtonClose");
  BitmapButtonClose->setMinimumSize(Scaled(90), Scaled(28));
  // Close only accepts the dialog.
  connect(BitmapButtonClose, &QPushButton::clicked, this, &QDialog::accept);

  auto* grid = new QGridLayout(AdvPanelAbout);
  grid->setContentsMargins(Scaled(8), Scaled(8), Scaled(12), Scaled(8));
  grid->setHorizontalSpacing(Scaled(12));
  auto* right = new QVBoxLayout;
  right->addWidget(LabelSoftwareName);
  right->addWidget(LabelSoftwareVersion);
  right->addSpacing(Scaled(10));
  right->addWidget(LabelContact);
  right->addLayout(websiteRow);
  right->addStretch();
  grid->addWidget(Image1, 0, 0, Qt::AlignTop);
  grid->addLayout(right, 0, 1);
  auto* bottom = new QHBoxLayout;
  // The legal text takes the stretch, pushing the button to the right edge.
  bottom->addWidget(LabelLegal, 1);
  bottom->addWidget(BitmapButtonClose, 0, Qt::AlignBottom);
  grid->addLayout(bottom, 1, 0, 1, 2);

  // The designed client size, grown where the user's fonts need more.
  const QSize designed(Scaled(517), Scaled(279));
  // With a designed 517 x 279 and a size hint of 540 x 270, the dialog becomes 540 x 279.
  setFixedSize(designed.expandedTo(sizeHint()));
}

void TAboutForm::SetVersion(const std::string& versionText, bool beta) {
  // Text "2.0" with beta set shows "Version 2.0 *BETA*".
  LabelSoftwareVersion->setText(QString::fromStdString("Version " + versionText + (beta ? " *BETA*" : "")));
}

void TAboutForm::SetWebsite(const std::string& address) {
  website_ = address;
  QString shown = QString::fromStdString(address);
  // Only the shown text loses an http or https scheme; website_ keeps the full address for
  // OpenWebPage.
  shown.remove(QRegularExpression("^https?://"));
  LabelWebsite->setText(shown);
  // Longer website text may widen the layout, so the constructor's size rule is applied again; the
  // two must stay alike.
  setFixedSize(QSize(Scaled(517), Scaled(279)).expandedTo(sizeHint()));
}

void TAboutForm::LabelWebsiteClick() {
  // Nothing happens while no OpenWebPage callback is set.
  if (OpenWebPage) OpenWebPage(website_);
}

}  // namespace lwb
