#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrilo {

/// A place where the search may find the executable, in search order.
struct SearchCandidate {
  std::string path;
  bool relative;  // found relative to the current directory
};

/// Identifies a file across different paths (device and inode, or volume and index).
using FileIdentity = std::pair<std::uint64_t, std::uint64_t>;

/// Returns the identity of `path` if it is an executable file, else nothing.
using ExecutableProbe = std::function<std::optional<FileIdentity>(const std::string& path)>;

/// Picks what may be started: the first match if it is absolute. A relative
/// first match is never started by its own path; the first absolute match is
/// started in its place only when it is the very same file.
std::optional<std::string> chooseExecutable(const std::vector<SearchCandidate>& candidates,
                                            const ExecutableProbe& probe);

/// POSIX search: every entry of `searchPath` (':'-separated) in order; an
/// empty entry means the current directory.
std::vector<SearchCandidate> posixSearchCandidates(std::string_view name,
                                                   std::string_view searchPath);

/// Windows search: the current directory first unless `skipCurrentDirectory`,
/// then every non-empty entry of `searchPath` (';'-separated, quotes removed);
/// in each place `name` itself if it has an extension, then `name` with each
/// extension of `extensions` (';'-separated, e.g. ".COM;.EXE").
std::vector<SearchCandidate> windowsSearchCandidates(std::string_view name,
                                                     std::string_view searchPath,
                                                     std::string_view extensions,
                                                     bool skipCurrentDirectory);

}  // namespace ombrilo
