// Builds the sample board's member file LKUSERS.DAT from its readable description (members.txt),
// with end dates counted from the day it runs, and lists a member file's records. A tool for the
// sample only, not part of the program.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

constexpr size_t kRecordSize = 315;

// The DOS packed date of the day `offset` days from today, time word 0.
uint32_t PackedDay(int offset) {
  std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  day.tm_mday += offset;
  day.tm_hour = 12;
  std::mktime(&day);
  auto date = static_cast<uint32_t>(((day.tm_year + 1900 - 1980) << 9) |
                                    ((day.tm_mon + 1) << 5) | day.tm_mday);
  return date << 16;
}

bool ParseEnd(const std::string& text, uint32_t* expiry) {
  if (text == "none") {
    *expiry = 0;
  } else if (text == "today") {
    *expiry = PackedDay(0);
  } else if (text.rfind("today", 0) == 0 && text.size() > 6 &&
             (text[5] == '+' || text[5] == '-')) {
    *expiry = PackedDay(std::stoi(text.substr(5)));
  } else {
    return false;
  }
  return true;
}

// Lists each whole record of `path`: its number, name, security level, end date and whether its
// lapse block still holds the sample's filler.
int List(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "make_board: cannot open " << path << "\n";
    return 1;
  }
  std::printf("  #  %-20s %6s  %-10s  %s\n", "name", "level", "ends", "lapse block");
  std::string record(kRecordSize, '\0');
  for (int number = 1; in.read(record.data(), kRecordSize); ++number) {
    auto byte = [&](size_t at) { return static_cast<unsigned>(static_cast<uint8_t>(record[at])); };
    std::string name = record.substr(1, byte(0));
    auto level = static_cast<int16_t>(byte(114) | (byte(115) << 8));
    unsigned date = byte(154) | (byte(155) << 8);
    char ends[16] = "none";
    if ((date | byte(152) | byte(153)) != 0) {
      std::snprintf(ends, sizeof ends, "%04u-%02u-%02u", 1980 + (date >> 9), (date >> 5) & 15,
                    date & 31);
    }
    const char* block = record.compare(116, 8, "LAPSEBLK") == 0 ? "kept" : "cleared";
    std::printf("%3d  %-20s %6d  %-10s  %s\n", number, name.c_str(), level, ends, block);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--list") return List(argv[2]);
  if (argc != 3) {
    std::cerr << "usage: make_board members.txt LKUSERS.DAT | make_board --list LKUSERS.DAT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (!in || !out) {
    std::cerr << "make_board: cannot open " << (!in ? argv[1] : argv[2]) << "\n";
    return 1;
  }
  std::string line;
  int line_number = 0;
  while (std::getline(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int level = 0;
    std::string end;
    std::string name;
    fields >> level >> end;
    std::getline(fields >> std::ws, name);
    uint32_t expiry = 0;
    if (!fields.eof() || name.empty() || name.size() > 35 || !ParseEnd(end, &expiry)) {
      std::cerr << "make_board: " << argv[1] << ":" << line_number << ": cannot read this line\n";
      return 1;
    }
    std::string record(kRecordSize, '\0');
    record[0] = static_cast<char>(name.size());
    record.replace(1, name.size(), name);
    record[114] = static_cast<char>(level & 0xFF);
    record[115] = static_cast<char>((level >> 8) & 0xFF);
    // An unused lapse block shows whether a lapse cleared it.
    record.replace(116, 8, "LAPSEBLK");
    for (int i = 0; i < 4; ++i) record[152 + static_cast<size_t>(i)] = static_cast<char>(expiry >> (8 * i));
    out << record;
  }
  return out ? 0 : 1;
}
