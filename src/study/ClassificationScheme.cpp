/*
 * Stores, copies, compares and checksums classification schemes. A scheme is a fixed header record
 * written and read field by field, then ClassCount class records and class-table rows, then the
 * rule nodes in pre-order ending with an all-zero rule. Copies go through a record round trip plus
 * a rebuild of the rule tree. The checksum sums the bytes of all these parts, leaving out
 * timestamps, scratch words and rule links. Files carry a magic prefix and a version word, and the
 * previous file is kept under the ".old" name until a save succeeds.
 */
#include "study/ClassificationScheme.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace lwb {

namespace fs = std::filesystem;

namespace {

// Indexed by the stored test type and result type values. Values past either table get an empty
// name.
constexpr const char* kTestTypeNames[] = {
    "Num Axles",          "Num Groups",         "Axle Spacing",       "Group Spacing",
    "Num Axles In Group", "Total Axle Spacing", "Spacing From First", "Always"};
constexpr const char* kResultTypeNames[] = {"Classify", "Not A Vehicle", "Continue Testing", "Stop This Rule",
                                            "Jump To Rule"};

// Byte ranges of the record that the checksum treats apart.
constexpr size_t kFromDefaultOffset = 80;
// Offsets into RecordBytes. ComputeChecksum and CompareUnclassified depend on them matching the
// field order of WriteRecord.
constexpr size_t kChecksumOffset = 88;
constexpr size_t kUnclassifiedBegin = 92;
constexpr size_t kUnclassifiedEnd = 224;
constexpr size_t kTimesBegin = 1096;
constexpr size_t kRecordEnd = 1136;

// Rule bytes left out of the checksum and the comparison: the working word and the four links.
constexpr size_t kRuleWorkingBegin = 36;
constexpr size_t kRuleWorkingEnd = 40;
constexpr size_t kRuleLinksBegin = 72;

// Unsigned addition, so a long input wraps modulo 2^32 instead of overflowing.
uint32_t SumBytes(const uint8_t* p, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += p[i];
  return sum;
}

// With withoutScratch, the Working word and the four link-presence words are zeroed. Checksums
// then depend only on rule values and pre-order position.
std::vector<uint8_t> RuleBytes(const RULE_DATA& rule, bool withoutScratch) {
  platform::ByteWriter w;
  rule.WriteRecord(w);
  std::vector<uint8_t> b = std::move(w.data());
  if (withoutScratch) {
    std::fill(b.begin() + kRuleWorkingBegin, b.begin() + kRuleWorkingEnd, 0);
    std::fill(b.begin() + kRuleLinksBegin, b.end(), 0);
  }
  return b;
}

std::vector<uint8_t> ClassBytes(const CLASS_DATA& c) {
  platform::ByteWriter w;
  c.WriteRecord(w);
  return std::move(w.data());
}

// The class table as stored: ClassCount rows (a missing row reads as zero).
std::vector<uint8_t> TableBytes(const ClassificationScheme& s) {
  platform::ByteWriter w;
  // Rows past the vector's end are padded with zeros, so the result always has ClassCount * kSize
  // bytes.
  for (size_t i = 0; i < s.ClassCount; ++i) {
    if (i < s.ClassTable.size())
      s.ClassTable[i].WriteRecord(w);
    else
      w.zeros(CLASS_TABLE_ENTRY::kSize);
  }
  return std::move(w.data());
}

// Each thread seeds its own engine once from std::random_device, so ID draws need no lock.
std::mt19937& RandomSource() {
  static thread_local std::mt19937 engine{std::random_device{}()};
  return engine;
}

// Returns memcmp's sign. Both vectors come from RecordBytes and so have the same length.
int CompareRanges(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t begin, size_t end) {
  return std::memcmp(a.data() + begin, b.data() + begin, end - begin);
}

}  // namespace

const char* RuleTestTypeName(uint32_t type) {
  return type < std::size(kTestTypeNames) ? kTestTypeNames[type] : "";
}

const char* RuleResultTypeName(uint32_t type) {
  return type < std::size(kResultTypeNames) ? kResultTypeNames[type] : "";
}

// ---------------------------------------------------------------------------------------------------
// CLASS_DATA, CLASS_TABLE_ENTRY, RULE_DATA

std::string CLASS_DATA::GetDescription() const {
  // The stored text may fill the buffer without a terminator, so strnlen bounds the length at
  // kDescriptionSize.
  return std::string(Description, strnlen(Description, kDescriptionSize));
}

void CLASS_DATA::SetDescription(const std::string& text) {
  std::memset(Description, 0, sizeof Description);
  // At most kDescriptionSize - 1 bytes are kept, so the last byte always stays 0.
  std::memcpy(Description, text.data(), std::min(text.size(), kDescriptionSize - 1));
}

void CLASS_DATA::WriteRecord(platform::ByteWriter& out) const {
  out.bytes(Description, sizeof Description);
  out.u8(Truck);
  out.bytes(Reserved, sizeof Reserved);
}

void CLASS_DATA::ReadRecord(platform::ByteReader& in) {
  in.bytes(Description, sizeof Description);
  Truck = in.u8();
  in.bytes(Reserved, sizeof Reserved);
}

void CLASS_TABLE_ENTRY::WriteRecord(platform::ByteWriter& out) const {
  out.u8(Share);
  out.u8(MinAxles);
  out.u8(MaxAxles);
  out.u8(Reserved3);
  out.u32(MinLength);
  out.u32(MaxLength);
}

void CLASS_TABLE_ENTRY::ReadRecord(platform::ByteReader& in) {
  Share = in.u8();
  MinAxles = in.u8();
  MaxAxles = in.u8();
  Reserved3 = in.u8();
  MinLength = in.u32();
  MaxLength = in.u32();
}

// Copies every value field but no link. Working is reset to 0, and the caller sets Parent and the
// sibling links.
void RULE_DATA::CopyValues(const RULE_DATA& o) {
  Reserved0 = o.Reserved0;
  Reserved4 = o.Reserved4;
  Invert = o.Invert;
  ElseFlag = o.ElseFlag;
  std::memcpy(Reserved10, o.Reserved10, sizeof Reserved10);
  TestType = o.TestType;
  Target = o.Target;
  Minimum = o.Minimum;
  Maximum = o.Maximum;
  ResultType = o.ResultType;
  ResultValue = o.ResultValue;
  Working = 0;
  std::memcpy(Reserved40, o.Reserved40, sizeof Reserved40);
}

// Compares the same fields CopyValues copies, so Working and the links never make two rules
// differ.
bool RULE_DATA::SameValues(const RULE_DATA& o) const {
  return Reserved0 == o.Reserved0 && Reserved4 == o.Reserved4 && Invert == o.Invert &&
         ElseFlag == o.ElseFlag && std::memcmp(Reserved10, o.Reserved10, sizeof Reserved10) == 0 &&
         TestType == o.TestType && Target == o.Target && Minimum == o.Minimum && Maximum == o.Maximum &&
         ResultType == o.ResultType && ResultValue == o.ResultValue &&
         std::memcmp(Reserved40, o.Reserved40, sizeof Reserved40) == 0;
}

// Pre-order successor: the first child, otherwise the next sibling of this node or of its nearest
// ancestor that has one. Example: with A over B and C, C's successor is A's next sibling, or
// nullptr at the end.
const RULE_DATA* RULE_DATA::NextPreOrder() const {
  if (FirstChild) return FirstChild;
  for (const RULE_DATA* r = this; r; r = r->Parent)
    if (r->NextSibling) return r->NextSibling;
  return nullptr;
}

RULE_DATA* RULE_DATA::NextPreOrder() {
  return const_cast<RULE_DATA*>(static_cast<const RULE_DATA*>(this)->NextPreOrder());
}

// Links are written as 0 or 1 presence flags, not addresses. ReadFromHandle rebuilds the tree from
// these flags and the pre-order.
void RULE_DATA::WriteRecord(platform::ByteWriter& out) const {
  out.u32(Reserved0);
  out.u32(Reserved4);
  out.u8(Invert);
  out.u8(ElseFlag);
  out.bytes(Reserved10, sizeof Reserved10);
  out.u32(TestType);
  out.u32(Target);
  out.u32(Minimum);
  out.u32(Maximum);
  out.u32(ResultType);
  out.i32(ResultValue);
  out.u32(Working);
  out.bytes(Reserved40, sizeof Reserved40);
  out.u32(Parent ? 1 : 0);
  out.u32(FirstChild ? 1 : 0);
  out.u32(PrevSibling ? 1 : 0);
  out.u32(NextSibling ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------------
// ClassificationScheme: record, parts, copies

ClassificationScheme::ClassificationScheme() {
  // Only default construction draws a new ID. Copies made by Assign keep the source's SchemeId.
  SchemeId = NewSchemeId();
}

ClassificationScheme::ClassificationScheme(const ClassificationScheme& other) {
  Assign(other);
}

ClassificationScheme& ClassificationScheme::operator=(const ClassificationScheme& other) {
  if (this != &other) Assign(other);
  return *this;
}

// The default constructor's body does not run here, so no new ID is drawn. The move assignment
// sets every field.
ClassificationScheme::ClassificationScheme(ClassificationScheme&& other) noexcept {
  *this = std::move(other);
}

// rules_ holds unique_ptr nodes, so moving the vector keeps every node address and root_ stays
// valid. The source then drops its root so it no longer points into nodes it does not own.
ClassificationScheme& ClassificationScheme::operator=(ClassificationScheme&& other) noexcept {
  if (this == &other) return *this;
  // The record is plain data; the parts move, and the source is left without them.
  std::memcpy(Reserved0, other.Reserved0, sizeof Reserved0);
  MaxAxleSpacing = other.MaxAxleSpacing;
  GroupAxleSpacing = other.GroupAxleSpacing;
  ClassCount = other.ClassCount;
  std::memcpy(Reserved73, other.Reserved73, sizeof Reserved73);
  FromDefault = other.FromDefault;
  std::memcpy(Reserved81, other.Reserved81, sizeof Reserved81);
  Reserved84 = other.Reserved84;
  Checksum = other.Checksum;
  Unclassified = other.Unclassified;
  std::memcpy(Reserved224, other.Reserved224, sizeof Reserved224);
  SchemeId = other.SchemeId;
  CopiedFromId = other.CopiedFromId;
  OriginalId = other.OriginalId;
  std::memcpy(Reserved1092, other.Reserved1092, sizeof Reserved1092);
  HeaderTime = other.HeaderTime;
  UnclassifiedTime = other.UnclassifiedTime;
  RulesTime = other.RulesTime;
  ClassesTime = other.ClassesTime;
  Classes = std::move(other.Classes);
  ClassTable = std::move(other.ClassTable);
  rules_ = std::move(other.rules_);
  root_ = other.root_;
  other.FreeParts();
  return *this;
}

// Reads an all-zero record, which sets every header field to 0 while leaving classes and rules
// alone.
void ClassificationScheme::ZeroRecord() {
  platform::ByteWriter w;
  w.zeros(kRecordSize);
  platform::ByteReader r(w.data());
  ReadRecord(r);
}

// Clearing rules_ frees every rule node. root_ is reset so it never dangles.
void ClassificationScheme::FreeParts() {
  root_ = nullptr;
  rules_.clear();
  Classes.clear();
  ClassTable.clear();
}

// New table rows start with kEmptyShare. Shrinking the count drops trailing classes and rows.
void ClassificationScheme::SetClassCount(uint8_t count) {
  ClassCount = count;
  Classes.resize(count);
  CLASS_TABLE_ENTRY empty;
  empty.Share = CLASS_TABLE_ENTRY::kEmptyShare;
  ClassTable.resize(count, empty);
}

const CLASS_DATA* ClassificationScheme::GetClass(int classNumber) const {
  if (CheckedClass(classNumber) == 0) return nullptr;
  return &Classes[classNumber - 1];
}

CLASS_DATA* ClassificationScheme::GetClass(int classNumber) {
  if (CheckedClass(classNumber) == 0) return nullptr;
  return &Classes[classNumber - 1];
}

// Class numbers count from 1. A number is valid only within both ClassCount and the Classes
// vector, and 0 means invalid.
int ClassificationScheme::CheckedClass(int classNumber) const {
  if (classNumber < 1 || classNumber > ClassCount || static_cast<size_t>(classNumber) > Classes.size())
    return 0;
  return classNumber;
}

// The scheme owns the node through rules_. The pointer stays valid until DeleteRule or FreeParts
// removes it.
RULE_DATA* ClassificationScheme::NewNode() {
  rules_.push_back(std::make_unique<RULE_DATA>());
  return rules_.back().get();
}

// With after set, the node goes right after it. With after null, it becomes the first child of
// parent, or the first top-level rule. Example: AddRule(v, P, nullptr) on P with children X, Y
// gives new, X, Y.
RULE_DATA* ClassificationScheme::AddRule(const RULE_DATA& values, RULE_DATA* parent, RULE_DATA* after) {
  RULE_DATA* node = NewNode();
  node->CopyValues(values);
  node->Parent = parent;
  node->PrevSibling = after;
  if (after) {
    node->NextSibling = after->NextSibling;
    after->NextSibling = node;
  } else {
    RULE_DATA*& first = parent ? parent->FirstChild : root_;
    node->NextSibling = first;
    first = node;
  }
  if (node->NextSibling) node->NextSibling->PrevSibling = node;
  return node;
}

// Each copied node is hung relative to the copy of the previous pre-order node. A first child goes
// under it; otherwise the node is a next sibling found by climbing.
void ClassificationScheme::CopyRuleTree(const ClassificationScheme& source) {
  root_ = nullptr;
  rules_.clear();
  // Walk the source in pre-order, keeping the copy of the node just made to hang the next one on.
  const RULE_DATA* src = source.root_;
  RULE_DATA* prevCopy = nullptr;
  const RULE_DATA* prevSrc = nullptr;
  while (src) {
    RULE_DATA* copy = NewNode();
    copy->CopyValues(*src);
    if (!prevSrc) {
      root_ = copy;
    } else if (prevSrc->FirstChild == src) {
      copy->Parent = prevCopy;
      prevCopy->FirstChild = copy;
    } else {
      // A next sibling of the previous node or of one of its ancestors.
      const RULE_DATA* s = prevSrc;
      RULE_DATA* c = prevCopy;
      // The copy mirrors the source's shape, so the source and copy pointers climb in lockstep and
      // reach matching nodes. Example: after B, the only child of A, comes A's sibling C. One
      // climb reaches A, and C's copy becomes A-copy's next sibling.
      while (s->NextSibling != src) {
        s = s->Parent;
        c = c->Parent;
      }
      copy->Parent = c->Parent;
      copy->PrevSibling = c;
      c->NextSibling = copy;
    }
    prevSrc = src;
    prevCopy = copy;
    src = src->NextPreOrder();
  }
}

// The round trip through the stored record copies every header field, including SchemeId and
// Checksum. The rules-present word that ReadRecord returns is ignored, because CopyRuleTree
// rebuilds the tree itself.
void ClassificationScheme::Assign(const ClassificationScheme& source) {
  if (this == &source) return;
  FreeParts();
  platform::ByteWriter w;
  source.WriteRecord(w);
  platform::ByteReader r(w.data());
  ReadRecord(r);
  Classes = source.Classes;
  ClassTable = source.ClassTable;
  CopyRuleTree(source);
}

std::unique_ptr<ClassificationScheme> ClassificationScheme::Clone() const {
  return std::make_unique<ClassificationScheme>(*this);
}

// ---------------------------------------------------------------------------------------------------
// The record as stored

void ClassificationScheme::WriteRecord(platform::ByteWriter& out) const {
  out.bytes(Reserved0, sizeof Reserved0);
  out.u32(MaxAxleSpacing);
  out.u32(GroupAxleSpacing);
  out.u8(ClassCount);
  out.bytes(Reserved73, sizeof Reserved73);
  out.u8(FromDefault);
  out.bytes(Reserved81, sizeof Reserved81);
  out.u32(Reserved84);
  out.i32(Checksum);
  const auto& u = Unclassified;
  out.u8(u.Method);
  out.bytes(u.Reserved93, sizeof u.Reserved93);
  out.u8(u.ReclusterTests);
  out.u8(u.ReclusterAxles);
  out.u8(u.ReclusterGroups);
  out.u8(u.Reserved99);
  out.u32(u.ReclusterLength);
  out.u8(u.Otherwise);
  out.bytes(u.Reserved105, sizeof u.Reserved105);
  out.u8(u.UseAllAxles);
  out.u8(u.Reserved170);
  out.u8(u.AfterRecluster);
  out.bytes(u.Reserved172, sizeof u.Reserved172);
  out.u8(u.AlwaysClass);
  out.u8(u.AlwaysCount);
  out.bytes(u.Reserved206, sizeof u.Reserved206);
  out.f32(u.DivideAxles);
  out.u8(u.DivideClass);
  out.u8(u.DivideCarry);
  out.bytes(u.Reserved214, sizeof u.Reserved214);
  out.u8(u.TableTestAxles);
  out.u8(u.TableTestLength);
  out.bytes(u.Reserved218, sizeof u.Reserved218);
  // These presence words come from ClassCount and root_, not from stored members.
  out.u32(ClassCount != 0 ? 1 : 0);  // class table present
  out.bytes(Reserved224, sizeof Reserved224);
  out.u32(SchemeId);
  out.u32(CopiedFromId);
  out.u32(OriginalId);
  out.bytes(Reserved1092, sizeof Reserved1092);
  out.f64(HeaderTime);
  out.f64(UnclassifiedTime);
  out.f64(RulesTime);
  out.f64(ClassesTime);
  out.u32(ClassCount != 0 ? 1 : 0);  // classes present
  out.u32(root_ ? 1 : 0);            // rules present
}

// Returns the rules-present word so ReadFromHandle knows whether rule records follow.
uint32_t ClassificationScheme::ReadRecord(platform::ByteReader& in) {
  in.bytes(Reserved0, sizeof Reserved0);
  MaxAxleSpacing = in.u32();
  GroupAxleSpacing = in.u32();
  ClassCount = in.u8();
  in.bytes(Reserved73, sizeof Reserved73);
  FromDefault = in.u8();
  in.bytes(Reserved81, sizeof Reserved81);
  Reserved84 = in.u32();
  Checksum = in.i32();
  auto& u = Unclassified;
  u.Method = in.u8();
  in.bytes(u.Reserved93, sizeof u.Reserved93);
  u.ReclusterTests = in.u8();
  u.ReclusterAxles = in.u8();
  u.ReclusterGroups = in.u8();
  u.Reserved99 = in.u8();
  u.ReclusterLength = in.u32();
  u.Otherwise = in.u8();
  in.bytes(u.Reserved105, sizeof u.Reserved105);
  u.UseAllAxles = in.u8();
  u.Reserved170 = in.u8();
  u.AfterRecluster = in.u8();
  in.bytes(u.Reserved172, sizeof u.Reserved172);
  u.AlwaysClass = in.u8();
  u.AlwaysCount = in.u8();
  in.bytes(u.Reserved206, sizeof u.Reserved206);
  u.DivideAxles = in.f32();
  u.DivideClass = in.u8();
  u.DivideCarry = in.u8();
  in.bytes(u.Reserved214, sizeof u.Reserved214);
  u.TableTestAxles = in.u8();
  u.TableTestLength = in.u8();
  in.bytes(u.Reserved218, sizeof u.Reserved218);
  in.u32();  // class table present: told by the class count
  in.bytes(Reserved224, sizeof Reserved224);
  SchemeId = in.u32();
  CopiedFromId = in.u32();
  OriginalId = in.u32();
  in.bytes(Reserved1092, sizeof Reserved1092);
  HeaderTime = in.f64();
  UnclassifiedTime = in.f64();
  RulesTime = in.f64();
  ClassesTime = in.f64();
  in.u32();         // classes present: told by the class count
  return in.u32();  // rules present
}

std::vector<uint8_t> ClassificationScheme::RecordBytes() const {
  platform::ByteWriter w;
  WriteRecord(w);
  return std::move(w.data());
}

// ---------------------------------------------------------------------------------------------------
// Checksum and IDs

int32_t ClassificationScheme::ComputeChecksum(const ClassificationScheme& s) {
  // Every record byte is summed except FromDefault, the span from Checksum to the end of the
  // unclassified block, and the span from kTimesBegin to kRecordEnd. The stored Checksum therefore
  // never feeds its own value.
  const std::vector<uint8_t> rec = s.RecordBytes();
  std::vector<uint8_t> masked = rec;
  masked[kFromDefaultOffset] = 0;
  std::fill(masked.begin() + kChecksumOffset, masked.begin() + kUnclassifiedEnd, 0);
  std::fill(masked.begin() + kTimesBegin, masked.begin() + kRecordEnd, 0);
  uint32_t sum = SumBytes(masked.data(), masked.size());

  // The unclassified handling, piece by piece (its reserved gaps and the table word stay out).
  sum += rec[kUnclassifiedBegin];
  sum += SumBytes(&rec[96], 204 - 96);
  sum += SumBytes(&rec[204], 2);
  sum += SumBytes(&rec[208], 8);
  sum += SumBytes(&rec[216], 4);
  const std::vector<uint8_t> table = TableBytes(s);
  sum += SumBytes(table.data(), table.size());

  // Only classes that exist in the vector count. Missing rows add nothing.
  for (size_t i = 0; i < s.ClassCount; ++i) {
    if (i < s.Classes.size()) {
      const auto b = ClassBytes(s.Classes[i]);
      sum += SumBytes(b.data(), b.size());
    }
  }
  for (const RULE_DATA* r = s.root_; r; r = r->NextPreOrder()) {
    const auto b = RuleBytes(*r, true);
    sum += SumBytes(b.data(), b.size());
  }
  return static_cast<int32_t>(sum);
}

// Draws a signed value and reinterprets it as unsigned, retrying until the value is at least
// kFirstUserId. The draw's bounds mean 2147483647 and 2147483648 are never produced.
uint32_t ClassificationScheme::NewSchemeId() {
  std::uniform_int_distribution<int32_t> draw(-2147483647, 2147483646);
  uint32_t id;
  do {
    id = static_cast<uint32_t>(draw(RandomSource()));
  } while (id < kFirstUserId);
  return id;
}

// ---------------------------------------------------------------------------------------------------
// Comparisons

int ClassificationScheme::CompareRules(const ClassificationScheme* other) const {
  if (!other) return -1;
  const RULE_DATA* a = root_;
  const RULE_DATA* b = other->root_;
  while (a && b) {
    if (!a->SameValues(*b)) return 1;
    // The same move in both trees: first child, else next sibling, else up to an ancestor's sibling.
    if ((a->FirstChild != nullptr) != (b->FirstChild != nullptr)) return 1;
    if (a->FirstChild) {
      a = a->FirstChild;
      b = b->FirstChild;
      continue;
    }
    // Climbs both trees while neither node has a next sibling. If one climb runs out before the
    // other, the shapes differ.
    while (a && b && !a->NextSibling && !b->NextSibling) {
      a = a->Parent;
      b = b->Parent;
    }
    if ((a != nullptr) != (b != nullptr)) return 1;
    if (!a) return 0;
    if ((a->NextSibling != nullptr) != (b->NextSibling != nullptr)) return 1;
    a = a->NextSibling;
    b = b->NextSibling;
  }
  return (a == nullptr && b == nullptr) ? 0 : 1;
}

// Returns which header field differs first: 1 to 4 in the order checked.
int ClassificationScheme::CompareHeader(const ClassificationScheme* other) const {
  if (!other) return -1;
  if (MaxAxleSpacing != other->MaxAxleSpacing) return 1;
  if (GroupAxleSpacing != other->GroupAxleSpacing) return 2;
  if (ClassCount != other->ClassCount) return 3;
  if (Reserved84 != other->Reserved84) return 4;
  return 0;
}

// Returns the memcmp sign of the first differing piece or class-table byte. Returns -2 when the
// class counts differ, since the tables would then differ in size.
int ClassificationScheme::CompareUnclassified(const ClassificationScheme* other) const {
  if (!other) return -1;
  if (ClassCount != other->ClassCount) return -2;
  const auto a = RecordBytes();
  const auto b = other->RecordBytes();
  const size_t pieces[][2] = {{92, 93}, {96, 204}, {204, 206}, {208, 216}, {216, 220}};
  for (const auto& p : pieces)
    if (int c = CompareRanges(a, b, p[0], p[1])) return c;
  // Equal class counts give tables of equal size; a scheme without classes (one whose file could not
  // be read, for one) has no table bytes to compare.
  const auto ta = TableBytes(*this);
  const auto tb = TableBytes(*other);
  if (!ta.empty())
    if (int c = std::memcmp(ta.data(), tb.data(), ta.size())) return c;
  return 0;
}

int ClassificationScheme::CompareClasses(const ClassificationScheme* other) const {
  if (!other) return -1;
  if (ClassCount != other->ClassCount) return -2;
  for (size_t i = 0; i < ClassCount; ++i) {
    // A class missing from either vector compares as a default CLASS_DATA.
    const CLASS_DATA empty;
    const auto a = ClassBytes(i < Classes.size() ? Classes[i] : empty);
    const auto b = ClassBytes(i < other->Classes.size() ? other->Classes[i] : empty);
    if (int c = std::memcmp(a.data(), b.data(), a.size())) return c;
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------------
// The scheme body

int ClassificationScheme::WriteToHandle(ClassificationScheme& s, platform::ByteWriter& out) {
  // Reserved bytes are cleared in the scheme itself before the checksum is taken, so the stored
  // checksum matches what a reader recomputes from the written bytes. This is why s is not const.
  std::memset(s.Unclassified.Reserved105, 0, sizeof s.Unclassified.Reserved105);
  std::memset(s.Reserved224, 0, sizeof s.Reserved224);
  for (auto& c : s.Classes) std::memset(c.Reserved, 0, sizeof c.Reserved);
  for (auto& r : s.rules_) std::memset(r->Reserved40, 0, sizeof r->Reserved40);

  // The version word comes before the record, and ReadFromHandle checks it first.
  out.u32(kFileVersion);
  // The checksum is stored into s before WriteRecord, so the record written carries it.
  s.Checksum = ComputeChecksum(s);
  s.WriteRecord(out);
  if (s.ClassCount != 0) {
    const CLASS_DATA empty;
    // Missing class rows are written as default records. The table bytes come padded from
    // TableBytes, so they fill exactly ClassCount * kSize bytes.
    for (size_t i = 0; i < s.ClassCount; ++i) (i < s.Classes.size() ? s.Classes[i] : empty).WriteRecord(out);
    out.bytes(TableBytes(s).data(), static_cast<size_t>(s.ClassCount) * CLASS_TABLE_ENTRY::kSize);
  }
  // After the rules in pre-order comes an all-zero record. Its link words are all 0, which ends
  // the reader's loop.
  for (const RULE_DATA* r = s.root_; r; r = r->NextPreOrder()) r->WriteRecord(out);
  if (s.root_) out.zeros(RULE_DATA::kSize);
  return 0;
}

// Returns -3 without a readable version word, -4 for a short record, -5 for short class records
// and -6 for a short class table. A version of 2 or more throws SchemeVersionError. Positive
// results report a malformed rule tree. On every failure before the rules, the record is zeroed.
int ClassificationScheme::ReadFromHandle(platform::ByteReader& in) {
  FreeParts();
  const int32_t version = in.i32();
  if (!in.ok()) {
    ZeroRecord();
    return -3;
  }
  if (version >= 2) {
    ZeroRecord();
    throw SchemeVersionError();
  }

  const uint32_t rulesPresent = ReadRecord(in);
  if (!in.ok()) {
    ZeroRecord();
    return -4;
  }

  if (ClassCount != 0) {
    Classes.resize(ClassCount);
    for (auto& c : Classes) c.ReadRecord(in);
    if (!in.ok()) {
      FreeParts();
      ZeroRecord();
      return -5;
    }
    ClassTable.resize(ClassCount);
    // Version 0 files store no class table, so their rows are only marked with kEmptyShare.
    if (version != 0) {
      for (auto& t : ClassTable) t.ReadRecord(in);
      if (!in.ok()) {
        FreeParts();
        ZeroRecord();
        return -6;
      }
    } else {
      for (auto& t : ClassTable) t.Share = CLASS_TABLE_ENTRY::kEmptyShare;
    }
  }
  if (rulesPresent == 0) return 0;

  // Rebuild the tree from the nodes in pre-order. A stored link only says whether the link exists; the
  // first-child and next-sibling words become pending flags that the following nodes satisfy.
  struct Pending {
    bool firstChild = false;
    bool nextSibling = false;
  };
  std::unordered_map<const RULE_DATA*, Pending> pending;
  auto pendingOf = [&](const RULE_DATA* node) -> Pending& { return pending[node]; };

  int result = 0;
  RULE_DATA* last = nullptr;
  while (true) {
    // Fewer bytes than one rule ends the list. Any promise of a child or sibling still open is
    // then reported below.
    if (in.remaining() < RULE_DATA::kSize) break;
    RULE_DATA values;
    values.Reserved0 = in.u32();
    values.Reserved4 = in.u32();
    values.Invert = in.u8();
    values.ElseFlag = in.u8();
    in.bytes(values.Reserved10, sizeof values.Reserved10);
    values.TestType = in.u32();
    values.Target = in.u32();
    values.Minimum = in.u32();
    values.Maximum = in.u32();
    values.ResultType = in.u32();
    values.ResultValue = in.i32();
    const uint32_t working = in.u32();
    in.bytes(values.Reserved40, sizeof values.Reserved40);
    const uint32_t parentWord = in.u32();
    const uint32_t childWord = in.u32();
    const uint32_t prevWord = in.u32();
    const uint32_t nextWord = in.u32();
    const bool anyLink = parentWord || childWord || prevWord || nextWord;
    // The first node may have no links, as a lone root does. After it, an all-links-zero record is
    // the terminator.
    if (last && !anyLink) break;  // the terminator

    RULE_DATA* node = NewNode();
    node->CopyValues(values);
    node->Working = working;
    // Records what this node promised: a first child, a next sibling, or both. Later nodes fulfil
    // these promises.
    pending[node] = Pending{childWord != 0, nextWord != 0};

    if (!last) {
      root_ = node;
      last = node;
      if (prevWord != 0) {
        result = 3;
        break;
      }
      continue;
    }
    Pending& lastPending = pendingOf(last);
    // An open first-child promise takes priority, so the node right after such a rule becomes its
    // first child.
    if (lastPending.firstChild) {
      lastPending.firstChild = false;
      node->Parent = last;
      last->FirstChild = node;
      last = node;
      if (prevWord != 0) {
        result = 2;
        break;
      }
      continue;
    }
    // Otherwise the node becomes the next sibling of the nearest rule on the path up from last
    // that still promises one. Example: A promises a child and a sibling, and its child B promises
    // nothing. The next node climbs from B to A and becomes A's sibling.
    RULE_DATA* anchor = last;
    while (anchor && !pendingOf(anchor).nextSibling) anchor = anchor->Parent;
    // No rule is waiting for a sibling. The node is discarded and reading stops with 1.
    if (!anchor) {
      pending.erase(node);
      rules_.pop_back();
      result = 1;
      break;
    }
    pendingOf(anchor).nextSibling = false;
    node->Parent = anchor->Parent;
    node->PrevSibling = anchor;
    anchor->NextSibling = node;
    last = node;
  }

  // What the tree still expected from nodes that never came.
  for (RULE_DATA* n = last; n; n = n->Parent) {
    Pending& p = pendingOf(n);
    const bool top = n->Parent == nullptr;
    if (p.firstChild && result == 0) result = top ? 10 : 5;
    if (p.nextSibling && result == 0) result = top ? 11 : 6;
    p = Pending{};
  }
  return result;
}

// ---------------------------------------------------------------------------------------------------
// Files

int ClassificationScheme::LoadFromFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  // Far more than the largest scheme the editor makes (255 classes and some thousand rules): a larger
  // file is not a scheme and is not read.
  constexpr uint64_t kMaxSchemeFileSize = 16ull << 20;
  if (!platform::ReadWholeFile(fs::path(path), bytes, kMaxSchemeFileSize)) return -2;
  platform::ByteReader in(bytes);
  // The magic prefix is optional. A file without it is read from its first byte as the version
  // word.
  if (bytes.size() >= kMagicSize && std::memcmp(bytes.data(), kMagic, kMagicSize) == 0) in.skip(kMagicSize);
  return ReadFromHandle(in);
}

int ClassificationScheme::SaveToFile(ClassificationScheme& scheme, const std::string& path) {
  platform::ByteWriter out;
  out.bytes(kMagic, kMagicSize);
  const int written = WriteToHandle(scheme, out);
  if (written < 0) return written;

  // The previous file is kept under the ".old" name until the new one is in place.
  const fs::path target(path);
  fs::path backup = target;
  backup.replace_extension(".old");
  std::error_code ec;
  bool haveBackup = false;
  // The existing file is renamed to ".old". If the rename fails, there is no backup to restore or
  // remove later.
  if (fs::exists(target, ec)) {
    fs::remove(backup, ec);
    fs::rename(target, backup, ec);
    haveBackup = !ec;
  }
  if (!platform::WriteFileAtomically(target, out.data())) {
    // When the write fails, the backup is renamed back so the previous scheme stays at the path.
    if (haveBackup) fs::rename(backup, target, ec);
    return -2;
  }
  if (haveBackup) {
    // The new file is the old one's successor: it keeps the mode the user gave the old one.
    platform::TakeModeOfExisting(target, backup);
    fs::remove(backup, ec);
  }
  return written;
}

}  // namespace lwb
