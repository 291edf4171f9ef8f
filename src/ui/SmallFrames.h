// The frames that stand for device kinds and views the program only prepares: the panel for units it
// does not handle, the turning-movement counter's panel, live view and (empty) setup, and the
// study-selection frame. They hold no logic; the main window shows and hides them.
#pragma once

#include <QFrame>

#include "ui/DeviceFrames.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace lwb {

class TFrameUnknownDevice : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameUnknownDevice(QWidget* parent = nullptr);

  TFrameGenericUnitInfo* FrameGenericUnitInfo1;
  QLabel* PanelUnknown;
};

// The same controls as the automatic counter's panel.
class TFrameTurningMovementCounter : public TFrameAutomaticCounter {
  Q_OBJECT

 public:
  explicit TFrameTurningMovementCounter(QWidget* parent = nullptr);
};

class TFrameTurningMovementLiveView : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameTurningMovementLiveView(QWidget* parent = nullptr);

  QLabel* LabelAHits;
  QLabel* LabelBHits;
  QLabel* StaticTextAHits;
  QLabel* StaticTextBHits;
};

class TFrameTurningMovementCounterSetup : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameTurningMovementCounterSetup(QWidget* parent = nullptr);
};

// None of its buttons has an action yet.
class TFrameStudySelection : public QFrame {
  Q_OBJECT

 public:
  explicit TFrameStudySelection(QWidget* parent = nullptr);

  QLabel* LabelNumberOfStudies;
  QLineEdit* EditNumberOfStudies;
  QPushButton* ButtonSetNumberOfStudies;
  QTableWidget* GridStudies;
  QPushButton* ButtonEditForAllStudies;
  QPushButton* ButtonSave;
  QPushButton* ButtonCancel;
  QPushButton* ButtonMergeStudies;
  QFrame* PanelStudyList;
  QLabel* LabelStudyList;
  QPushButton* ButtonAdjustStudies;
  QPushButton* ButtonAutoGuessStudies;
  QPushButton* ButtonContinue;
};

}  // namespace lwb
