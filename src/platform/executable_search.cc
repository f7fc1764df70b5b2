/*
 * Turns a program name and a search path into an ordered list of candidates, then picks one of
 * them. Nothing here touches the file system itself: chooseExecutable asks the caller's probe
 * about each path. List order is precedence, and the relative flag set while building decides
 * whether a match may be returned.
 */
#include "platform/executable_search.h"

namespace ombrilo {
namespace {

// The parts are views into `list`, whose text must outlive them. Empty parts are kept: "a;;b"
// gives "a", "" and "b", and an empty list gives one empty part.
std::vector<std::string_view> split(std::string_view list, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t end = list.find(separator);
    parts.push_back(list.substr(0, end));
    if (end == std::string_view::npos) return parts;
    list.remove_prefix(end + 1);
  }
}

// "C:tool" and "\tool" both count as relative, since they depend on the current directory or
// drive.
bool isWindowsAbsolute(std::string_view path) {
  const bool driveRooted =
      path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  const bool uncOrRooted = path.size() >= 2 && (path[0] == '\\' || path[0] == '/') &&
                           (path[1] == '\\' || path[1] == '/');
  return driveRooted || uncOrRooted;
}

std::string joinWindows(std::string_view directory, std::string_view file) {
  std::string path(directory);
  // No separator after a colon: "C:" plus "x" must stay "C:x", as "C:\x" is another place.
  if (!path.empty() && path.back() != '\\' && path.back() != '/' && path.back() != ':')
    path += '\\';
  return path.append(file);
}

void addWindowsPlace(std::vector<SearchCandidate>& candidates, std::string_view directory,
                     bool relative, std::string_view name,
                     const std::vector<std::string_view>& extensions) {
  const std::size_t lastSeparator = name.find_last_of("\\/");
  const std::size_t dot = name.rfind('.');
  // Only a dot after the last separator counts, so "v1.2\tool" has no extension and is not tried
  // bare.
  if (dot != std::string_view::npos &&
      (lastSeparator == std::string_view::npos || dot > lastSeparator)) {
    candidates.push_back({joinWindows(directory, name), relative});
  }
  for (const std::string_view extension : extensions) {
    if (extension.empty()) continue;
    candidates.push_back(
        {joinWindows(directory, std::string(name) + std::string(extension)), relative});
  }
}

}  // namespace

std::optional<std::string> chooseExecutable(const std::vector<SearchCandidate>& candidates,
                                            const ExecutableProbe& probe) {
  std::optional<FileIdentity> relativeMatch;
  for (const SearchCandidate& candidate : candidates) {
    // Once a relative match is held, later relative ones are not even probed.
    if (relativeMatch && candidate.relative) continue;
    const std::optional<FileIdentity> identity = probe(candidate.path);
    if (!identity) continue;
    if (!candidate.relative) {
      if (!relativeMatch || *relativeMatch == *identity) return candidate.path;
      // A different file ends the search: if the relative match is file 5 and the first absolute
      // one is file 7, nothing is returned, even if a later entry is file 5.
      return std::nullopt;
    }
    relativeMatch = identity;
  }
  return std::nullopt;
}

std::vector<SearchCandidate> posixSearchCandidates(std::string_view name,
                                                   std::string_view searchPath) {
  std::vector<SearchCandidate> candidates;
  for (const std::string_view entry : split(searchPath, ':')) {
    const std::string directory = entry.empty() ? "." : std::string(entry);
    candidates.push_back({directory + "/" + std::string(name), !directory.starts_with('/')});
  }
  return candidates;
}

std::vector<SearchCandidate> windowsSearchCandidates(std::string_view name,
                                                     std::string_view searchPath,
                                                     std::string_view extensions,
                                                     bool skipCurrentDirectory) {
  const std::vector<std::string_view> extensionList = split(extensions, ';');
  std::vector<SearchCandidate> candidates;
  if (!skipCurrentDirectory) addWindowsPlace(candidates, ".", true, name, extensionList);
  for (std::string_view entry : split(searchPath, ';')) {
    // The size check keeps a lone quote from counting as both ends; a bare pair becomes empty and
    // is skipped below.
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') {
      entry = entry.substr(1, entry.size() - 2);
    }
    if (entry.empty()) continue;
    addWindowsPlace(candidates, entry, !isWindowsAbsolute(entry), name, extensionList);
  }
  return candidates;
}

}  // namespace ombrilo
