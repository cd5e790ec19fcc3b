// SPDX-License-Identifier: MIT
// The one table from POSIX errno to DOS error numbers, with the call each errno came from, and
// the words each number is given.
#include "platform/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace platform {
namespace {

struct ErrnoCase {
  const char* name;
  int err;
  Op op;
  uint16_t dos_error;
};

const ErrnoCase kCases[] = {
    {"ENOENT open", ENOENT, Op::kOpen, kFileNotFound},
    // A create makes its file: what is missing is a directory.
    {"ENOENT create", ENOENT, Op::kCreate, kPathNotFound},
    {"ENOTDIR open", ENOTDIR, Op::kOpen, kPathNotFound},
    {"ENOTDIR create", ENOTDIR, Op::kCreate, kPathNotFound},
    {"ENAMETOOLONG create", ENAMETOOLONG, Op::kCreate, kPathNotFound},
    {"EMFILE open", EMFILE, Op::kOpen, kTooManyOpenFiles},
    {"EMFILE create", EMFILE, Op::kCreate, kTooManyOpenFiles},
    {"ENFILE open", ENFILE, Op::kOpen, kTooManyOpenFiles},
    {"EACCES open", EACCES, Op::kOpen, kAccessDenied},
    {"EACCES create", EACCES, Op::kCreate, kAccessDenied},
    {"EPERM create", EPERM, Op::kCreate, kAccessDenied},
    {"EISDIR open", EISDIR, Op::kOpen, kAccessDenied},
    {"EISDIR create", EISDIR, Op::kCreate, kAccessDenied},
    {"EROFS create", EROFS, Op::kCreate, kWriteProtected},
    {"EROFS open", EROFS, Op::kOpen, kWriteProtected},
    {"EROFS write", EROFS, Op::kWrite, kWriteProtected},
    {"EIO read", EIO, Op::kRead, kReadFault},
    {"EIO write", EIO, Op::kWrite, kWriteFault},
    {"EIO open", EIO, Op::kOpen, kGeneralFailure},
    {"EIO other", EIO, Op::kOther, kGeneralFailure},
    // A full disk: no directory entry for a new file; a write that stores too little.
    {"ENOSPC create", ENOSPC, Op::kCreate, kFileNotFound},
    {"ENOSPC write", ENOSPC, Op::kWrite, kDiskWriteError},
    {"ENOSPC other", ENOSPC, Op::kOther, kGeneralFailure},
    {"EDQUOT create", EDQUOT, Op::kCreate, kFileNotFound},
    {"EDQUOT write", EDQUOT, Op::kWrite, kDiskWriteError},
    {"EFBIG write", EFBIG, Op::kWrite, kDiskWriteError},
    {"EFBIG other", EFBIG, Op::kOther, kGeneralFailure},
    // Whatever the table does not name is a general failure, never 0.
    {"EINVAL other", EINVAL, Op::kOther, kGeneralFailure},
    {"EBADF read", EBADF, Op::kRead, kGeneralFailure},
    {"no errno", 0, Op::kOpen, kGeneralFailure},
};

TEST(DosErrorTest, ErrnoMapsToTheDosErrorOfItsCall) {
  for (const ErrnoCase& c : kCases) {
    EXPECT_EQ(DosErrorFromErrno(c.err, c.op), c.dos_error) << c.name;
  }
}

// Every number a run can end with, on either system, has its own words in the closing line: the
// numbers the errno table gives, those that Windows passes through (its device errors are
// 150 to 162), and the program's own.
TEST(DosErrorTest, EveryNumberARunCanEndWithHasItsWords) {
  std::vector<uint16_t> numbers = {2, 3, 4, 5, 15, 80, 100, 101, 106, 201};
  for (uint16_t device = 150; device <= 162; ++device) numbers.push_back(device);
  for (int err = 0; err < 200; ++err) {
    for (Op op : {Op::kOpen, Op::kCreate, Op::kRead, Op::kWrite, Op::kOther}) {
      numbers.push_back(DosErrorFromErrno(err, op));
    }
  }
  for (uint16_t number : numbers) {
    EXPECT_STRNE(DosErrorMeaning(number), "unknown error") << number;
  }
  EXPECT_STREQ(DosErrorMeaning(154), "CRC error in data");
  EXPECT_STREQ(DosErrorMeaning(7), "unknown error") << "a number no run meets";
}

// lapsekeeper(1) gives each number its words as a line "*3*, path not found" (two to a line
// joined by "; "): those of every number it lists are the program's own.
TEST(DosErrorTest, TheManualPageGivesEachNumberTheProgramsWords) {
  const std::string path = std::string(LAPSEKEEPER_SOURCE_DIR) + "/doc/lapsekeeper.1.scd";
  std::ifstream page(path);
  ASSERT_TRUE(page) << path;
  std::string line;
  while (std::getline(page, line) && line != "# RUN-TIME ERRORS") {
  }
  ASSERT_TRUE(page) << path << " has no RUN-TIME ERRORS section";
  const std::regex entry(R"(\*([0-9]+)\*, ([^;]+))");
  std::map<int, std::string> listed;
  while (std::getline(page, line) && line.rfind("# ", 0) != 0) {
    if (line.empty() || line.front() != '*') continue;
    for (std::sregex_iterator it(line.begin(), line.end(), entry), end; it != end; ++it) {
      listed[std::stoi((*it)[1])] = (*it)[2];
    }
  }
  const std::vector<uint16_t> numbers = {2,   3,   4,   5,   15,  80,  100,
                                         101, 106, 150, 160, 161, 162, 201};
  for (uint16_t number : numbers) {
    const auto found = listed.find(number);
    if (found == listed.end()) {
      ADD_FAILURE() << path << " gives no words for " << number;
    } else {
      EXPECT_EQ(found->second, DosErrorMeaning(number)) << path << ": " << number;
    }
  }
}

}  // namespace
}  // namespace platform
