// The report engine writing a 400-page table document (1,500 cells a page) as PDF, beside the
// toolkit's floor: the same cells drawn with plain QPainter::drawText at precomputed points into a
// QPdfWriter. items_per_second is pages per second; the run ends with both rates and their ratio.
#include "reportengine/ReportEngine.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace lwb::report;

constexpr int kPages = 400;
constexpr int kRowsPerPage = 50;
constexpr int kColumns = 30;  // 50 x 30 = 1,500 cells a page

const PageSetup& Setup() {
  static const PageSetup setup = PageSetup::Letter(true, MarginsMM{10, 10, 10, 10});
  return setup;
}

QString CellText(int row, int column) {
  return QString::number((row * 31 + column * 17) % 2000);
}

CrossTab BigTable() {
  CrossTab t(kPages * kRowsPerPage, kColumns);
  t.corner = QStringLiteral("Time");
  for (int c = 0; c < kColumns; ++c) t.SetColumnHeader(c, QStringLiteral("C%1").arg(c + 1));
  for (int r = 0; r < t.Rows(); ++r) {
    t.SetRowHeader(r, QStringLiteral("%1:%2")
                          .arg(r / 60 % 24, 2, 10, QLatin1Char('0'))
                          .arg(r % 60, 2, 10, QLatin1Char('0')));
    for (int c = 0; c < kColumns; ++c) t.SetCell(r, c, CellText(r, c));
  }
  t.rowHeaderWidthMM = 12;
  t.columnWidthMM = 8.2;
  t.rowHeightMM = 3.8;
  t.headerRowHeightMM = 3.8;
  return t;
}

Document BuildDocument(const CrossTab& t) {
  Document doc;
  doc.title = QStringLiteral("Benchmark");
  ReportBuilder b(doc, Setup());
  b.AddTable(t);
  b.Finish();
  return doc;
}

double enginePagesPerSecond = 0;
double floorPagesPerSecond = 0;

void Finish(benchmark::State& state, int pages, double seconds, double* rate) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * pages);
  state.counters["pages"] = pages;
  *rate = seconds > 0 ? pages * static_cast<double>(state.iterations()) / seconds : 0;
}

// The engine end to end: laying the table out over pages, then painting the PDF.
void EngineTableToPdf(benchmark::State& state) {
  const CrossTab table = BigTable();
  int pages = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const Document doc = BuildDocument(table);
    const QByteArray pdf = PdfBytes(doc);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pages = doc.PageCount();
    benchmark::DoNotOptimize(pdf.size());
  }
  if (pages != kPages) state.SkipWithError("unexpected page count");
  Finish(state, pages, seconds, &enginePagesPerSecond);
}

// The same cells and headers, each drawn with drawText at a point worked out beforehand.
void FloorDrawTextToPdf(benchmark::State& state) {
  struct Cell {
    QPointF at;
    QString text;
  };
  std::vector<std::vector<Cell>> pages;
  double dpm = 1200 / 25.4;
  {
    // Points from the engine's own layout, so both draw the same texts at the same places.
    const Document doc = BuildDocument(BigTable());
    for (int p = 0; p < doc.PageCount(); ++p) {
      std::vector<Cell> cells;
      for (const Item& item : doc.PageAt(p).Items()) {
        if (item.kind != ItemKind::Text) continue;
        cells.push_back(Cell{QPointF((item.rect.x + 0.5) * dpm, (item.rect.y + 2.8) * dpm), item.text});
      }
      pages.push_back(std::move(cells));
    }
  }
  const QFont font = ToQFont(Font{});
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
      QPdfWriter writer(&buffer);
      writer.setResolution(1200);
      writer.setPageLayout(PageLayoutOf(Setup()));
      QPainter painter(&writer);
      painter.setFont(font);
      for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) writer.newPage();
        for (const Cell& c : pages[p]) painter.drawText(c.at, c.text);
      }
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(buffer.size());
  }
  Finish(state, static_cast<int>(pages.size()), seconds, &floorPagesPerSecond);
}

BENCHMARK(FloorDrawTextToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(EngineTableToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  EnsureApplication();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (enginePagesPerSecond > 0 && floorPagesPerSecond > 0) {
    std::printf("engine %.1f pages/s, drawText floor %.1f pages/s, ratio %.2f (goal 0.50 or better)\n",
                enginePagesPerSecond, floorPagesPerSecond, enginePagesPerSecond / floorPagesPerSecond);
  }
  return 0;
}
