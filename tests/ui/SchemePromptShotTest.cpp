// The scheme prompt P4 with long scheme names, as the open command shows it (picture for a look by eye).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>

#include "dialogs/SchemePromptForm.h"
#include "fixtures/Screenshots.h"
#include "ui/SchemeReconciliation.h"
#include "ui/UiTestApp.h"
#include "widgets/BitmapButton.h"

namespace lwb {
namespace {

TEST(SchemePromptShot, MismatchWithLongNames) {
  testing::UiApp();
  TSchemePromptForm prompt;
  const SchemePromptTexts t = SchemePromptFor(
      4, "Washington State 13 categories with <b>long</b> trucks (2019 revision, district 4)",
      "Washington State 13 categories with long trucks (2021 revision)");
  prompt.Prepare(QString::fromStdString(t.Caption), QString::fromStdString(t.Message),
                 QString::fromStdString(t.FileButton), QString::fromStdString(t.ListButton),
                 QString::fromStdString(t.UpdateButton));
  prompt.show();
  QApplication::processEvents();
  const QString dir = testing::ScreenshotFolder();
  EXPECT_TRUE(prompt.grab().save(dir + "/scheme-prompt-p4.png"));
  EXPECT_TRUE(prompt.LabelMessageText->text().contains("<b>long</b>"));
  // Every wrapped line of the message is in view above the buttons.
  const QLabel& label = *prompt.LabelMessageText;
  EXPECT_GE(label.height(), label.heightForWidth(label.width()));
  EXPECT_LE(label.geometry().bottom(), prompt.BitmapButtonFileScheme->geometry().top());
  // A short message afterwards gets the designed height back.
  const SchemePromptTexts shortText = SchemePromptFor(1, "FHWA", "FHWA");
  prompt.Prepare(QString::fromStdString(shortText.Caption), QString::fromStdString(shortText.Message),
                 QString::fromStdString(shortText.FileButton), QString::fromStdString(shortText.ListButton),
                 QString::fromStdString(shortText.UpdateButton));
  EXPECT_LT(prompt.height(), label.heightForWidth(label.width()) + 200);
}

}  // namespace
}  // namespace lwb
