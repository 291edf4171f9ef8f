/*
 * Turns one lane's clusters into vehicles under the working scheme. LaneBuilder::Run walks the
 * cluster list once: an A-first cluster that a rule classifies becomes a vehicle. Every other
 * cluster goes to the scheme's unclassified method, which makes vehicles of a fixed class, divides
 * axles, picks by class-table shares, or re-clusters. Re-clustering cuts a detached copy into
 * pieces by moving end axles onto a tail, backtracks through earlier pieces when one cannot
 * classify, and splices the pieces in place of the cluster once they do. Each counter is raised
 * only when its pointer is set.
 */
#include "study/ProcessingLane.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "study/Classification.h"

namespace lwb {

namespace {

using Hit = TIMESTAMP_HOSE_DATA2;

inline double T(const Hit* h) {
  return h->Time.Seconds();
}

// Methods a cluster can be handled by (the scheme's codes); the fallback choices 0..3 map onto them.
int MethodOfChoice(int choice) {
  switch (choice) {
    case kFallbackAlwaysClassify:
      return kUnclassifiedAlwaysClassify;
    case kFallbackDivide:
      return kUnclassifiedDivideAxles;
    case kFallbackClassTable:
      return kUnclassifiedClassTable;
    default:
      return kUnclassifiedLeave;
  }
}

// More vehicles than this from one cluster only come from a damaged divide setting.
constexpr int kMaxVehiclesPerCluster = 10000;
// Work re-clustering may do in one lane and day (axles measured over all trials) before further
// re-clusterings give up at once: the search backtracks over cut points, and a damaged stretch of memory
// can make a cluster of thousands of axles. Ordinary days stay far below it.
constexpr int64_t kMaxReclusterWork = 4000000;

uint8_t SpeedByte(double kph) {
  return static_cast<uint8_t>(std::clamp(WholeSpeed(kph), 0, 255));
}
// A vehicle holds at most 255 axles.
uint8_t AxleByte(uint64_t axles) {
  return static_cast<uint8_t>(std::min<uint64_t>(axles, 255));
}

class LaneBuilder {
 public:
  LaneBuilder(const LaneVehicleContext& ctx, ClusterList& clusters, VehicleList& vehicles,
              const LaneVehicleCounts& counts, int lane)
      : ctx_(ctx),
        s_(*ctx.Scheme),
        u_(ctx.Scheme->Unclassified),
        clusters_(clusters),
        vehicles_(vehicles),
        counts_(counts),
        lane_(lane) {
    ComputeShares();
  }

  void Run();

 private:
  static void Add(int32_t* counter, int64_t n) {
    if (counter) *counter += static_cast<int32_t>(n);
  }
  int Classify(const CLUSTER_DATA* c) const {
    // Only a positive result counts, and only its low byte is checked as a class.
    int k = ClassifyCluster(&s_, c, ctx_.Pairing.MaxRuleIndex);
    return k > 0 ? s_.CheckedClass(k & 0xFF) : 0;
  }
  // The moved-in record brings its own Older and Newer, so the appended node's list link is saved
  // before the move and restored after it.
  void AppendVehicle(VEHICLE_DATA&& v) {
    VEHICLE_DATA* node = vehicles_.Append();
    VEHICLE_DATA* older = node->Older;
    *node = std::move(v);
    node->Older = older;
    node->Newer = nullptr;
  }
  // A vehicle made straight into the lane's list.
  void AppendVehicle(const CLUSTER_DATA& c, int cls, bool withSpacings) {
    VEHICLE_DATA* node = vehicles_.Append();
    MakeVehicle(ctx_, c, cls, lane_, withSpacings, *node);
  }
  void CountUnclassified(const CLUSTER_DATA* c) {
    Add(counts_.Unclassified, 1);
    Add(counts_.UnusedAxles, c->HitsOnA);
  }
  void ComputeShares();
  // The non-rule methods; each returns false when it yields nothing because its setting is unusable.
  bool Always(const CLUSTER_DATA* c);
  bool Divide(const CLUSTER_DATA* c);
  void ClassTable(const CLUSTER_DATA* c);
  bool ReclusterCalledFor(const CLUSTER_DATA* c) const;
  // Moves axles from the end of c to the front of the tail; returns the number moved.
  int Shorten(CLUSTER_DATA* c);
  void MoveOne(CLUSTER_DATA* c);
  void MoveTwo(CLUSTER_DATA* c);
  void Remeasure(CLUSTER_DATA* c);
  uint8_t PieceSpeed(const CLUSTER_DATA& c) const {
    if (!c.FirstOnA || !c.FirstOnB) return 0;
    return SpeedByte(SpeedKph(ctx_.Pairing.HoseSpacing, std::fabs(T(c.FirstOnA) - T(c.FirstOnB))));
  }
  void FreePieces(CLUSTER_DATA* last);
  // Replaces Whole in the lane's list by the chain of pieces first..last.
  void ReplaceWhole(CLUSTER_DATA* first, CLUSTER_DATA* last);

  const LaneVehicleContext& ctx_;
  const ClassificationScheme& s_;
  const UNCLASSIFIED_HANDLING& u_;
  ClusterList& clusters_;
  VehicleList& vehicles_;
  LaneVehicleCounts counts_;
  int lane_;

  std::vector<double> shares_;  // of classes 1..count
  // Axles Divide left over, carried into the lane's next divided cluster.
  float carry_ = 0.0f;
  // An after-re-cluster choice for the next cluster Run handles in step 4, used once; 0 when none.
  int pending_ = 0;
  bool reclustering_ = false;
  // whole_ is the cluster being re-clustered, still in the list. working_ is the first piece, a
  // detached copy of it, and tail_ gathers the axles cut off the current piece's end.
  CLUSTER_DATA* whole_ = nullptr;
  CLUSTER_DATA* working_ = nullptr;
  CLUSTER_DATA* tail_ = nullptr;
  // Vehicles of the pieces classified so far; with use-all-axles they reach the lane only when no
  // axle is left over.
  std::vector<VEHICLE_DATA> trial_;
  // Set after a backtrack, so the piece stepped back to must be cut before it may classify.
  bool noClassify_ = false;
  // Set while a classified piece's rest stands in the list. A give-up then counts the cluster
  // unclassified rather than taking the after-re-cluster choice.
  bool remainder_ = false;
  int64_t work_ = 0;
};

void LaneBuilder::ComputeShares() {
  const int n = std::min<int>(s_.ClassCount, static_cast<int>(s_.ClassTable.size()));
  shares_.assign(n, 0.0);
  int set = 0, empty = 0;
  for (int i = 0; i < n; ++i) {
    if (s_.ClassTable[i].Share < 128)
      set += s_.ClassTable[i].Share;
    else
      ++empty;
  }
  // Shares under 128 are fixed percentages, and rows of 128 or more split what remains of 100
  // evenly. Shares 40, 30, 200 and 255 give 40, 30, 15 and 15; when the fixed shares pass 100, the
  // others get 0.
  const int remaining = 100 - set;
  for (int i = 0; i < n; ++i) {
    uint8_t share = s_.ClassTable[i].Share;
    if (share < 128)
      shares_[i] = share;
    else
      shares_[i] = remaining < 0 ? 0.0 : static_cast<double>(remaining) / empty;
  }
}

bool LaneBuilder::Always(const CLUSTER_DATA* c) {
  const int cls = s_.AlwaysClassifyClass();
  const int count = u_.AlwaysCount;
  if (cls == 0 || count == 0) return false;
  // The axles are shared by integer division: 5 axles and a count of 2 give two 2-axle vehicles.
  for (int i = 0; i < count; ++i) {
    VEHICLE_DATA v;
    MakeVehicle(ctx_, *c, cls, lane_, false, v);
    v.AxleCount = AxleByte(c->AxleCount / static_cast<uint32_t>(count));
    AppendVehicle(std::move(v));
  }
  return true;
}

bool LaneBuilder::Divide(const CLUSTER_DATA* c) {
  const int cls = s_.DivideClass();
  const float per = u_.DivideAxles;
  if (cls == 0 || !(per > 0.0f)) return false;
  // With 2.5 axles per vehicle, a 6-axle cluster makes 2 vehicles of 3 axles and carries 1. A
  // following 4-axle cluster then has 5, makes 2 vehicles of 2 axles and carries 0. A cluster too
  // short for one vehicle makes none and carries all its axles.
  const float axles = static_cast<float>(c->AxleCount) + carry_;
  const float quotient = axles / per;
  const int n = quotient >= kMaxVehiclesPerCluster ? kMaxVehiclesPerCluster
                                                   : (quotient > 0 ? static_cast<int>(quotient) : 0);
  carry_ = carry_ + static_cast<float>(c->AxleCount) - static_cast<float>(n) * per;
  for (int i = 0; i < n; ++i) {
    VEHICLE_DATA v;
    MakeVehicle(ctx_, *c, cls, lane_, false, v);
    v.AxleCount = AxleByte(static_cast<uint64_t>(axles / static_cast<float>(n)));
    AppendVehicle(std::move(v));
  }
  return true;
}

void LaneBuilder::ClassTable(const CLUSTER_DATA* c) {
  double best = -1000.0;
  int chosen = 0;
  const uint32_t total = ctx_.ClassTableTotal ? *ctx_.ClassTableTotal : 0;
  for (int i = 1; i <= static_cast<int>(shares_.size()); ++i) {
    const CLASS_TABLE_ENTRY& row = s_.ClassTable[i - 1];
    if (row.Share == 0) continue;
    if (u_.TableTestAxles && !(row.MinAxles <= c->AxleCount && c->AxleCount <= row.MaxAxles)) continue;
    if (u_.TableTestLength && !(row.MinLength <= c->Length && c->Length <= row.MaxLength)) continue;
    const uint32_t count = ctx_.ClassTableCounts ? ctx_.ClassTableCounts[i - 1] : 0;
    // A row's score is its target share minus its present percentage of all class-table vehicles;
    // the highest wins, and a tie goes to the lower class. Shares 60 and 40 with counts 7 and 3 of
    // 10 score -10 and 10, so class 2 is chosen.
    const double score =
        total != 0 ? shares_[i - 1] - static_cast<double>(count) / total * 100.0 : shares_[i - 1];
    if (score > best) {
      best = score;
      chosen = i;
    }
  }
  // With no row left, no vehicle is made and no count changes.
  if (chosen == 0) return;
  VEHICLE_DATA v;
  MakeVehicle(ctx_, *c, chosen, lane_, false, v);
  AppendVehicle(std::move(v));
  if (ctx_.ClassTableCounts) ++ctx_.ClassTableCounts[chosen - 1];
  if (ctx_.ClassTableTotal) ++*ctx_.ClassTableTotal;
}

bool LaneBuilder::ReclusterCalledFor(const CLUSTER_DATA* c) const {
  const uint8_t tests =
      u_.ReclusterTests & (kReclusterTestAxles | kReclusterTestGroups | kReclusterTestLength);
  // With no test enabled, every cluster is re-clustered. Otherwise one enabled test over its limit
  // is enough, as 6 axles against a limit of 5.
  if (tests == 0) return true;
  if ((tests & kReclusterTestAxles) && c->AxleCount > u_.ReclusterAxles) return true;
  if ((tests & kReclusterTestGroups) && static_cast<uint32_t>(c->GroupCount) > u_.ReclusterGroups)
    return true;
  if ((tests & kReclusterTestLength) && c->Length > u_.ReclusterLength) return true;
  return false;
}

void LaneBuilder::MoveOne(CLUSTER_DATA* c) {
  CLUSTER_DATA* t = tail_;
  // The tail grows at its front: its first hits become c's last, and c's last hits step back one
  // raw hit. An empty tail first takes c's last hits as its own last.
  if (t->AxleCount == 0) {
    t->LastOnA = c->LastOnA;
    t->LastOnB = c->LastOnB;
  }
  t->FirstOnA = c->LastOnA;
  t->FirstOnB = c->LastOnB;
  ++t->HitsOnA;
  ++t->HitsOnB;
  ++t->AxleCount;
  c->LastOnA = c->LastOnA ? c->LastOnA->Older : nullptr;
  c->LastOnB = c->LastOnB ? c->LastOnB->Older : nullptr;
  if (c->HitsOnA) --c->HitsOnA;
  if (c->HitsOnB) --c->HitsOnB;
  --c->AxleCount;
}

void LaneBuilder::MoveTwo(CLUSTER_DATA* c) {
  CLUSTER_DATA* t = tail_;
  if (t->AxleCount == 0) {
    t->LastOnA = c->LastOnA;
    t->LastOnB = c->LastOnB;
  }
  // As MoveOne, but for two axles: c ends two raw hits earlier.
  t->FirstOnA = c->LastOnA ? c->LastOnA->Older : nullptr;
  t->FirstOnB = c->LastOnB ? c->LastOnB->Older : nullptr;
  t->HitsOnA += 2;
  t->HitsOnB += 2;
  t->AxleCount += 2;
  c->LastOnA = t->FirstOnA ? t->FirstOnA->Older : nullptr;
  c->LastOnB = t->FirstOnB ? t->FirstOnB->Older : nullptr;
  c->HitsOnA = c->HitsOnA >= 2 ? c->HitsOnA - 2 : 0;
  c->HitsOnB = c->HitsOnB >= 2 ? c->HitsOnB - 2 : 0;
  c->AxleCount -= 2;
}

int LaneBuilder::Shorten(CLUSTER_DATA* c) {
  const int32_t spacing = ctx_.Pairing.HoseSpacing;
  int moved = 0;
  // With one lane, the piece is cut back axle by axle until the gap before the tail is too long
  // for one vehicle. With several lanes, one call moves two axles while the tail has fewer than
  // two, else one.
  if (ctx_.LaneCount == 1) {
    // Cut where the gap between two axles is longer than a vehicle's axles lie apart at that speed.
    while (c->AxleCount >= 3) {
      if (tail_->AxleCount < 2) {
        MoveTwo(c);
        moved += 2;
      } else {
        MoveOne(c);
        moved += 1;
      }
      if (!c->LastOnA || !c->LastOnB || !tail_->FirstOnA) break;
      const double h = std::fabs(T(c->LastOnA) - T(c->LastOnB));
      const int s = WholeSpeed(SpeedKph(spacing, h));
      const uint16_t g = static_cast<uint16_t>(
          std::abs(static_cast<int64_t>(SpacingFromTimes(spacing, T(tail_->FirstOnA), T(c->LastOnA), h))));
      // The limit rises with speed. At 50 km/h it is 213 + 34 * 5.68 = 406.12 cm, so a 407 cm gap
      // stops the cut; below 16 km/h it is 213 cm.
      if ((s >= 16 && g > 213 + (s - 16) * 5.68) || (s < 16 && g > 213)) break;
    }
  } else if (c->AxleCount >= 4 && tail_->AxleCount < 2) {
    MoveTwo(c);
    moved = 2;
  } else if (c->AxleCount >= 2 && c->LastOnA != c->FirstOnA && c->LastOnB != c->FirstOnB) {
    // A piece keeps at least one axle, so its last hits never lie before its first.
    MoveOne(c);
    moved = 1;
  }
  return moved;
}

void LaneBuilder::Remeasure(CLUSTER_DATA* c) {
  // Each remeasure adds the piece's axles plus one to the work budget.
  work_ += c->AxleCount + 1;
  if (!c->LastOnA) c->LastOnA = c->FirstOnA;
  if (!c->LastOnB) c->LastOnB = c->FirstOnB;
  c->Length = ClusterLength(ctx_.Pairing, *c, true);
  GroupClusterAxles(ctx_.Pairing, lane_, *c);
  MeasureCluster(ctx_.Pairing, *c);
}

void LaneBuilder::FreePieces(CLUSTER_DATA* last) {
  // The pieces form a chain from Working to `last`.
  for (CLUSTER_DATA* p = last; p;) {
    CLUSTER_DATA* older = p->Older;
    clusters_.Recycle(p);
    if (p == working_) break;
    p = older;
  }
  if (tail_) clusters_.Recycle(tail_);
  tail_ = nullptr;
  working_ = nullptr;
}

void LaneBuilder::ReplaceWhole(CLUSTER_DATA* first, CLUSTER_DATA* last) {
  std::vector<CLUSTER_DATA*> pieces;
  for (CLUSTER_DATA* p = first;; p = p->Newer) {
    pieces.push_back(p);
    if (p == last || !p->Newer) break;
  }
  CLUSTER_DATA* pos = whole_->Older;
  clusters_.Remove(whole_);
  whole_ = nullptr;
  for (CLUSTER_DATA* p : pieces) {
    clusters_.InsertAfter(pos, p);
    pos = p;
  }
}

void LaneBuilder::Run() {
  const uint8_t laneBit = (lane_ >= 1 && lane_ <= 4) ? static_cast<uint8_t>(1u << (lane_ - 1)) : 0;
  CLUSTER_DATA* c = clusters_.Oldest();
  while (c) {
    // 1. A cluster whose A hit does not come first is no vehicle of this lane's direction.
    const bool aFirst = c->FirstOnA && c->FirstOnB && T(c->FirstOnA) < T(c->FirstOnB);
    // Pieces skip this test; an A-second piece is cut further instead of classified.
    if (!aFirst && !reclustering_) {
      c = c->Newer;
      continue;
    }
    // 2. and 3.
    if (!reclustering_) noClassify_ = false;
    // A piece without axles is no vehicle, whatever a rule says about it.
    const int cls = noClassify_ || (reclustering_ && c->AxleCount == 0) ? 0 : Classify(c);
    if (cls != 0 && (!reclustering_ || aFirst)) {
      if (!reclustering_) {
        AppendVehicle(*c, cls, true);
        c = c->Newer;
        continue;
      }
      VEHICLE_DATA v;
      MakeVehicle(ctx_, *c, cls, lane_, true, v);
      // With use-all-axles, a classified piece only joins trial_; the re-clustering stands once
      // the tail is used up as well.
      if (u_.UseAllAxles) {
        trial_.push_back(std::move(v));
        if (tail_) {
          // The rest of the cluster becomes the next piece.
          CLUSTER_DATA* piece = tail_;
          tail_ = nullptr;
          c->Newer = piece;
          piece->Older = c;
          piece->Newer = nullptr;
          piece->Speed = PieceSpeed(*piece);
          Remeasure(piece);
          c = piece;
          continue;
        }
        // Every axle is in a vehicle: the re-clustering stands.
        Add(counts_.Reclusterings, 1);
        int pieces = 0;
        for (CLUSTER_DATA* p = working_; p && p != c->Newer; p = p->Newer) ++pieces;
        CLUSTER_DATA* first = working_;
        ReplaceWhole(first, c);
        Add(counts_.ClustersAdded, pieces - 1);
        working_ = nullptr;
        reclustering_ = false;
        // Only now do the trial vehicles reach the lane, in piece order.
        for (VEHICLE_DATA& tv : trial_) AppendVehicle(std::move(tv));
        trial_.clear();
        c = c->Newer;
        continue;
      }
      // Without use-all-axles the first piece that classifies ends the re-clustering.
      remainder_ = true;
      Add(counts_.Reclusterings, 1);
      // Only this piece replaces the whole cluster; any rest is inserted after it as a cluster of
      // its own.
      ReplaceWhole(c, c);
      working_ = nullptr;
      reclustering_ = false;
      if (tail_) {
        CLUSTER_DATA* rest = tail_;
        tail_ = nullptr;
        clusters_.InsertAfter(c, rest);
        rest->Speed = PieceSpeed(*rest);
        Remeasure(rest);
      } else {
        remainder_ = false;
      }
      AppendVehicle(std::move(v));
      c = c->Newer;
      continue;
    }

    // 4. Unclassified outside re-clustering: the method.
    if (!reclustering_) {
      int method = pending_ ? MethodOfChoice(pending_) : u_.Method;
      pending_ = 0;
      // A re-clustering that its tests do not call for falls back to the Otherwise choice.
      if (method == kUnclassifiedRecluster && !ReclusterCalledFor(c)) method = MethodOfChoice(u_.Otherwise);
      bool handled = true;
      switch (method) {
        case kUnclassifiedAlwaysClassify:
          handled = Always(c);
          break;
        case kUnclassifiedDivideAxles:
          handled = Divide(c);
          break;
        case kUnclassifiedClassTable:
          ClassTable(c);
          break;
        case kUnclassifiedRecluster:
          break;
        default:
          break;  // left unclassified, not counted
      }
      if (method != kUnclassifiedRecluster) {
        if (!handled) CountUnclassified(c);
        c = c->Newer;
        continue;
      }
      // whole_ stays in the list while a detached copy of its counts and hits becomes the first
      // piece. That copy goes straight to cutting, since the same cluster has just failed every
      // rule.
      whole_ = c;
      working_ = clusters_.NewNode();
      working_->Speed = c->Speed;
      working_->Length = c->Length;
      working_->HitsOnA = c->HitsOnA;
      working_->HitsOnB = c->HitsOnB;
      working_->AxleCount = c->AxleCount;
      working_->GroupCount = c->GroupCount;
      working_->FirstOnA = c->FirstOnA;
      working_->FirstOnB = c->FirstOnB;
      working_->LastOnA = c->LastOnA;
      working_->LastOnB = c->LastOnB;
      working_->LaneMask = c->LaneMask;
      tail_ = nullptr;
      reclustering_ = true;
      c = working_;
    }

    // 5. Re-clustering an unclassified piece.
    const bool canShorten =
        work_ <= kMaxReclusterWork && ((!tail_ && c->AxleCount >= 4) || (tail_ && c->AxleCount >= 3) ||
                                       (!u_.UseAllAxles && c->AxleCount >= 2));
    if (canShorten) {
      bool newTail = false;
      if (tail_) {
        noClassify_ = false;
      } else {
        tail_ = clusters_.NewNode();
        tail_->LaneMask = laneBit;
        newTail = true;
      }
      if (Shorten(c) > 0) {
        Remeasure(c);
        continue;  // try c again
      }
      // Nothing could be moved: the piece cannot be shortened.
      if (newTail) {
        clusters_.Recycle(tail_);
        tail_ = nullptr;
      }
    }
    if (!trial_.empty() && c != working_ && c->Older) {
      // Backtrack: the previous piece gives up its vehicle and is cut shorter.
      noClassify_ = true;
      trial_.pop_back();
      // The current piece and its tail merge into one tail, which the previous piece's next cut
      // extends at its front.
      if (tail_) {
        c->LastOnA = tail_->LastOnA;
        c->LastOnB = tail_->LastOnB;
        c->HitsOnA += tail_->HitsOnA;
        c->HitsOnB += tail_->HitsOnB;
        c->AxleCount += tail_->AxleCount;
        clusters_.Recycle(tail_);
      }
      tail_ = c;
      CLUSTER_DATA* before = c->Older;
      before->Newer = nullptr;
      c->Older = nullptr;
      c = before;
      continue;
    }
    // Give up: nothing fits.
    noClassify_ = false;
    trial_.clear();
    // Every piece and the tail are recycled; Run resumes at whole_, which is still in the list.
    FreePieces(c);
    c = whole_;
    whole_ = nullptr;
    reclustering_ = false;
    if (!remainder_ && u_.AfterRecluster != 0) {
      pending_ = u_.AfterRecluster;
      continue;  // the whole cluster again, by the after-re-cluster choice
    }
    remainder_ = false;
    CountUnclassified(c);
    c = c->Newer;
  }
}

}  // namespace

void MakeVehicle(const LaneVehicleContext& ctx, const CLUSTER_DATA& c, int cls, int lane, bool withSpacings,
                 VEHICLE_DATA& v) {
  v.Lane = static_cast<uint8_t>(lane);
  v.Class = static_cast<uint8_t>(cls);
  if (c.FirstOnA) v.FirstOnA = c.FirstOnA->Time;
  if (c.LastOnB) v.LastOnB = c.LastOnB->Time;
  if (c.LastOnA) v.LastOnA = c.LastOnA->Time;
  // Outside metric the speed is stored in mph, rounded: 100 km/h gives 62.14 + 0.5, kept as 62.
  v.Speed = ctx.Metric ? c.Speed : static_cast<uint8_t>(static_cast<int>(c.Speed * 0.621371192 + 0.5));
  v.AxleCount = AxleByte(c.AxleCount);
  // Cleared first, so a record whose spacings are not measured keeps none from before.
  v.AxleSpacings.clear();
  if (!withSpacings || !ctx.Spacings || v.AxleCount < 2 || !c.FirstOnA || !c.FirstOnB) return;
  const double d = std::fabs(T(c.FirstOnB) - T(c.FirstOnA));
  // Gives one spacing per gap of the capped axle count, walking raw Newer links from the first A
  // hit at the first pair's crossing time; each is held to INT16_MAX.
  v.AxleSpacings.resize(v.AxleCount - 1);
  const Hit* h = c.FirstOnA;
  for (int j = 0; j < v.AxleCount - 1; ++j) {
    const Hit* next = h ? h->Newer : nullptr;
    int64_t dist = 0;
    if (h && next)
      dist = std::abs(static_cast<int64_t>(SpacingFromTimes(ctx.Pairing.HoseSpacing, T(h), T(next), d)));
    v.AxleSpacings[j] = static_cast<int16_t>(std::min<int64_t>(dist, INT16_MAX));
    h = next;
  }
}

int BuildLaneVehicles(const LaneVehicleContext& ctx, ClusterList& clusters, VehicleList& vehicles,
                      const LaneVehicleCounts& counts, int lane) {
  if (!ctx.Scheme) return -1;
  LaneBuilder(ctx, clusters, vehicles, counts, lane).Run();
  return 0;
}

}  // namespace lwb
