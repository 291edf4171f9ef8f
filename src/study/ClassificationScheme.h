// A classification scheme: the spacings that cut axles into clusters and axle groups, the numbered
// classes with descriptions and truck flags, a tree of rules that yields a class for a cluster, and what
// to do with a cluster no rule classifies.
//
// The scheme file (".lwq") is a 23-byte magic followed by the scheme body; the data file embeds the body
// (from its version word on). The body is a version word, the 1136-byte scheme record, the class
// records, the class table and the rule nodes in pre-order closed by an all-zero node. Records are read
// and written field by field; the kSize constants are the sizes the files fix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/BinaryIO.h"

namespace lwb {

// What processing does with a cluster that no rule classifies.
enum UnclassifiedMethod : uint8_t {
  kUnclassifiedLeave = 0,
  kUnclassifiedRecluster = 1,
  kUnclassifiedAlwaysClassify = 2,
  kUnclassifiedDivideAxles = 3,
  kUnclassifiedClassTable = 4,
};

// The handling when re-clustering is not called for, or classifies nothing.
enum UnclassifiedFallback : uint8_t {
  kFallbackNothing = 0,
  kFallbackAlwaysClassify = 1,
  kFallbackDivide = 2,
  kFallbackClassTable = 3,
};

// Re-cluster test bits.
inline constexpr uint8_t kReclusterTestAxles = 0x01;
inline constexpr uint8_t kReclusterTestGroups = 0x02;
inline constexpr uint8_t kReclusterTestLength = 0x04;

enum RuleTestType : uint32_t {
  kTestNumAxles = 0,
  kTestNumGroups = 1,
  kTestAxleSpacing = 2,
  kTestGroupSpacing = 3,
  kTestNumAxlesInGroup = 4,
  kTestTotalAxleSpacing = 5,
  kTestSpacingFromFirst = 6,
  kTestAlways = 7,
};

enum RuleResultType : uint32_t {
  kResultClassify = 0,
  kResultNotAVehicle = 1,
  kResultContinueTesting = 2,
  kResultStopThisRule = 3,
  kResultJumpToRule = 4,
};

// The editor's names of the test and result types ("" beyond the known ones).
const char* RuleTestTypeName(uint32_t type);
const char* RuleResultTypeName(uint32_t type);

// Record offsets 92 to 223 of the scheme record.
struct UNCLASSIFIED_HANDLING {
  uint8_t Method = 0;  // UnclassifiedMethod
  uint8_t Reserved93[3] = {};
  uint8_t ReclusterTests = 0;   // kReclusterTest* bits
  uint8_t ReclusterAxles = 0;   // re-cluster when the axle count is greater than this
  uint8_t ReclusterGroups = 0;  // ... the group count is greater than this
  uint8_t Reserved99 = 0;
  uint32_t ReclusterLength = 0;  // ... the cluster length (cm) is greater than this
  uint8_t Otherwise = 0;         // UnclassifiedFallback when no selected test calls for a re-cluster
  uint8_t Reserved105[64] = {};
  uint8_t UseAllAxles = 0;
  uint8_t Reserved170 = 0;
  uint8_t AfterRecluster = 0;  // UnclassifiedFallback when re-clustering classifies nothing
  uint8_t Reserved172[32] = {};
  uint8_t AlwaysClass = 0;  // class number - 1
  uint8_t AlwaysCount = 0;  // vehicles each cluster counts as
  uint8_t Reserved206[2] = {};
  float DivideAxles = 0;    // axles per vehicle
  uint8_t DivideClass = 0;  // class number - 1
  uint8_t DivideCarry = 0;
  uint8_t Reserved214[2] = {};
  uint8_t TableTestAxles = 0;
  uint8_t TableTestLength = 0;
  uint8_t Reserved218[2] = {};
  // Word 220 (class table present) is derived from the scheme's class table when written.

  static constexpr size_t kSize = 132;
};

struct CLASS_DATA {
  static constexpr size_t kDescriptionSize = 256;
  char Description[kDescriptionSize] = {};  // shown in reports, NUL-terminated
  uint8_t Truck = 0;                        // counts in truck statistics
  uint8_t Reserved[99] = {};

  static constexpr size_t kSize = kDescriptionSize + 1 + 99;
  static_assert(kSize == 356);

  std::string GetDescription() const;
  void SetDescription(const std::string& text);  // cut to 255 characters
  void WriteRecord(platform::ByteWriter& out) const;
  void ReadRecord(platform::ByteReader& in);
};

struct CLASS_TABLE_ENTRY {
  uint8_t Share = 0;  // percent; 0 never chosen; 128 and above an empty row sharing what is left
  uint8_t MinAxles = 0;
  uint8_t MaxAxles = 0;
  uint8_t Reserved3 = 0;
  uint32_t MinLength = 0;  // cm
  uint32_t MaxLength = 0;  // cm

  static constexpr uint8_t kEmptyShare = 0xFF;
  static constexpr size_t kSize = 4 + 4 + 4;
  static_assert(kSize == 12);

  void WriteRecord(platform::ByteWriter& out) const;
  void ReadRecord(platform::ByteReader& in);
};

// One node of the rule tree: a first-child/next-sibling tree with parent and previous-sibling links.
// Nodes are owned by their scheme; the links are plain pointers into it.
struct RULE_DATA {
  uint32_t Reserved0 = 0;
  uint32_t Reserved4 = 0;
  uint8_t Invert = 0;    // the test passes when the value lies outside the range
  uint8_t ElseFlag = 0;  // tried only when reached from its failed previous sibling
  uint8_t Reserved10[2] = {};
  uint32_t TestType = 0;  // RuleTestType
  uint32_t Target = 0;    // 1-based index of the spacing or group the test reads
  uint32_t Minimum = 0;
  uint32_t Maximum = 0;
  uint32_t ResultType = 0;  // RuleResultType
  int32_t ResultValue = 0;  // class number for Classify
  uint32_t Working = 0;     // scratch word of a processing run; never copied, compared or summed
  uint8_t Reserved40[32] = {};
  RULE_DATA* Parent = nullptr;
  RULE_DATA* FirstChild = nullptr;
  RULE_DATA* PrevSibling = nullptr;
  RULE_DATA* NextSibling = nullptr;

  static constexpr size_t kSize = 4 * 2 + 1 + 1 + 2 + 4 * 7 + 32 + 4 * 4;
  static_assert(kSize == 88);
  static constexpr uint32_t kMaxTarget = 255;  // no cluster measures more spacings or groups

  // Target capped at kMaxTarget: the index a cluster array may be read at.
  uint32_t CappedTarget() const { return Target < kMaxTarget ? Target : kMaxTarget; }
  // Copies the rule's values (not its links, not the working word).
  void CopyValues(const RULE_DATA& other);
  // Equal values, with the working word and the links left out.
  bool SameValues(const RULE_DATA& other) const;
  // The next node in pre-order: first child, else next sibling, else the next sibling of the nearest
  // ancestor that has one.
  const RULE_DATA* NextPreOrder() const;
  RULE_DATA* NextPreOrder();
  // The 88 bytes as stored: links as 1 when present, 0 when not.
  void WriteRecord(platform::ByteWriter& out) const;
};

// Raised by the reader for a scheme of a newer file version.
class SchemeVersionError : public std::runtime_error {
 public:
  SchemeVersionError() : std::runtime_error("Scheme version newer than software supports!") {}
};

class ClassificationScheme {
 public:
  static constexpr size_t kRecordSize = 1136;
  static constexpr char kMagic[] = "LarkspurWorkbook.Scheme";
  static constexpr size_t kMagicSize = sizeof(kMagic) - 1;
  static_assert(kMagicSize == 23);
  static constexpr uint32_t kFileVersion = 1;
  static constexpr uint32_t kFirstUserId = 1000;  // IDs below belong to the shipped schemes
  static constexpr uint32_t kShippedDuplicateId = 999;

  // --- the scheme record (1136 bytes) ---
  uint8_t Reserved0[64] = {};     // kept and included in the checksum
  uint32_t MaxAxleSpacing = 0;    // a longer gap between consecutive axles separates clusters (cm)
  uint32_t GroupAxleSpacing = 0;  // axles closer than this form one group (cm)
  uint8_t ClassCount = 0;         // size of the class array and the class table
  uint8_t Reserved73[7] = {};
  uint8_t FromDefault = 0;  // set in memory for a scheme read from the shipped folder
  uint8_t Reserved81[3] = {};
  uint32_t Reserved84 = 0;  // compared by CompareHeader
  int32_t Checksum = 0;     // stored by WriteToHandle
  UNCLASSIFIED_HANDLING Unclassified;
  uint8_t Reserved224[856] = {};
  uint32_t SchemeId = 0;
  uint32_t CopiedFromId = 0;  // the scheme this one was copied from
  uint32_t OriginalId = 0;    // the ID before the scheme list gave it a new one
  uint8_t Reserved1092[4] = {};
  double HeaderTime = 0;        // days since 1899-12-30: spacings, class count, word 84 changed
  double UnclassifiedTime = 0;  // unclassified handling or class table changed
  double RulesTime = 0;
  double ClassesTime = 0;
  // Words 1128 (classes present) and 1132 (rules present) are derived from the parts when written.

  // --- the parts the scheme owns ---
  std::vector<CLASS_DATA> Classes;            // ClassCount entries (class number = index + 1)
  std::vector<CLASS_TABLE_ENTRY> ClassTable;  // ClassCount entries

  ClassificationScheme();  // zero record, no parts, a fresh SchemeId
  ~ClassificationScheme() = default;
  ClassificationScheme(const ClassificationScheme& other);  // deep copy
  ClassificationScheme& operator=(const ClassificationScheme& other);
  // A moved-from scheme holds no rules (its root does not point into the moved tree).
  ClassificationScheme(ClassificationScheme&& other) noexcept;
  ClassificationScheme& operator=(ClassificationScheme&& other) noexcept;

  // Frees the rule tree, the class array and the class table; the record stays.
  void FreeParts();
  // Sets the class count and sizes both arrays alike (new classes empty, new table rows empty).
  void SetClassCount(uint8_t count);

  // --- classes, checked: out-of-range class numbers never reach an array ---
  const CLASS_DATA* GetClass(int classNumber) const;
  CLASS_DATA* GetClass(int classNumber);
  // The class number when the scheme defines it (1..ClassCount), else 0 (unclassified).
  int CheckedClass(int classNumber) const;
  int AlwaysClassifyClass() const { return CheckedClass(Unclassified.AlwaysClass + 1); }
  int DivideClass() const { return CheckedClass(Unclassified.DivideClass + 1); }

  // --- the rule tree ---
  RULE_DATA* GetRootRule() { return root_; }
  const RULE_DATA* GetRootRule() const { return root_; }
  bool HasRules() const { return root_ != nullptr; }
  size_t RuleCount() const { return rules_.size(); }
  // A new rule with the given values, placed under `parent` (nullptr: top level) right after `after`
  // (nullptr: as the first of its siblings). Returns the scheme's node.
  RULE_DATA* AddRule(const RULE_DATA& values, RULE_DATA* parent, RULE_DATA* after);
  // Editing the tree (the scheme editor): every operation keeps the four links of all nodes in step
  // and the root on the first top-level rule. A node that is not this scheme's changes nothing.
  // Whether the node is one of this scheme's.
  bool OwnsRule(const RULE_DATA* rule) const;
  // The last rule of `parent`'s sub-rules (nullptr: of the top level); nullptr when there are none.
  RULE_DATA* LastRule(RULE_DATA* parent);
  // Removes the rule with all its sub-rules; pointers to them are invalid afterwards. False when the
  // node is not this scheme's.
  bool DeleteRule(RULE_DATA* rule);
  // Moves a rule with its sub-rules: up or down past its neighbour, left to right after its parent,
  // right to the end of its previous sibling's sub-rules. False when it has no place to go.
  bool MoveRuleUp(RULE_DATA* rule);
  bool MoveRuleDown(RULE_DATA* rule);
  bool MoveRuleLeft(RULE_DATA* rule);
  bool MoveRuleRight(RULE_DATA* rule);
  // A copy of the rule's values placed right after it, with copies of its sub-rules when asked;
  // returns the copy (nullptr when the node is not this scheme's).
  RULE_DATA* DuplicateRule(RULE_DATA* rule, bool withSubRules);

  // --- files ---
  // Reads a ".lwq" file (with or without the magic): -2 when it cannot be opened, else ReadFromHandle's
  // result. Throws SchemeVersionError for a newer version.
  int LoadFromFile(const std::string& path);
  // Reads a scheme body at its version word, replacing this scheme: 0 read; -3..-6 the body ends in the
  // version, record, classes or class table (the scheme is left empty); 1, 2, 3, 5, 6, 10, 11 a damaged
  // rule tree (the rules read so far are kept). Throws SchemeVersionError for a newer version.
  int ReadFromHandle(platform::ByteReader& in);
  // Writes a ".lwq" file, keeping the previous file as "<name>.old" until the new one is in place:
  // 0 saved; -2 the file could not be written (the previous file is back in place).
  static int SaveToFile(ClassificationScheme& scheme, const std::string& path);
  // Writes the body from the version word on; clears the reserved areas and stores the checksum in the
  // scheme first. Returns 0.
  static int WriteToHandle(ClassificationScheme& scheme, platform::ByteWriter& out);
  static int32_t ComputeChecksum(const ClassificationScheme& scheme);
  static uint32_t NewSchemeId();

  std::unique_ptr<ClassificationScheme> Clone() const;
  void Assign(const ClassificationScheme& source);

  // Comparisons against another scheme (nullptr: -1).
  int CompareRules(const ClassificationScheme* other) const;
  int CompareHeader(const ClassificationScheme* other) const;
  int CompareUnclassified(const ClassificationScheme* other) const;
  int CompareClasses(const ClassificationScheme* other) const;

  // The 1136 record bytes as stored.
  std::vector<uint8_t> RecordBytes() const;

 private:
  void ZeroRecord();
  uint32_t ReadRecord(platform::ByteReader& in);  // returns the rules-present word
  void WriteRecord(platform::ByteWriter& out) const;
  void CopyRuleTree(const ClassificationScheme& source);
  RULE_DATA* NewNode();
  // Takes the rule (with its sub-rules) out of its chain; its own links to the chain are cleared.
  void Unlink(RULE_DATA* rule);

  std::vector<std::unique_ptr<RULE_DATA>> rules_;  // owns every node
  RULE_DATA* root_ = nullptr;
};

}  // namespace lwb
