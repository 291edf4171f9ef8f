// "About Larkspur Workbook": the program's name and version, the maker's contact details with a link to
// its web site, and a legal notice. The link opens through the main window's OpenWebPage.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QFrame;
class QLabel;

namespace lwb {

class TBitmapButton;

class TAboutForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  // "Version " + version text, with " *BETA*" for a pre-release build.
  void SetVersion(const std::string& versionText, bool beta);
  // The maker's web site shown by the link and handed to OpenWebPage on a click.
  void SetWebsite(const std::string& address);
  const std::string& Website() const { return website_; }
  // Opens a web page (the main window's OpenWebPage).
  std::function<void(const std::string&)> OpenWebPage;

  QFrame* AdvPanelAbout;
  QLabel* Image1;
  QLabel* LabelSoftwareName;
  QLabel* LabelSoftwareVersion;
  QLabel* LabelContact;
  QLabel* LabelWebsite;
  QLabel* LabelLegal;
  TBitmapButton* BitmapButtonClose;

 public slots:
  void LabelWebsiteClick();

 private:
  std::string website_;
};

// The about box's picture: a road with two counting hoses and a counter at the roadside (300 x 225).
QPixmap AboutPicture(int width, int height);

}  // namespace lwb
