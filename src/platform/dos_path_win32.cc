#include <windows.h>

#include <string>

#include "platform/dos_path.h"

namespace platform {
namespace {

// `name` in UTF-16 as the file system sees it: the bytes in the system's ANSI code page, as the
// file calls (CreateFileA) take them.
std::wstring SystemName(std::string_view name) {
  if (name.empty()) return {};
  const int size = static_cast<int>(name.size());
  const int length = MultiByteToWideChar(CP_ACP, 0, name.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, name.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

// Windows finds the names itself; whether two differ only in case is its call too, made as the
// file system makes it (an ordinal comparison of the upper-cased names).
bool SameDosName(std::string_view a, std::string_view b) {
  const std::wstring wide_a = SystemName(a);
  const std::wstring wide_b = SystemName(b);
  return CompareStringOrdinal(wide_a.data(), static_cast<int>(wide_a.size()), wide_b.data(),
                              static_cast<int>(wide_b.size()), TRUE) == CSTR_EQUAL;
}

// There is no memory of names to forget: every name goes to Windows as it is.
void ForgetDirectoryNames() {}

}  // namespace platform
