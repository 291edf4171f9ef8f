// Bands with page header and footer, page variables, and the table paginator.
#include <map>
#include <set>

#include "TestSupport.h"

namespace lwb::report::test {
namespace {

using LayoutTest = ReportTest;

std::vector<const Item*> TextsOn(const Page& page) {
  std::vector<const Item*> out;
  for (const Item& i : page.Items()) {
    if (i.kind == ItemKind::Text) out.push_back(&i);
  }
  return out;
}

bool PageHas(const Page& page, const QString& text) {
  for (const Item* i : TextsOn(page)) {
    if (i->text == text) return true;
  }
  return false;
}

TEST_F(LayoutTest, BandsFillPagesUnderHeaderAndAboveFooterWithPageVariables) {
  Document doc;
  doc.AddPage(PageSetup::A4(false)).AddText({0, 0, 10, 10}, QStringLiteral("earlier report"), TextStyle{});
  const PageSetup setup = PageSetup::Letter(false, MarginsMM{5, 5, 5, 5});
  ReportBuilder b(doc, setup);
  Band header(12);
  header.AddText({0, 0, 100, 5}, QStringLiteral("Page [PAGE#] of [TOTALPAGES#]"), TextStyle{});
  Band footer(6);
  footer.AddText({0, 1, 100, 5}, QStringLiteral("Footer [PAGE#]"), TextStyle{});
  b.SetPageHeader(header);
  b.SetPageFooter(footer);
  for (int i = 0; i < 60; ++i) {
    Band band(10);
    band.AddText({0, 0, 50, 10}, QStringLiteral("band %1").arg(i), TextStyle{});
    b.AddBand(band);
  }
  b.Finish();
  // Body: 279.4 - 10 margins - 12 header - 6 footer = 251.4 mm, 25 bands a page.
  ASSERT_EQ(b.PagesBuilt(), 3);
  ASSERT_EQ(doc.PageCount(), 4);
  EXPECT_EQ(b.FirstPageIndex(), 1);
  int bands = 0;
  for (int p = 1; p < 4; ++p) {
    const Page& page = doc.PageAt(p);
    EXPECT_EQ(page.Setup(), setup);
    EXPECT_TRUE(PageHas(page, QStringLiteral("Page %1 of 3").arg(p))) << p;
    EXPECT_TRUE(PageHas(page, QStringLiteral("Footer %1").arg(p))) << p;
    for (const Item* i : TextsOn(page)) {
      if (!i->text.startsWith(QLatin1String("band"))) continue;
      ++bands;
      EXPECT_GE(i->rect.y, 5 + 12 - 1e-9);
      EXPECT_LE(i->rect.Bottom(), 279.4 - 5 - 6 + 1e-9);
    }
  }
  EXPECT_EQ(bands, 60);
  EXPECT_TRUE(PageHas(doc.PageAt(3), QStringLiteral("band 59")));
  EXPECT_TRUE(PageHas(doc.PageAt(0), QStringLiteral("earlier report")));  // other pages untouched

  // A group that starts a new page does so only when something is on the current one.
  Document d2;
  ReportBuilder g(d2, setup);
  g.NewPageIfUsed();
  g.NewPageIfUsed();
  EXPECT_EQ(d2.PageCount(), 1);
  g.AddBand(Band(5));
  g.NewPageIfUsed();
  EXPECT_EQ(d2.PageCount(), 2);
  // A group header keeps with what follows it.
  g.AddBand(Band(250));  // 19.4 mm left: room for the header, not for what must follow it
  g.AddBand(Band(8), 15);
  EXPECT_EQ(d2.PageCount(), 3);
  EXPECT_NEAR(g.CursorY(), 5 + 8, 1e-9);
  g.AddBand(Band(240));  // 21.4 mm left: the header and 10 mm more fit
  g.AddBand(Band(8), 10);
  EXPECT_EQ(d2.PageCount(), 3);
}

TEST_F(LayoutTest, StretchTextGrowsItsBand) {
  TextStyle wrap;
  wrap.wordWrap = true;
  Band band(4);
  const Item& item =
      band.AddStretchText({0, 1, 20, 4}, QStringLiteral("one two three four five six seven eight"), wrap);
  EXPECT_GT(item.rect.h, 3 * TextMeasure::LineHeightMM(wrap.font));
  EXPECT_DOUBLE_EQ(band.Height(), 1 + item.rect.h);
}

// Where every cell, row header and column header of a numbered table went.
struct Census {
  std::map<QString, int> count;  // text -> times placed
  std::map<QString, std::set<int>> pages;
};

Census Count(const Document& doc) {
  Census c;
  for (int p = 0; p < doc.PageCount(); ++p) {
    for (const Item* i : TextsOn(doc.PageAt(p))) {
      ++c.count[i->text];
      c.pages[i->text].insert(p);
    }
  }
  return c;
}

TEST_F(LayoutTest, TableBreaksRowsAndColumnsWithHeadersOnEveryPieceAndNoCellLostOrDoubled) {
  const int rows = 300, cols = 40;
  for (bool downThenAcross : {true, false}) {
    SCOPED_TRACE(downThenAcross);
    Document doc;
    ReportBuilder b(doc, PageSetup::Letter(false));
    Band title(20);
    title.AddText({0, 0, 100, 8}, QStringLiteral("Title"), TextStyle{});
    b.AddBand(title);
    CrossTab t = NumberedTable(rows, cols);
    t.downThenAcross = downThenAcross;
    const std::vector<TablePiece> pieces = b.AddTable(t);
    Band after(5);
    after.AddText({0, 0, 50, 5}, QStringLiteral("after"), TextStyle{});
    b.AddBand(after);
    b.Finish();

    // Pieces cover the table exactly once.
    std::vector<int> covered(static_cast<size_t>(rows * cols), 0);
    for (const TablePiece& piece : pieces) {
      for (int r = piece.firstRow; r < piece.firstRow + piece.rowCount; ++r) {
        for (int c = piece.firstColumn; c < piece.firstColumn + piece.columnCount; ++c)
          ++covered[static_cast<size_t>(r * cols + c)];
      }
      const RectMM content = doc.PageAt(piece.page).Setup().ContentRect();
      EXPECT_GE(piece.rect.x, content.x - 1e-9);
      EXPECT_LE(piece.rect.Right(), content.Right() + 1e-9);
      EXPECT_LE(piece.rect.Bottom(), content.Bottom() + 1e-9);
      const Page& page = doc.PageAt(piece.page);
      // Headers repeat on every piece: the corner, its columns' headers, its rows' headers.
      EXPECT_TRUE(PageHas(page, QStringLiteral("Start\nTime")));
      for (int c = piece.firstColumn; c < piece.firstColumn + piece.columnCount; ++c) {
        EXPECT_TRUE(PageHas(page, QStringLiteral("H%1").arg(c))) << c;
      }
      EXPECT_TRUE(PageHas(page, QStringLiteral("R%1").arg(piece.firstRow)));
      EXPECT_TRUE(PageHas(page, QStringLiteral("R%1").arg(piece.firstRow + piece.rowCount - 1)));
    }
    EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int n) { return n == 1; }));
    const Census census = Count(doc);
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < cols; ++c) ASSERT_EQ(census.count.at(QStringLiteral("r%1c%2").arg(r).arg(c)), 1);
    }
    EXPECT_GT(pieces.size(), 10u);
    EXPECT_EQ(pieces.front().page, 0);  // the first piece starts under the title
    EXPECT_NEAR(pieces.front().rect.y, 10 + 20, 1e-9);
    EXPECT_EQ(static_cast<int>(pieces.size()), doc.PageCount());
    // The band after the table follows its last piece on the same page.
    EXPECT_EQ(*census.pages.at(QStringLiteral("after")).begin(), pieces.back().page);
    if (downThenAcross) {
      EXPECT_EQ(pieces[1].firstColumn, 0);
      EXPECT_EQ(pieces[1].firstRow, pieces[0].rowCount);
    } else {
      EXPECT_EQ(pieces[1].firstRow, 0);
      EXPECT_EQ(pieces[1].firstColumn, pieces[0].columnCount);
    }
  }
}

TEST_F(LayoutTest, TwoHeaderLevelsEqualWidthsAndStyles) {
  Document doc;
  ReportBuilder b(doc, PageSetup::Letter(true));
  CrossTab t = NumberedTable(10, 21);  // 7 days of 3 lanes
  for (int d = 0; d < 7; ++d) t.AddColumnGroup(d * 3, 3, QStringLiteral("Day %1").arg(d));
  t.SetColumnHeader(20, QStringLiteral("a much wider header"));
  t.equalColumnWidths = true;
  t.rowHeaderWidthMM = 20;
  TextStyle bold = t.cellStyle;
  bold.font.bold = true;
  const int boldIndex = t.AddStyle(bold);
  t.SetRowStyle(9, boldIndex);
  t.SetColumnStyle(2, boldIndex);
  t.SetCell(4, 4, QStringLiteral("two\nlines"));
  const auto pieces = b.AddTable(t);
  ASSERT_GE(pieces.size(), 2u);  // equal wide columns do not fit on one page
  std::set<long> widths;
  std::map<int, double> rowHeights;
  for (int p = 0; p < doc.PageCount(); ++p) {
    for (const Item* i : TextsOn(doc.PageAt(p))) {
      if (!i->text.startsWith(QLatin1Char('r'))) continue;
      widths.insert(std::lround(i->rect.w * 1000));
      const int r = i->text.mid(1).section(QLatin1Char('c'), 0, 0).toInt();
      const int c = i->text.section(QLatin1Char('c'), 1).toInt();
      EXPECT_EQ(i->style->font.bold, r == 9 || c == 2) << i->text.toStdString();
      rowHeights[r] = i->rect.h;
    }
  }
  EXPECT_EQ(widths.size(), 1u);
  EXPECT_GT(rowHeights[4], rowHeights[3] + TextMeasure::LineHeightMM(t.cellStyle.font) - 1e-9);
  // The column breaks fall between days: a day that fits on a page keeps its columns together under
  // one header (a header over part of its day would be cut to that part's width).
  const Census census = Count(doc);
  for (int d = 0; d < 7; ++d) EXPECT_EQ(census.pages.at(QStringLiteral("Day %1").arg(d)).size(), 1u) << d;
  for (const TablePiece& piece : pieces) {
    EXPECT_EQ(piece.firstColumn % 3, 0) << piece.firstColumn;
    EXPECT_EQ((piece.firstColumn + piece.columnCount) % 3, 0) << piece.columnCount;
  }

  // A day wider than a page is split where the page ends and heads its columns on both pages.
  Document wide;
  ReportBuilder w(wide, PageSetup::Letter(true));
  CrossTab t2 = NumberedTable(3, 12);
  t2.AddColumnGroup(0, 2, QStringLiteral("Narrow"));
  t2.AddColumnGroup(2, 10, QStringLiteral("Wide"));
  t2.columnWidthMM = 30;
  t2.rowHeaderWidthMM = 20;
  const auto widePieces = w.AddTable(t2);
  ASSERT_GE(widePieces.size(), 2u);
  EXPECT_EQ(widePieces[0].columnCount, 7);  // the wide day starts beside the narrow one
  EXPECT_EQ(Count(wide).pages.at(QStringLiteral("Wide")).size(), widePieces.size());
}

TEST_F(LayoutTest, TableThatDoesNotFitUnderABandStartsANewPageAndEmptyTableShowsHeaders) {
  Document doc;
  ReportBuilder b(doc, PageSetup::Letter(false));
  b.AddBand(Band(255));  // leaves 4.4 mm of the 259.4 mm body
  CrossTab empty = NumberedTable(0, 3);
  CrossTab t = NumberedTable(2, 3);
  const auto pieces = b.AddTable(t);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].page, 1);
  const auto emptyPieces = b.AddTable(empty);
  ASSERT_EQ(emptyPieces.size(), 1u);
  EXPECT_EQ(emptyPieces[0].rowCount, 0);
  EXPECT_TRUE(PageHas(doc.PageAt(1), QStringLiteral("H2")));
}

}  // namespace
}  // namespace lwb::report::test
