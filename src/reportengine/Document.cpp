/*
 * Builds and transforms prepared report documents: paper presets and their printable area, shared
 * style objects, the item builders used by pages and bands, page list editing, and ScaledOnto,
 * which copies a document onto other paper. Items hold their styles through shared pointers. The
 * builders therefore fill a null style or shape with a fresh default, and ScaledOnto keeps the
 * sharing by creating one scaled style per source style. ScaledOnto also measures every text with
 * TextMeasure::Fit, so fitting that was done at the original size is frozen into the copy.
 */
#include "reportengine/Document.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

#include "reportengine/TextMeasure.h"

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

// Uses the turned size, so the margins apply to the page as printed. For Letter portrait with the
// default 10 mm margins this gives x 10, y 10, w 195.9 and h 259.4.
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

// The returned reference points into the vector and stays valid only until the next append
// reallocates it, so callers set any extra fields straight away.
Item& AppendText(std::vector<Item>& items, const RectMM& rect, const QString& text, StyleRef style) {
  Item& item = items.emplace_back();
  item.kind = ItemKind::Text;
  item.rect = rect;
  item.text = text;
  item.style = style ? std::move(style) : MakeStyle(TextStyle{});
  return item;
}

// A line is stored as its start point plus a signed width and height, so a line drawn leftwards or
// upwards has a negative w or h.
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

// The overloads that take plain values make a new shape or style on each call, so items built this
// way never share one.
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

// Appending a document to itself copies the pages first, because inserting a vector's own range
// into that vector is not allowed: reallocation would invalidate the source iterators.
void Document::AppendPages(const Document& other) {
  if (&other == this) {
    std::vector<Page> copy = pages_;
    pages_.insert(pages_.end(), copy.begin(), copy.end());
    return;
  }
  pages_.insert(pages_.end(), other.pages_.begin(), other.pages_.end());
}

// Self-append falls back to copying, since moving pages out of the same vector would leave emptied
// pages behind. Otherwise the pages are moved and the source is cleared, so it holds no moved-from
// pages.
void Document::AppendPages(Document&& other) {
  if (&other == this) {
    AppendPages(static_cast<const Document&>(other));
    return;
  }
  pages_.insert(pages_.end(), std::make_move_iterator(other.pages_.begin()),
                std::make_move_iterator(other.pages_.end()));
  other.pages_.clear();
}

namespace {

// The area a page's content takes: its printable area and every item.
RectMM ContentBounds(const Page& page) {
  // Starting from the printable area means the bounds never shrink below it. Taking the min and
  // max of both edges handles lines with a negative width or height.
  const RectMM area = page.Setup().ContentRect();
  double left = area.x, top = area.y, right = area.Right(), bottom = area.Bottom();
  for (const Item& item : page.Items()) {
    const RectMM& r = item.rect;
    left = std::min({left, r.x, r.Right()});
    right = std::max({right, r.x, r.Right()});
    top = std::min({top, r.y, r.Bottom()});
    bottom = std::max({bottom, r.y, r.Bottom()});
  }
  return RectMM{left, top, right - left, bottom - top};
}

}  // namespace

Document ScaledOnto(const Document& document, const PageSetup& paper) {
  Document out;
  out.title = document.title;
  out.subject = document.subject;
  out.author = document.author;
  out.creator = document.creator;
  const RectMM target = paper.ContentRect();
  for (int p = 0; p < document.PageCount(); ++p) {
    const Page& page = document.PageAt(p);
    const RectMM source = ContentBounds(page);
    // Scale starts at 1 and only shrinks, so content is never enlarged, and 0.01 is the floor. For
    // example, Letter content 195.9 x 259.4 mm going onto A4 with 10 mm margins (190 x 277) gives
    // min(1, 0.9699, 1.068) = 0.9699.
    double scale = 1.0;
    if (source.w > 0) scale = std::min(scale, target.w / source.w);
    if (source.h > 0) scale = std::min(scale, target.h / source.h);
    scale = std::max(scale, 0.01);
    // Centres horizontally and aligns the tops. With the numbers above, dx = 10 + (190 − 190.0)/2
    // − 10 × 0.9699 ≈ 0.30, so a source x of 10 lands at 10.
    const double dx = target.x + (target.w - source.w * scale) / 2 - source.x * scale;
    const double dy = target.y - source.y * scale;
    // One scaled style for each style of the page, so items keep sharing theirs.
    std::map<std::tuple<const TextStyle*, double, bool>, StyleRef> styles;
    // Shapes are keyed by pointer alone, since pen widths scale the same way for every item.
    std::map<const ShapeStyle*, ShapeRef> shapes;
    Page& to = out.AddPage(paper);
    to.Items().reserve(page.Items().size());
    for (const Item& item : page.Items()) {
      // Copies the whole item, text and kind included, then replaces the rectangle and, below, the
      // style and shape pointers.
      Item copy = item;
      copy.rect = RectMM{item.rect.x * scale + dx, item.rect.y * scale + dy, item.rect.w * scale, item.rect.h * scale};
      if (item.style) {
        // A text set smaller or broken anew to fit its box keeps that size and those breaks, scaled
        // like the rest: it is fitted on the page as drawn, not again on the smaller paper.
        double fittedSize = item.style->font.pointSize;
        bool wrapped = false;
        if (item.kind == ItemKind::Text) {
          // Fit is measured against the original rectangle and style. If it changed the text, its
          // point size is frozen, and wrapped records whether Fit produced more lines than the
          // text's own breaks give; for example, two explicit lines that Fit set as three.
          const TextMeasure::FittedText fit = TextMeasure::Fit(*item.style, item.rect, item.text);
          if (fit.changed) {
            fittedSize = fit.pointSize;
            wrapped = !fit.oneLine && fit.lines.size() > item.text.count(QLatin1Char('\n')) + 1;
          }
        }
        // The key includes the fitted size and the wrap flag, because one source style can yield
        // different scaled styles for texts that were fitted differently.
        StyleRef& s = styles[{item.style.get(), fittedSize, wrapped}];
        if (!s) {
          TextStyle t = *item.style;
          // Scales from the fitted size, so a text that Fit shrank from 8 to 6 pt ends at 6 ×
          // scale.
          t.font.pointSize = fittedSize * scale;
          t.wordWrap = t.wordWrap || wrapped;
          t.paddingXMM *= scale;
          t.paddingYMM *= scale;
          t.frameWidthMM *= scale;
          s = MakeStyle(t);
        }
        copy.style = s;
      }
      if (item.shape) {
        ShapeRef& s = shapes[item.shape.get()];
        if (!s) {
          ShapeStyle t = *item.shape;
          t.penWidthMM *= scale;
          s = MakeShape(t);
        }
        copy.shape = s;
      }
      to.Items().push_back(std::move(copy));
    }
  }
  return out;
}

}  // namespace lwb::report
