// SPDX-License-Identifier: MIT
// Inside the platform layer: the one routine that writes a whole buffer to a descriptor (on Windows
// a handle, as File keeps it), for the files, the console and the standard streams alike.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Writes all `size` bytes to `fd`, going on after a partial or interrupted write. Returns 0, the
// DOS error of the failed write, or 101 when a write stores nothing more.
uint16_t WriteAll(int fd, const void* data, size_t size);

}  // namespace platform
