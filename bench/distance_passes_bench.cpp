// envelopescan's passes as a module runs them (host/distance_passes.h), each
// pass timed on its own, into outputs in fresh pages as the host makes them
// (mapped, never touched): ns per pixel of each pass and of the whole, on
// the modules' threads (HULLKIT_NUM_THREADS or every CPU).
//
// usage: distance_passes_bench <side> <density> <with_index 0|1> [repeats] [words]
//   density 0 means a single feature pixel at (side/3, side/2). Words:
//   "axes" takes the passes by axis (DistanceProblem::passes_by_axis), for
//   comparison; "touched" writes every page of the outputs before the
//   timing, so that fresh minus touched is what the page faults cost;
//   "trace" prints, for each pass of the fastest repeat in all, the
//   threads' busy time (summed over the chunks they ran) over the pass's
//   time on all of them, the last thread's first chunk after the pass
//   began (its wake), and the first and the last thread's end (the tail).
// Prints: "passes side density with_index threads order" and the ns per
// pixel of each pass and of the whole (the best of the repeats for each on
// its own), then the trace's lines.

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/distance_passes.h"
#include "host/fresh_pages.h"
#include "host/parallel_for.h"
#include "imaging/distance_transform.h"
#include "imaging/envelope_transform.h"

namespace {

// The chunking of host/distance_passes.h.
std::int64_t chunk_of(const hullkit::DistancePlan& plan, int pass) {
  return static_cast<std::int64_t>(hullkit::host::distance_chunk(plan, pass));
}

struct Fresh {
  explicit Fresh(std::size_t b) : bytes(std::max<std::size_t>(b, 1)) {
    data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) std::exit(2);
  }
  ~Fresh() { munmap(data, bytes); }
  Fresh(const Fresh&) = delete;
  Fresh& operator=(const Fresh&) = delete;
  std::size_t bytes;
  void* data;
};

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A chunk a thread ran: the seconds it began and ended.
struct Span {
  double begin, end;
};

// One pass's chunks, by thread, and its beginning and end.
struct PassTrace {
  std::vector<std::vector<Span>> spans;
  double begin = 0, end = 0;
};

void print_trace(int pass, const PassTrace& trace) {
  const double wall = trace.end - trace.begin;
  double busy = 0, wake = 0, first_end = 1e300, last_end = 0;
  int threads = 0, chunks = 0;
  for (const std::vector<Span>& spans : trace.spans) {
    if (spans.empty()) continue;
    ++threads;
    chunks += static_cast<int>(spans.size());
    for (const Span& s : spans) busy += s.end - s.begin;
    wake = std::max(wake, spans.front().begin - trace.begin);
    first_end = std::min(first_end, spans.back().end - trace.begin);
    last_end = std::max(last_end, spans.back().end - trace.begin);
  }
  std::printf("  pass %d: %.3f ms, %d chunks on %d threads, busy %.3f ms (%.2f of the pass), "
              "wake %.3f ms, ends %.3f-%.3f ms\n",
              pass, wall * 1e3, chunks, threads, busy * 1e3,
              threads > 0 ? busy / (wall * threads) : 0.0, wake * 1e3, first_end * 1e3,
              last_end * 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: distance_passes_bench side density with_index [repeats]\n");
    return 1;
  }
  const long side = std::atol(argv[1]);
  const double density = std::atof(argv[2]);
  const bool with_index = std::atoi(argv[3]) != 0;
  const int repeats = argc > 4 ? std::atoi(argv[4]) : 3;
  const auto count = static_cast<std::size_t>(side) * static_cast<std::size_t>(side);
  std::vector<double> image(count, 0.0);
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> unit(0, 1);
  if (density == 0) {
    image[static_cast<std::size_t>(side / 3 + side * (side / 2))] = 1.0;
  } else {
    for (double& x : image) x = unit(rng) < density ? 1.0 : 0.0;
  }
  hullkit::DistanceProblem problem = hullkit::envelope_problem(side, side, 0.5, with_index);
  bool touched = false, trace = false;
  for (int a = 5; a < argc; ++a) {
    const std::string word = argv[a];
    problem.passes_by_axis |= word == "axes";
    touched |= word == "touched";
    trace |= word == "trace";
  }
  const hullkit::DistancePlan plan(problem);
  int threads = 1;
  for (int pass = 0; pass < plan.passes(); ++pass) {
    threads = std::max(threads, hullkit::host::threads_for(plan.items(pass), chunk_of(plan, pass)));
  }
  std::vector<hullkit::DistanceWorkspace> workspaces;
  for (int t = 0; t < threads; ++t) workspaces.emplace_back(plan);
  std::vector<double> best(static_cast<std::size_t>(plan.passes()) + 1, 1e300);
  std::vector<PassTrace> traces(static_cast<std::size_t>(plan.passes())), fastest;
  for (int r = 0; r < repeats; ++r) {
    Fresh distance(count * 8), index(with_index ? count * 8 : 0);
    const hullkit::DistanceArrays arrays{image.data(), distance.data,
                                         with_index ? index.data : nullptr};
    hullkit::host::prefer_large_pages_of(distance.data, count * 8);
    if (with_index) hullkit::host::prefer_large_pages_of(index.data, count * 8);
    if (touched) {
      for (Fresh* output : {&distance, &index}) {
        for (std::size_t b = 0; b < output->bytes; b += 4096) static_cast<char*>(output->data)[b] = 0;
      }
    }
    for (PassTrace& t : traces) t.spans.assign(static_cast<std::size_t>(threads), {});
    const double start = now();
    double mark = now();
    for (int pass = 0; pass < plan.passes(); ++pass) {
      const std::int64_t items = plan.items(pass), chunk = chunk_of(plan, pass);
      hullkit::host::parallel_for(
          std::min(threads, hullkit::host::threads_for(items, chunk)), items, chunk,
          [] { return false; },
          [&](int worker, std::int64_t first, std::int64_t last) {
            const double begin = trace ? now() : 0;
            hullkit::distance_pass(plan, workspaces[static_cast<std::size_t>(worker)], pass, first,
                                   last, arrays);
            if (trace) {
              traces[static_cast<std::size_t>(pass)].spans[static_cast<std::size_t>(worker)].push_back(
                  {begin, now()});
            }
          });
      const double t = now();
      traces[static_cast<std::size_t>(pass)].begin = mark;
      traces[static_cast<std::size_t>(pass)].end = t;
      best[static_cast<std::size_t>(pass)] = std::min(best[static_cast<std::size_t>(pass)], t - mark);
      mark = t;
    }
    if (mark - start < best.back()) fastest = traces;
    best.back() = std::min(best.back(), mark - start);
  }
  std::printf("passes %ld %g %d %d %s", side, density, with_index ? 1 : 0, threads,
              plan.rows_first() ? "rows" : "axes");
  for (double b : best) std::printf(" %.3f", b / static_cast<double>(count) * 1e9);
  std::printf("\n");
  if (trace) {
    for (std::size_t pass = 0; pass < fastest.size(); ++pass) print_trace(static_cast<int>(pass), fastest[pass]);
  }
  return 0;
}
