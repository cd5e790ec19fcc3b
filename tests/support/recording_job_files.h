// SPDX-License-Identifier: MIT
// The tests' recorder of the nightly job's file calls: installed while it lives, it logs each
// file and directory the job makes, each write, rename, removal and sync, by the node (inode) it
// touches, so that a test can build the tree a power cut at any point of the job's file work
// leaves: a file's writes since its last sync lost or kept page by page, and a name made, renamed
// or removed in a directory lost unless that directory, or the whole file system, was synced
// after it (or, as a file system may also leave them, all kept).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/job_files.h"
#include "support/recording_disk.h"

namespace testing_support {

struct JobEvent {
  enum class Kind : uint8_t { kMade, kWrite, kRename, kRemove, kSync, kSyncAll };
  Kind kind;
  uint64_t node = 0;  // what was made, written or synced; the directory of a rename or removal
  uint64_t dir = 0;   // the directory something was made in
  bool directory = false;
  std::string name = {};  // the name made or removed; a rename's old name
  std::string to = {};    // a rename's new name
  uint64_t offset = 0;
  std::string bytes = {};
};

// What a power cut leaves of what the job made: its files by path relative to the board
// directory, with their bytes, and its directories.
struct JobCut {
  std::map<std::string, std::string> files;
  std::vector<std::string> directories;  // parents before children
};

// The system's file calls, each recorded once it has been made: a Files that wraps the system's,
// as every handle opened through it belongs to it.
class JobFileRecorder : public platform::job::Files {
 public:
  // Records from now on; the working directory is the board directory the paths start from.
  JobFileRecorder();
  JobFileRecorder(const JobFileRecorder&) = delete;
  JobFileRecorder& operator=(const JobFileRecorder&) = delete;

  // The board directory, the working directory, through the recorder: what the job does with it
  // and every handle it opens from it is recorded.
  platform::job::Handle Board();

  int WorkingDirectory(platform::job::Handle* dir) override;
  int OpenDirectory(const platform::job::Handle& at, const std::string& name,
                    platform::job::Follow follow, platform::job::Handle* dir) override;
  int MakeDirectory(const platform::job::Handle& at, const std::string& name) override;
  int OpenFile(const platform::job::Handle& at, const std::string& name,
               platform::job::Follow follow, bool write, platform::job::Handle* file) override;
  int CreateFile(const platform::job::Handle& at, const std::string& name, uint32_t mode,
                 platform::job::Handle* file) override;
  int OpenAppend(const platform::job::Handle& at, const std::string& name,
                 platform::job::Handle* file) override;
  int Describe(const platform::job::Handle& file, platform::job::Identity* identity) override;
  int DescribeIn(const platform::job::Handle& at, const std::string& name,
                 platform::job::Identity* identity) override;
  int ReadAll(const platform::job::Handle& file, std::string* bytes) override;
  int WriteAt(const platform::job::Handle& file, uint64_t offset, std::string_view bytes) override;
  int Append(const platform::job::Handle& file, std::string_view bytes) override;
  int Sync(const platform::job::Handle& file_or_directory, bool file_system) override;
  int SetMode(const platform::job::Handle& file, uint32_t mode) override;
  int CheckWritable(const platform::job::Handle& dir) override;
  int Rename(const platform::job::Handle& at, const std::string& from,
             const std::string& to) override;
  int Remove(const platform::job::Handle& at, const std::string& name, bool directory) override;
  int ListDirectory(const platform::job::Handle& dir,
                    std::vector<platform::job::Entry>* entries) override;
  int Lock(const platform::job::Handle& file_or_directory, bool directory,
           int64_t* holder) override;
  int Enter(const platform::job::Handle& dir) override;

  // Counts `path` (relative to the board directory), there before recording began, in what a
  // cut leaves: a directory, so that the names made in it later are found under its path, or a
  // file in the board directory itself, whose later writes are cut as the job's own are.
  void Know(const std::string& path);

  // Counts the directory `path` and everything in it, each file and directory in its own
  // directory, so that what the job renames and removes there is cut as what it makes is.
  void KnowTree(const std::string& path);

  // Stops recording; the calls still go through to the system.
  void Stop();

  const std::vector<JobEvent>& events() const { return events_; }

  // The indexes in events() of the syncs, of one node or of the file system.
  std::vector<size_t> SyncPoints() const;

  // What the job made as a power cut after the first `point` events leaves it, `kept` choosing
  // among the pages written since their file's last sync (called with the name the file was
  // made with). The names made, renamed and removed since their directory's last sync are lost,
  // or with `names_kept` all kept.
  JobCut PowerCut(size_t point, const PagesKept& kept, bool names_kept = false) const;

  // The same, `names_kept` choosing for each name made, renamed or removed since its directory's
  // last sync (called with its index in events()) whether the cut kept it: any mixture.
  using NamesKept = std::function<bool(size_t event)>;
  JobCut PowerCut(size_t point, const PagesKept& kept, const NamesKept& names_kept) const;

 private:
  struct Known {
    std::string path;
    uint64_t node;
    bool directory;
    std::string bytes;
  };

  // The node of what `handle` is open on: its inode, or for one the job made, a number of its
  // own, as the system may give a removed file's inode to a file made after it.
  uint64_t NodeOf(const platform::job::Handle& handle);

  void Made(const platform::job::Handle& at, const std::string& name);
  void Wrote(const platform::job::Handle& file, uint64_t offset, std::string_view bytes);

  platform::job::Files& system_;
  // Where the next append of each open descriptor lands, and which were opened to append.
  std::map<int, uint64_t> offsets_;
  std::map<int, bool> appending_;

  uint64_t root_ = 0;
  std::vector<Known> known_;
  std::map<uint64_t, uint64_t> nodes_;  // inode -> node
  uint64_t made_ = 0;
  bool recording_ = true;
  std::vector<JobEvent> events_;
};

}  // namespace testing_support
