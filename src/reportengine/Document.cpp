#include "reportengine/Document.h"

#include <iterator>
#include <utility>

namespace lwb::report {

PageSetup PageSetup::Letter(bool landscape, MarginsMM margins) {
  PageSetup s;
  s.paperWidthMM = 215.9;
  s.paperHeightMM = 279.4;
  s.landscape = landscape;
  s.margins = margins;
  return s;
}

PageSetup PageSetup::A4(bool landscape, MarginsMM margins) {
  PageSetup s;
  s.paperWidthMM = 210.0;
  s.paperHeightMM = 297.0;
  s.landscape = landscape;
  s.margins = margins;
  return s;
}

RectMM PageSetup::ContentRect() const {
  return RectMM{margins.left, margins.top, WidthMM() - margins.left - margins.right,
                HeightMM() - margins.top - margins.bottom};
}

StyleRef MakeStyle(const TextStyle& style) {
  return std::make_shared<const TextStyle>(style);
}
ShapeRef MakeShape(const ShapeStyle& style) {
  return std::make_shared<const ShapeStyle>(style);
}

Item& AppendText(std::vector<Item>& items, const RectMM& rect, const QString& text, StyleRef style) {
  Item& item = items.emplace_back();
  item.kind = ItemKind::Text;
  item.rect = rect;
  item.text = text;
  item.style = style ? std::move(style) : MakeStyle(TextStyle{});
  return item;
}

Item& AppendLine(std::vector<Item>& items, double x1, double y1, double x2, double y2, ShapeRef pen) {
  Item& item = items.emplace_back();
  item.kind = ItemKind::Line;
  item.rect = RectMM{x1, y1, x2 - x1, y2 - y1};
  item.shape = pen ? std::move(pen) : MakeShape(ShapeStyle{});
  return item;
}

Item& AppendBox(std::vector<Item>& items, const RectMM& rect, ShapeRef shape) {
  Item& item = items.emplace_back();
  item.kind = ItemKind::Box;
  item.rect = rect;
  item.shape = shape ? std::move(shape) : MakeShape(ShapeStyle{});
  return item;
}

Item& Page::AddText(const RectMM& rect, const QString& text, StyleRef style) {
  return AppendText(items_, rect, text, std::move(style));
}

Item& Page::AddText(const RectMM& rect, const QString& text, const TextStyle& style) {
  return AddText(rect, text, MakeStyle(style));
}

Item& Page::AddLine(double x1, double y1, double x2, double y2, ShapeRef pen) {
  return AppendLine(items_, x1, y1, x2, y2, std::move(pen));
}

Item& Page::AddLine(double x1, double y1, double x2, double y2, double penWidthMM) {
  ShapeStyle s;
  s.penWidthMM = penWidthMM;
  return AddLine(x1, y1, x2, y2, MakeShape(s));
}

Item& Page::AddBox(const RectMM& rect, ShapeRef shape) {
  return AppendBox(items_, rect, std::move(shape));
}

Item& Page::AddBox(const RectMM& rect, const ShapeStyle& shape) {
  return AddBox(rect, MakeShape(shape));
}

Item& Page::AddFrame(const RectMM& rect, double penWidthMM, uint8_t sides) {
  ShapeStyle s;
  s.penWidthMM = penWidthMM;
  s.frameSides = sides;
  return AddBox(rect, MakeShape(s));
}

std::vector<QString> Page::Texts() const {
  std::vector<QString> out;
  for (const Item& item : items_) {
    if (item.kind == ItemKind::Text) out.push_back(item.text);
  }
  return out;
}

Page& Document::AddPage(const PageSetup& setup) {
  return pages_.emplace_back(setup);
}

bool Document::DeletePage(int index) {
  if (index < 0 || index >= PageCount()) return false;
  pages_.erase(pages_.begin() + index);
  return true;
}

void Document::AppendPages(const Document& other) {
  if (&other == this) {
    std::vector<Page> copy = pages_;
    pages_.insert(pages_.end(), copy.begin(), copy.end());
    return;
  }
  pages_.insert(pages_.end(), other.pages_.begin(), other.pages_.end());
}

void Document::AppendPages(Document&& other) {
  if (&other == this) {
    AppendPages(static_cast<const Document&>(other));
    return;
  }
  pages_.insert(pages_.end(), std::make_move_iterator(other.pages_.begin()),
                std::make_move_iterator(other.pages_.end()));
  other.pages_.clear();
}

}  // namespace lwb::report
