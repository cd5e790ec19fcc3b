// SPDX-License-Identifier: MIT
#include "nightly/tool.h"

#include <string>
#include <string_view>
#include <vector>

#include "input/digits.h"
#include "nightly/night.h"
#include "nightly/night_copies.h"
#include "nightly/night_finish.h"
#include "nightly/night_prune.h"
#include "nightly/night_state.h"
#include "nightly/night_undo.h"
#include "platform/process.h"

namespace nightly {
namespace {

constexpr char kUsage[] =
    "Usage: lknightly COMMAND ARGUMENT...\n"
    "\n"
    "The file work of lapsekeeper-nightly, which runs these in the board directory:\n"
    "  prepare BACKUPS          make the directory of the copies, or check it\n"
    "  finish-cut BACKUPS       finish each night there that was cut short\n"
    "  begin BACKUPS            make tonight's directory; print its name\n"
    "  before NIGHT LIMIT       the copies from before the run, synced\n"
    "  after NIGHT STATUS       the copies from after the run, synced\n"
    "  finish NIGHT             finish a night that was cut short\n"
    "  undo [--dry-run] NIGHT   put a night back, field by field\n"
    "  prune BACKUPS DAYS       remove the job's nights older than DAYS\n"
    "  append LOG               append standard input to the log\n"
    "  -h, --help               show this text\n"
    "  -V, --version            show the version\n"
    "\n"
    "See lapsekeeper-nightly(1).\n";

int Report(const Outcome& outcome) {
  if (!outcome.ok()) platform::WriteStandardError("lapsekeeper-nightly: " + outcome.words + "\n");
  return outcome.status;
}

bool ReadCount(std::string_view text, uint64_t most, int64_t* value) {
  uint64_t n = 0;
  if (!input::ReadDigits(text, 10, most, &n)) return false;
  *value = static_cast<int64_t>(n);
  return true;
}

// A step of the job on tonight's night, run in the board directory (the working one).
template <typename Step>
Outcome WithNight(const std::string& path, Step step) {
  Paths now;
  if (Outcome found = BoardPathsNow(&now); !found.ok()) return found;
  Night night;
  if (Outcome opened = OpenNight(platform::job::WorkingDirectory(), now, path, &night);
      !opened.ok()) {
    return opened;
  }
  return step(night);
}

// A night given by hand (--undo, --finish), from wherever the job was started.
template <typename Step>
Outcome WithNightByHand(const std::string& path, Step step) {
  Night night;
  if (Outcome opened = OpenNightByHand(path, &night); !opened.ok()) return opened;
  return step(night);
}

Outcome AppendLog(const std::string& log) {
  const platform::job::Handle board = platform::job::WorkingDirectory();
  platform::job::Handle file;
  std::string text;
  char buffer[65536];
  for (;;) {
    uint32_t got = 0;
    if (platform::ReadStandardInput(buffer, sizeof buffer, &got) != 0 || got == 0) break;
    text.append(buffer, got);
  }
  int error = platform::job::OpenAppend(board, log, &file);
  if (error == 0) error = platform::job::Append(file, text);
  if (error != 0) {
    return Failed(kExitCannotCreate, "cannot write the log " + log + ": " +
                                         platform::job::ErrorWords(error) +
                                         " (it must be a file, not a link)");
  }
  return Done();
}

Outcome Usage() { return Failed(kExitUsage, "wrong arguments (lknightly --help shows them)"); }

Outcome Dispatch(const std::vector<std::string>& words) {
  const std::string& command = words[0];
  const size_t count = words.size() - 1;
  if (command == "prepare" && count == 1) return PrepareBackups(words[1]);
  if (command == "finish-cut" && count == 1) {
    return FinishCutNights(platform::job::WorkingDirectory(), words[1]);
  }
  if (command == "begin" && count == 1) {
    Paths now;
    if (Outcome found = BoardPathsNow(&now); !found.ok()) return found;
    std::string night;
    Outcome begun = BeginNight(platform::job::WorkingDirectory(), now, words[1], &night);
    if (begun.ok()) platform::WriteStandardOutput(night + "\n");
    return begun;
  }
  if (command == "before" && count == 2) {
    return WithNight(words[1], [&](Night& night) { return CopyBefore(night, words[2]); });
  }
  if ((command == "ran" || command == "after") && count == 2) {
    int64_t status = 0;
    if (!ReadCount(words[2], 255, &status)) return Usage();
    if (command == "ran") {
      // Only the night's own directory: the ending is recorded whatever the board holds now.
      Night night;
      if (Outcome opened = OpenNight(platform::job::WorkingDirectory(), Paths(), words[1], &night);
          !opened.ok()) {
        return opened;
      }
      return RecordRunEnding(night, static_cast<int>(status));
    }
    return WithNight(words[1],
                     [&](Night& night) { return CopyAfter(night, static_cast<int>(status)); });
  }
  if (command == "finish" && count == 1) {
    return WithNightByHand(words[1], [](Night& night) -> Outcome {
      int status = 0;
      const NightState state = StateOf(night, &status);
      if (state == NightState::kRan) {
        // Its run ended: it is never run again, only its copies from after are taken.
        Outcome done = RecordRunEnding(night, status);
        return done.ok() ? CopyAfter(night, status) : done;
      }
      if (state != NightState::kCutShort) {
        return Failed(kExitRefused, night.path + " is not a night that was cut short: " +
                                        (state == NightState::kEnded ? "its run ended"
                                                                     : "its run never started") +
                                        "; nothing was done");
      }
      return FinishNight(night);
    });
  }
  if (command == "undo" && (count == 1 || (count == 2 && words[1] == "--dry-run"))) {
    if (count == 2) {
      return WithNightByHand(words[2], [](Night& night) { return UndoNight(night, true); });
    }
    return WithNightByHand(words[1], [](Night& night) { return UndoNight(night, false); });
  }
  if (command == "prune" && count == 2) {
    int64_t days = 0;
    if (!ReadCount(words[2], 999999999, &days)) return Usage();
    return PruneNights(platform::job::WorkingDirectory(), words[1], days);
  }
  if (command == "append" && count == 1) return AppendLog(words[1]);
  return Usage();
}

}  // namespace

int ToolMain(int argc, char** argv) {
  if (!platform::PrepareProcess()) return kExitIoError;
  std::vector<std::string> words(argv + 1, argv + argc);
  if (words.empty()) return Report(Usage());
  if (words[0] == "-h" || words[0] == "--help") {
    platform::WriteStandardOutput(kUsage);
    return 0;
  }
  if (words[0] == "-V" || words[0] == "--version") {
    platform::WriteStandardOutput("lknightly " LAPSEKEEPER_VERSION "\n");
    return 0;
  }
  return Report(Dispatch(words));
}

}  // namespace nightly
