// SPDX-License-Identifier: MIT
// Benchmarks of a whole run over boards of several sizes, and of reading the settings. The run
// is made in-process in a temporary board directory, with the console as a plain log.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "input/member_record.h"
#include "input/settings.h"
#include "platform/console.h"
#include "platform/file.h"
#include "run/run_sequence.h"

namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

const char kSettings[] =
    "10\r\n20 30\r\n7\r\n33 36 37\r\n255 250 100 99 90\r\nNEWS\r\nSUBSLOG\r\nTRUE\r\n"
    "Renew now to keep your access.\r\nYour access has been lowered.\r\n";

// A board of `count` members: most with an end date far ahead, one in twenty lapsing and one in
// twenty warned, as a board's nightly run might meet them.
std::string Members(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    input::MemberRecord record;
    std::string name = "Member number " + std::to_string(i);
    record.bytes[0] = static_cast<uint8_t>(name.size());
    for (size_t k = 0; k < name.size(); ++k) record.bytes[k + 1] = static_cast<uint8_t>(name[k]);
    input::SetSecurityLevel(record, 50);
    // 2030-01-01, 2020-01-01 and today (the run's date decides nothing here but the mix).
    uint32_t date = (50u << 9) | (1u << 5) | 1u;
    if (i % 20 == 1) date = (40u << 9) | (1u << 5) | 1u;
    input::SetExpiry(record, date << 16);
    bytes.append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
  }
  return bytes;
}

struct BenchBoard {
  BenchBoard() {
    std::string pattern = (fs::temp_directory_path() / "lapsekeeper-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    previous = fs::current_path();
    fs::current_path(dir);
    fs::create_directory("NEWS");
    Write("LKEEP.CFG", kSettings);
    // The console is a plain log, never drawn, whatever the benchmark's own terminal is.
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, 2);
    close(null_fd);
  }
  ~BenchBoard() {
    fs::current_path(previous);
    fs::remove_all(dir);
  }
  fs::path dir;
  fs::path previous;
};

// A run over a board of range(0) members. With `fresh_notices`, the output directory starts empty
// every time, so every notice is a new file (a board's first run); otherwise the notices of the
// run before are there to be replaced (every later night).
void RunBoard(benchmark::State& state, bool fresh_notices) {
  BenchBoard board;
  const std::string members = Members(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    Write("LKUSERS.DAT", members);
    if (fresh_notices) {
      fs::remove_all("NEWS");
      fs::create_directory("NEWS");
    }
    platform::console::Console console;
    platform::console::Start(console);
    state.ResumeTiming();
    base::Status status = run::RunSequence(console).status;
    if (!status.ok()) state.SkipWithError("the run failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Run(benchmark::State& state) { RunBoard(state, false); }
BENCHMARK(BM_Run)->Arg(100)->Arg(3000)->Arg(32767)->Unit(benchmark::kMillisecond);

void BM_RunFreshNotices(benchmark::State& state) { RunBoard(state, true); }
BENCHMARK(BM_RunFreshNotices)->Arg(3000)->Arg(32767)->Unit(benchmark::kMillisecond);

void BM_LoadSettings(benchmark::State& state) {
  BenchBoard board;
  for (auto _ : state) {
    platform::RealDisk disk;
    platform::File file;
    platform::OpenExisting(disk, input::kSettingsFileName, platform::Access::kRead, &file);
    input::RunSettings settings;
    base::Status status = input::LoadSettings(file, &settings);
    benchmark::DoNotOptimize(settings);
    if (!status.ok()) state.SkipWithError("loading failed");
  }
}
BENCHMARK(BM_LoadSettings);

}  // namespace

BENCHMARK_MAIN();
