// SPDX-License-Identifier: MIT
// SHA-256 of a file's bytes, in-process: the job tells a notice it wrote from one changed since by
// its sum, without a process per notice.
#pragma once

#include <string>
#include <string_view>

namespace nightly {

// The sum of `bytes` in 64 small hexadecimal digits, as sha256sum prints it.
std::string Sha256Hex(std::string_view bytes);

}  // namespace nightly
