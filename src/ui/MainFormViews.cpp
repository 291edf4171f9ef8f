// The main window's side of the data overview, the processing statistics frame and the preferences
// screen: the frames made (the route table places them), the overview's close and meter-help buttons,
// and what the three frames ask of the window (status text, the overview, the timestamp list, the
// update check).
#include <QAction>
#include <QPushButton>

#include "device/LWBBase.h"
#include "ui/HelpPanel.h"
#include "ui/MainForm.h"
#include "views/FrameDataOverview.h"
#include "views/FrameDebug.h"
#include "views/FramePreferences.h"
#include "views/FrameTimestampList.h"
#include "views/OverviewHost.h"
#include "widgets/FloatingPanel.h"

namespace lwb {

// What the overview, statistics and preferences frames ask of the window.
class TMainForm::ViewsHost : public OverviewHost {
 public:
  explicit ViewsHost(TMainForm& form) : form_(form) {}
  void SetStatusText(int panel, const std::string& text) override {
    form_.SetStatusText(panel, QString::fromStdString(text));
  }
  void ShowDataOverview(DeviceData* study) override {
    if (study != nullptr && study == form_.base_.currentStudy) form_.ShowDataOverview();
  }
  void OpenTimestampList(DeviceData* study) override { form_.OpenTimestampList(study); }
  // The "Check For Updates" command of the menu, as the user would choose it.
  void CheckForUpdates() override { form_.CheckForUpdate1->trigger(); }

 private:
  TMainForm& form_;
};

void TMainForm::CreateViewFrames() {
  viewsHost_ = std::make_unique<ViewsHost>(*this);

  FrameDataOverview1 = new TFrameDataOverview;
  FrameDataOverview1->setObjectName("FrameDataOverview1");
  // The overview's buttons are answered here; its print, export, save and data-settings buttons are
  // bound where those commands are made.
  connect(FrameDataOverview1->ButtonClose, &QPushButton::clicked, this, &TMainForm::FrameOkButtonClick);
  connect(FrameDataOverview1->BitmapButtonDataQualityHelp, &QPushButton::clicked, this,
          &TMainForm::FrameDataOverview1BitmapButtonDataQualityHelpClick);

  FrameDebug1 = new TFrameDebug;
  FrameDebug1->setObjectName("FrameDebug1");
  FrameDebug1->SetHost(viewsHost_.get(), &ui_);

  FramePreferences1 = new TFramePreferences(ui_, dialogs_);
  FramePreferences1->setObjectName("FramePreferences1");
  FramePreferences1->SetSources(base_.registryRoot, &base_.schemeList);
  FramePreferences1->SetHost(viewsHost_.get());
  connect(FramePreferences1->ButtonSave, &QPushButton::clicked, this, &TMainForm::FrameOkButtonClick);
  connect(FramePreferences1->ButtonCancel, &QPushButton::clicked, this, &TMainForm::FrameCancelButtonClick);
}

void TMainForm::FrameDebug1ShowStudyStatistics() {
  FrameDebug1->ShowStudyStatistics(base_.currentStudy);
}

void TMainForm::FrameDataOverview1ButtonCloseClick() {
  FrameDataOverview1->ButtonCloseClick();
}

void TMainForm::FrameDataOverview1BitmapButtonDataQualityHelpClick() {
  FrameDataOverview1->BitmapButtonDataQualityHelpClick();
  help_->ShowMeterHelp();
}

}  // namespace lwb
