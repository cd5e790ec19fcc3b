// SPDX-License-Identifier: MIT
// For the program timed without its syncs, beside the shipped one: linked with --wrap=syncfs, so
// that every syncfs(2) the platform layer makes returns at once, having synced nothing.
extern "C" int __wrap_syncfs(int) { return 0; }
