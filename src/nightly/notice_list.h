// SPDX-License-Identifier: MIT
// The notices of an output directory as the job keeps them, which are there before a run and which
// the run wrote, each by what changes whenever a file is written: its inode, size and times (the
// change time no program can set back). Listing them costs a status call a notice, no read and no
// process. Each name is kept whole, whatever bytes it holds: the lists end every field with a NUL,
// which no name can hold.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/job_files.h"

namespace nightly {

// True for a name the run gives a notice: a record number and ".CLR" or ".BBS", in any case.
bool IsNoticeName(std::string_view name);

// True for a name a list may hold: one plain name in the output directory (not empty, no "/", not
// "." or "..", no control byte) that is a notice's. The job lists no other, so a list that holds
// another is not the job's and is refused whole: its names are used as names in the output
// directory and in the night's copies.
bool IsListedName(std::string_view name);

// The run's name of notice `record`, such as "12.CLR", in capitals.
std::string NoticeName(int32_t record, bool clr);

// `name` in capitals, as the run's names are matched against the directory.
std::string Capitals(std::string_view name);

struct ListedNotice {
  std::string name;
  platform::job::Identity identity;
};

// The regular files of `dir` named as notices (links left out), but `report`, the report's name
// there, in the directory's order.
int ListNotices(const platform::job::Handle& dir, std::string_view report,
                std::vector<ListedNotice>* notices);

// A listing in the bytes of the list file, and back; false for bytes that are not one, or that
// hold a name IsListedName refuses.
std::string EncodeListing(const std::vector<ListedNotice>& notices);
bool DecodeListing(std::string_view bytes, std::vector<ListedNotice>* notices);

// True when the notice is as it was listed: same file, size and times.
bool Unchanged(const ListedNotice& listed, const platform::job::Identity& now);

}  // namespace nightly
