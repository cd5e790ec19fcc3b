// SPDX-License-Identifier: MIT
// Damaged inputs end to end: the shipped program (built with AddressSanitizer and UBSan in the
// sanitizer build) over settings files cut short, mutated or made of lines of any bytes with any
// line ends, member files of random bytes and lengths, at dates from 1980 to 2107. Every run
// ends by itself as a run may end, changes no byte of a record outside the level, the lapse
// block and the end date, and makes no file but the report and the notices. The inputs come
// from a seed, so a failing run can be made again from its number.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/outcome_check.h"
#include "support/process.h"
#include "support/seeded_random.h"

namespace {

using testing_support::Bytes;
using testing_support::TempBoard;

constexpr size_t kRecord = input::kRecordSize;
constexpr int kRuns = 300;

using Random = testing_support::SeededRandom;

const char* const kLineEnds[] = {"\r\n", "\n", "\r", ""};

Bytes RandomBytes(Random& random, size_t most) {
  Bytes bytes(random.Below(most + 1), '\0');
  for (char& c : bytes) c = random.Byte();
  return bytes;
}

Bytes DamagedSettings(Random& random) {
  const Bytes standard = testing_support::StandardConfig();
  switch (random.Below(5)) {
    case 0:  // as it should be, so that the member file and the date are what is damaged
      return standard;
    case 1:  // cut short
      return standard.substr(0, random.Below(standard.size() + 1));
    case 2: {  // a few bytes changed, added or taken out
      Bytes text = standard;
      for (size_t n = 1 + random.Below(6); n > 0; --n) {
        const size_t at = random.Below(text.size() + 1);
        switch (random.Below(3)) {
          case 0:
            if (at < text.size()) text[at] = random.Byte();
            break;
          case 1:
            text.insert(at, 1, random.Byte());
            break;
          default:
            if (at < text.size()) text.erase(at, 1);
            break;
        }
      }
      return text;
    }
    case 3: {  // lines of any bytes, any line ends
      Bytes text;
      for (size_t line = random.Below(13); line > 0; --line) {
        text += RandomBytes(random, 40) + kLineEnds[random.Below(4)];
      }
      return text;
    }
    default: {  // numbers of any size and sign where numbers go, any line ends
      // `count` numbers, drawn one after another so that the seed alone decides them.
      const auto numbers = [&](int count) {
        const long long values[] = {0, 1, -1, 32767, -32768, 32768, 65535, 99999999, 10, 20};
        std::string line;
        for (int i = 0; i < count; ++i) {
          const bool listed = random.Below(2) == 0;
          const long long value = listed ? values[random.Below(std::size(values))]
                                         : static_cast<long long>(random.Below(70000)) - 35000;
          if (i > 0) line += ' ';
          line += std::to_string(value);
        }
        return line;
      };
      // A braced list is made in order.
      std::vector<std::string> lines = {numbers(1),
                                        numbers(2),
                                        numbers(1),
                                        numbers(3),
                                        numbers(5),
                                        ".\\",
                                        "SUBSLOG",
                                        random.Below(2) == 0 ? "TRUE" : "true",
                                        RandomBytes(random, 90),
                                        RandomBytes(random, 90)};
      Bytes text;
      for (const std::string& line : lines) text += line + kLineEnds[random.Below(4)];
      return text;
    }
  }
}

// Keeps every file the run may make inside the board: no ".." anywhere, and the output
// directory (line 6; an empty one is the root) put under the board's directory d.
Bytes KeptInTheBoard(Bytes text) {
  for (size_t at = text.find(".."); at != Bytes::npos; at = text.find("..")) text[at + 1] = '_';
  size_t start = 0;
  for (int line = 1; line < 6 && start < text.size(); ++line) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == Bytes::npos) return text;
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (start <= text.size()) text.insert(start, "d\\");
  return text;
}

Bytes DamagedMembers(Random& random) {
  if (random.Below(2) == 0) return RandomBytes(random, 6 * kRecord);
  // Records of random bytes with levels and end dates that the rules act on.
  Bytes members;
  for (size_t n = random.Below(8); n > 0; --n) {
    Bytes record;
    for (size_t i = 0; i < kRecord; ++i) record += random.Byte();
    const int16_t levels[] = {10, 20, 5, 60, 100, -1, 0, 255};
    const int16_t level = levels[random.Below(std::size(levels))];
    record[114] = static_cast<char>(level & 0xFF);
    record[115] = static_cast<char>((level >> 8) & 0xFF);
    if (random.Below(3) == 0) record.replace(152, 4, 4, '\0');
    members += record;
  }
  return members + RandomBytes(random, kRecord - 1);
}

// A day from 1 January 1980 to 31 December 2107.
std::string RandomDate(Random& random) {
  const unsigned year = 1980 + static_cast<unsigned>(random.Below(128));
  const unsigned month = 1 + static_cast<unsigned>(random.Below(12));
  const unsigned day = 1 + static_cast<unsigned>(random.Below(28));
  char date[32];
  std::snprintf(date, sizeof date, "%04u-%02u-%02u 10:00:00", year, month, day);
  return date;
}

bool MayChange(size_t offset) {
  return (offset >= 114 && offset <= 123) || (offset >= 152 && offset <= 155);
}

bool IsNotice(const std::string& name) {
  const size_t dot = name.find('.');
  return dot != 0 && dot != std::string::npos &&
         name.substr(0, dot).find_first_not_of("0123456789") == std::string::npos &&
         (name.substr(dot) == ".CLR" || name.substr(dot) == ".BBS");
}

TEST(BadInputEndToEnd, DamagedSettingsMembersAndDatesEndAsSpecified) {
  if (testing_support::kUnderEmulator) {
    GTEST_SKIP() << "the shipped program is checked on the machine it was built for";
  }
  if (!testing_support::FakeTimeUsable()) GTEST_SKIP() << "libfaketime is not installed";
  std::map<std::string, int> outcomes;
  const int runs = kRuns * testing_support::SoakFactor();
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Random random{static_cast<uint64_t>(run) * 7919u + 11u};
    const Bytes settings = KeptInTheBoard(DamagedSettings(random));
    const Bytes members = DamagedMembers(random);
    const std::string date = RandomDate(random);
    TempBoard dir;
    std::filesystem::create_directory("d");
    testing_support::WriteFile("LKEEP.CFG", settings);
    testing_support::WriteFile("LKUSERS.DAT", members);
    std::vector<std::string> args = testing_support::FakeTimeEnvironment(date);
    args.push_back(LAPSEKEEPER_PROGRAM);
    const testing_support::Ending end = testing_support::RunToEnd("/usr/bin/env", args, 60);
    ASSERT_FALSE(end.hung) << "the run did not end by itself";
    ASSERT_EQ(end.signal, 0) << end.err;
    EXPECT_EQ(end.err.find("Sanitizer"), std::string::npos) << end.err;
    EXPECT_EQ(end.err.find("runtime error:"), std::string::npos) << end.err;

    if (end.status == 0) {
      ++outcomes["completed"];
      EXPECT_EQ(end.out, "");
    } else if (end.err.find("lapsekeeper: stopped: ") != std::string::npos) {
      ++outcomes["stopped"];
      EXPECT_EQ(end.out, "");
    } else {
      unsigned number = 0;
      char place[10] = "";
      char report[64];
      ASSERT_EQ(std::sscanf(end.out.c_str(), "Runtime error %3u at %9[0-9A-F:].", &number, place),
                2)
          << "status " << end.status << ", output " << end.out << end.err;
      std::snprintf(report, sizeof report, "Runtime error %03u at %s.\r\n", number, place);
      EXPECT_EQ(end.out, report);
      EXPECT_EQ(end.status, static_cast<int>(number));
      ++outcomes["run-time error " + std::to_string(number)];
    }

    std::map<std::string, Bytes> files = testing_support::FilesUnder();
    EXPECT_EQ(files["LKEEP.CFG"], settings);
    const Bytes now = files["LKUSERS.DAT"];
    ASSERT_EQ(now.size(), members.size());
    const size_t whole = now.size() / kRecord * kRecord;
    for (size_t i = 0; i < now.size(); ++i) {
      if (now[i] != members[i]) {
        EXPECT_TRUE(i < whole && MayChange(i % kRecord))
            << "byte " << i % kRecord << " of record " << i / kRecord << " changed";
      }
    }
    files.erase("LKEEP.CFG");
    files.erase("LKUSERS.DAT");
    int others = 0;
    for (const auto& [name, bytes] : files) {
      const std::string base = name.substr(name.rfind('/') + 1);
      if (IsNotice(base)) continue;
      ++others;
      EXPECT_EQ(base.size() >= 4 ? base.substr(base.size() - 4) : "", ".CLR") << name;
    }
    EXPECT_LE(others, 1) << "only the report is made besides the notices";
  }
  std::printf("[ bad input] %d runs:", runs);
  for (const auto& [kind, count] : outcomes) std::printf(" %s %d;", kind.c_str(), count);
  std::printf("\n");
  EXPECT_GT(outcomes["completed"], 0);
}

}  // namespace
