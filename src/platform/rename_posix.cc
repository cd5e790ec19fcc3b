// SPDX-License-Identifier: MIT
#include <cerrno>
#include <string>

#include "platform/dos_error.h"
#include "platform/dos_path.h"
#include "platform/rename.h"
#include "platform/syscalls.h"

namespace platform {

uint16_t RenameNew(std::string_view from, std::string_view to) {
  std::string from_path;
  if (uint16_t err = ResolveDosPath(from, false, &from_path); err != 0) return err;
  // A case variant of `to` is found here, and the rename below is then refused as for that name.
  std::string to_path;
  if (uint16_t err = ResolveDosPath(to, true, &to_path); err != 0) return err;
  if (sys::RenameNoReplace(from_path.c_str(), to_path.c_str()) == 0) return 0;
  // A file system that cannot rename without replacing can still make a second name, which
  // never replaces either; the first name then goes.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    return DosErrorFromErrno(errno, Op::kCreate);
  }
  if (sys::Link(from_path.c_str(), to_path.c_str()) != 0) {
    return DosErrorFromErrno(errno, Op::kCreate);
  }
  if (sys::Unlink(from_path.c_str()) != 0) return DosErrorFromErrno(errno, Op::kOther);
  return 0;
}

uint16_t Remove(std::string_view name) {
  std::string path;
  if (uint16_t err = ResolveDosPath(name, false, &path); err != 0) return err;
  if (sys::Unlink(path.c_str()) != 0) return DosErrorFromErrno(errno, Op::kOther);
  return 0;
}

}  // namespace platform
