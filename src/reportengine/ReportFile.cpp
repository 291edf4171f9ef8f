/*
 * Saves a prepared Document as one binary file and reads it back, refusing any file that is not
 * exactly what the writer produces. ReportFileBytes writes every page's items into a separate
 * buffer first, collecting text styles and shapes into address-keyed tables as it goes. It then
 * writes the document texts, the two tables and the page buffer as the body, framed by signature,
 * version, body length and CRC-32. ReadReportFile checks that frame and the checksum, then reads
 * the body through Reader in the writer's exact order, keeping the first problem found and
 * bounding every count, length and number. WriteReportFile and LoadReportFile add the file system
 * around these two.
 */
#include "reportengine/ReportFile.h"

#include <QSaveFile>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <span>
#include <vector>

#include "platform/BinaryIO.h"

namespace lwb::report {

namespace {

constexpr char kSignature[8] = {'L', 'W', 'B', 'R', 'E', 'P', '\r', '\n'};
// 14 bytes: the 8-byte signature, the 16-bit version and the 32-bit body length; the 4-byte CRC
// after the body is not counted here.
constexpr size_t kHeaderSize = sizeof kSignature + 2 + 4;
constexpr size_t kMaxText = 1u << 20;       // one text, bytes
constexpr double kMaxPaperMM = 5000;        // larger than any paper a printer takes
constexpr double kMaxPlaceMM = 100000;      // items may lie off the paper, but not absurdly far
constexpr double kMaxPointSize = 1000;
// 1 GiB; LoadReportFile refuses larger files before reading them.
constexpr uint64_t kMaxReportFile = uint64_t{1} << 30;

// ---- writing ----

class Writer {
 public:
  // The length is in UTF-8 bytes, not QChars, so "é" is written as a length of 2 followed by 2
  // bytes; Reader::Text reads it back the same way.
  void Text(const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    w_.u32(static_cast<uint32_t>(utf8.size()));
    w_.bytes(utf8.constData(), static_cast<size_t>(utf8.size()));
  }
  // Always 5 bytes, a validity flag and the RGBA value (0 when invalid), so the record has a fixed
  // size whether or not a colour is set.
  void Color(const QColor& c) {
    w_.u8(c.isValid() ? 1 : 0);
    w_.u32(c.isValid() ? c.rgba() : 0);
  }
  void Rect(const RectMM& r) {
    for (double v : {r.x, r.y, r.w, r.h}) w_.f64(v);
  }
  platform::ByteWriter& Raw() { return w_; }

 private:
  platform::ByteWriter w_;
};

// The field order must match ReadStyle field for field; the flag byte packs bold 1, italic 2,
// underline 4, word wrap 8 and clip 16.
void WriteStyle(Writer& out, const TextStyle& s) {
  auto& w = out.Raw();
  out.Text(s.font.family);
  w.f64(s.font.pointSize);
  w.u8(static_cast<uint8_t>((s.font.bold ? 1 : 0) | (s.font.italic ? 2 : 0) | (s.font.underline ? 4 : 0) |
                            (s.wordWrap ? 8 : 0) | (s.clip ? 16 : 0)));
  w.i32(s.align);
  out.Color(s.color);
  out.Color(s.fill);
  w.u8(s.frameSides);
  w.f64(s.frameWidthMM);
  out.Color(s.frameColor);
  w.f64(s.paddingXMM);
  w.f64(s.paddingYMM);
}

void WriteShape(Writer& out, const ShapeStyle& s) {
  out.Raw().f64(s.penWidthMM);
  out.Color(s.penColor);
  out.Color(s.fill);
  out.Raw().u8(s.frameSides);
}

// Styles and shapes by their address, so that items sharing one share it in the file as well.
template <typename T>
class Table {
 public:
  // Keys on the pointed-to address, not the value: items holding the same object get one index,
  // while two objects with equal contents get two. Indices follow first use, 0, 1, 2…, which is
  // also the order of Entries(). A null pointer is a key of its own and stores a
  // default-constructed T.
  uint32_t IndexOf(const std::shared_ptr<const T>& p) {
    auto [it, added] = index_.emplace(p.get(), static_cast<uint32_t>(entries_.size()));
    if (added) entries_.push_back(p ? *p : T{});
    return it->second;
  }
  const std::vector<T>& Entries() const { return entries_; }

 private:
  std::map<const T*, uint32_t> index_;
  std::vector<T> entries_;
};

// ---- reading ----

class Reader {
 public:
  explicit Reader(std::span<const uint8_t> body) : r_(body) {}

  // True once the byte reader has run short or any check has called Fail; loops test it to stop
  // early, and the result is decided at the end of ReadReportFile.
  bool Failed() const { return !r_.ok() || !problem_.isEmpty(); }
  const QString& Problem() const { return problem_; }
  // Only the first reason is kept, so the message names the first check that failed.
  void Fail(const QString& why) {
    if (problem_.isEmpty()) problem_ = why;
  }
  size_t Remaining() const { return r_.remaining(); }

  uint8_t U8() { return r_.u8(); }
  uint32_t U32() { return r_.u32(); }
  int32_t I32() { return r_.i32(); }
  // A number within [lo, hi]; anything else (not a number, infinite, out of range) fails the file.
  double Number(double lo, double hi, const char* what) {
    // NaN fails the range test because every comparison with it is false. On failure lo is
    // returned, so the Document never holds an out-of-range value.
    const double v = r_.f64();
    if (r_.ok() && !(v >= lo && v <= hi)) Fail(QStringLiteral("a %1 is out of range").arg(QLatin1String(what)));
    return r_.ok() && v >= lo && v <= hi ? v : lo;
  }
  // A count of records that each take at least minBytes.
  uint32_t Count(size_t minBytes, const char* what) {
    const uint32_t n = r_.u32();
    // Multiplying in 64 bits keeps a huge n from wrapping. Example: a count of 1000 pages needs at
    // least 1000 × 53 = 53000 bytes left; with fewer the count becomes 0, so no vector is sized
    // from a damaged number.
    if (r_.ok() && static_cast<uint64_t>(n) * minBytes > r_.remaining()) {
      Fail(QStringLiteral("the number of %1 does not fit the file").arg(QLatin1String(what)));
      return 0;
    }
    return r_.ok() ? n : 0;
  }
  QString Text() {
    const uint32_t n = r_.u32();
    if (!r_.ok()) return {};
    // Both limits are checked before allocating, so a damaged length cannot ask for more than 1
    // MiB or more than the bytes left.
    if (n > kMaxText || n > r_.remaining()) {
      Fail(QStringLiteral("a text is longer than the file"));
      return {};
    }
    QByteArray bytes(static_cast<qsizetype>(n), Qt::Uninitialized);
    r_.bytes(bytes.data(), n);
    return QString::fromUtf8(bytes);
  }
  QColor Color() {
    const uint8_t valid = r_.u8();
    const uint32_t rgba = r_.u32();
    // Both fields are read whatever the flag says, so the position stays aligned with the writer's
    // fixed 5 bytes.
    if (valid > 1) Fail(QStringLiteral("a colour is damaged"));
    return valid == 1 ? QColor::fromRgba(rgba) : QColor();
  }
  RectMM Rect() {
    RectMM rect;
    rect.x = Number(-kMaxPlaceMM, kMaxPlaceMM, "place");
    rect.y = Number(-kMaxPlaceMM, kMaxPlaceMM, "place");
    rect.w = Number(-kMaxPlaceMM, kMaxPlaceMM, "size");
    rect.h = Number(-kMaxPlaceMM, kMaxPlaceMM, "size");
    return rect;
  }
  // Bits outside kAllSides fail the file; the mask keeps the returned value within the known sides
  // either way.
  uint8_t Sides() {
    const uint8_t sides = r_.u8();
    if (sides > kAllSides) Fail(QStringLiteral("a frame is damaged"));
    return sides & kAllSides;
  }

 private:
  platform::ByteReader r_;
  QString problem_;
};

TextStyle ReadStyle(Reader& in) {
  TextStyle s;
  s.font.family = in.Text();
  s.font.pointSize = in.Number(0.1, kMaxPointSize, "font size");
  const uint8_t flags = in.U8();
  // Five flag bits give at most 31; any higher bit means the byte is not one WriteStyle wrote.
  if (flags > 31) in.Fail(QStringLiteral("a font is damaged"));
  s.font.bold = flags & 1;
  s.font.italic = flags & 2;
  s.font.underline = flags & 4;
  s.wordWrap = flags & 8;
  s.clip = flags & 16;
  s.align = in.I32();
  if ((s.align & ~(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) != 0)
    in.Fail(QStringLiteral("a text alignment is damaged"));
  s.color = in.Color();
  s.fill = in.Color();
  s.frameSides = in.Sides();
  s.frameWidthMM = in.Number(0, 100, "frame width");
  s.frameColor = in.Color();
  s.paddingXMM = in.Number(0, 1000, "padding");
  s.paddingYMM = in.Number(0, 1000, "padding");
  return s;
}

ShapeStyle ReadShape(Reader& in) {
  ShapeStyle s;
  s.penWidthMM = in.Number(0, 100, "line width");
  s.penColor = in.Color();
  s.fill = in.Color();
  s.frameSides = in.Sides();
  return s;
}

// Smallest sizes of the records, for the count checks.
constexpr size_t kMinStyle = 4 + 8 + 1 + 4 + 5 + 5 + 1 + 8 + 5 + 8 + 8;
// Each figure is a field's smallest encoding: 8 per double, 5 per colour, 4 per text length with
// an empty text, 1 per byte. kMinStyle sums to 57, kMinShape to 19, kMinPage to 53 and kMinItem to
// 37, the text of a text item not counted.
constexpr size_t kMinShape = 8 + 5 + 5 + 1;
constexpr size_t kMinPage = 8 + 8 + 1 + 4 * 8 + 4;
constexpr size_t kMinItem = 1 + 4 * 8 + 4;

// Returns false so callers can write return Refuse(...); the message is dropped when error is
// null.
bool Refuse(QString* error, const QString& why) {
  if (error) *error = why;
  return false;
}

}  // namespace

QByteArray ReportFileBytes(const Document& document) {
  Table<TextStyle> styles;
  Table<ShapeStyle> shapes;
  // Items first (into their own buffer), so that the tables are complete when they are written.
  Writer pages;
  // Per page: paper width and height, orientation byte, four margins, item count; per item its
  // kind, rectangle and table index, with the text after the index for text items.
  pages.Raw().u32(static_cast<uint32_t>(document.PageCount()));
  for (int p = 0; p < document.PageCount(); ++p) {
    const Page& page = document.PageAt(p);
    const PageSetup& s = page.Setup();
    auto& w = pages.Raw();
    w.f64(s.paperWidthMM);
    w.f64(s.paperHeightMM);
    w.u8(s.landscape ? 1 : 0);
    for (double m : {s.margins.left, s.margins.top, s.margins.right, s.margins.bottom}) w.f64(m);
    w.u32(static_cast<uint32_t>(page.Items().size()));
    for (const Item& item : page.Items()) {
      w.u8(static_cast<uint8_t>(item.kind));
      pages.Rect(item.rect);
      if (item.kind == ItemKind::Text) {
        w.u32(styles.IndexOf(item.style));
        pages.Text(item.text);
      } else {
        // Every non-text kind writes a shape index; the reader accepts only Line and Box here.
        w.u32(shapes.IndexOf(item.shape));
      }
    }
  }

  Writer body;
  for (const QString* s : {&document.title, &document.subject, &document.author, &document.creator}) body.Text(*s);
  body.Raw().u32(static_cast<uint32_t>(styles.Entries().size()));
  for (const TextStyle& s : styles.Entries()) WriteStyle(body, s);
  body.Raw().u32(static_cast<uint32_t>(shapes.Entries().size()));
  for (const ShapeStyle& s : shapes.Entries()) WriteShape(body, s);
  const std::vector<uint8_t>& itemBytes = pages.Raw().data();
  // The page bytes follow both tables, so the reader has every style and shape before any item
  // refers to one.
  body.Raw().bytes(itemBytes.data(), itemBytes.size());

  platform::ByteWriter file;
  file.bytes(kSignature, sizeof kSignature);
  file.u16(kReportFileVersion);
  file.u32(static_cast<uint32_t>(body.Raw().size()));
  file.bytes(body.Raw().data().data(), body.Raw().size());
  file.u32(platform::Crc32(body.Raw().data()));
  const std::vector<uint8_t>& bytes = file.data();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

std::optional<Document> ReadReportFile(const QByteArray& bytes, QString* error) {
  const std::span<const uint8_t> all(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                     static_cast<size_t>(bytes.size()));
  // Too short or a different signature means another kind of file, reported apart from damage.
  if (all.size() < kHeaderSize || std::memcmp(all.data(), kSignature, sizeof kSignature) != 0) {
    Refuse(error, QStringLiteral("The file is not a Larkspur Workbook report."));
    return std::nullopt;
  }
  platform::ByteReader head(all.subspan(sizeof kSignature));
  const uint16_t version = head.u16();
  const uint32_t length = head.u32();
  if (version == 0 || version > kReportFileVersion) {
    Refuse(error, QStringLiteral("The report was saved by a newer version of the program (report format %1); "
                                 "this version reads format %2.")
                      .arg(version)
                      .arg(kReportFileVersion));
    return std::nullopt;
  }
  // The first test keeps the unsigned subtraction in the second from wrapping; together they
  // require exactly 4 bytes after the body. Example: a 100-byte file must declare a body length of
  // 82 (100 − 14 − 4).
  if (length > all.size() - kHeaderSize || all.size() - kHeaderSize - length != 4) {
    Refuse(error, QStringLiteral("The report file is damaged: it is cut short or has bytes added."));
    return std::nullopt;
  }
  const std::span<const uint8_t> body = all.subspan(kHeaderSize, length);
  platform::ByteReader tail(all.subspan(kHeaderSize + length));
  if (tail.u32() != platform::Crc32(body)) {
    Refuse(error, QStringLiteral("The report file is damaged: its checksum does not match."));
    return std::nullopt;
  }

  Reader in(body);
  Document doc;
  for (QString* s : {&doc.title, &doc.subject, &doc.author, &doc.creator}) *s = in.Text();
  // Each style becomes one shared ref, and items take refs by index below, so items that shared a
  // style when saved share one again.
  std::vector<StyleRef> styles(in.Count(kMinStyle, "text styles"));
  for (StyleRef& s : styles) s = MakeStyle(ReadStyle(in));
  std::vector<ShapeRef> shapes(in.Count(kMinShape, "shapes"));
  for (ShapeRef& s : shapes) s = MakeShape(ReadShape(in));
  const uint32_t pageCount = in.Count(kMinPage, "pages");
  for (uint32_t p = 0; p < pageCount && !in.Failed(); ++p) {
    PageSetup setup;
    setup.paperWidthMM = in.Number(1, kMaxPaperMM, "paper size");
    setup.paperHeightMM = in.Number(1, kMaxPaperMM, "paper size");
    const uint8_t landscape = in.U8();
    if (landscape > 1) in.Fail(QStringLiteral("a page orientation is damaged"));
    setup.landscape = landscape == 1;
    for (double* m : {&setup.margins.left, &setup.margins.top, &setup.margins.right, &setup.margins.bottom})
      *m = in.Number(0, kMaxPaperMM, "margin");
    Page& page = doc.AddPage(setup);
    const uint32_t itemCount = in.Count(kMinItem, "items");
    // itemCount has passed Count, so this reservation is bounded by the bytes left in the file.
    page.Items().reserve(itemCount);
    for (uint32_t i = 0; i < itemCount && !in.Failed(); ++i) {
      const uint8_t kind = in.U8();
      const RectMM rect = in.Rect();
      const uint32_t index = in.U32();
      if (kind == static_cast<uint8_t>(ItemKind::Text)) {
        if (index >= styles.size()) {
          in.Fail(QStringLiteral("a text points to a style the file does not hold"));
          break;
        }
        // The text follows the index in the stream and is read only once the index is known to be
        // valid.
        AppendText(page.Items(), rect, in.Text(), styles[index]);
      } else if (kind == static_cast<uint8_t>(ItemKind::Line) || kind == static_cast<uint8_t>(ItemKind::Box)) {
        if (index >= shapes.size()) {
          in.Fail(QStringLiteral("a line or box points to a shape the file does not hold"));
          break;
        }
        Item& item = page.Items().emplace_back();
        item.kind = static_cast<ItemKind>(kind);
        item.rect = rect;
        item.shape = shapes[index];
      } else {
        in.Fail(QStringLiteral("an item of an unknown kind"));
      }
    }
  }
  // A well-formed body ends right after the last item; leftover bytes mean the counts and the
  // contents disagree.
  if (!in.Failed() && in.Remaining() != 0) in.Fail(QStringLiteral("bytes follow the last page"));
  if (in.Failed()) {
    Refuse(error, QStringLiteral("The report file is damaged: %1.")
                      .arg(in.Problem().isEmpty() ? QStringLiteral("it ends early") : in.Problem()));
    return std::nullopt;
  }
  return doc;
}

bool WriteReportFile(const Document& document, const QString& path, QString* error) {
  // An empty document is refused before anything is opened, so the file at path is left untouched.
  if (document.PageCount() == 0) return Refuse(error, QStringLiteral("The report has no pages."));
  const QByteArray data = ReportFileBytes(document);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
    return Refuse(error, QStringLiteral("Cannot write \"%1\": %2").arg(path, file.errorString()));
  return true;
}

std::optional<Document> LoadReportFile(const QString& path, QString* error) {
  // Read only when it is a regular file of a sensible size: a report is some megabytes at most, and a
  // pipe or device chosen by mistake is refused at once instead of being waited on.
  std::vector<uint8_t> bytes;
  if (!platform::ReadWholeFile(std::filesystem::path(path.toStdString()), bytes, kMaxReportFile)) {
    Refuse(error, QStringLiteral("\"%1\" cannot be loaded: it is missing, unreadable, not a regular file or too "
                                 "large for a report.")
                      .arg(path));
    return std::nullopt;
  }
  QString why;
  std::optional<Document> doc =
      ReadReportFile(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), &why);
  // The reader's message is prefixed with the path; on success error is left as it was.
  if (!doc) Refuse(error, QStringLiteral("\"%1\" cannot be loaded. %2").arg(path, why));
  return doc;
}

}  // namespace lwb::report
