// The floating panel: collapse, close, drag by the caption, the size grip, raising under a press.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include "ui/UiTestApp.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

// A plain label whose minimum size decides how large the panel's content is.
QWidget* MakeFrame(QSize size) {
  auto* w = new QLabel("frame");
  w->setMinimumSize(size);
  return w;
}

// A fixed panel and a sizable one each collapse to about their caption height while keeping their
// width, and come back to exactly the size they had.
TEST(FloatingPanel, CollapsesToItsCaptionAndBack) {
  testing::UiApp();
  QWidget main;
  main.resize(600, 400);
  FloatingPanel fixed("PanelFixed", "Fixed", FloatingPanel::MinimizeButton, false, &main);
  fixed.AddFrame(MakeFrame({200, 120}));
  FloatingPanel sizable("PanelSizable", "Sizable", FloatingPanel::MinimizeButton | FloatingPanel::CloseButton,
                        true, &main);
  sizable.AddFrame(MakeFrame({50, 50}));
  sizable.SetExpandedSize({300, 200});
  main.show();
  for (FloatingPanel* p : {&fixed, &sizable}) {
    SCOPED_TRACE(p->objectName().toStdString());
    p->adjustSize();
    // The sizable panel's 50 by 50 frame would leave it too short for the check below, so it is
    // given 300 by 200.
    if (p->Sizable()) p->resize(300, 200);
    const QSize expanded = p->size();
    EXPECT_GT(expanded.height(), p->CaptionHeight() + 100);
    auto* minimize = p->findChild<QToolButton*>("MinimizeButton");
    ASSERT_TRUE(minimize);
    minimize->click();
    EXPECT_TRUE(p->Collapsed());
    // Up to 4 pixels beyond the caption height are allowed.
    EXPECT_LE(p->height(), p->CaptionHeight() + 4);
    EXPECT_EQ(p->width(), expanded.width());
    minimize->click();
    EXPECT_FALSE(p->Collapsed());
    EXPECT_EQ(p->size(), expanded);
  }
  // The panel made without a close button and not sizable has neither a close button nor a size
  // grip.
  EXPECT_FALSE(fixed.findChild<QToolButton*>("CloseButton"));
  EXPECT_FALSE(fixed.findChild<QWidget*>("SizeGrip"));
  EXPECT_TRUE(sizable.findChild<QWidget*>("SizeGrip"));
}

TEST(FloatingPanel, CloseHidesAndSaysSo) {
  testing::UiApp();
  QWidget main;
  FloatingPanel p("AdvPanelLog", "Log File", FloatingPanel::MinimizeButton | FloatingPanel::CloseButton, true,
                  &main);
  main.show();
  // Closing must hide the panel and emit Closed exactly once.
  QSignalSpy closed(&p, &FloatingPanel::Closed);
  p.findChild<QToolButton*>("CloseButton")->click();
  EXPECT_FALSE(p.isVisible());
  EXPECT_EQ(closed.count(), 1);
}

TEST(FloatingPanel, DragsByItsCaptionUnlessFixed) {
  testing::UiApp();
  QWidget main;
  main.resize(600, 400);
  FloatingPanel p("PanelDataDetail", "Data Overview", FloatingPanel::MinimizeButton, false, &main);
  p.AddFrame(MakeFrame({100, 80}));
  p.move(50, 40);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QWindow* w = main.windowHandle();
  // Window coordinates: with the panel at (50, 40), the press lands 20 right and 5 down, on the
  // caption, and moving by (30, 25) should bring the panel to (80, 65).
  const QPoint grab(50 + 20, 40 + 5);
  QTest::mousePress(w, Qt::LeftButton, {}, grab);
  QTest::mouseMove(w, grab + QPoint(30, 25));
  QTest::mouseRelease(w, Qt::LeftButton, {}, grab + QPoint(30, 25));
  EXPECT_EQ(p.pos(), QPoint(80, 65));

  // Once it is not movable, the same drag from the new position leaves it where it is.
  p.SetMovable(false);
  const QPoint grab2(80 + 20, 65 + 5);
  QTest::mousePress(w, Qt::LeftButton, {}, grab2);
  QTest::mouseMove(w, grab2 + QPoint(30, 25));
  QTest::mouseRelease(w, Qt::LeftButton, {}, grab2 + QPoint(30, 25));
  EXPECT_EQ(p.pos(), QPoint(80, 65));
}

// With PanelRaiser filtering every event, a press on a button in the back panel raises that panel
// to the last child, while the click still reaches the button.
TEST(FloatingPanel, APressRaisesItsPanelAndStillClicks) {
  testing::UiApp();
  PanelRaiser raiser;
  qApp->installEventFilter(&raiser);
  QWidget main;
  main.resize(600, 400);
  FloatingPanel back("PanelBack", "Back", FloatingPanel::NoButtons, false, &main);
  auto* button = new QPushButton("Press me");
  button->setMinimumSize(120, 40);
  back.AddFrame(button);
  back.move(10, 10);
  FloatingPanel front("PanelFront", "Front", FloatingPanel::NoButtons, false, &main);
  front.AddFrame(MakeFrame({80, 80}));
  front.move(300, 10);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // The front panel is created later, so it starts as the last child of the main window.
  ASSERT_EQ(main.children().indexOf(&front), main.children().size() - 1);

  QSignalSpy clicks(button, &QPushButton::clicked);
  const QPoint centre = button->mapTo(&main, button->rect().center());
  QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, centre);
  EXPECT_EQ(clicks.count(), 1);
  EXPECT_EQ(main.children().indexOf(&back), main.children().size() - 1);
  // The filter is removed before the raiser goes out of scope.
  qApp->removeEventFilter(&raiser);
}

}  // namespace
}  // namespace lwb
