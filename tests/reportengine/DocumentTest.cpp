// Documents: pages, joining, deleting, the text dump; text measuring with the real font.
#include "TestSupport.h"

namespace lwb::report::test {
namespace {

using DocumentTest = ReportTest;

// One Letter portrait page per name, each holding a single text with that name, so FirstText can
// tell the pages apart after they are moved.
Document PagesNamed(std::initializer_list<const char*> names) {
  Document d;
  for (const char* n : names)
    d.AddPage(PageSetup::Letter(false)).AddText({10, 10, 50, 5}, QString::fromLatin1(n), TextStyle{});
  return d;
}

QString FirstText(const Document& d, int page) {
  return d.PageAt(page).Texts().at(0);
}

TEST_F(DocumentTest, AppendDeleteAndCountPagesLikeThePrintDriverJoinsReports) {
  Document combined = PagesNamed({"empty"});
  Document volume = PagesNamed({"v1", "v2"});
  Document weekly = PagesNamed({"w1"});
  combined.AppendPages(volume);
  // The moved-from document is left with no pages, while the one copied in keeps its two: 1 + 2 +
  // 1 gives four pages in the order empty, v1, v2, w1.
  combined.AppendPages(std::move(weekly));
  EXPECT_EQ(weekly.PageCount(), 0);
  EXPECT_EQ(volume.PageCount(), 2);  // copied, not taken
  ASSERT_EQ(combined.PageCount(), 4);
  // Deleting page 0 shifts the rest down, so v1 becomes page 0 and w1 page 2.
  EXPECT_TRUE(combined.DeletePage(0));
  ASSERT_EQ(combined.PageCount(), 3);
  EXPECT_EQ(FirstText(combined, 0), "v1");
  EXPECT_EQ(FirstText(combined, 2), "w1");
  // Both -1 and 3, which equals the page count, are out of range, so the call returns false and
  // the count stays 3.
  for (int bad : {-1, 3}) EXPECT_FALSE(combined.DeletePage(bad)) << bad;
  EXPECT_EQ(combined.PageCount(), 3);
  // Each of the three pages is added once, 3 + 3 = 6, and the last page is again w1.
  combined.AppendPages(combined);  // joining a document to itself doubles it
  EXPECT_EQ(combined.PageCount(), 6);
  EXPECT_EQ(FirstText(combined, 5), "w1");
}

TEST_F(DocumentTest, PageSizesTurnWithTheOrientation) {
  // The margins are read as left, top, right, bottom: the content starts at (5, 7) and is 215.9 -
  // (5 + 4) wide and 279.4 - (7 + 6) high.
  const PageSetup portrait = PageSetup::Letter(false, MarginsMM{5, 7, 4, 6});
  EXPECT_DOUBLE_EQ(portrait.WidthMM(), 215.9);
  EXPECT_DOUBLE_EQ(portrait.HeightMM(), 279.4);
  const RectMM c = portrait.ContentRect();
  EXPECT_DOUBLE_EQ(c.x, 5);
  EXPECT_DOUBLE_EQ(c.y, 7);
  EXPECT_NEAR(c.w, 215.9 - 9, 1e-9);
  EXPECT_NEAR(c.h, 279.4 - 13, 1e-9);
  const PageSetup landscape = PageSetup::Letter(true);
  EXPECT_DOUBLE_EQ(landscape.WidthMM(), 279.4);
  EXPECT_DOUBLE_EQ(landscape.HeightMM(), 215.9);
}

TEST_F(DocumentTest, TextDumpListsEveryItemWithItsPlace) {
  Document d;
  Page& p = d.AddPage(PageSetup::Letter(true));
  TextStyle bold;
  bold.font.bold = true;
  bold.align = Qt::AlignRight | Qt::AlignVCenter;
  p.AddText({10, 12.5, 50, 8}, QStringLiteral("Say \"hi\"\r\nnext"), bold);
  p.AddLine(10, 20, 200, 20, 0.3);
  ShapeStyle fill;
  fill.fill = QColor(0xe0, 0xe0, 0xe0);
  fill.frameSides = kLeft | kBottom;
  p.AddBox({1, 2, 3, 4}, fill);
  // Each item gets one line: rects to two decimals, the default Arial 8, alignment flags joined
  // with '|', the text quoted with quotes, CR and LF escaped, the fill as hex and the framed sides
  // as letters with a 0.20 frame width that the style never set.
  EXPECT_EQ(TextDump(d),
            "page 1 of 1: 279.4 x 215.9 mm landscape\n"
            "text 10.00 12.50 50.00 8.00 Arial 8 bold right|vcenter: \"Say \\\"hi\\\"\\r\\nnext\"\n"
            "line 10.00 20.00 200.00 20.00 0.30\n"
            "box 1.00 2.00 3.00 4.00 fill #e0e0e0 frame LB 0.20\n");
  // Without geometry the dump keeps only the page line and the texts, leaving out lines and boxes.
  EXPECT_EQ(TextDump(d, false),
            "page 1 of 1: 279.4 x 215.9 mm landscape\n"
            "text: \"Say \\\"hi\\\"\\r\\nnext\"\n");
}

TEST_F(DocumentTest, ArialIsMeasuredWithTheLiberationSansMetrics) {
  Font arial;
  arial.pointSize = 10;
  Font liberation = arial;
  liberation.family = QStringLiteral("Liberation Sans");
  // The default family is Arial, and ToQFont swaps it for Liberation Sans, so both measure the
  // same.
  EXPECT_EQ(ToQFont(arial).family(), "Liberation Sans");
  const QString text = QStringLiteral("Daily Vehicle Volume Report");
  const double w = TextMeasure::WidthMM(arial, text);
  EXPECT_DOUBLE_EQ(w, TextMeasure::WidthMM(liberation, text));
  // Arial's figures are 1139/2048 em wide: ten of them at 10 pt (3.5278 mm per em) make 19.62 mm.
  EXPECT_NEAR(TextMeasure::WidthMM(arial, QStringLiteral("0123456789")), 10 * 1139.0 / 2048 * 25.4 * 10 / 72,
              0.01);
  Font bold = arial;
  bold.bold = true;
  EXPECT_GT(TextMeasure::WidthMM(bold, text), w);
  Font big = arial;
  big.pointSize = 20;
  // Doubling the point size doubles the width, within 0.05 mm.
  EXPECT_NEAR(TextMeasure::WidthMM(big, text), 2 * w, 0.05);
  // Lines: explicit breaks always, blanks only with word wrap; the widest line counts.
  EXPECT_NEAR(TextMeasure::WidthMM(arial, QStringLiteral("Lane 1\r\nVolume")),
              TextMeasure::WidthMM(arial, QStringLiteral("Volume")), 1e-9);
  // With wrapping off, \n and \r\n still break, each counting as a single break: three lines.
  EXPECT_EQ(TextMeasure::Lines(arial, QStringLiteral("a\nb\r\nc"), 100, false), QStringList({"a", "b", "c"}));
  // The wider half's width is just enough to break once at the middle blank; 0.01 mm less pushes a
  // half onto two lines, giving 3.
  const double half = std::max(TextMeasure::WidthMM(arial, QStringLiteral("Daily Vehicle")),
                               TextMeasure::WidthMM(arial, QStringLiteral("Volume Report")));
  EXPECT_EQ(TextMeasure::Lines(arial, text, half, true), QStringList({"Daily Vehicle", "Volume Report"}));
  EXPECT_EQ(TextMeasure::Lines(arial, text, half - 0.01, true).size(), 3);
  // Without word wrap blanks never break, so the over-wide text stays one line.
  EXPECT_EQ(TextMeasure::Lines(arial, text, half, false), QStringList({text}));
  // A word with no blanks wider than the limit is cut between letters: at three letters' width,
  // ten letters make four pieces that join back to the word.
  const QStringList pieces =
      TextMeasure::Lines(arial, QStringLiteral("ABCDEFGHIJ"), TextMeasure::WidthMM(arial, "ABC"), true);
  EXPECT_EQ(pieces.join(QString()), "ABCDEFGHIJ");
  EXPECT_EQ(pieces.size(), 4);
  TextStyle style;
  style.font = arial;
  style.wordWrap = true;
  const double one = TextMeasure::ItemHeightMM(style, QStringLiteral("x"), 100);
  // The width allowed is half plus the padding on both sides, so the text wraps to two lines, and
  // each extra line adds exactly one LineHeightMM to the item height.
  EXPECT_NEAR(TextMeasure::ItemHeightMM(style, text, half + 2 * style.paddingXMM) - one,
              TextMeasure::LineHeightMM(arial), 1e-9);
}

}  // namespace
}  // namespace lwb::report::test
