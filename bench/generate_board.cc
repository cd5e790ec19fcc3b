// SPDX-License-Identifier: MIT
// Writes a large board for the whole-process benchmarks: the member file, the settings and the
// board's date, from a seed, so the same arguments always give the same bytes. Three mixes:
//   quiet    no event: every member exempt or with an end date far ahead
//   typical  a few per cent granted, lapsed and warned, the rest quiet
//   storm    every member lapses (two notices each)
// Usage: generate_board DIR MIX RECORDS SEED
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/seeded_random.h"

namespace {

constexpr size_t kRecordSize = 315;
constexpr int kMostRecords = 32767;

// The board's date, and end dates around it, as DOS packed dates (date word in the high half).
constexpr char kBoardDate[] = "2026-12-22";
uint32_t Packed(unsigned year, unsigned month, unsigned day) {
  return ((year - 1980u) << 9 | month << 5 | day) << 16;
}

// Lapsed level 10, free level 20 with 30 days, warnings 7 days ahead, exempt 255 250 100 99 90.
constexpr char kSettings[] =
    "10\r\n20 30\r\n7\r\n33 36 37\r\n255 250 100 99 90\r\nNEWS\r\nSUBSLOG\r\nTRUE\r\n"
    "Renew now to keep your access.\r\nYour access has been lowered.\r\n";

using Random = testing_support::SeededRandom;

// A number from 0 to n - 1.
unsigned Below(Random& random, unsigned n) { return static_cast<unsigned>(random.Below(n)); }

enum class Kind { kQuiet, kGrant, kLapse, kWarn };

Kind Choose(const std::string& mix, Random& random) {
  if (mix == "storm") return Kind::kLapse;
  if (mix == "quiet") return Kind::kQuiet;
  // typical: 2 % each of grants, lapses and warnings.
  unsigned roll = Below(random, 100);
  if (roll < 2) return Kind::kGrant;
  if (roll < 4) return Kind::kLapse;
  if (roll < 6) return Kind::kWarn;
  return Kind::kQuiet;
}

void Put16(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value & 0xFF);
  at[1] = static_cast<uint8_t>(value >> 8);
}

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
}

// A member named "M" + five digits of its record number + letters, so a report line tells whose
// it is; every other byte is noise from the seed.
void Member(int number, Kind kind, Random& random, uint8_t* record) {
  for (size_t i = 0; i < kRecordSize; ++i) record[i] = static_cast<uint8_t>(random.Next());
  char name[32];
  std::snprintf(name, sizeof name, "M%05d ", number);
  size_t length = 7 + Below(random, 18);
  std::string text(name);
  while (text.size() < length) text += static_cast<char>('a' + Below(random, 26));
  record[0] = static_cast<uint8_t>(text.size());
  std::memcpy(record + 1, text.data(), text.size());
  uint16_t level = 50;
  uint32_t expiry = Packed(2030, 1, 1);
  switch (kind) {
    case Kind::kQuiet:
      // Half exempt with an end date long past, half far from the end date.
      if (Below(random, 2) == 0) {
        static constexpr uint16_t kExempt[] = {255, 250, 100, 99, 90};
        level = kExempt[Below(random, 5)];
        expiry = Packed(2001, 1 + Below(random, 12), 1 + Below(random, 28));
      } else {
        expiry = Packed(2028 + Below(random, 10), 1 + Below(random, 12), 1 + Below(random, 28));
      }
      break;
    case Kind::kGrant:
      level = 20;
      expiry = 0;
      break;
    case Kind::kLapse:
      expiry = Packed(2019 + Below(random, 7), 1 + Below(random, 12), 1 + Below(random, 28));
      break;
    case Kind::kWarn:
      expiry = Packed(2026, 12, 23 + Below(random, 6));
      break;
  }
  Put16(record + 114, level);
  Put32(record + 152, expiry);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: generate_board DIR quiet|typical|storm RECORDS SEED\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string mix = argv[2];
  const int records = std::atoi(argv[3]);
  if ((mix != "quiet" && mix != "typical" && mix != "storm") || records < 1 ||
      records > kMostRecords) {
    std::fprintf(stderr, "generate_board: a mix of quiet, typical or storm, 1 to %d records\n",
                 kMostRecords);
    return 2;
  }
  Random random{std::strtoull(argv[4], nullptr, 10)};
  mkdir(dir.c_str(), 0777);
  mkdir((dir + "/NEWS").c_str(), 0777);

  std::string members(kRecordSize * static_cast<size_t>(records), '\0');
  for (int i = 0; i < records; ++i) {
    Kind kind = Choose(mix, random);
    Member(i + 1, kind, random,
           reinterpret_cast<uint8_t*>(&members[kRecordSize * static_cast<size_t>(i)]));
  }
  std::ofstream(dir + "/LKUSERS.DAT", std::ios::binary | std::ios::trunc) << members;
  std::ofstream(dir + "/LKEEP.CFG", std::ios::binary | std::ios::trunc) << kSettings;
  std::ofstream(dir + "/DATE", std::ios::trunc) << kBoardDate << "\n";
  return 0;
}
