// SPDX-License-Identifier: MIT
#include "support/recording_job_files.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

namespace testing_support {
namespace {

// The nodes of what the job made, apart from every inode.
constexpr uint64_t kMadeNodes = uint64_t{1} << 63;

// The content only grows, and a gap before `offset` is filled with zeros, so a lost page ahead of
// a kept one can show as zeros in a cut.
void Put(std::string& content, uint64_t offset, std::string_view bytes) {
  if (content.size() < offset + bytes.size()) content.resize(offset + bytes.size(), '\0');
  std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

// emplace leaves an existing mapping alone: an inode that Made has numbered gives that number, and
// an inode not seen before stands for itself. 0 means that the handle could not be described.
uint64_t JobFileRecorder::NodeOf(const platform::job::Handle& handle) {
  platform::job::Identity identity;
  if (platform::job::Describe(handle, &identity) != 0) return 0;
  return nodes_.emplace(identity.inode, identity.inode).first->second;
}

JobFileRecorder::JobFileRecorder() : system_(platform::job::SystemFiles()) {
  // PowerCut walks the tree from this node. Events in the board directory carry the same number
  // because both come from nodes_.
  root_ = NodeOf(platform::job::WorkingDirectory(system_));
}

void JobFileRecorder::Stop() { recording_ = false; }

platform::job::Handle JobFileRecorder::Board() { return platform::job::WorkingDirectory(*this); }

int JobFileRecorder::WorkingDirectory(platform::job::Handle* dir) {
  const int error = system_.WorkingDirectory(dir);
  // The handle must belong to the recorder, or the calls made with it would bypass the log. The
  // other opens adopt theirs for the same reason.
  if (error == 0) dir->Adopt(this);
  return error;
}

int JobFileRecorder::OpenDirectory(const platform::job::Handle& at, const std::string& name,
                                   platform::job::Follow follow, platform::job::Handle* dir) {
  const int error = system_.OpenDirectory(at, name, follow, dir);
  if (error == 0) dir->Adopt(this);
  return error;
}

int JobFileRecorder::MakeDirectory(const platform::job::Handle& at, const std::string& name) {
  const int error = system_.MakeDirectory(at, name);
  // Only after the call has succeeded is there an inode to look up and number.
  if (error == 0) Made(at, name);
  return error;
}

int JobFileRecorder::OpenFile(const platform::job::Handle& at, const std::string& name,
                              platform::job::Follow follow, bool write,
                              platform::job::Handle* file) {
  const int error = system_.OpenFile(at, name, follow, write, file);
  if (error == 0) {
    file->Adopt(this);
    // The system reuses descriptor numbers, so both entries are reset here; an earlier file's
    // offset would otherwise carry over to this one.
    offsets_[file->fd()] = 0;
    appending_[file->fd()] = false;
  }
  return error;
}

int JobFileRecorder::CreateFile(const platform::job::Handle& at, const std::string& name,
                                uint32_t mode, platform::job::Handle* file) {
  const int error = system_.CreateFile(at, name, mode, file);
  if (error == 0) {
    file->Adopt(this);
    offsets_[file->fd()] = 0;
    appending_[file->fd()] = false;
    Made(at, name);
  }
  return error;
}

int JobFileRecorder::OpenAppend(const platform::job::Handle& at, const std::string& name,
                                platform::job::Handle* file) {
  const int error = system_.OpenAppend(at, name, file);
  if (error == 0) {
    file->Adopt(this);
    // No offset is set, as Append asks for the file's size each time for such a descriptor.
    appending_[file->fd()] = true;
  }
  return error;
}

int JobFileRecorder::Describe(const platform::job::Handle& file,
                              platform::job::Identity* identity) {
  return system_.Describe(file, identity);
}

int JobFileRecorder::DescribeIn(const platform::job::Handle& at, const std::string& name,
                                platform::job::Identity* identity) {
  return system_.DescribeIn(at, name, identity);
}

int JobFileRecorder::ReadAll(const platform::job::Handle& file, std::string* bytes) {
  return system_.ReadAll(file, bytes);
}

int JobFileRecorder::WriteAt(const platform::job::Handle& file, uint64_t offset,
                             std::string_view bytes) {
  // Told before it is made: a write that fails part way may have reached the disk in part.
  Wrote(file, offset, bytes);
  return system_.WriteAt(file, offset, bytes);
}

// The log needs an offset that the call does not give. A descriptor opened to append writes at the
// file's current end, so the size is read before the call. Any other goes on from its running
// offset: appends of 10 and 5 bytes to a new file are logged at 0 and 10.
int JobFileRecorder::Append(const platform::job::Handle& file, std::string_view bytes) {
  uint64_t& at = offsets_[file.fd()];
  if (appending_[file.fd()]) {
    platform::job::Identity identity;
    if (system_.Describe(file, &identity) == 0) at = identity.size;
  }
  Wrote(file, at, bytes);
  at += bytes.size();
  return system_.Append(file, bytes);
}

int JobFileRecorder::Sync(const platform::job::Handle& file_or_directory, bool file_system) {
  const int error = system_.Sync(file_or_directory, file_system);
  // A failed sync leaves no event, as PowerCut takes a sync event to mean that earlier changes are
  // durable.
  if (error == 0 && recording_) {
    events_.push_back({file_system ? JobEvent::Kind::kSyncAll : JobEvent::Kind::kSync,
                       NodeOf(file_or_directory)});
  }
  return error;
}

int JobFileRecorder::SetMode(const platform::job::Handle& file, uint32_t mode) {
  return system_.SetMode(file, mode);
}

int JobFileRecorder::CheckWritable(const platform::job::Handle& dir) {
  return system_.CheckWritable(dir);
}

int JobFileRecorder::Rename(const platform::job::Handle& at, const std::string& from,
                            const std::string& to) {
  const int error = system_.Rename(at, from, to);
  if (error == 0 && recording_) {
    // The directory's node and both names are enough: PowerCut finds the file by its old name when
    // it replays the event.
    JobEvent event{JobEvent::Kind::kRename, NodeOf(at)};
    event.name = from;
    event.to = to;
    events_.push_back(std::move(event));
  }
  return error;
}

int JobFileRecorder::Remove(const platform::job::Handle& at, const std::string& name,
                            bool directory) {
  const int error = system_.Remove(at, name, directory);
  if (error == 0 && recording_) {
    JobEvent event{JobEvent::Kind::kRemove, NodeOf(at)};
    event.name = name;
    events_.push_back(std::move(event));
  }
  return error;
}

int JobFileRecorder::ListDirectory(const platform::job::Handle& dir,
                                   std::vector<platform::job::Entry>* entries) {
  return system_.ListDirectory(dir, entries);
}

int JobFileRecorder::Lock(const platform::job::Handle& file_or_directory, bool directory,
                          int64_t* holder) {
  return system_.Lock(file_or_directory, directory, holder);
}

int JobFileRecorder::Enter(const platform::job::Handle& dir) { return system_.Enter(dir); }

void JobFileRecorder::Know(const std::string& path) {
  platform::job::Identity identity;
  const platform::job::Handle board = platform::job::WorkingDirectory();
  if (platform::job::DescribeIn(board, path, &identity) != 0) return;
  Known known{path, nodes_.emplace(identity.inode, identity.inode).first->second,
              identity.directory, ""};
  if (!known.directory) {
    platform::job::Handle file;
    // The bytes read here are what a cut replays the writes onto, so Know has to run before the
    // job changes the file. A file that cannot be read is left out without notice.
    if (platform::job::OpenFile(board, path, platform::job::Follow::kNo, false, &file) != 0 ||
        platform::job::ReadAll(file, &known.bytes) != 0) {
      return;
    }
  }
  known_.push_back(std::move(known));
}

void JobFileRecorder::KnowTree(const std::string& path) {
  Know(path);
  platform::job::Handle dir;
  if (platform::job::OpenDirectory(platform::job::WorkingDirectory(), path,
                                   platform::job::Follow::kNo, &dir) != 0) {
    return;
  }
  std::vector<platform::job::Entry> entries;
  if (platform::job::ListDirectory(dir, &entries) != 0) return;
  for (const platform::job::Entry& entry : entries) {
    // Links are left out, so a cut does not show them and the recursion does not follow them.
    if (entry.link) continue;
    if (entry.directory) {
      KnowTree(path + "/" + entry.name);
    } else {
      Know(path + "/" + entry.name);
    }
  }
}

void JobFileRecorder::Made(const platform::job::Handle& at, const std::string& name) {
  if (!recording_) return;
  platform::job::Identity identity;
  if (platform::job::DescribeIn(at, name, &identity) != 0) return;
  const uint64_t node = kMadeNodes + made_++;
  // Assigned and not emplaced: when the system gives a removed file's inode 42 to a new file, 42
  // must move to the new number. Events already logged keep the old one, so the two files stay
  // apart.
  nodes_[identity.inode] = node;
  JobEvent event{JobEvent::Kind::kMade, node, NodeOf(at), identity.directory, name};
  events_.push_back(std::move(event));
}

void JobFileRecorder::Wrote(const platform::job::Handle& file, uint64_t offset,
                            std::string_view bytes) {
  if (!recording_) return;
  JobEvent event{JobEvent::Kind::kWrite, NodeOf(file)};
  event.offset = offset;
  event.bytes = std::string(bytes);
  events_.push_back(std::move(event));
}

std::vector<size_t> JobFileRecorder::SyncPoints() const {
  std::vector<size_t> points;
  for (size_t i = 0; i < events_.size(); ++i) {
    if (events_[i].kind == JobEvent::Kind::kSync || events_[i].kind == JobEvent::Kind::kSyncAll) {
      points.push_back(i);
    }
  }
  return points;
}

JobCut JobFileRecorder::PowerCut(size_t point, const PagesKept& kept, bool names_kept) const {
  // The capture keeps the lambda from converting to bool, so this calls the other overload and not
  // itself.
  return PowerCut(point, kept, [names_kept](size_t) { return names_kept; });
}

JobCut JobFileRecorder::PowerCut(size_t point, const PagesKept& kept,
                                 const NamesKept& names_kept) const {
  point = std::min(point, events_.size());
  // Which of the first `point` events a later sync among them made durable: a write by a sync of
  // its file, a name by a sync of its directory, anything by a sync of the file system.
  std::vector<bool> durable(point, false);
  std::set<uint64_t> synced;
  bool all = false;
  // Backwards, so that at event i `synced` and `all` hold just the syncs from i on. Take a file
  // made in the board directory, a write to it and a sync of the file, with `point` 3: the write
  // is durable, but the name is not until a sync of the directory follows.
  for (size_t i = point; i-- > 0;) {
    const JobEvent& event = events_[i];
    if (event.kind == JobEvent::Kind::kSyncAll) all = true;
    if (event.kind == JobEvent::Kind::kSync) synced.insert(event.node);
    // A rename or removal already carries its directory in `node`, and a write its file.
    const uint64_t holder = event.kind == JobEvent::Kind::kMade ? event.dir : event.node;
    durable[i] = all || synced.count(holder) != 0;
  }

  std::map<uint64_t, std::map<std::string, uint64_t>> entries;  // directory -> name -> node
  std::map<uint64_t, bool> is_directory;
  std::map<uint64_t, std::string> made_as;
  std::map<uint64_t, std::string> contents;
  // A known name in a known directory is an entry of that directory; any other known file is
  // one of the board directory's, by its path.
  const auto parent_of = [this](const Known& known) -> const Known* {
    const size_t slash = known.path.rfind('/');
    if (slash == std::string::npos) return nullptr;
    for (const Known& dir : known_) {
      // Only the directory directly above counts: for "a/b/c" it must be known as "a/b".
      if (dir.directory && dir.path == known.path.substr(0, slash)) return &dir;
    }
    return nullptr;
  };
  for (const Known& known : known_) {
    is_directory[known.node] = known.directory;
    made_as[known.node] = known.path;
    if (!known.directory) contents[known.node] = known.bytes;
    if (const Known* parent = parent_of(known); parent != nullptr) {
      entries[parent->node][known.path.substr(parent->path.size() + 1)] = known.node;
    } else if (!known.directory) {
      // The whole path serves as one name in the board directory, and walk still gives the file
      // its right path. A directory without a known parent gets no entry and is walked on its own
      // at the end.
      entries[root_][known.path] = known.node;
    }
  }
  for (size_t i = 0; i < point; ++i) {
    const JobEvent& event = events_[i];
    switch (event.kind) {
      case JobEvent::Kind::kMade:
        // The node and its content are set up even when its name is lost, so that later writes to
        // it can still be replayed. Without an entry the walk does not reach it, nor what was made
        // in it.
        is_directory[event.node] = event.directory;
        made_as.emplace(event.node, event.name);
        contents.emplace(event.node, std::string());
        if (durable[i] || names_kept(i)) entries[event.dir][event.name] = event.node;
        break;
      case JobEvent::Kind::kRename:
        if (durable[i] || names_kept(i)) {
          auto& names = entries[event.node];
          const auto from = names.find(event.name);
          // The old name may itself have been lost in the cut; then there is nothing to move.
          if (from == names.end()) break;
          // Copied before the erase ends `from`. The assignment below replaces whatever the new
          // name stood for, as a rename does. When the rename is lost instead, both names keep the
          // files they had.
          const uint64_t node = from->second;
          names.erase(from);
          names[event.to] = node;
        }
        break;
      case JobEvent::Kind::kRemove:
        if (durable[i] || names_kept(i)) entries[event.node].erase(event.name);
        break;
      case JobEvent::Kind::kWrite: {
        if (contents.count(event.node) == 0) break;  // a file the job did not make
        std::string& content = contents[event.node];
        if (durable[i]) {
          Put(content, event.offset, event.bytes);
          break;
        }
        // Page by page: what a page of this write kept is written over what the file holds.
        uint64_t at = event.offset;
        const uint64_t end = event.offset + event.bytes.size();
        while (at < end) {
          const uint64_t page = at / RecordingDisk::kPageSize;
          const uint64_t page_end = std::min(end, (page + 1) * RecordingDisk::kPageSize);
          // A rename does not change the name asked with: it is the path given to Know, or for a
          // file the job made, the name it was created by in its directory.
          if (kept(made_as[event.node], static_cast<uint32_t>(page))) {
            Put(content, at,
                std::string_view(event.bytes).substr(at - event.offset, page_end - at));
          }
          at = page_end;
        }
        break;
      }
      case JobEvent::Kind::kSync:
      case JobEvent::Kind::kSyncAll:
        break;
    }
  }

  JobCut cut;
  const std::function<void(uint64_t, const std::string&)> walk = [&](uint64_t dir,
                                                                     const std::string& path) {
    // A deeper walk may add an empty directory to `entries` during this loop; inserting into a
    // std::map leaves references and iterators to its other elements valid.
    for (const auto& [name, node] : entries[dir]) {
      const std::string child = path.empty() ? name : path + "/" + name;
      if (is_directory[node]) {
        cut.directories.push_back(child);
        walk(node, child);
      } else {
        cut.files[child] = contents[node];
      }
    }
  };
  walk(root_, "");
  for (const Known& known : known_) {
    // No entry leads to these directories, so their contents are reached from here, while their
    // own paths are not added to `cut.directories`. The board directory is skipped because the
    // walk above has covered it.
    if (known.directory && known.node != root_ && parent_of(known) == nullptr) {
      walk(known.node, known.path);
    }
  }
  return cut;
}

}  // namespace testing_support
