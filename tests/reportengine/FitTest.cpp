// Texts fitted to their boxes: set smaller, broken at blanks or elided, decided once and drawn the same
// everywhere.
#include "TestSupport.h"

namespace lwb::report::test {
namespace {

using FitTest = ReportTest;

// All other style fields keep their defaults; alignment defaults to left and top.
TextStyle Sized(double points, int align = Qt::AlignLeft | Qt::AlignTop) {
  TextStyle s;
  s.font.pointSize = points;
  s.align = align;
  return s;
}

// Every line of the fitted text inside the box, as the renderer places it.
bool LinesInside(const TextStyle& style, const RectMM& r, const TextMeasure::FittedText& fit, const QString& text) {
  // FontOf gives the style's font at the fitted size, the one the renderer draws with.
  const Font font = fit.FontOf(style);
  const QStringList lines = TextMeasure::FittedLines(fit, text);
  for (const QString& line : lines)
    if (TextMeasure::WidthMM(font, line) > r.w - style.paddingXMM + 0.01) return false;
  TextStyle bare;
  bare.font = font;
  bare.paddingYMM = 0;
  // The first line's height is ItemHeightMM of an empty text with no vertical padding, and each
  // further line adds one LineHeightMM, so three lines are one item height plus two line heights.
  const double block = (lines.size() - 1) * TextMeasure::LineHeightMM(font) + TextMeasure::ItemHeightMM(bare, QString(), 100);
  return block <= r.h - style.paddingYMM + 0.01;
}

TEST_F(FitTest, ATextThatDoesNotFitIsSetSmallerThenBrokenThenElided) {
  const QString name = QStringLiteral("Greater Lakeside Globe County Department of Public Works, Traffic Unit");
  struct Case {
    const char* what;
    TextStyle style;
    RectMM box;
    QString text;
    bool changed;
    double minPoints, maxPoints;
    int lines;
    bool elided;
  };
  // At 12 pt the name fits in 200 mm; narrower boxes bring it down to 8 to 11.5 pt on one or two
  // lines, and only at the 6 pt floor is a text elided. A 5 pt text is already below the floor and
  // stays 5 pt.
  const Case cases[] = {
      {"fits as given", Sized(12), {0, 0, 200, 6.5}, name, false, 12, 12, 1, false},
      {"smaller on one line", Sized(12, Qt::AlignHCenter | Qt::AlignTop), {0, 0, 110, 6.5}, name, true, 8, 11, 1, false},
      {"smaller on two lines", Sized(12), {0, 0, 75, 12}, name, true, 8, 11.5, 2, false},
      {"elided at the floor", Sized(8, Qt::AlignRight | Qt::AlignTop), {0, 0, 20, 4}, QStringLiteral("Ten Mile Pace: 40 to 49 MPH"),
       true, 6, 6, 1, true},
      {"a word too long for any line", Sized(8), {0, 0, 12, 10}, QStringLiteral("Single-Trailer Trucks"), true, 6, 6, 2,
       true},
      {"already below the floor: never enlarged", Sized(5), {0, 0, 10, 3}, QStringLiteral("Passenger Cars"), true, 5, 5, 1,
       true},
      {"lines of its own that fit", Sized(8), {0, 0, 30, 8}, QStringLiteral("Start\nTime"), false, 8, 8, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextMeasure::FittedText fit = TextMeasure::Fit(c.style, c.box, c.text);
    const QStringList lines = TextMeasure::FittedLines(fit, c.text);
    EXPECT_EQ(fit.changed, c.changed);
    EXPECT_GE(fit.pointSize, c.minPoints);
    EXPECT_LE(fit.pointSize, c.maxPoints);
    EXPECT_EQ(lines.size(), c.lines) << lines.join('|').toStdString();
    // Elision shows as "..." in the joined lines.
    EXPECT_EQ(lines.join(' ').contains(QLatin1String("...")), c.elided) << lines.join('|').toStdString();
    EXPECT_TRUE(LinesInside(c.style, c.box, fit, c.text)) << lines.join('|').toStdString();
    // Broken at blanks only: the words shown are the text's words, the last one perhaps elided.
    if (!c.elided) {
      // simplified() collapses runs of blanks, and the text's own line breaks count as blanks
      // here.
      EXPECT_EQ(lines.join(' ').simplified(), QString(c.text).replace('\n', ' ').simplified());
    }
  }
}

TEST_F(FitTest, WithoutClipATextRunsPastItsBoxAsGiven) {
  TextStyle open = Sized(12);
  open.clip = false;
  // With clip off the 12 pt text keeps its size in a 10 mm box and is left unchanged.
  const TextMeasure::FittedText fit = TextMeasure::Fit(open, {0, 0, 10, 8}, QStringLiteral("a text far wider than its box"));
  EXPECT_FALSE(fit.changed);
  EXPECT_EQ(fit.pointSize, 12);
}

TEST_F(FitTest, TheDumpAndThePdfShowTheFittedText) {
  Document doc;
  Page& page = doc.AddPage(PageSetup::Letter(false));
  page.AddText({10, 10, 20, 4}, QStringLiteral("Ten Mile Pace: 40 to 49 MPH"), Sized(8));
  page.AddText({10, 20, 60, 4}, QStringLiteral("fits"), Sized(8));
  // Same style, rect and text as the first item, so this fit is the one the dump and the PDF must
  // show.
  const TextMeasure::FittedText fit = TextMeasure::Fit(Sized(8), {10, 10, 20, 4}, QStringLiteral("Ten Mile Pace: 40 to 49 MPH"));
  // An empty text is passed, yet the elided lines still come back from the fit itself.
  const QString shown = TextMeasure::FittedLines(fit, QString()).join('\n');
  ASSERT_TRUE(shown.endsWith(QLatin1String("...")));
  // Only a changed text gets "shown", its fitted size and fitted lines; "fits" is left as it is.
  EXPECT_EQ(TextDump(doc, false), QStringLiteral("page 1 of 1: 215.9 x 279.4 mm portrait\n"
                                                 "text: \"Ten Mile Pace: 40 to 49 MPH\" shown 6 pt: \"%1\"\n"
                                                 "text: \"fits\"\n")
                                      .arg(shown));
  ASSERT_TRUE(WritePdf(doc, Path(QStringLiteral("fit.pdf"))));
  // pdftotext writes the page text to standard output ("-"); the full wording, which ends in MPH,
  // must be gone, replaced by the elided lines.
  const QString text = RunTool(QStringLiteral("pdftotext"), {Path(QStringLiteral("fit.pdf")), QStringLiteral("-")});
  EXPECT_TRUE(text.contains(shown)) << text.toStdString();
  EXPECT_FALSE(text.contains(QLatin1String("MPH"))) << text.toStdString();
}

TEST_F(FitTest, NarrowPaperTakesTheDesignSmallerAndKeepsFittedTextsAsFitted) {
  // Paper at least as wide as the design stays; narrower paper is enlarged evenly to it.
  const PageSetup letter = PageSetup::Letter(false, MarginsMM{5, 5, 5, 5});
  // Letter's content width, 215.9 - 10 = 205.9 mm, already holds 200 mm, so the paper is returned
  // as it is.
  EXPECT_EQ(DesignPaper(letter, 200), letter);
  const PageSetup a5{148, 210, false, MarginsMM{5, 5, 5, 5}};
  // A5's content is only 138 mm, so the paper grows by the factor that makes its content 200 mm:
  // width 200 × 148 / 138 ≈ 214.5 mm, margins about 7.25 mm, with the proportions kept.
  const PageSetup design = DesignPaper(a5, 200);
  EXPECT_NEAR(design.ContentRect().w, 200, 1e-9);
  EXPECT_NEAR(design.paperHeightMM / design.paperWidthMM, 210.0 / 148, 1e-9);
  EXPECT_NEAR(design.margins.top / design.paperWidthMM, 5.0 / 148, 1e-9);

  // A name set smaller to fit its box on the design keeps that size, scaled with the page, rather
  // than being fitted again on the small paper, where the floor would cut it.
  const QString name = QStringLiteral("Greater Lakeside Globe County Department of Public Works, Traffic Unit");
  Document doc;
  Page& page = doc.AddPage(design);
  TextStyle company = Sized(12, Qt::AlignHCenter | Qt::AlignTop);
  company.font.bold = true;
  page.AddText({60, 10, 104, 6.5}, name, company);
  const TextMeasure::FittedText onDesign = TextMeasure::Fit(company, page.Items()[0].rect, name);
  // The bold 12 pt name only fits its 104 mm box on the design after being set smaller.
  ASSERT_TRUE(onDesign.changed);
  const Document small = ScaledOnto(doc, a5);
  const Item& scaled = small.PageAt(0).Items()[0];
  // The design shrinks onto A5 by 138 / 200 = 0.69, the ratio of the two content widths, and the
  // font size scales with it.
  const double scale = 138.0 / 200;
  EXPECT_NEAR(scaled.style->font.pointSize, onDesign.pointSize * scale, 1e-6);
  const TextMeasure::FittedText onPaper = TextMeasure::Fit(*scaled.style, scaled.rect, scaled.text);
  // The scaled text is fitted again, yet reports no change, and its size stays below
  // kMinFitPointSize instead of being cut at the floor.
  EXPECT_FALSE(onPaper.changed);
  EXPECT_LT(onPaper.pointSize, TextMeasure::kMinFitPointSize);
}

}  // namespace
}  // namespace lwb::report::test
