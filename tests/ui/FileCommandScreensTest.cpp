// The About box, the log panel's view and the help panel's change log as the user sees them, with
// pictures for a look by eye (written into the build tree's screenshots folder).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QVBoxLayout>
#include <fstream>

#include "fixtures/Screenshots.h"
#include "ui/AboutForm.h"
#include "ui/ChangeLogView.h"
#include "ui/LogPanel.h"
#include "ui/UiTestApp.h"
#include "ui/UiTestFixtures.h"
#include "widgets/BitmapButton.h"

namespace lwb {
namespace {

// Shows the widget and lets pending events run so layout and painting settle. It then grabs the
// widget into a PNG named after the shot, and a failed save fails the test.
void Shoot(QWidget& w, const char* name) {
  w.show();
  QApplication::processEvents();
  EXPECT_TRUE(w.grab().save(testing::ScreenshotFolder() + "/" + name + ".png"));
}

// SetVersion's second argument adds the *BETA* mark. The website click goes through the
// OpenWebPage hook, so the test catches the address.
TEST(FileCommandScreens, AboutBoxShowsVersionAndOpensTheMakersSite) {
  testing::UiApp();
  TAboutForm about;
  about.SetVersion("1.2.3.4", true);
  about.SetWebsite("https://www.larkspurtraffic.example");
  std::string opened;
  about.OpenWebPage = [&](const std::string& url) { opened = url; };
  Shoot(about, "about");
  EXPECT_EQ(about.windowTitle(), "About Larkspur Workbook");
  EXPECT_EQ(about.LabelSoftwareVersion->text(), "Version 1.2.3.4 *BETA*");
  EXPECT_GE(about.width(), 517);
  EXPECT_GE(about.height(), 279);
  // Each widget's geometry is mapped into the About box's coordinates through its parent and must
  // lie wholly inside the box, so nothing is clipped at this size.
  for (QWidget* w : {static_cast<QWidget*>(about.Image1), static_cast<QWidget*>(about.LabelWebsite),
                     static_cast<QWidget*>(about.BitmapButtonClose), static_cast<QWidget*>(about.LabelLegal)}) {
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(about.rect().contains(w->geometry().translated(w->parentWidget()->mapTo(&about, QPoint()))))
        << w->objectName().toStdString();
  }
  QTest::mouseClick(about.LabelWebsite, Qt::LeftButton);
  EXPECT_EQ(opened, "https://www.larkspurtraffic.example");
  // The close button ends the dialog as accepted.
  QTest::mouseClick(about.BitmapButtonClose, Qt::LeftButton);
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

// The log has 300 lines ending in CR LF, with seconds padded to two digits, and each holds one
// 0xE9 byte that the view must show in its UTF-8 form.
TEST(FileCommandScreens, LogViewShowsTheWholeLogUnwrappedWithTheNewestLineInView) {
  testing::UiApp();
  testing::TempFolder dir;
  {
    std::ofstream log(dir.File("lwb.log"), std::ios::binary);
    for (int i = 0; i < 300; ++i)
      log << "[08/22/2017 14:30:" << (i % 60 < 10 ? "0" : "") << i % 60 << "] Download page " << i
          << " read, caf\xE9 unit NB-12, a long line that runs past the right edge of the panel\r\n";
  }
  LogView view;
  SetUpLogView(view);
  view.resize(520, 260);
  view.show();  // the panel is shown, then filled
  LoadLogIntoView(view, dir.File("lwb.log"));
  Shoot(view, "log-panel");
  EXPECT_EQ(view.LineCount(), 301);  // and the empty line after the last line end
  EXPECT_TRUE(view.LineText(299).contains(QString::fromUtf8("caf\xC3\xA9")));
  EXPECT_TRUE(view.LineText(299).endsWith("panel"));  // no CR
  // Lines are not wrapped, so the long lines give the horizontal bar a range while it stays at the
  // left edge.
  EXPECT_EQ(view.horizontalScrollBar()->value(), 0);
  EXPECT_GT(view.horizontalScrollBar()->maximum(), 0);  // unwrapped: the long lines scroll
  // The newest line is in view.
  const int rows = view.viewport()->height() / view.fontMetrics().lineSpacing();
  // rows is how many lines fit in the viewport. Reaching 300 from the first visible line puts the
  // last line on screen, and a first line above 200 proves the view scrolled down.
  EXPECT_GE(view.FirstVisibleLine() + rows, 300);
  EXPECT_GT(view.FirstVisibleLine(), 200);

  // Lines are selected with the mouse and copied.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 8));
  // A shift-click one line spacing lower extends the selection to two lines. Ctrl+C must copy them
  // joined by a plain line feed.
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(20, 8 + view.fontMetrics().lineSpacing()));
  EXPECT_EQ(view.SelectionLast() - view.SelectionFirst(), 1);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), view.LineText(view.SelectionFirst()) + "\n" + view.LineText(view.SelectionLast()));

  // A missing file leaves the view empty, still counting the one empty line a document always
  // holds.
  LoadLogIntoView(view, dir.File("missing.log"));
  EXPECT_TRUE(view.Text().isEmpty());
  EXPECT_EQ(view.LineCount(), 1);
}

// The panel's parts are plain widgets in a layout, handed to FillHelpPanel through
// HelpPanelControls. The counter on the combo box records whether filling fired the change signal.
TEST(FileCommandScreens, HelpPanelCompleteAndSinceViews) {
  testing::UiApp();
  QWidget panel;
  auto* layout = new QVBoxLayout(&panel);
  HelpPanelControls c;
  c.Panel = &panel;
  c.Title = new QLabel(&panel);
  c.Title->setAlignment(Qt::AlignCenter);
  c.ChangesSince = new QLabel("Show changes after version:", &panel);
  c.Versions = new QComboBox(&panel);
  c.Text = new QTextEdit(&panel);
  for (QWidget* w : {static_cast<QWidget*>(c.Title), static_cast<QWidget*>(c.ChangesSince),
                     static_cast<QWidget*>(c.Versions), static_cast<QWidget*>(c.Text)})
    layout->addWidget(w);
  panel.resize(480, 420);
  int changes = 0;
  QObject::connect(c.Versions, &QComboBox::currentIndexChanged, [&] { ++changes; });

  // The indented line continues the entry before it, so document block 2 joins the two lines into
  // one.
  const std::vector<std::string> log = {"Version 2.0 (12 May 2025)", "+ New weekly report", "  with totals",
                                        "! Mind the new folder", "Version 1.5", "$ Fixed a crash", "Version 1.0",
                                        "* First"};
  FillHelpPanel(c, changelog::BuildView(log, "", "https://www.larkspurworkbook.example"));
  Shoot(panel, "help-complete");
  EXPECT_EQ(panel.windowTitle(), "Larkspur Workbook - Change Log");
  EXPECT_EQ(c.Title->text(), "Complete Change Log");
  EXPECT_EQ(c.Versions->count(), 3);
  EXPECT_EQ(c.Versions->currentText(), "All versions");
  const QTextBlock entry = c.Text->document()->findBlockByNumber(2);
  EXPECT_EQ(entry.text(), "New weekly report with totals");
  EXPECT_EQ(entry.begin().fragment().charFormat().foreground().color(), QColor(0x80, 0x00, 0x80));
  // The cursor is left at position 0, so the text shows from its first line.
  EXPECT_EQ(c.Text->textCursor().position(), 0);

  // Passing 1.5 as the since-version retitles the panel and selects 1.5 in the combo box without
  // counting as a change.
  FillHelpPanel(c, changelog::BuildView(log, "1.5", "https://www.larkspurworkbook.example"));
  Shoot(panel, "help-since");
  EXPECT_EQ(c.Title->text(), "Changes since version 1.5");
  EXPECT_EQ(c.Versions->currentText(), "1.5");
  EXPECT_EQ(changes, 0);  // filling is no user's choice

  // With no log at all, the version chooser and its label are hidden.
  FillHelpPanel(c, changelog::BuildView(std::nullopt, "", "https://www.larkspurworkbook.example"));
  EXPECT_FALSE(c.Versions->isVisibleTo(&panel));
  EXPECT_FALSE(c.ChangesSince->isVisibleTo(&panel));
}

// The three update message boxes are only pictured for a look by eye; nothing else about them is
// asserted.
TEST(FileCommandScreens, UpdateBoxes) {
  testing::UiApp();
  struct Box {
    const char* name;
    const char* caption;
    const char* text;
  } boxes[] = {
      {"update-new", "New version available",
       "A new version of Larkspur Workbook is available, would you like to perform the update now?"},
      {"update-none", "No updates available",
       "Your version of Larkspur Workbook is up-to-date.  No updates are available."},
      {"update-failed", "Update check failed.",
       "The update server's answer could not be used.\n\nThe update server answered with HTTP status 404."},
  };
  for (const Box& b : boxes) {
    QMessageBox box(QMessageBox::NoIcon, b.caption, b.text);
    Shoot(box, b.name);
  }
}

}  // namespace
}  // namespace lwb
