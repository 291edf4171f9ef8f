// The desktop's message boxes and wait cursor.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "ui/QtUiServices.h"
#include "ui/UiTestApp.h"

namespace lwb {
namespace {

using lwb::testing::UiApp;

using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageResult;

// ShowMessage blocks in a modal box, so each answer is queued first on a zero-delay timer; the
// timer fires inside the box's own event loop, when the box is the active modal widget.
TEST(QtUiServices, MessageBoxShowsCaptionTextAndButtonsAndAnswersWithThePressedOne) {
  UiApp();
  QtUiServices ui;
  // The timer copies what the box showed into here, because the box is gone once ShowMessage
  // returns.
  struct Seen {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
  } seen;
  // Answers the box as soon as it is up, with the button given.
  auto answer = [&](QMessageBox::StandardButton button) {
    // button is captured by value because answer's parameter is gone before the timer fires; seen
    // outlives both.
    QTimer::singleShot(0, [&seen, button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // ASSERT_NE inside the lambda returns only from the lambda, not from the test.
      ASSERT_NE(box, nullptr);
      // buttons() lists the standard buttons added, so YesNoCancel gives 3 and Ok gives 1.
      seen = {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())};
      box->button(button)->click();
    });
  };
  answer(QMessageBox::No);
  // The '&' must come back unchanged in the text, as the check on seen.text below requires.
  EXPECT_EQ(ui.ShowMessage("Save the changes & close?", "Unsaved Data", MessageButtons::YesNoCancel,
                           MessageIcon::Question),
            MessageResult::No);
  // The second argument is the caption, and it becomes the box's window title.
  EXPECT_EQ(seen.title, "Unsaved Data");
  EXPECT_EQ(seen.text, "Save the changes & close?");
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  EXPECT_EQ(seen.buttons, 3);

  answer(QMessageBox::Ok);
  EXPECT_EQ(ui.ShowMessage("Done.", "Export", MessageButtons::Ok, MessageIcon::Warning), MessageResult::Ok);
  EXPECT_EQ(seen.icon, QMessageBox::Warning);
  EXPECT_EQ(seen.buttons, 1);

  // While the wait cursor is up, the box shows the arrow; the hourglass comes back afterwards.
  ui.SetWaitCursor(true);
  // BlankCursor is a start value no box shows, so a timer that never ran fails the check below.
  Qt::CursorShape during = Qt::BlankCursor;
  // The box is closed without pressing a button; the result of this call is not checked.
  QTimer::singleShot(0, [&] {
    during = QGuiApplication::overrideCursor()->shape();
    QApplication::activeModalWidget()->close();
  });
  ui.ShowMessage("Busy", "Wait");
  EXPECT_EQ(during, Qt::ArrowCursor);
  // Checked before it is dereferenced on the next line.
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.SetWaitCursor(false);
  // One SetWaitCursor(false) empties the override stack, so the box's arrow was taken off again
  // too.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Return answers with the default button: Yes for a plain question, No where Yes would throw work away.
TEST(QtUiServices, ReturnPressesTheDefaultButton) {
  UiApp();
  QtUiServices ui;
  const std::pair<MessageButtons, MessageResult> cases[] = {{MessageButtons::YesNo, MessageResult::Yes},
                                                            {MessageButtons::YesNoKeep, MessageResult::No}};
  for (const auto& [buttons, expected] : cases) {
    QTimer::singleShot(0, [] {
      QWidget* box = QApplication::activeModalWidget();
      ASSERT_NE(box, nullptr);
      // keyClick sends a press and a release of Return to the box, which answers with its default
      // button.
      QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(ui.ShowMessage("Their changes will be lost.  Do you want to go on?", "Unsaved changes", buttons,
                             MessageIcon::Warning),
              expected);
  }
}

TEST(QtUiServices, WaitCursorNestsAndPumpingRunsTheExtraWork) {
  UiApp();
  QtUiServices ui;
  ui.SetWaitCursor(true);
  ui.SetWaitCursor(true);
  // Two on and one off leave a depth of one, so the hourglass stays.
  ui.SetWaitCursor(false);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  ui.SetWaitCursor(false);
  ui.SetWaitCursor(false);  // one too many changes nothing
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // The extra off leaves the depth at 0, not -1.
  EXPECT_EQ(ui.WaitCursorDepth(), 0);

  int pumped = 0;
  bool posted = false;
  ui.SetExtraPump([&] { ++pumped; });
  // Posted before ProcessMessages, so posted being true shows that the call ran Qt's pending
  // events.
  QTimer::singleShot(0, [&] { posted = true; });
  ui.ProcessMessages();
  EXPECT_TRUE(posted);
  // The extra pump runs exactly once for one ProcessMessages call.
  EXPECT_EQ(pumped, 1);
}

}  // namespace
}  // namespace lwb
