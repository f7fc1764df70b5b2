#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/append_file.h"
#include "platform/child_process.h"

namespace ombrilo {
namespace {
namespace fs = std::filesystem;

// A fake ping.exe in a directory of its own, first on PATH.
class ChildRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* fake = std::getenv("FAKE_PING_EXE");
    if (fake == nullptr) GTEST_SKIP() << "FAKE_PING_EXE is not set";
    directory_ =
        fs::temp_directory_path() / ("ombrilo-child-" + std::to_string(std::random_device{}()));
    fs::create_directories(directory_ / "bin");
    fs::copy_file(fake, directory_ / "bin" / "ping.exe");
    oldPath_ = _wgetenv(L"PATH") ? _wgetenv(L"PATH") : L"";
    _wputenv_s(L"PATH", (directory_ / "bin").wstring().c_str());
    _wputenv_s(L"FAKE_PING_RECORD", (directory_ / "record").wstring().c_str());
  }
  void TearDown() override {
    if (directory_.empty()) return;
    _wputenv_s(L"PATH", oldPath_.c_str());
    _wputenv_s(L"FAKE_PING_RECORD", L"");
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
  std::string record() const {
    std::ifstream file(directory_ / "record", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  static std::string hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : text) {
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 0xF]);
    }
    return out.empty() ? "-" : out;
  }

  fs::path directory_;
  std::wstring oldPath_;
};

TEST_F(ChildRunnerTest, ArgumentsArriveExactlyAndOutputIsCaptured) {
  const ChildRunner runner;
  const std::string targets[] = {"127.0.0.1", "",          "a b",      "a\"b\\",
                                 "\\\\x\\\"", "中文.例子", "%PATH%&|^"};
  for (const std::string& target : targets) {
    fs::remove(directory_ / "record");
    const std::string output = runner.run("ping", {"-n", "1", "-w", "1500", target});
    EXPECT_NE(output.find("time=23ms"), std::string::npos);
    EXPECT_EQ(record(), "args=2d6e,31,2d77,31353030," + hex(target) + "\n") << target;
  }
}

TEST_F(ChildRunnerTest, OurFileHandlesAreNotInherited) {
  std::string error;
  auto file = AppendFile::open((directory_ / "held.csv").string(), error);
  ASSERT_TRUE(file);
  const ChildRunner runner;
  runner.run("ping", {"x"});
  file.reset();
  // Had the child kept a copy, this would still be open somewhere; removal needs none.
  EXPECT_TRUE(fs::remove(directory_ / "held.csv"));
}

TEST_F(ChildRunnerTest, BatchFilesAreNeverStarted) {
  fs::remove(directory_ / "bin" / "ping.exe");
  std::ofstream(directory_ / "bin" / "ping.bat") << "@echo time=5ms\r\n";
  const ChildRunner runner;
  EXPECT_EQ(runner.run("ping", {"x"}), "");
}

}  // namespace
}  // namespace ombrilo
