/*
 * Checks the executable search in its two stages, without touching the real file system. First a
 * program name and a PATH string become an ordered list of candidates, each marked relative or
 * absolute, by POSIX or Windows rules. Then a choice is made from such a list through a probe that
 * reports which file, if any, a path leads to.
 */
#include "platform/executable_search.h"

#include <gtest/gtest.h>

#include <map>

namespace ombrilo {
namespace {

// A file system where each listed path is an executable with the given identity.
ExecutableProbe files(std::map<std::string, int> identities) {
  // The map is captured by value, so the probe stays usable after the argument is gone. The first
  // identity field is the same for all files; two paths are one file when their numbers agree.
  return [identities](const std::string& path) -> std::optional<FileIdentity> {
    const auto found = identities.find(path);
    if (found == identities.end()) return std::nullopt;
    return FileIdentity{1, static_cast<std::uint64_t>(found->second)};
  };
}

TEST(PosixSearch, CandidatesInPathOrder) {
  // The empty entry between the two colons means the current directory and counts as relative. A
  // trailing slash is kept, hence "/bin//ping".
  const auto candidates = posixSearchCandidates("ping", "/usr/bin::tools:/bin/");
  ASSERT_EQ(candidates.size(), 4u);
  EXPECT_EQ(candidates[0].path, "/usr/bin/ping");
  EXPECT_FALSE(candidates[0].relative);
  EXPECT_EQ(candidates[1].path, "./ping");
  EXPECT_TRUE(candidates[1].relative);
  EXPECT_EQ(candidates[2].path, "tools/ping");
  EXPECT_TRUE(candidates[2].relative);
  EXPECT_EQ(candidates[3].path, "/bin//ping");
  EXPECT_EQ(posixSearchCandidates("ping", "").front().path, "./ping");
}

TEST(WindowsSearch, CurrentDirectoryFirstThenPathWithExtensions) {
  // Unlike on POSIX, the empty entry adds nothing. Quotes are stripped and a share path counts as
  // absolute. The current directory and four entries, with two extensions each, give ten
  // candidates.
  const auto candidates = windowsSearchCandidates(
      "ping", R"(C:\Windows\system32;;"C:\My Tools";bin;\\server\share)", ".COM;.EXE", false);
  std::vector<std::pair<std::string, bool>> seen;
  for (const auto& c : candidates) seen.emplace_back(c.path, c.relative);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{
                      {R"(.\ping.COM)", true},
                      {R"(.\ping.EXE)", true},
                      {R"(C:\Windows\system32\ping.COM)", false},
                      {R"(C:\Windows\system32\ping.EXE)", false},
                      {R"(C:\My Tools\ping.COM)", false},
                      {R"(C:\My Tools\ping.EXE)", false},
                      {R"(bin\ping.COM)", true},
                      {R"(bin\ping.EXE)", true},
                      {R"(\\server\share\ping.COM)", false},
                      {R"(\\server\share\ping.EXE)", false},
                  }));
  // With true as the last argument the current directory is left out. A name that has an extension
  // is tried as it stands first, then with ".EXE" added.
  const auto skipped = windowsSearchCandidates("ping.exe", R"(C:\x\)", ".EXE", true);
  ASSERT_EQ(skipped.size(), 2u);
  EXPECT_EQ(skipped[0].path, R"(C:\x\ping.exe)");
  EXPECT_EQ(skipped[1].path, R"(C:\x\ping.exe.EXE)");
}

TEST(ChooseExecutable, RelativeMatchesOnlyAsTheSameAbsoluteFile) {
  const std::vector<SearchCandidate> candidates = {
      {"./ping", true}, {"tools/ping", true}, {"/usr/bin/ping", false}, {"/bin/ping", false}};
  // Equal numbers stand for one file under two paths. With "./ping" as 1, "/usr/bin/ping" as 2 and
  // "/bin/ping" as 1, nothing is chosen: the first relative match is compared with the first
  // absolute one, and the later equal file doesn't count.
  const struct {
    std::map<std::string, int> files;
    std::optional<std::string> chosen;
  } cases[] = {
      {{{"/usr/bin/ping", 1}}, "/usr/bin/ping"},
      {{{"/bin/ping", 1}}, "/bin/ping"},
      {{}, std::nullopt},
      {{{"./ping", 1}}, std::nullopt},
      {{{"./ping", 1}, {"/usr/bin/ping", 2}}, std::nullopt},
      {{{"./ping", 1}, {"/usr/bin/ping", 1}}, "/usr/bin/ping"},
      {{{"./ping", 1}, {"/bin/ping", 1}}, "/bin/ping"},
      {{{"./ping", 1}, {"/usr/bin/ping", 2}, {"/bin/ping", 1}},
       std::nullopt},  // first absolute only
      {{{"tools/ping", 3}, {"/usr/bin/ping", 3}}, "/usr/bin/ping"},
      {{{"./ping", 1}, {"tools/ping", 3}, {"/usr/bin/ping", 3}},
       std::nullopt},  // first relative counts
  };
  for (const auto& c : cases) EXPECT_EQ(chooseExecutable(candidates, files(c.files)), c.chosen);
}

}  // namespace
}  // namespace ombrilo
