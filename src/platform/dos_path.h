// DOS names on the file system. On POSIX (dos_path_posix.cc) "\" and "/" both separate the parts
// of a name, a leading separator starts at the root, and each part is found on disk without
// regard to case. Windows takes DOS names as they are (dos_path_win32.cc): there only
// ForgetDirectoryNames and OtherSpellings are needed, and the look-ups below are the POSIX file layer's own.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Finds the file `name` on disk and sets `*host_path` to the path that names it there. Every
// directory on the way must exist (3 otherwise). The last part must exist too (2 otherwise),
// unless `creating`: then a missing file keeps the name it was given. `*info`, when asked for,
// receives the file's status as found on the way, with st_mode 0 for a file not there yet; when
// `creating`, a link at the end is not followed and its own status is given (the file layer
// refuses to write through it).
uint16_t ResolveDosPath(std::string_view name, bool creating, std::string* host_path,
                        struct stat* info = nullptr);

// ResolveDosPath(name, true, ...) for a file about to be created, with a memory: the names of
// the directory are read once per run and every name created in it since is remembered, so a
// name of which no case variant is there needs no look-up. Then `*unseen` is set, `*info` has
// st_mode 0, and the caller creates the file exclusively and, should that exact name have been
// made meanwhile, resolves it again with ResolveDosPath. A case variant that another program
// creates in the directory while the run goes on is not seen.
uint16_t ResolveNewName(std::string_view name, std::string* host_path, struct stat* info,
                        bool* unseen);

// Forgets every directory's remembered names; each run starts with this.
void ForgetDirectoryNames();

// The spellings of the existing file `name` in its directory, when there is more than one (as
// "LKUSERS.DAT" and "lkusers.dat" beside it, which DOS would take for one name): `*used` is the
// entry an open of `name` finds (the exact spelling when it is there) and `*others` the rest, in
// byte order. `*others` is left empty when there is one spelling, or the directory cannot be read,
// and always on Windows, whose names have no second spelling.
void OtherSpellings(std::string_view name, std::string* used, std::vector<std::string>* others);

}  // namespace platform
