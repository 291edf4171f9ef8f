// Pictures of the setup screens for a look by eye (written into the build tree's screenshots folder).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "dialogs/DialogFixtures.h"
#include "fixtures/Screenshots.h"
#include "views/LayoutGraphic.h"
#include "views/LayoutSelectionForm.h"
#include "views/FrameAutomaticCounterSetup.h"
#include "views/FrameAutomaticCounterSetup4Channel.h"
#include "views/PaintBox.h"
#include "views/SetupFrameFixtures.h"
#include "platform/UiServices.h"

namespace lwb {
namespace {

using lwb::testing::App;

// Each preset is drawn straight onto an image of fixed size, from wide to small, with channel
// letters, direction arrows and the third hose highlighted, so that scaling can be judged by eye.
TEST(ViewScreenshots, RoadPicturesAtSeveralSizes) {
  App();
  struct Shot {
    int type, lanes, hoses, median, width, height;
    const char* name;
  };
  const Shot shots[] = {
      {kLayoutClassification, 2, 4, 1, 520, 260, "road-class-median"},
      {kLayoutShortLong, 4, 4, 0, 800, 400, "road-shortlong-4"},
      {kLayoutShortLong, 3, 3, 0, 180, 120, "road-small"},
  };
  for (const Shot& s : shots) {
    LayoutGraphic g;
    g.SetHoseCount(4);
    g.BuildPreset(s.type, s.lanes, s.hoses, s.median);
    g.ShowChannelLetters = true;
    g.ShowDirectionArrows = true;
    g.HighlightedHose = 2;
    QImage canvas(s.width, s.height, QImage::Format_RGB32);
    {
      QPainter p(&canvas);
      // Paint takes the height before the width.
      g.Paint(p, s.height, s.width);
    }
    EXPECT_TRUE(canvas.save(testing::ScreenshotFolder() + "/" + s.name + ".png"));
  }
}

// The chooser is opened on the classification preset with a median and no callback, then hovered
// over its third cell so that the picture shows the hover help.
TEST(ViewScreenshots, LayoutChooser) {
  App();
  TLayoutSelectionForm form;
  LAYOUT_DATA current;
  current.SetHoseCount(4);
  current.BuildPreset(kLayoutClassification, 2, 4, 1);
  form.Choose(4, current, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // CellRects are in device pixels, so the centre is divided by the form's pixel ratio to get
  // widget coordinates.
  const QRect cell = form.PresetList.CellRects[2];
  QTest::mouseMove(form.PaintBoxLayoutSelection, cell.center() / form.devicePixelRatioF());
  EXPECT_TRUE(form.grab().save(testing::ScreenshotFolder() + "/layout-chooser.png"));
  // Rejecting closes the dialog without a choice.
  form.reject();
}

// The four-channel frame is pictured for four-hose and two-lane traffic, and only the four-hose
// study is switched to the classification preset with a median.
TEST(ViewScreenshots, FourChannelFrame) {
  App();
  lwb::testing::ShippedSchemes schemes;
  platform::RecordingUiServices ui;
  for (auto traffic : {lwb::testing::Traffic::FourHose, lwb::testing::Traffic::TwoLane}) {
    auto study = lwb::testing::SetupStudy(traffic);
    std::strcpy(study->Settings.Location, "Route 9 at Mill Creek");
    study->Processing.PostedSpeed = 88;
    if (traffic == lwb::testing::Traffic::FourHose) study->Layout.BuildPreset(kLayoutClassification, 2, 4, 1);
    study->Layout.SetHoseSpacing(true, 100);
    TFrameAutomaticCounterSetup4Channel frame(ui, schemes.list);
    frame.resize(980, 700);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // The setup is loaded only after the frame is shown and exposed, and pending events are
    // processed so that layout and painting have settled before the hover and the grab.
    frame.LoadSetup(study.get(), &study->Layout, "", nullptr, 0, 122, &study->Settings, &study->Processing);
    QCoreApplication::processEvents();
    // The hover point is where the second hose crosses the first lane, in the frame's own layout
    // coordinates, so the picture shows the hover state.
    frame.PaintBoxLayoutMouseMove(QPointF(frame.SetupLayout.HoseX[1], frame.SetupLayout.LaneCentreY[0]));
    QCoreApplication::processEvents();
    const char* name = traffic == lwb::testing::Traffic::FourHose ? "/setup4-fourhose.png" : "/setup4-twolane.png";
    EXPECT_TRUE(frame.grab().save(testing::ScreenshotFolder() + name));
  }
}

// The two-channel frame is saved, then the five check boxes are clicked in turn and each resulting
// picture is drawn into its own 160-pixel column of a strip.
TEST(ViewScreenshots, TwoChannelFrameAndItsPictures) {
  App();
  lwb::testing::ShippedSchemes schemes;
  platform::RecordingUiServices ui;
  auto study = lwb::testing::SetupStudy(lwb::testing::Traffic::TwoLane);
  study->Processing.PostedSpeed = 88;
  TFrameAutomaticCounterSetup frame(ui, schemes.list);
  frame.resize(820, 520);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  frame.LoadSetup(study.get(), &study->Layout, "", nullptr, 0, 122, &study->Settings, &study->Processing);
  QCoreApplication::processEvents();
  EXPECT_TRUE(frame.grab().save(testing::ScreenshotFolder() + "/setup2-twolane.png"));
  // The five pictures with their letters, side by side.
  QImage strip(5 * 160, 110, QImage::Format_RGB32);
  strip.fill(Qt::white);
  QPainter p(&strip);
  const QCheckBox* boxes[] = {frame.CheckBoxShortLong, frame.CheckBoxSingleHose, frame.CheckBoxMedian,
                              frame.CheckBoxMultiLane, frame.CheckBoxSingleLane};
  for (int i = 0; i < 5; ++i) {
    // The array holds const pointers, so the cast is needed to click them.
    const_cast<QCheckBox*>(boxes[i])->click();
    if (i == 3) const_cast<QCheckBox*>(boxes[i])->click();  // Multi-Lane after the median: two lanes
    const QPixmap picture = frame.ImageHoseSetup->pixmap();
    p.drawPixmap(i * 160, 5, picture);
  }
  // The painter is ended before the strip is saved.
  p.end();
  EXPECT_TRUE(strip.save(testing::ScreenshotFolder() + "/setup2-pictures.png"));
}

}  // namespace
}  // namespace lwb
