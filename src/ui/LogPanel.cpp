/*
 * Reads at most the newest kMaxShownBytes of the log and shows it in a scroll area that keeps the
 * raw bytes plus an index of line starts. SetLogBytes builds that index and the widest-line count.
 * UpdateScrollBars turns them into scroll ranges using the font's metrics. paintEvent converts to
 * text only the lines and columns in view. Selection is whole lines between anchor_ and current_,
 * set by mouse and keys and copied to the clipboard.
 */
#include "ui/LogPanel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/Text.h"

namespace lwb {

namespace {

// The newest part of a log larger than this is shown (from its first whole line).
constexpr uint64_t kMaxShownBytes = 512ull << 20;
// Pixels kept clear around the text. Painting, hit testing and the horizontal range all allow for
// it.
constexpr int kMargin = 4;

// One log line (Windows-1252, without its line end) as screen text.
QString LineToQString(const char* p, size_t n) {
  // Each byte maps to one UTF-16 unit, built once on first use. A byte the conversion gives no
  // text for becomes '?'.
  static const std::array<char16_t, 256> kUnicode = [] {
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
      const QString s = QString::fromStdString(platform::Cp1252ToUtf8(std::string(1, static_cast<char>(b))));
      table[b] = s.isEmpty() ? u'?' : s[0].unicode();
    }
    return table;
  }();
  QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
  QChar* out = s.data();
  for (size_t i = 0; i < n; ++i) out[i] = QChar(kUnicode[static_cast<unsigned char>(p[i])]);
  return s;
}

// The newest kMaxShownBytes of a regular file; empty for a missing file or anything else.
std::string ReadLogBytes(const std::string& path) {
  std::string bytes;
  // O_NONBLOCK keeps the open from waiting on a FIFO. Only a regular file is read below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // A 600 MiB log gives from = 88 MiB, so only its last 512 MiB are read.
    const uint64_t from = size > kMaxShownBytes ? size - kMaxShownBytes : 0;
    bytes.resize(static_cast<size_t>(size - from));
    size_t done = 0;
    while (done < bytes.size()) {
      // pread may return fewer bytes than asked for. The loop retries on EINTR and stops at end of
      // file or on another error, keeping what it has read.
      const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(from + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    if (from > 0) {
      // The cut can fall inside a line, so everything up to the first line end is dropped. If
      // there is no line end, nothing is kept.
      const size_t firstLine = bytes.find('\n');
      bytes.erase(0, firstLine == std::string::npos ? bytes.size() : firstLine + 1);
    }
  }
  ::close(fd);
  return bytes;
}

}  // namespace

LogView::LogView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::IBeamCursor);
  clear();
}

void LogView::clear() {
  SetLogBytes({});
}

void LogView::SetLogBytes(std::string bytes) {
  bytes_ = std::move(bytes);
  lineStarts_.clear();
  lineStarts_.reserve(bytes_.size() / 64 + 1);
  // Offset 0 always starts a line, so even an empty log has one empty line and LineCount is never
  // zero.
  lineStarts_.push_back(0);
  longestLine_ = 0;
  const char* const base = bytes_.data();
  const char* p = base;
  const char* const end = base + bytes_.size();
  while (p < end) {
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!nl) {
      // Widths count bytes, a trailing '\r' included, since each byte becomes one character.
      longestLine_ = std::max(longestLine_, static_cast<int>(end - p));
      break;
    }
    longestLine_ = std::max(longestLine_, static_cast<int>(nl - p));
    p = nl + 1;
    lineStarts_.push_back(static_cast<uint32_t>(p - base));
  }
  anchor_ = 0;
  current_ = -1;
  // The ranges must reflect the new line count before the scroll bar is moved to its maximum.
  UpdateScrollBars();
  // The newest lines in view, from their first column.
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  horizontalScrollBar()->setValue(0);
  viewport()->update();
}

QString LogView::LineText(int line) const {
  if (line < 0 || line >= LineCount()) return {};
  const size_t start = lineStarts_[static_cast<size_t>(line)];
  // A line ends one byte before the next line's start, at its '\n'. The last line runs to the end
  // of the bytes.
  size_t end = line + 1 < LineCount() ? lineStarts_[static_cast<size_t>(line) + 1] - 1 : bytes_.size();
  if (end > start && bytes_[end - 1] == '\r') --end;
  return LineToQString(bytes_.data() + start, end - start);
}

QString LogView::Text() const {
  QStringList lines;
  lines.reserve(LineCount());
  for (int i = 0; i < LineCount(); ++i) lines.push_back(LineText(i));
  return lines.join(QLatin1Char('\n'));
}

int LogView::FirstVisibleLine() const {
  return verticalScrollBar()->value();
}

int LogView::RowsInView() const {
  return std::max(1, (viewport()->height() - 2 * kMargin) / lineHeight_);
}

int LogView::LineAt(int y) const {
  const int line = FirstVisibleLine() + std::max(0, y - kMargin) / lineHeight_;
  return std::clamp(line, 0, LineCount() - 1);
}

void LogView::UpdateScrollBars() {
  const QFontMetrics fm(font());
  lineHeight_ = std::max(1, fm.lineSpacing());
  charWidth_ = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
  const int rows = RowsInView();
  // The vertical value is the first visible line. For example, 1000 lines with 40 rows in view
  // give a range of 0 to 960.
  verticalScrollBar()->setRange(0, std::max(0, LineCount() - rows));
  verticalScrollBar()->setPageStep(rows);
  verticalScrollBar()->setSingleStep(1);
  // The width is computed in 64 bits and clamped before it is narrowed to int, so a very long line
  // cannot overflow the range.
  const int64_t textWidth = static_cast<int64_t>(longestLine_) * charWidth_ + 2 * kMargin;
  const int width = viewport()->width();
  horizontalScrollBar()->setRange(0, static_cast<int>(std::clamp<int64_t>(textWidth - width, 0, 1 << 30)));
  horizontalScrollBar()->setPageStep(width);
  horizontalScrollBar()->setSingleStep(charWidth_);
}

void LogView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.setFont(font());
  const QPalette& pal = palette();
  painter.fillRect(viewport()->rect(), pal.base());
  const QFontMetrics fm(font());
  const int first = FirstVisibleLine();
  const int last = std::min(LineCount() - 1, first + viewport()->height() / lineHeight_ + 1);
  const int x = kMargin - horizontalScrollBar()->value();
  // Only the characters that can reach the viewport are laid out.
  const int skipChars = std::max(0, (horizontalScrollBar()->value() - kMargin) / charWidth_ - 1);
  const int shownChars = viewport()->width() / charWidth_ + 3;
  for (int line = first; line <= last; ++line) {
    const int top = kMargin + (line - first) * lineHeight_;
    const bool selected = line >= SelectionFirst() && line <= SelectionLast();
    if (selected) painter.fillRect(QRect(0, top, viewport()->width(), lineHeight_), pal.highlight());
    painter.setPen(selected ? pal.highlightedText().color() : pal.text().color());
    const QString text = LineText(line);
    if (skipChars >= text.size()) continue;
    painter.drawText(x + skipChars * charWidth_, top + fm.ascent(), text.mid(skipChars, shownChars));
  }
}

void LogView::resizeEvent(QResizeEvent* event) {
  // This is read before the resize changes the range, so a view showing the newest line stays
  // pinned there.
  const bool atEnd = verticalScrollBar()->value() == verticalScrollBar()->maximum();
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  if (atEnd) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void LogView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) UpdateScrollBars();
}

void LogView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
  } else if (event->matches(QKeySequence::SelectAll)) {
    anchor_ = 0;
    current_ = LineCount() - 1;
    viewport()->update();
  } else if (event->matches(QKeySequence::MoveToStartOfDocument)) {
    verticalScrollBar()->setValue(0);
  } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  } else {
    QAbstractScrollArea::keyPressEvent(event);
  }
}

void LogView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
  const int line = LineAt(event->position().toPoint().y());
  // Shift extends from the existing anchor only once a line has been chosen.
  if (!(event->modifiers() & Qt::ShiftModifier) || current_ < 0) anchor_ = line;
  current_ = line;
  viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return QAbstractScrollArea::mouseMoveEvent(event);
  current_ = LineAt(event->position().toPoint().y());
  viewport()->update();
}

void LogView::CopySelection() const {
  // current_ stays -1 until a line is clicked or everything is selected.
  if (current_ < 0) return;
  QStringList lines;
  for (int i = SelectionFirst(); i <= SelectionLast(); ++i) lines.push_back(LineText(i));
  QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

void SetUpLogView(LogView& view) {
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QFont mono("Liberation Mono");
  // The style hint lets font matching fall back to a fixed-pitch face, which the column arithmetic
  // in paintEvent needs.
  mono.setStyleHint(QFont::Monospace);
  view.setFont(mono);
}

void LoadLogIntoView(LogView& view, const std::string& logPath) {
  view.SetLogBytes(ReadLogBytes(logPath));
}

}  // namespace lwb
