// The days of a processing run on worker threads.
//
// A day chunk is processed on its own lists, so days can run side by side. What runs on from one day to
// the next is merged by the calling thread in day order: the statistics are sums; the interval records of
// a day are binned apart (a day's items lie after the midnight that began its chunk, after every record
// of the days before) and joined to the study's records, with the empty intervals between them counted
// on the record before; a day whose first item falls in the interval of the study's newest record (time
// went backwards across midnight) is processed again on the calling thread and binned into the study's
// records directly. The class-table counts, which hand out classes from the counts of all days before,
// are used by one day at a time, in day order.
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "study/Binning.h"
#include "study/DeviceData.h"
#include "study/ProcessingDay.h"
#include "study/ProcessingRun.h"

namespace lwb {

namespace {

// Every thread that processes days holds lean day lists of its own (about 20 MB for a day of four busy
// lanes, in its own malloc arena). Two threads keep a run's peak memory below that of the days one after
// the other; a third lifts it above, and more so from run to run as the arenas trade places.
constexpr unsigned kDefaultWorkers = 2;

void Add(int32_t* to, const int32_t* from, int n) {
  for (int i = 0; i < n; ++i) to[i] += from[i];
}

// Adds the counts of one day to the study's statistics.
void AddCounters(COUNTER_DATA& to, const COUNTER_DATA& day) {
  Add(to.KeptHits, day.KeptHits, 4);
  Add(to.RawHits, day.RawHits, 4);
  Add(to.ClassCounts, day.ClassCounts, 257);
  Add(to.SpeedBinCounts, day.SpeedBinCounts, 257);
  Add(to.GapBinCounts, day.GapBinCounts, 257);
  for (int k = 0; k < 4; ++k) {
    Add(to.LaneClassCounts[k], day.LaneClassCounts[k], 257);
    Add(to.LaneSpeedBinCounts[k], day.LaneSpeedBinCounts[k], 257);
  }
  Add(to.GapBinTotals, day.GapBinTotals, 257);
  Add(to.TimestampsAdded, day.TimestampsAdded, 4);
  to.EchoesRemoved += day.EchoesRemoved;
  to.UnusedAxles += day.UnusedAxles;
  to.UsedAxles += day.UsedAxles;
  Add(to.LaneUnusedAxles, day.LaneUnusedAxles, 4);
  Add(to.LaneAxles, day.LaneAxles, 4);
  to.UnusedHits += day.UnusedHits;
  to.UsedHits += day.UsedHits;
  Add(to.LaneClusterCounts, day.LaneClusterCounts, 4);
  Add(to.LaneReclusterings, day.LaneReclusterings, 4);
  Add(to.LaneReclusteredClusters, day.LaneReclusteredClusters, 4);
  Add(to.LaneUnclassifiedClusters, day.LaneUnclassifiedClusters, 4);
  to.TotalVehicles += day.TotalVehicles;
  Add(to.LaneVehicleTotals, day.LaneVehicleTotals, 4);
}

// What a worker hands back for one day.
struct DayResult {
  COUNTER_DATA Stats;  // the day's counts alone
  BinnedList Bins;     // the day's interval records
  KMDateTime FirstItem;
  std::array<uint32_t, 256> TableStart{};  // class-table counts as the day began
  std::exception_ptr Error;
  bool Ready = false;
};

struct Run {
  Run(DeviceData& study, const std::vector<MEMORY_CHUNK_LLIST*>& chunks, bool volume, bool table)
      : Study(study), Chunks(chunks), Volume(volume), Table(table) {}

  DeviceData& Study;
  const std::vector<MEMORY_CHUNK_LLIST*>& Chunks;
  bool Volume;
  bool Table;  // the scheme hands out classes by the class table
  std::vector<std::unique_ptr<DayResult>> Results;
  std::atomic<size_t> Next{0};
  std::mutex Mutex;
  std::condition_variable ReadyChanged;
  std::condition_variable TurnChanged;
  size_t Turn = 0;  // the day whose vehicles may use the class-table counts now
};

// A day's turn at the class-table counts. The turn passes on when the day's vehicles are built, or when
// the day ends without building them.
class DayTableTurn : public ClassTableTurn {
 public:
  DayTableTurn(Run& run, size_t day) : run_(run), day_(day) {}
  DayTableTurn(const DayTableTurn&) = delete;
  DayTableTurn& operator=(const DayTableTurn&) = delete;
  ~DayTableTurn() override {
    if (!ended_) {
      if (!begun_) Wait();
      Pass();
    }
  }
  void Begin() override {
    Wait();
    begun_ = true;
    DeviceData& s = run_.Study;
    std::array<uint32_t, 256>& start = run_.Results[day_]->TableStart;
    std::copy(std::begin(s.ClassTableCounts), std::end(s.ClassTableCounts), start.begin());
    KeepDayTableStart(s, run_.Chunks[day_]->Start, start);
  }
  void End() override {
    ended_ = true;
    Pass();
  }

 private:
  void Wait() {
    std::unique_lock lock(run_.Mutex);
    run_.TurnChanged.wait(lock, [this] { return run_.Turn == day_; });
  }
  void Pass() {
    {
      std::lock_guard lock(run_.Mutex);
      run_.Turn = day_ + 1;
    }
    run_.TurnChanged.notify_all();
  }

  Run& run_;
  size_t day_;
  bool begun_ = false;
  bool ended_ = false;
};

// Processes day d on the given lists into its result, and tells the calling thread it is ready.
void ProcessSharedDay(Run& run, size_t d, const DayLists& lists) {
  DayResult& r = *run.Results[d];
  try {
    std::optional<DayTableTurn> turn;
    if (run.Table) turn.emplace(run, d);
    DayRun day;
    day.Stats = &r.Stats;
    day.Volume = run.Volume;
    day.FreeFilteredLists = true;
    day.Lean = true;
    // The first day starts the records at the study start, as it does in the study's empty list.
    day.Binning = d == 0 ? DayBinning::Continue : DayBinning::AfterGap;
    day.Bins = &r.Bins;
    day.FirstItem = &r.FirstItem;
    day.TableCounts = run.Study.ClassTableCounts;
    day.TableTotal = &run.Study.ClassTableTotal;
    day.TableTurn = turn ? &*turn : nullptr;
    const MEMORY_CHUNK_LLIST& c = *run.Chunks[d];
    RunDay(run.Study, lists, day, c.StartCounter, c.Length, c.Start);
  } catch (...) {
    r.Error = std::current_exception();
  }
  {
    std::lock_guard lock(run.Mutex);
    r.Ready = true;
  }
  run.ReadyChanged.notify_all();
}

void Work(Run& run, DayScratch& scratch) {
  for (size_t d; (d = run.Next.fetch_add(1)) < run.Results.size();) ProcessSharedDay(run, d, scratch.Lists());
}

// Swaps the pools of the study's day lists that wait idle during the run (they are filled again by the
// last day) with the lists that worker `index` (1..) uses, so that workers reuse their memory; swapping
// again gives them back.
void SwapIdleLists(DeviceData& s, DayScratch& w, size_t index) {
  switch (index) {
    case 1:
      for (int ch = 0; ch < 4; ++ch) std::swap(w.FilteredChannelHits[ch], s.ChannelHits[ch]);
      std::swap(w.LaneClusters[0], s.LaneClusters[1]);
      std::swap(w.MergedHits, s.MergedHits);
      std::swap(w.LaneVehicles[0], s.MergedVehicles);
      break;
    case 2:
      std::swap(w.MergedHits, s.DayHits);
      std::swap(w.LaneClusters[0], s.LaneClusters[2]);
      break;
    case 3:
      std::swap(w.LaneClusters[0], s.LaneClusters[3]);
      break;
    default:
      break;
  }
}

// The day processed again on the calling thread and binned straight into the study's records.
void RebinDay(Run& run, size_t d, DayScratch& scratch) {
  DeviceData& s = run.Study;
  DayResult& r = *run.Results[d];
  COUNTER_DATA stats;
  std::array<uint32_t, 256> counts = r.TableStart;
  uint32_t total = 0;
  for (uint32_t c : counts) total += c;
  DayRun day;
  day.Stats = &stats;
  day.Volume = run.Volume;
  day.FreeFilteredLists = true;
  day.Lean = true;
  day.Binning = DayBinning::Continue;
  day.Bins = &s.MinuteBins;
  day.TableCounts = counts.data();
  day.TableTotal = &total;
  const MEMORY_CHUNK_LLIST& c = *run.Chunks[d];
  RunDay(s, scratch.Lists(), day, c.StartCounter, c.Length, c.Start);
  r.Stats = stats;
}

// Joins the days' results to the study in day order.
class DayMerger {
 public:
  explicit DayMerger(Run& run) : run_(run) {}

  // Merges the days that are ready, oldest first; with `wait`, every day.
  void Merge(bool wait) {
    while (next_ < run_.Results.size()) {
      DayResult& r = *run_.Results[next_];
      {
        std::unique_lock lock(run_.Mutex);
        if (!r.Ready && !wait) return;
        run_.ReadyChanged.wait(lock, [&r] { return r.Ready; });
      }
      if (r.Error && !error_) error_ = r.Error;
      if (!error_) {
        try {
          Join(next_, r);
        } catch (...) {
          error_ = std::current_exception();
        }
      }
      run_.Results[next_++].reset();
    }
  }
  const std::exception_ptr& Error() const { return error_; }

 private:
  void Join(size_t d, DayResult& r) {
    DeviceData& s = run_.Study;
    if (d == 0) {
      // The study's list is empty: the first day's records are all there is.
      AppendRecordCopies(s.MinuteBins, r.Bins);
    } else if (!AppendDayBins(s.MinuteBins, r.Bins, r.FirstItem, 1)) {
      if (!rebinScratch_) rebinScratch_ = std::make_unique<DayScratch>();
      RebinDay(run_, d, *rebinScratch_);
    }
    AddCounters(s.Counters, r.Stats);
  }

  Run& run_;
  size_t next_ = 0;
  std::exception_ptr error_;
  std::unique_ptr<DayScratch> rebinScratch_;
};

}  // namespace

int ProcessingThreads(int workers, size_t chunks) {
  if (workers <= 0)
    workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kDefaultWorkers));
  // Every day but the last is shared out.
  const size_t shared = chunks == 0 ? 0 : chunks - 1;
  return static_cast<int>(std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(workers), shared)));
}

void ProcessDaysOnWorkers(DeviceData& study, const std::vector<MEMORY_CHUNK_LLIST*>& chunks, bool volume,
                          int workers) {
  // Every day but the last is shared out; the calling thread takes days too (on the study's own lists)
  // and merges between them. The last day is processed into the study's day lists at the end.
  const size_t days = chunks.empty() ? 0 : chunks.size() - 1;
  const size_t threads = static_cast<size_t>(ProcessingThreads(workers, chunks.size()));
  auto processInOrder = [&](size_t from) {
    for (size_t d = from; d < chunks.size(); ++d) {
      const MEMORY_CHUNK_LLIST& c = *chunks[d];
      study.ProcessDay(&study.Counters, volume, true, c.DayStart, c.StartCounter, c.Length, c.Start);
    }
  };
  if (threads <= 1) return processInOrder(0);
  study.MinuteBinInterval = 1;

  Run run(study, chunks, volume, !volume && UsesClassTable(study));
  run.Results.reserve(days);
  for (size_t d = 0; d < days; ++d) run.Results.push_back(std::make_unique<DayResult>());
  DayMerger merger(run);
  std::vector<std::unique_ptr<DayScratch>> scratch;
  for (size_t i = 1; i < threads; ++i) {
    scratch.push_back(std::make_unique<DayScratch>());
    SwapIdleLists(study, *scratch.back(), i);
  }
  {
    std::vector<std::jthread> pool;
    pool.reserve(threads - 1);
    for (auto& lists : scratch) pool.emplace_back([&run, &lists] { Work(run, *lists); });

    VehicleOrder order;
    const DayLists own{&study.DayHits,     study.SpareHoseHits,   study.ChannelHits, study.FilteredChannelHits,
                       study.LaneClusters, study.LaneVehicles,    &study.MergedVehicles,
                       &study.MergedHits,  &order};
    for (size_t d; (d = run.Next.fetch_add(1)) < days;) {
      ProcessSharedDay(run, d, own);
      merger.Merge(false);
    }
    merger.Merge(true);
  }  // the workers are joined here
  for (size_t i = 1; i < threads; ++i) SwapIdleLists(study, *scratch[i - 1], i);
  if (merger.Error()) std::rethrow_exception(merger.Error());
  processInOrder(days);
}

}  // namespace lwb
