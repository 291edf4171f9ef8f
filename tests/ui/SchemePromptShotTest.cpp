// The scheme prompt P4 with long scheme names, as the open command shows it (picture for a look by eye).
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>

#include "dialogs/SchemePromptForm.h"
#include "ui/MainFormFile.h"
#include "ui/SchemeReconciliation.h"
#include "ui/UiTestApp.h"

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
  prompt.LabelMessageText->setTextFormat(Qt::PlainText);
  prompt.LabelMessageText->setWordWrap(true);
  GrowToFit(prompt);
  prompt.show();
  const QString dir = QString(LWB_TEST_BINARY_DIR) + "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(prompt.grab().save(dir + "/scheme-prompt-p4.png"));
  EXPECT_TRUE(prompt.LabelMessageText->text().contains("<b>long</b>"));
}

}  // namespace
}  // namespace lwb
