// A firmware update that does not get through, and a unit that answers only in its boot loader, as the
// main window shows them against the counter simulator: the failure stays on screen after the unit is
// gone, and the boot-loader unit leaves the not-connected frame with its reason.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <random>

#include "device/FirmwareList.h"
#include "device/ProtocolStatus.h"
#include "device/TransferChecks.h"
#include "fixtures/Screenshots.h"
#include "ui/DeviceFrames.h"
#include "ui/DeviceWindowRig.h"
#include "widgets/BitmapButton.h"
#include "widgets/FloatingPanel.h"

namespace lwb {
namespace {

namespace fs = std::filesystem;
using platform::MessageResult;
using testing::DeviceWindowRig;

std::string Text(const QLabel* label) {
  return label->text().toStdString();
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A firmware folder with one Dunlin 6300 image of 3000 random bytes, version 2.31 (12 blocks of 256).
struct FirmwareFolder {
  fs::path dir = fs::temp_directory_path() / ("lwb-fwfail-" + std::to_string(::getpid()));
  FirmwareFolder() {
    fs::remove_all(dir);
    const fs::path folder = dir / "firmware" / FirmwareList::FolderKey("Dunlin 6300");
    fs::create_directories(folder);
    std::vector<char> image(3000);
    std::mt19937 rng(7);
    for (char& b : image) b = static_cast<char>(rng());
    std::ofstream(dir / "image.bin", std::ios::binary).write(image.data(), static_cast<long>(image.size()));
    const std::string command = "objcopy -I binary -O ihex '" + (dir / "image.bin").string() + "' '" +
                                (folder / "dl6300_231.hex").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  ~FirmwareFolder() { fs::remove_all(dir); }
};

// The window is back at the not-connected frame with Connect on it, and nothing waits for the unit.
void ExpectNotConnected(DeviceWindowRig& rig) {
  TMainForm& f = *rig.form;
  EXPECT_TRUE(rig.Until([&] { return rig.base->CommThread() == nullptr; }));
  EXPECT_TRUE(f.FrameNotConnected1->isVisible());
  EXPECT_EQ(f.FrameNotConnected1->ButtonConnect->text(), "Connect");
  EXPECT_TRUE(f.ScanForUnit1->isEnabled());
  EXPECT_FALSE(f.Disconnect1->isEnabled());
  EXPECT_TRUE(f.FrameAutomaticCounter1->isHidden());
  EXPECT_TRUE(f.ButtonDownloadData->isHidden());
  EXPECT_FALSE(f.DeviceBusy());
}

// An upload that fails part-way, by a block the boot loader refuses or by the unit going away at half
// the upload, is said in the progress panel with what to do now, and the disconnect that follows does
// not hide it. The refused unit stays in its boot loader and is told as such on the not-connected frame.
TEST(FirmwareUpdateFailure, UploadFailingPartWayStaysSaidAfterTheDisconnect) {
  struct Case {
    const char* what;
    std::vector<std::string> fault;
    bool killAtHalf;
    const char* message;  // the thread's own words, first in the panel
  } cases[] = {
      {"refused block", {"--fault", "nak:>Wend+2"}, false,
       "Fatal error: Writing block 2 failed! (error: 3)  Update aborted."},
      {"unit gone at half", {}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FirmwareFolder firmware;
    std::vector<std::string> args = {"--memory", "none"};
    args.insert(args.end(), c.fault.begin(), c.fault.end());
    DeviceWindowRig rig(args);
    TMainForm& f = *rig.form;
    rig.base->firmwareList.Load(firmware.dir / "firmware", rig.base->registryRoot);
    ASSERT_TRUE(rig.Connect());
    ASSERT_TRUE(f.AdvPanelFirmwareUpdate->isVisible());
    if (c.killAtHalf)
      QObject::connect(f.ProgressBar, &QProgressBar::valueChanged, [&](int v) {
        if (v >= 50 && !rig.sims.empty()) rig.sims.clear();  // the unit is unplugged
      });
    rig.ui.answers = {MessageResult::Yes};
    f.ButtonFirmwareUpdate->click();
    EXPECT_EQ(rig.ui.shown.size(), 1u);  // the question only: the failure is in the panel, not a box

    ExpectNotConnected(rig);
    // The refused unit is found again in its boot loader, which may take a while on a slow machine;
    // then the events that were still on their way run. The failure is still there afterwards.
    if (!c.killAtHalf) EXPECT_TRUE(rig.Until([&] { return f.FrameNotConnected1->LabelTitle->isVisible(); }));
    for (int i = 0; i < 20; ++i) rig.Until([] { return true; });
    EXPECT_TRUE(f.PanelProgress->isVisible());
    EXPECT_EQ(f.PanelProgress->Caption(), "Firmware Update Failed");
    EXPECT_TRUE(f.ButtonDownloadAbort->isHidden());
    const std::string status = Text(f.StaticTextProgressStatus);
    EXPECT_TRUE(Contains(status, c.message)) << status;
    EXPECT_TRUE(Contains(status, "The unit may now be waiting in its boot loader with no usable firmware."))
        << status;
    EXPECT_TRUE(Contains(status, "switch it off and on again")) << status;
    const std::string title = Text(f.FrameNotConnected1->LabelTitle);
    if (c.killAtHalf) {
      EXPECT_GE(f.ProgressBar->value(), 50);
      EXPECT_LT(f.ProgressBar->value(), 100);
      EXPECT_FALSE(f.FrameNotConnected1->LabelTitle->isVisible());
      continue;
    }
    EXPECT_TRUE(f.FrameNotConnected1->LabelTitle->isVisible());
    EXPECT_TRUE(Contains(title, "Unit In Boot Loader")) << title;
    QApplication::processEvents();
    EXPECT_TRUE(f.grab().save(testing::ScreenshotFolder() + "/firmware-update-failed.png"));

    // "Update Unit" pressed again while the offer is still up (it closes 5 s after the unit went): nothing
    // can be sent, and the box says why in words. The failure stays in its panel.
    rig.ui.answers = {MessageResult::Yes};
    f.ButtonFirmwareUpdate->click();
    ASSERT_EQ(rig.ui.shown.size(), 3u);
    EXPECT_EQ(rig.ui.shown[2].caption, "Update failed");
    EXPECT_EQ(rig.ui.shown[2].text,
              "The unit's firmware was not updated (error 102): nothing was sent to it.\n\n"
              "The unit is no longer connected (it does not answer).");
    EXPECT_EQ(f.PanelProgress->Caption(), "Firmware Update Failed");
    // The offer for the unit that is gone closes by itself, as after a disconnect.
    EXPECT_TRUE(rig.Until([&] { return !f.AdvPanelFirmwareUpdate->isVisible(); }));
    EXPECT_TRUE(f.PanelProgress->isVisible());
  }
}

// A unit that answers only in its boot loader: Auto-Detect finds something on the port, but the
// window goes back to the not-connected frame, whose title names the boot loader and says what to do.
TEST(FirmwareUpdateFailure, BootLoaderUnitLeavesTheNotConnectedFrameWithItsReason) {
  DeviceWindowRig rig(std::vector<std::string>{"--bootloader"});
  TMainForm& f = *rig.form;
  f.FrameNotConnected1->ButtonScan->click();
  EXPECT_TRUE(rig.Until([&] { return f.FrameNotConnected1->LabelTitle->isVisible(); }));
  ExpectNotConnected(rig);
  const std::string title = Text(f.FrameNotConnected1->LabelTitle);
  EXPECT_TRUE(Contains(title, "Unit In Boot Loader")) << title;
  EXPECT_TRUE(Contains(title, "The unit on " + rig.sims[0]->Device() + " answers only in its boot loader"))
      << title;
  EXPECT_TRUE(Contains(title, "Switch the unit off and on again")) << title;
  EXPECT_TRUE(f.FrameNotConnected1->LabelTitle->isVisible());
  EXPECT_FALSE(f.PanelProgress->isVisible());
  EXPECT_TRUE(rig.ui.shown.empty());
  QApplication::processEvents();
  EXPECT_TRUE(f.PanelCommunications->grab().save(testing::ScreenshotFolder() + "/boot-loader-unit.png"));
  // Connecting again starts afresh: the reason goes until the unit tells it again.
  f.FrameNotConnected1->ButtonConnect->click();
  EXPECT_FALSE(f.FrameNotConnected1->LabelTitle->isVisible());
  EXPECT_TRUE(rig.Until([&] { return f.FrameNotConnected1->LabelTitle->isVisible(); }));
  f.Disconnect1->trigger();
}

// What the window says when the upload never began, and after one that failed, in words.
TEST(FirmwareUpdateFailure, TextsSayWhatWentWrong) {
  struct Case {
    int result;
    const char* message;
    const char* says;
  } notStarted[] = {
      {kStatusNoReply, "", "The unit is no longer connected (it does not answer)."},
      {kStatusLocked, "", "The unit is locked by a password, and no password it accepts was given."},
      {kUploadNoFile, "", "There is no firmware file for this unit in the program's firmware folder."},
      {kUploadNotAllowed, "", "This unit does not take firmware updates."},
      {kUploadFileUnreadable, "Error: Firmware file could not be read, update aborted!",
       "Error: Firmware file could not be read, update aborted!"},
      {77, "", "The unit did not take the update."},
  };
  for (const Case& c : notStarted) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(FirmwareNotStartedText(c.result, c.message),
              "The unit's firmware was not updated (error " + std::to_string(c.result) +
                  "): nothing was sent to it.\n\n" + c.says);
  }
  UPLOAD_PROGRESS half;
  half.blocks = 12;
  half.blocksDone = 6;
  EXPECT_EQ(FirmwareFailedText(kStatusNoReply, "", half).substr(0, 56),
            "The unit is no longer connected (it does not answer).\n\nT");
  EXPECT_TRUE(Contains(FirmwareFailedText(kUploadBlockFailed, "", half), "The update failed (error 36)."));
  UPLOAD_PROGRESS all = half;
  all.blocksDone = 12;
  const std::string notRun = FirmwareFailedText(kUploadNoReconnect, "Unable to communicate!", all);
  EXPECT_EQ(notRun.rfind("Unable to communicate!\n\nThe new firmware was written, but the unit did not start it.", 0),
            0u)
      << notRun;
  EXPECT_FALSE(Contains(notRun, "boot loader"));
}

}  // namespace
}  // namespace lwb
