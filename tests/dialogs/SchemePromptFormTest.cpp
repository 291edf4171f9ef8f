// The scheme prompt: the buttons the caller offers, and the choice of each showing.
#include <gtest/gtest.h>

#include <QTest>

#include "dialogs/DialogFixtures.h"
#include "dialogs/SchemePromptForm.h"
#include "widgets/BitmapButton.h"

namespace lwb {
namespace {

TEST(SchemePromptForm, OffersTheGivenButtonsAndEachShowingStartsAtZero) {
  testing::App();
  TSchemePromptForm form;
  form.Prepare("Scheme differs", "The file's scheme differs from the list's.", "Use file's scheme",
               "Use scheme from list", "");
  EXPECT_EQ(form.windowTitle(), "Scheme differs");
  EXPECT_FALSE(form.BitmapButtonFileScheme->isHidden());
  EXPECT_FALSE(form.BitmapButtonListScheme->isHidden());
  EXPECT_TRUE(form.BitmapButtonUpdate->isHidden());

  form.open();
  form.BitmapButtonListScheme->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.Choice, 1u);
  EXPECT_EQ(form.result(), QDialog::Accepted);

  // Closed with Esc the next time: no button pressed, so no choice of the last time.
  form.open();
  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.Choice, 0u);

  form.open();
  form.BitmapButtonUpdate->click();
  EXPECT_EQ(form.Choice, 2u);
}

}  // namespace
}  // namespace lwb
