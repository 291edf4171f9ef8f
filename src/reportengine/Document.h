// A prepared report: pages of positioned texts, lines and boxes, in millimetres from the top-left
// corner of the paper. Layout code (bands, tables) fills it; the renderer, the text dump and the saving
// filters read it. Nothing here needs a display; ScaledOnto measures texts (any QGuiApplication).
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace lwb::report {

// A rectangle in millimetres; x and y from the paper's top-left corner, y downwards.
struct RectMM {
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;
  double Right() const { return x + w; }
  double Bottom() const { return y + h; }
  bool operator==(const RectMM&) const = default;
};

struct MarginsMM {
  double left = 10;
  double top = 10;
  double right = 10;
  double bottom = 10;
  bool operator==(const MarginsMM&) const = default;
};

// Paper given as its portrait size; landscape turns it. Letter is 215.9 x 279.4 mm.
struct PageSetup {
  double paperWidthMM = 215.9;
  double paperHeightMM = 279.4;
  bool landscape = false;
  MarginsMM margins;

  static PageSetup Letter(bool landscape, MarginsMM margins = {});
  static PageSetup A4(bool landscape, MarginsMM margins = {});

  // Size of the page as it is printed (after turning).
  double WidthMM() const { return landscape ? paperHeightMM : paperWidthMM; }
  double HeightMM() const { return landscape ? paperWidthMM : paperHeightMM; }
  // The printable area inside the margins.
  RectMM ContentRect() const;
  bool operator==(const PageSetup&) const = default;
};

// Reports are set in "Arial", which resolves to Liberation Sans (same metrics) on every machine.
struct Font {
  QString family = QStringLiteral("Arial");
  double pointSize = 8.0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const Font&) const = default;
};

// Sides of a frame, combined as bits.
enum FrameSide : uint8_t { kNoSides = 0, kLeft = 1, kTop = 2, kRight = 4, kBottom = 8, kAllSides = 15 };

// How a text item looks. Alignment takes Qt::AlignLeft/AlignHCenter/AlignRight combined with
// Qt::AlignTop/AlignVCenter/AlignBottom. Texts may hold several lines ("\n" or "\r\n"); with wordWrap
// long lines also break at blanks. With clip nothing is drawn outside the rectangle: a text that does
// not fit is set smaller, broken at blanks or elided with "..." (TextMeasure::Fit); without clip it
// runs past the rectangle as given.
struct TextStyle {
  Font font;
  int align = 0x21;  // Qt::AlignLeft | Qt::AlignTop
  bool wordWrap = false;
  bool clip = true;
  QColor color = QColor(0, 0, 0);
  QColor fill;  // invalid: no background
  uint8_t frameSides = kNoSides;
  double frameWidthMM = 0.2;
  QColor frameColor = QColor(0, 0, 0);
  double paddingXMM = 0.5;  // inner gap left and right
  double paddingYMM = 0.3;  // inner gap top and bottom
  bool operator==(const TextStyle&) const = default;
};
using StyleRef = std::shared_ptr<const TextStyle>;
StyleRef MakeStyle(const TextStyle& style);

// Lines and boxes. A box is filled with fill (when valid) and framed on frameSides with the pen.
struct ShapeStyle {
  double penWidthMM = 0.2;
  QColor penColor = QColor(0, 0, 0);
  QColor fill;
  uint8_t frameSides = kAllSides;
  bool operator==(const ShapeStyle&) const = default;
};
using ShapeRef = std::shared_ptr<const ShapeStyle>;
ShapeRef MakeShape(const ShapeStyle& style);

enum class ItemKind : uint8_t { Text, Line, Box };

// One positioned item. Text: rect, text and style. Line: from (rect.x, rect.y) to (rect.Right(),
// rect.Bottom()) with shape's pen. Box: rect with shape's fill and frame.
struct Item {
  ItemKind kind = ItemKind::Text;
  RectMM rect;
  QString text;
  StyleRef style;
  ShapeRef shape;
};

// Builders shared by pages and bands: append one item to a list of items. A null style or shape takes
// the default one.
Item& AppendText(std::vector<Item>& items, const RectMM& rect, const QString& text, StyleRef style);
Item& AppendLine(std::vector<Item>& items, double x1, double y1, double x2, double y2, ShapeRef pen);
Item& AppendBox(std::vector<Item>& items, const RectMM& rect, ShapeRef shape);

class Page {
 public:
  explicit Page(const PageSetup& setup = {}) : setup_(setup) {}

  const PageSetup& Setup() const { return setup_; }
  const std::vector<Item>& Items() const { return items_; }
  std::vector<Item>& Items() { return items_; }

  Item& AddText(const RectMM& rect, const QString& text, StyleRef style);
  Item& AddText(const RectMM& rect, const QString& text, const TextStyle& style);
  Item& AddLine(double x1, double y1, double x2, double y2, ShapeRef pen);
  Item& AddLine(double x1, double y1, double x2, double y2, double penWidthMM = 0.2);
  Item& AddBox(const RectMM& rect, ShapeRef shape);
  Item& AddBox(const RectMM& rect, const ShapeStyle& shape);
  // A frame is a box without fill.
  Item& AddFrame(const RectMM& rect, double penWidthMM = 0.2, uint8_t sides = kAllSides);

  // Every text of the page in the order added (for tests and searches).
  std::vector<QString> Texts() const;

 private:
  PageSetup setup_;
  std::vector<Item> items_;
};

// The document: metadata for the PDF and the pages. Pages keep their own setup, so documents of
// different page sizes can be joined.
class Document {
 public:
  QString title;
  QString subject = QStringLiteral("Larkspur Workbook PDF Export");
  QString author = QStringLiteral("Larkspur Workbook");
  QString creator = QStringLiteral("Larkspur Workbook");

  int PageCount() const { return static_cast<int>(pages_.size()); }
  Page& AddPage(const PageSetup& setup);
  Page& PageAt(int index) { return pages_.at(static_cast<size_t>(index)); }
  const Page& PageAt(int index) const { return pages_.at(static_cast<size_t>(index)); }
  // Removes one page; false (and nothing changed) when the index is out of range.
  bool DeletePage(int index);
  // Appends copies of (or moves) the pages of another document after the last page.
  void AppendPages(const Document& other);
  void AppendPages(Document&& other);
  void Clear() { pages_.clear(); }

 private:
  std::vector<Page> pages_;
};

// The document on other paper when its pages cannot be prepared again: each page's content (its
// printable area and every item, wherever it lies) shrunk as far as needed to fit the new printable
// area, never enlarged, and centred across it. Fonts, paddings and pen widths shrink with it; a text
// that was set smaller or broken to fit its box keeps that size and those breaks. Measures texts, so
// it needs a QGuiApplication.
Document ScaledOnto(const Document& document, const PageSetup& paper);

// Converts lengths given in screen pixels at 96 per inch (the unit many report layouts are drawn
// in) to millimetres.
constexpr double PxToMm(double px) {
  return px * 25.4 / 96.0;
}
constexpr double PtToMm(double pt) {
  return pt * 25.4 / 72.0;
}

}  // namespace lwb::report
