// SPDX-License-Identifier: MIT
// The platform layer's C library calls with a fault switch. A fault names the kind of call, the
// role of the file it is made on and its count among the calls of that kind on files of that
// role ("the second write to the member file"), so that a change in how many other calls the
// program makes does not move it to another operation. It fails with an errno, or moves fewer
// bytes than asked, once or from then on (a file that ends early, a disk that fills up), or has a
// signal arrive during it (raised just before the call is made): Ctrl-Break (SIGINT), SIGTERM,
// SIGHUP or SIGQUIT, the call then going ahead, or failing as a call does that the signal
// interrupted (EINTR) or that finds the terminal hung up (EIO).
#pragma once

#include <string>

namespace testing_support {

// Open is an open of an existing file, Create one that creates it, Size the length query, Lock
// the taking of a record lock, Truncate the emptying of a file being replaced, Sync the syncing of
// the file system a file is on.
enum class Call { kOpen, kCreate, kRead, kWrite, kSeek, kSize, kClose, kLock, kTruncate, kSync };

// What a file is to the run, told from its name as the board uses it: LKUSERS.DAT, LKEEP.CFG, a
// notice (digits and .CLR or .BBS), any other created file (the report), standard error.
enum class Role { kAny, kMember, kSettings, kReport, kNotice, kConsole };

struct Fault {
  Call call = Call::kOpen;
  int nth = 1;
  int error = 0;        // errno to fail with; 0 with `short_by` for a short transfer
  size_t short_by = 0;  // a read or write that moves this many bytes fewer than asked
  // kAny counts the calls on every file but the standard streams.
  Role role = Role::kAny;
  // With `short_by`: the file ends there (later reads of it return nothing) or the disk is full
  // (later writes to it fail with ENOSPC), instead of the next call carrying on.
  bool lasting = false;
  // A signal raised during the call, which then goes ahead, or fails with `error` or moves
  // `short_by` fewer bytes when that is set.
  int signal = 0;
  // Instead of failing, the call waits before it is made: it makes the file `pause` and goes
  // ahead once that file is gone (or after a minute), so that a test can act while the run
  // stands at a chosen call.
  std::string pause = {};
  // For a write: instead of being made, this write and every later one to the file is held as
  // on a terminal stopped with Ctrl-S, whatever the file says of itself: it makes the file
  // `held`, waits until a signal's handler has run and fails with EINTR, nothing written.
  std::string held = {};
  // For a create: instead of failing, the call first puts a symbolic link to `plant` in the
  // place of the file, as another process could between the look-up of a name and its open.
  std::string plant = {};
};

void ArmFault(const Fault& fault);
void DisarmFaults();

// True once the armed fault has struck.
bool FaultStruck();

// Every call the switch has seen, one line each: the kind of call and the role of its file
// ("write member"; "stream" for standard input and output), in the order they were made.
const std::string& CallTrace();

// Parses "call:role:nth:how", for the test variant of the program: call is open, create, read,
// write, seek, size, close, lock, truncate or sync; role is any, member, settings, report, notice
// or console; how is an errno name such as EIO, "short:N" (one transfer N bytes short), "end:N" (a
// read N bytes short, then the end of the file), "full:N" (a write N bytes short, then a full
// disk), a signal's name, SIGINT (Ctrl-Break pressed during the call), SIGTERM, SIGHUP or SIGQUIT,
// or a signal's name and an errno name joined by "+" ("SIGHUP+EIO": the terminal hung up during the
// write; "SIGTERM+EINTR": a call held up until the signal came), "pause:PATH" (the call waits while
// PATH, which it makes, is there), for a write "held:PATH" (it and every later write to the file
// held until a signal comes, PATH made when the first is) or, for a create, "link:TARGET" (a link
// to TARGET is planted in the file's place just before it). False when malformed.
bool ParseFault(const std::string& text, Fault* fault);

}  // namespace testing_support
