// SPDX-License-Identifier: MIT
// The yardstick: the file work of one run and nothing else. It opens and sizes the member file,
// reads the settings, creates the run report, and for each record positions, reads 315 bytes,
// positions back and writes them; a record with a line in the report (a grant or a lapse, whose
// record changes) puts the report out up to that line before its notices and its write-back, as
// the program does, the rest of the report goes out at the end, and each notice is created with
// the size the program gave it. No rules, no formatting, no console, no lock and no name
// matching, and per record nothing but those calls. Then, before it ends, one syncfs over the
// file system it wrote, as the program makes before it says a night is completed: a run must put
// what it wrote on disk, so the least a run can do includes that sync, and a floor without it
// would charge the sync to the program. (The sync's own cost is measured apart, against the
// program with its syncs made no-ops.) Run in the board directory.
// Usage: floor PLAN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "plan.h"

namespace {

constexpr size_t kRecordSize = 315;
constexpr size_t kTextBuffer = 4096;

[[noreturn]] void Fail(const char* what) {
  std::perror(what);
  _exit(1);
}

void WriteAll(int fd, const char* data, size_t size) {
  if (write(fd, data, size) != static_cast<ssize_t>(size)) Fail("write");
}

// A text file's buffer as the program keeps it: written out once it holds 4 KiB or more, or when
// asked.
struct Text {
  int fd = -1;
  std::string buffer;
  void Add(size_t bytes) {
    buffer.append(bytes, 'x');
    if (buffer.size() >= kTextBuffer) Flush();
  }
  void Flush() {
    if (!buffer.empty()) WriteAll(fd, buffer.data(), buffer.size());
    buffer.clear();
  }
};

int Create(const std::string& name) {
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) Fail(name.c_str());
  return fd;
}

void Notice(const std::string& name, size_t bytes) {
  static const std::string kBody(0xFFFF, 'x');
  int fd = Create(name);
  WriteAll(fd, kBody.data(), bytes);
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  int plan_fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (plan_fd < 0) Fail(argv[1]);
  struct stat plan_info {};
  fstat(plan_fd, &plan_info);
  std::string plan_bytes(static_cast<size_t>(plan_info.st_size), '\0');
  if (read(plan_fd, plan_bytes.data(), plan_bytes.size()) != plan_info.st_size) Fail("plan");
  close(plan_fd);
  bench::Plan plan;
  if (!bench::Decode(plan_bytes, &plan)) Fail("plan");

  int members = open("LKUSERS.DAT", O_RDWR | O_CLOEXEC);
  if (members < 0) Fail("LKUSERS.DAT");
  struct stat info {};
  if (fstat(members, &info) != 0) Fail("fstat");
  int settings = open("LKEEP.CFG", O_RDONLY | O_CLOEXEC);
  if (settings < 0) Fail("LKEEP.CFG");
  char settings_bytes[4096];
  if (read(settings, settings_bytes, sizeof settings_bytes) < 0) Fail("read");
  close(settings);

  Text report{Create("NEWS/SUBSLOG.CLR"), {}};
  report.Add(plan.header_bytes);
  const size_t count = static_cast<size_t>(info.st_size) / kRecordSize;
  char record[kRecordSize];
  for (size_t i = 0; i < count && i < plan.records.size(); ++i) {
    const auto at = static_cast<off_t>(i * kRecordSize);
    if (lseek(members, at, SEEK_SET) != at) Fail("lseek");
    if (read(members, record, kRecordSize) != static_cast<ssize_t>(kRecordSize)) Fail("read");
    const bench::RecordWork& work = plan.records[i];
    if (work.report_bytes != 0) {
      report.Add(work.report_bytes);
      report.Flush();
    }
    if (work.clr_bytes != 0 || work.bbs_bytes != 0) {
      const std::string base = "NEWS/" + std::to_string(i + 1);
      if (work.clr_bytes != 0) Notice(base + ".CLR", work.clr_bytes);
      if (work.bbs_bytes != 0) Notice(base + ".BBS", work.bbs_bytes);
    }
    if (lseek(members, at, SEEK_SET) != at) Fail("lseek");
    WriteAll(members, record, kRecordSize);
  }
  report.Add(plan.footer_bytes);
  report.Flush();
  // The member file, the report and the notices share the board's file system: one sync for all.
  if (syncfs(members) != 0) Fail("syncfs");
  close(members);
  close(report.fd);
  return 0;
}
