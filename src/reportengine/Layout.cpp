/*
 * Lays reports out onto pages. Band collects items relative to its own top-left corner. CrossTab
 * holds a grid of texts with headers, column groups and style indices. ReportBuilder places bands
 * and tables in order down the body of the pages it appends to a Document. The builder keeps a
 * cursor between bodyTop_ and bodyBottom_, starts a page only on first use, copies the header and
 * footer bands onto every new page, and splits tables into pieces across pages by rows and by
 * columns. Finish comes after all content, because it fills the page number and page count over
 * the pages this builder made.
 */
#include "reportengine/Layout.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "reportengine/TextMeasure.h"

namespace lwb::report {

// ---- Band ----

Item& Band::AddText(const RectMM& rect, const QString& text, StyleRef style) {
  return AppendText(items, rect, text, std::move(style));
}

Item& Band::AddText(const RectMM& rect, const QString& text, const TextStyle& style) {
  return AddText(rect, text, MakeStyle(style));
}

// Grows the height to what the text needs at the given width, but never shrinks it below the
// rectangle's own height.
Item& Band::AddStretchText(const RectMM& rect, const QString& text, const TextStyle& style) {
  RectMM r = rect;
  r.h = std::max(r.h, TextMeasure::ItemHeightMM(style, text, r.w));
  return AddText(r, text, style);
}

Item& Band::AddLine(double x1, double y1, double x2, double y2, double penWidthMM) {
  ShapeStyle s;
  s.penWidthMM = penWidthMM;
  return AppendLine(items, x1, y1, x2, y2, MakeShape(s));
}

Item& Band::AddBox(const RectMM& rect, const ShapeStyle& shape) {
  return AppendBox(items, rect, MakeShape(shape));
}

Item& Band::AddFrame(const RectMM& rect, double penWidthMM, uint8_t sides) {
  ShapeStyle s;
  s.penWidthMM = penWidthMM;
  s.frameSides = sides;
  return AddBox(rect, s);
}

// A band is as tall as its height field or its lowest item edge, whichever is greater. Taking both
// y and Bottom covers lines drawn upwards.
double Band::Height() const {
  double h = height;
  for (const Item& item : items) h = std::max(h, std::max(item.rect.y, item.rect.Bottom()));
  return h;
}

// ---- CrossTab ----

CrossTab::CrossTab(int rows, int columns) {
  cellStyle.align = Qt::AlignRight | Qt::AlignVCenter;
  rowHeaderStyle.align = Qt::AlignHCenter | Qt::AlignVCenter;
  rowHeaderStyle.font.bold = true;
  columnHeaderStyle.align = Qt::AlignHCenter | Qt::AlignVCenter;
  columnHeaderStyle.font.bold = true;
  groupHeaderStyle = columnHeaderStyle;
  cornerStyle = columnHeaderStyle;
  Resize(rows, columns);
}

// Resize resets the cells, the per-cell style numbers, the headers and the groups, so calling it
// after filling the table discards all content. The part styles set in the constructor are kept.
void CrossTab::Resize(int rows, int columns) {
  if (rows < 0 || columns < 0) throw std::invalid_argument("CrossTab: negative size");
  rows_ = rows;
  columns_ = columns;
  // Cells are stored row by row: cell (r, c) sits at r × columns + c, so in a 3 x 4 table cell (2,
  // 1) is index 9.
  const size_t n = static_cast<size_t>(rows) * static_cast<size_t>(columns);
  cells_.assign(n, QString());
  // Style number 0 means the table's own default style for that part.
  cellStyles_.assign(n, 0);
  rowHeaders_.assign(static_cast<size_t>(rows), QString());
  rowHeaderStyles_.assign(static_cast<size_t>(rows), 0);
  columnHeaders_.assign(static_cast<size_t>(columns), QString());
  columnHeaderStyles_.assign(static_cast<size_t>(columns), 0);
  groups_.clear();
}

void CrossTab::SetCell(int row, int column, const QString& text) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
    throw std::out_of_range("CrossTab::SetCell");
  cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)] = text;
}

const QString& CrossTab::Cell(int row, int column) const {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_) throw std::out_of_range("CrossTab::Cell");
  return cells_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)];
}

void CrossTab::SetRowHeader(int row, const QString& text) {
  rowHeaders_.at(static_cast<size_t>(row)) = text;
}
void CrossTab::SetColumnHeader(int column, const QString& text) {
  columnHeaders_.at(static_cast<size_t>(column)) = text;
}

void CrossTab::AddColumnGroup(int firstColumn, int columnCount, const QString& text) {
  if (firstColumn < 0 || columnCount < 1 || firstColumn + columnCount > columns_) {
    throw std::out_of_range("CrossTab::AddColumnGroup");
  }
  // Groups stay sorted by their first column. The check above only bounds each group to the column
  // range; it does not compare groups with one another.
  groups_.push_back(HeaderGroup{firstColumn, columnCount, text});
  std::sort(groups_.begin(), groups_.end(),
            [](const HeaderGroup& a, const HeaderGroup& b) { return a.firstColumn < b.firstColumn; });
}

// Extra styles are numbered from 1 upwards, since 0 stands for the default. The cap of 255 keeps
// every number within the uint8_t slots.
int CrossTab::AddStyle(const TextStyle& style) {
  if (extraStyles_.size() >= 255) throw std::length_error("CrossTab: too many styles");
  extraStyles_.push_back(style);
  return static_cast<int>(extraStyles_.size());
}

void CrossTab::SetCellStyle(int row, int column, int style) {
  if (row < 0 || row >= rows_ || column < 0 || column >= columns_)
    throw std::out_of_range("CrossTab::SetCellStyle");
  // A number beyond the extra styles is stored as given and falls back to the default when it is
  // resolved (ResolvedStyles::Ref).
  cellStyles_[static_cast<size_t>(row) * static_cast<size_t>(columns_) + static_cast<size_t>(column)] =
      static_cast<uint8_t>(style);
}

void CrossTab::SetRowStyle(int row, int style) {
  for (int c = 0; c < columns_; ++c) SetCellStyle(row, c, style);
}

void CrossTab::SetColumnStyle(int column, int style) {
  for (int r = 0; r < rows_; ++r) SetCellStyle(r, column, style);
}

void CrossTab::SetRowHeaderStyle(int row, int style) {
  rowHeaderStyles_.at(static_cast<size_t>(row)) = static_cast<uint8_t>(style);
}

void CrossTab::SetColumnHeaderStyle(int column, int style) {
  columnHeaderStyles_.at(static_cast<size_t>(column)) = static_cast<uint8_t>(style);
}

// ---- ReportBuilder ----

ReportBuilder::ReportBuilder(Document& document, const PageSetup& setup)
    : document_(document), setup_(setup), firstPage_(document.PageCount()) {}

Page& ReportBuilder::CurrentPage() {
  EnsurePage();
  return document_.PageAt(document_.PageCount() - 1);
}

void ReportBuilder::EnsurePage() {
  if (!started_) NewPage();
}

// firstPage_ is fixed at the first page this builder adds, so pages already in the document are
// left out of page numbering.
Page& ReportBuilder::NewPage() {
  if (!started_) {
    firstPage_ = document_.PageCount();
    started_ = true;
  }
  Page& page = document_.AddPage(setup_);
  const RectMM content = setup_.ContentRect();
  // A header or footer band with no items and no positive height takes no space; otherwise its
  // Height() is reserved on every page.
  const double headerH = header_.items.empty() && header_.height <= 0 ? 0 : header_.Height();
  const double footerH = footer_.items.empty() && footer_.height <= 0 ? 0 : footer_.Height();
  bodyTop_ = content.y + headerH;
  bodyBottom_ = content.Bottom() - footerH;
  // If header and footer together exceed the printable area, the body collapses to zero height
  // instead of going negative.
  if (bodyBottom_ < bodyTop_) bodyBottom_ = bodyTop_;
  // Header and footer are copied onto each page as it is created, so a band changed later only
  // appears on pages created after the change.
  Place(header_.items, content.x, content.y);
  Place(footer_.items, content.x, content.Bottom() - footerH);
  (void)page;
  cursorY_ = bodyTop_;
  pageUsed_ = false;
  return document_.PageAt(document_.PageCount() - 1);
}

// Avoids blank pages: a new page starts only when something has been added since the current one
// began.
void ReportBuilder::NewPageIfUsed() {
  if (!started_ || pageUsed_) NewPage();
}

// Copies each item shifted by (x, y) onto the last page, turning band-relative positions into page
// positions.
void ReportBuilder::Place(const std::vector<Item>& items, double x, double y) {
  if (items.empty()) return;
  Page& page = document_.PageAt(document_.PageCount() - 1);
  for (const Item& item : items) {
    Item& placed = page.Items().emplace_back(item);
    placed.rect.x += x;
    placed.rect.y += y;
  }
}

void ReportBuilder::AddBand(const Band& band, double keepWithNextMM) {
  EnsurePage();
  const double h = band.Height();
  // A band moves on only when the page already holds something. On a fresh page it is placed even
  // if it is too tall, so an oversized band cannot start pages endlessly. Negative keep-with-next
  // counts as 0, and 1e-6 absorbs rounding. For example, cursor 250 + band 8 + keep 5 = 263 >
  // bottom 260 starts a new page.
  if (cursorY_ + h + std::max(0.0, keepWithNextMM) > bodyBottom_ + 1e-6 && pageUsed_) NewPage();
  Place(band.items, setup_.ContentRect().x, cursorY_);
  cursorY_ += h;
  pageUsed_ = true;
}

void ReportBuilder::AddSpace(double mm) {
  EnsurePage();
  // Space is clamped at the body bottom, never starts a page by itself, and leaves pageUsed_
  // unchanged.
  cursorY_ = std::min(cursorY_ + mm, bodyBottom_);
}

namespace {

// Turns a part's default style and the table's extra styles into shared pointers indexed like the
// style numbers, so all cells with one style share one StyleRef on the page.
struct ResolvedStyles {
  std::vector<StyleRef> refs;  // index 0 = default, then the table's extra styles
  std::vector<const TextStyle*> plain;
  ResolvedStyles(const TextStyle& base, const std::vector<TextStyle>& extra) {
    refs.push_back(MakeStyle(base));
    for (const TextStyle& s : extra) refs.push_back(MakeStyle(s));
    for (const StyleRef& r : refs) plain.push_back(r.get());
  }
  const StyleRef& Ref(uint8_t i) const { return i < refs.size() ? refs[i] : refs[0]; }
  const TextStyle& Style(uint8_t i) const { return *Ref(i); }
};

bool HasLineBreak(const QString& s) {
  for (QChar c : s) {
    if (c == u'\n' || c == u'\r') return true;
  }
  return false;
}

// Height of a text in a cell of the given width, using the one-line height when nothing can wrap.
double CellHeight(const TextStyle& style, const QString& text, double width, double oneLine) {
  if (text.isEmpty()) return oneLine;
  // The costly wrapped height is measured only when the text has its own breaks, or when it wraps
  // and is wider than the room inside the padding. For example, a 30 mm cell with 0.5 mm padding
  // leaves 29 mm.
  if (!HasLineBreak(text) &&
      (!style.wordWrap || TextMeasure::WidthMM(style.font, text) <= width - 2 * style.paddingXMM)) {
    return oneLine;
  }
  return TextMeasure::ItemHeightMM(style, text, width);
}

}  // namespace

// Measures column widths, row-header width, header heights and row heights. It then splits the
// columns into chunks that fit the page width and places pieces page by page. Each returned
// TablePiece records the page, row range, column range and rectangle of one piece.
std::vector<TablePiece> ReportBuilder::AddTable(const CrossTab& t, double xOffsetMM) {
  EnsurePage();
  const int rows = t.Rows();
  const int cols = t.Columns();
  ResolvedStyles cellS(t.cellStyle, t.ExtraStyles());
  ResolvedStyles rowS(t.rowHeaderStyle, t.ExtraStyles());
  ResolvedStyles colS(t.columnHeaderStyle, t.ExtraStyles());
  const StyleRef groupStyle = MakeStyle(t.groupHeaderStyle);
  const StyleRef cornerStyle = MakeStyle(t.cornerStyle);
  const bool hasGroups = t.showColumnHeaders && !t.ColumnGroups().empty();

  // Column widths.
  std::vector<double> colW(static_cast<size_t>(cols), t.columnWidthMM);
  // A positive columnWidthMM fixes every column. Otherwise each column is as wide as its widest
  // header or non-empty cell, and at least minColumnWidthMM.
  if (t.columnWidthMM <= 0) {
    for (int c = 0; c < cols; ++c) {
      double w = t.minColumnWidthMM;
      if (t.showColumnHeaders) {
        const TextStyle& hs = colS.Style(t.ColumnHeaderStyleIndex(c));
        w = std::max(w, TextMeasure::ItemWidthMM(hs, t.ColumnHeader(c)));
      }
      for (int r = 0; r < rows; ++r) {
        const QString& text = t.Cell(r, c);
        if (text.isEmpty()) continue;
        w = std::max(w, TextMeasure::ItemWidthMM(cellS.Style(t.CellStyleIndex(r, c)), text));
      }
      colW[static_cast<size_t>(c)] = w;
    }
    if (hasGroups) {
      // A group header wider than its columns widens them evenly.
      for (const HeaderGroup& g : t.ColumnGroups()) {
        double sum = 0;
        for (int c = g.firstColumn; c < g.firstColumn + g.columnCount; ++c)
          sum += colW[static_cast<size_t>(c)];
        const double need = TextMeasure::ItemWidthMM(t.groupHeaderStyle, g.text);
        // Example: a 40 mm group header over two 15 mm columns adds (40 − 30) / 2 = 5 mm to each
        // column.
        if (need > sum) {
          for (int c = g.firstColumn; c < g.firstColumn + g.columnCount; ++c) {
            colW[static_cast<size_t>(c)] += (need - sum) / g.columnCount;
          }
        }
      }
    }
  }
  // Equal widths take the widest column after any group widening.
  if (t.equalColumnWidths && cols > 0) {
    const double w = *std::max_element(colW.begin(), colW.end());
    std::fill(colW.begin(), colW.end(), w);
  }
  double rowHeaderW = 0;
  if (t.showRowHeaders) {
    rowHeaderW = t.rowHeaderWidthMM;
    if (rowHeaderW <= 0) {
      // The corner sits above the row headers, so its width only counts when column headers are
      // shown.
      if (t.showColumnHeaders) rowHeaderW = TextMeasure::ItemWidthMM(t.cornerStyle, t.corner);
      for (int r = 0; r < rows; ++r) {
        rowHeaderW = std::max(rowHeaderW,
                              TextMeasure::ItemWidthMM(rowS.Style(t.RowHeaderStyleIndex(r)), t.RowHeader(r)));
      }
    }
  }

  // Header heights.
  double groupH = 0;
  double leafH = 0;
  if (t.showColumnHeaders) {
    // Measuring an empty text gives the style's one-line height, which is the floor for the header
    // row.
    const double oneLine = TextMeasure::ItemHeightMM(t.columnHeaderStyle, QString(), 100);
    leafH = std::max(t.headerRowHeightMM, oneLine);
    for (int c = 0; c < cols; ++c) {
      const TextStyle& hs = colS.Style(t.ColumnHeaderStyleIndex(c));
      leafH = std::max(leafH, CellHeight(hs, t.ColumnHeader(c), colW[static_cast<size_t>(c)], oneLine));
    }
    if (hasGroups) {
      groupH = std::max(t.headerRowHeightMM, TextMeasure::ItemHeightMM(t.groupHeaderStyle, QString(), 100));
      for (const HeaderGroup& g : t.ColumnGroups()) {
        double w = 0;
        for (int c = g.firstColumn; c < g.firstColumn + g.columnCount; ++c) w += colW[static_cast<size_t>(c)];
        groupH = std::max(groupH, TextMeasure::ItemHeightMM(t.groupHeaderStyle, g.text, w));
      }
    }
    if (t.showRowHeaders) {
      const double cornerH = TextMeasure::ItemHeightMM(t.cornerStyle, t.corner, rowHeaderW);
      // A corner taller than both header rows stretches only the lower row, so the group row keeps
      // its measured height.
      if (cornerH > groupH + leafH) leafH = cornerH - groupH;
    }
  }
  const double headerH = groupH + leafH;

  // Row heights.
  std::vector<double> rowH(static_cast<size_t>(rows));
  {
    std::vector<double> oneLineCell;
    for (const StyleRef& s : cellS.refs) {
      oneLineCell.push_back(std::max(t.rowHeightMM, TextMeasure::ItemHeightMM(*s, QString(), 100)));
    }
    std::vector<double> oneLineRow;
    for (const StyleRef& s : rowS.refs) {
      oneLineRow.push_back(std::max(t.rowHeightMM, TextMeasure::ItemHeightMM(*s, QString(), 100)));
    }
    for (int r = 0; r < rows; ++r) {
      double h = t.rowHeightMM;
      if (t.showRowHeaders) {
        // Style numbers past the extra styles use the default, the same rule ResolvedStyles::Ref
        // applies.
        const uint8_t si = t.RowHeaderStyleIndex(r) < rowS.refs.size() ? t.RowHeaderStyleIndex(r) : 0;
        h = std::max(h, CellHeight(*rowS.refs[si], t.RowHeader(r), rowHeaderW, oneLineRow[si]));
      }
      for (int c = 0; c < cols; ++c) {
        const uint8_t si = t.CellStyleIndex(r, c) < cellS.refs.size() ? t.CellStyleIndex(r, c) : 0;
        h = std::max(
            h, CellHeight(*cellS.refs[si], t.Cell(r, c), colW[static_cast<size_t>(c)], oneLineCell[si]));
      }
      rowH[static_cast<size_t>(r)] = h;
    }
  }

  // Column pieces: as many columns as fit beside the row headers, at least one.
  const RectMM content = setup_.ContentRect();
  const double x0 = content.x + xOffsetMM;
  const double availW = content.Right() - x0 - rowHeaderW;
  std::vector<std::pair<int, int>> colChunks;  // first, count
  for (int c = 0; c < cols;) {
    int n = 0;
    double w = 0;
    // Each piece takes at least one column, even when that column alone is wider than the room, so
    // the loop always advances. For example, room of 100 with widths 40, 40, 30 gives pieces of
    // columns 0–1 and 2.
    while (c + n < cols && (n == 0 || w + colW[static_cast<size_t>(c + n)] <= availW + 1e-6)) {
      w += colW[static_cast<size_t>(c + n)];
      ++n;
    }
    // A column group cut by this break goes whole to the next piece when it fits on one: a group
    // header over part of its columns would be cut to that part's width.
    if (hasGroups && c + n < cols) {
      for (const HeaderGroup& g : t.ColumnGroups()) {
        // Only a group that starts inside the piece (not at its first column) and runs past its
        // end is moved. For example, a piece of columns 0–4 and a fitting group of columns 3–6
        // shrinks the piece to columns 0–2.
        if (g.firstColumn <= c || g.firstColumn >= c + n || g.firstColumn + g.columnCount <= c + n) continue;
        double groupW = 0;
        for (int k = g.firstColumn; k < g.firstColumn + g.columnCount; ++k) groupW += colW[static_cast<size_t>(k)];
        if (groupW <= availW + 1e-6) n = g.firstColumn - c;
      }
    }
    colChunks.emplace_back(c, n);
    c += n;
  }
  // A table without columns still gets one empty chunk, so its row headers and rows are placed.
  if (colChunks.empty()) colChunks.emplace_back(0, 0);

  // One pen object is shared by every grid line of every piece.
  const ShapeRef pen = [&] {
    ShapeStyle s;
    s.penWidthMM = t.gridWidthMM;
    return MakeShape(s);
  }();

  std::vector<TablePiece> pieces;
  // How many rows from `first` fit below y on this page (at least one).
  auto fitRows = [&](int first, double y) {
    int n = 0;
    // Headers repeat on every piece, so their height is counted before any row.
    double h = y + headerH;
    while (first + n < rows && (n == 0 || h + rowH[static_cast<size_t>(first + n)] <= bodyBottom_ + 1e-6)) {
      h += rowH[static_cast<size_t>(first + n)];
      ++n;
    }
    return n;
  };
  auto placePiece = [&](int firstRow, int rowCount, const std::pair<int, int>& chunk) {
    Page& page = document_.PageAt(document_.PageCount() - 1);
    auto& items = page.Items();
    const double y0 = cursorY_;
    const int c0 = chunk.first;
    const int cn = chunk.second;
    // xs holds the cn + 1 column edges, starting right of the row headers. For example, x0 10 with
    // a 20 mm row header and widths 30 and 25 gives 30, 60 and 85.
    std::vector<double> xs(static_cast<size_t>(cn) + 1);
    xs[0] = x0 + rowHeaderW;
    for (int i = 0; i < cn; ++i)
      xs[static_cast<size_t>(i) + 1] = xs[static_cast<size_t>(i)] + colW[static_cast<size_t>(c0 + i)];
    const double right = xs[static_cast<size_t>(cn)];
    double bottom = y0 + headerH;
    for (int r = firstRow; r < firstRow + rowCount; ++r) bottom += rowH[static_cast<size_t>(r)];
    // Reserves roughly one text per cell plus the grid lines, so the vector reallocates less often
    // for big tables.
    items.reserve(items.size() + static_cast<size_t>((rowCount + 2) * (cn + 1) + rowCount + cn + 8));

    auto text = [&](const RectMM& rect, const QString& s, const StyleRef& style) {
      // Empty texts produce no item, but the grid is still drawn around their cells.
      if (s.isEmpty()) return;
      Item& item = items.emplace_back();
      item.kind = ItemKind::Text;
      item.rect = rect;
      item.text = s;
      item.style = style;
    };
    auto line = [&](double ax, double ay, double bx, double by) {
      Item& item = items.emplace_back();
      item.kind = ItemKind::Line;
      item.rect = RectMM{ax, ay, bx - ax, by - ay};
      item.shape = pen;
    };

    // Headers.
    if (t.showColumnHeaders) {
      if (t.showRowHeaders) text(RectMM{x0, y0, rowHeaderW, headerH}, t.corner, cornerStyle);
      if (hasGroups) {
        for (const HeaderGroup& g : t.ColumnGroups()) {
          const int a = std::max(g.firstColumn, c0);
          const int b = std::min(g.firstColumn + g.columnCount, c0 + cn);
          if (a >= b) continue;
          const double gx = xs[static_cast<size_t>(a - c0)];
          // A group cut by a piece break is drawn over only its columns in this piece.
          text(RectMM{gx, y0, xs[static_cast<size_t>(b - c0)] - gx, groupH}, g.text, groupStyle);
        }
      }
      for (int i = 0; i < cn; ++i) {
        const int c = c0 + i;
        text(RectMM{xs[static_cast<size_t>(i)], y0 + groupH, colW[static_cast<size_t>(c)], leafH},
             t.ColumnHeader(c), colS.Ref(t.ColumnHeaderStyleIndex(c)));
      }
    }
    // Rows.
    double y = y0 + headerH;
    for (int r = firstRow; r < firstRow + rowCount; ++r) {
      const double h = rowH[static_cast<size_t>(r)];
      if (t.showRowHeaders)
        text(RectMM{x0, y, rowHeaderW, h}, t.RowHeader(r), rowS.Ref(t.RowHeaderStyleIndex(r)));
      for (int i = 0; i < cn; ++i) {
        const int c = c0 + i;
        text(RectMM{xs[static_cast<size_t>(i)], y, colW[static_cast<size_t>(c)], h}, t.Cell(r, c),
             cellS.Ref(t.CellStyleIndex(r, c)));
      }
      y += h;
    }
    // Grid: long lines rather than a frame per cell.
    if (t.grid) {
      line(x0, y0, right, y0);
      // The line under the group row starts at the first column, leaving the corner cell whole.
      if (hasGroups) line(xs[0], y0 + groupH, right, y0 + groupH);
      double ly = y0 + headerH;
      if (headerH > 0) line(x0, ly, right, ly);
      for (int r = firstRow; r < firstRow + rowCount; ++r) {
        ly += rowH[static_cast<size_t>(r)];
        line(x0, ly, right, ly);
      }
      line(x0, y0, x0, bottom);
      if (t.showRowHeaders) line(xs[0], y0, xs[0], bottom);
      for (int i = 0; i < cn; ++i) {
        const int c = c0 + i;
        // Vertical lines inside a group stop at the group row so the group header spans unbroken.
        // The piece's last edge always runs the full height.
        bool groupEdge = true;
        if (hasGroups && i + 1 < cn) {
          for (const HeaderGroup& g : t.ColumnGroups()) {
            if (c >= g.firstColumn && c + 1 < g.firstColumn + g.columnCount) groupEdge = false;
          }
        }
        line(xs[static_cast<size_t>(i) + 1], groupEdge ? y0 : y0 + groupH, xs[static_cast<size_t>(i) + 1],
             bottom);
      }
    }
    pieces.push_back(TablePiece{document_.PageCount() - 1, firstRow, rowCount, c0, cn,
                                RectMM{x0, y0, right - x0, bottom - y0}});
    // Moves the cursor to the table's bottom so that later bands go under it.
    cursorY_ = bottom;
    pageUsed_ = true;
  };
  // The first piece goes under what is on the page when its headers and a first row fit there.
  auto startFirstPiece = [&] {
    const double firstRowH = rows > 0 ? rowH[0] : 0;
    // Starts a new page only if the page is used and the headers plus the first row would not fit;
    // otherwise the piece goes under existing content.
    if (pageUsed_ && cursorY_ + headerH + firstRowH > bodyBottom_ + 1e-6) NewPage();
  };

  // With downThenAcross, or a single chunk, all rows of one column chunk come before the next
  // chunk. Otherwise each block of rows is printed for every chunk in turn, one page per chunk.
  if (t.downThenAcross || colChunks.size() == 1) {
    for (size_t ci = 0; ci < colChunks.size(); ++ci) {
      if (ci == 0) {
        startFirstPiece();
      } else {
        NewPage();
      }
      int r = 0;
      bool first = true;
      // Using first as well as r < rows places a piece even with zero rows, so an empty table
      // still shows its headers.
      while (first || r < rows) {
        if (!first) NewPage();
        first = false;
        const int n = fitRows(r, cursorY_);
        placePiece(r, n, colChunks[ci]);
        r += n;
      }
    }
  } else {
    int r = 0;
    bool firstBlock = true;
    while (firstBlock || r < rows) {
      if (firstBlock) {
        startFirstPiece();
      } else {
        NewPage();
      }
      firstBlock = false;
      const int n = fitRows(r, cursorY_);
      for (size_t ci = 0; ci < colChunks.size(); ++ci) {
        if (ci > 0) NewPage();
        placePiece(r, n, colChunks[ci]);
      }
      r += n;
    }
  }
  return pieces;
}

PageSetup DesignPaper(const PageSetup& paper, double minContentWidthMM) {
  const double width = paper.ContentRect().w;
  if (width <= 0 || width >= minContentWidthMM - 1e-6) return paper;
  const double enlarge = minContentWidthMM / width;
  PageSetup out = paper;
  out.paperWidthMM *= enlarge;
  out.paperHeightMM *= enlarge;
  out.margins = MarginsMM{paper.margins.left * enlarge, paper.margins.top * enlarge, paper.margins.right * enlarge,
                          paper.margins.bottom * enlarge};
  return out;
}

// Numbers pages from 1 at the first page this builder made and uses PagesBuilt() as the total.
// Texts without '[' are skipped before any replacement.
void ReportBuilder::Finish() {
  if (!started_) return;
  const int total = PagesBuilt();
  const QString totalText = QString::number(total);
  for (int p = firstPage_; p < document_.PageCount(); ++p) {
    const QString number = QString::number(p - firstPage_ + 1);
    for (Item& item : document_.PageAt(p).Items()) {
      if (item.kind != ItemKind::Text || !item.text.contains(QLatin1Char('['))) continue;
      item.text.replace(kPageNumberVariable, number);
      item.text.replace(kPageCountVariable, totalText);
    }
  }
}

}  // namespace lwb::report
