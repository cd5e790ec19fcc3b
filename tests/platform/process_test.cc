// SPDX-License-Identifier: MIT
// The process around the run: a standard stream closed at start keeps its descriptor from the
// run's files, and still cannot be written.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file.h"
#include "support/board.h"

namespace {

TEST(PrepareProcess, ClosedStandardStreamKeepsItsDescriptorFromTheRunsFiles) {
  for (int stream = 0; stream <= 2; ++stream) {
    SCOPED_TRACE(stream);
    testing_support::TempBoard board;
    const int saved = dup(stream);
    ASSERT_GE(saved, 0);
    close(stream);

    platform::PrepareProcess();
    platform::RealDisk disk;
    platform::File file;
    const uint16_t created = platform::CreateText(disk, "LKUSERS.DAT", &file);
    const int file_fd = file.fd;
    const ssize_t written = write(stream, "x", 1);
    const int write_errno = errno;
    platform::Close(file);
    // Put the stream back before anything is reported on it.
    dup2(saved, stream);
    close(saved);

    EXPECT_EQ(created, 0);
    EXPECT_GT(file_fd, 2);
    EXPECT_EQ(written, -1);
    EXPECT_EQ(write_errno, EBADF);
    EXPECT_EQ(testing_support::ReadFile("LKUSERS.DAT"), "");
  }
}

}  // namespace
