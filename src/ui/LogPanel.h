// The log panel's view: the log file as plain text, without wrapping, scrolled to the newest line.
// A snapshot: lines written later appear when the panel is opened again.
//
// A log has no size limit, so the view keeps the file's bytes as they are (Windows-1252) with the
// start of each line, and lays out only the lines in view when it paints: opening a log of tens of
// megabytes costs reading it and finding its line ends, and memory near the file's size.
#pragma once

#include <QAbstractScrollArea>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace lwb {

class LogView : public QAbstractScrollArea {
 public:
  explicit LogView(QWidget* parent = nullptr);

  // Empties the view.
  void clear();
  // Shows these log bytes (Windows-1252, CR LF) with the newest lines in view.
  void SetLogBytes(std::string bytes);

  // Lines as shown: every line end starts a line, so a log that ends with a line end has an empty last
  // line (where the caret of a text view would sit).
  int LineCount() const { return static_cast<int>(lineStarts_.size()); }
  QString LineText(int line) const;
  // The whole text, lines joined with "\n" (for copying).
  QString Text() const;
  // The first line in view, and the lines selected (first > last: none).
  int FirstVisibleLine() const;
  int SelectionFirst() const { return std::min(anchor_, current_); }
  int SelectionLast() const { return std::max(anchor_, current_); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void UpdateScrollBars();
  int LineAt(int y) const;
  int RowsInView() const;
  void CopySelection() const;

  std::string bytes_;
  std::vector<uint32_t> lineStarts_;
  int longestLine_ = 0;  // in characters
  int lineHeight_ = 1;
  int charWidth_ = 1;
  int anchor_ = 0, current_ = -1;  // the selected lines, none at first
};

// Makes the view unwrapped and read-only in a fixed-pitch font, with both scroll bars as needed.
void SetUpLogView(LogView& view);
// Empties the view and, when the log exists, shows it with the newest lines in view. A log larger
// than the view keeps shows its newest part.
void LoadLogIntoView(LogView& view, const std::string& logPath);

}  // namespace lwb
