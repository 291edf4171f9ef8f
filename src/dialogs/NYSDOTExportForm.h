// "NYSDOT Data Export": an empty form made at start-up and never shown; that export type writes
// nothing.
#pragma once

#include <QDialog>

namespace lwb {

class TNYSDOTExportForm : public QDialog {
  Q_OBJECT

 public:
  explicit TNYSDOTExportForm(QWidget* parent = nullptr);
  ~TNYSDOTExportForm() override;
};

}  // namespace lwb
