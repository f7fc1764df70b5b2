#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "platform/append_file.h"
#include "platform/child_process.h"

namespace ombrilo {
namespace {
namespace fs = std::filesystem;

// A fake ping.exe in a directory of its own, first on PATH.
class ChildRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Wide, so that a build directory whose name the ANSI code page lacks still works.
    const wchar_t* fake = _wgetenv(L"FAKE_PING_EXE");
    // Skipping returns from SetUp with `directory_` still empty, which is how TearDown knows that
    // there is nothing to undo.
    if (fake == nullptr) GTEST_SKIP() << "FAKE_PING_EXE is not set";
    // A random number in the name keeps test processes running side by side out of each other's
    // files.
    directory_ =
        fs::temp_directory_path() / ("ombrilo-child-" + std::to_string(std::random_device{}()));
    fs::create_directories(directory_ / "bin");
    fs::copy_file(fs::path(fake), directory_ / "bin" / "ping.exe");
    oldPath_ = _wgetenv(L"PATH") ? _wgetenv(L"PATH") : L"";
    // Replaces PATH instead of adding to it; TearDown restores the saved value.
    _wputenv_s(L"PATH", (directory_ / "bin").wstring().c_str());
    _wputenv_s(L"FAKE_PING_RECORD", (directory_ / "record").wstring().c_str());
  }
  void TearDown() override {
    if (directory_.empty()) return;
    _wputenv_s(L"PATH", oldPath_.c_str());
    // An empty value removes the variable on Windows.
    _wputenv_s(L"FAKE_PING_RECORD", L"");
    // Takes the error so that a file still in use cannot make the clean-up throw.
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
  std::string record() const {
    // Empty if the child never wrote a record; binary, so that line ends are compared as written.
    std::ifstream file(directory_ / "record", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  }
  // Writes the bytes as the fake does: "-n" becomes 2d6e, and an empty argument "-", so that it
  // still shows. The bytes are unsigned, as a negative one would index outside the digits.
  static std::string hex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : text) {
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 0xF]);
    }
    return out.empty() ? "-" : out;
  }

  // Joins the pieces in the order they arrive. How the child ended is not returned, so callers
  // judge by the output and the record.
  static std::string run(const ChildRunner& runner, const std::vector<std::string>& arguments) {
    std::string output;
    runner.run("ping", arguments, ChildRunner::Clock::now() + std::chrono::seconds(10),
               [&output](std::string_view piece) { output += piece; });
    return output;
  }

  fs::path directory_;
  std::wstring oldPath_;
};

TEST_F(ChildRunnerTest, ArgumentsArriveExactlyAndOutputIsCaptured) {
  const ChildRunner runner;
  const std::string targets[] = {"127.0.0.1", "",          "a b",      "a\"b\\",
                                 "\\\\x\\\"", "中文.例子", "%PATH%&|^"};
  for (const std::string& target : targets) {
    // Otherwise the record of the previous target could stand in for a child that wrote none.
    fs::remove(directory_ / "record");
    const std::string output = run(runner, {"-n", "1", "-w", "1500", target});
    EXPECT_NE(output.find("time=23ms"), std::string::npos);
    // The fixed part is -n, 1, -w and 1500 in hex. Hex keeps quotes, spaces and commas in a target
    // from blurring where one argument ends.
    EXPECT_TRUE(record().ends_with(" args=2d6e,31,2d77,31353030," + hex(target) + "\n"))
        << record();
  }
}

// Even a handle made inheritable stays ours: only the pipe reaches the child.
TEST_F(ChildRunnerTest, OnlyThePipeIsInherited) {
  // TRUE makes the handle inheritable, so a child started with plain inheritance would receive it.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE held = CreateFileW((directory_ / "held.csv").wstring().c_str(), GENERIC_WRITE, 0,
                                  &inheritable, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string error;
  // Stays open during the run, to show that the program's own log file does not reach the child
  // either.
  auto logFile = AppendFile::open((directory_ / "log.csv").string(), error);
  ASSERT_TRUE(logFile);
  const ChildRunner runner;
  run(runner, {"x"});
  CloseHandle(held);
  // The child lists the paths of the files it holds, hex-encoded.
  EXPECT_EQ(record().find(hex("held.csv")), std::string::npos) << record();
  EXPECT_EQ(record().find(hex("log.csv")), std::string::npos) << record();
  // Shows that the child did write its list; an empty record would pass both checks above.
  EXPECT_TRUE(record().starts_with("files=")) << record();
}

TEST_F(ChildRunnerTest, AHangingChildIsEndedAtTheDeadline) {
  _wputenv_s(L"FAKE_PING_HANG", L"1");
  const ChildRunner runner;
  const auto start = ChildRunner::Clock::now();
  // The fake hangs, so the 500 ms deadline has to end it: not sooner, and with up to 3 s allowed
  // for a slow machine.
  const ChildEnd end =
      runner.run("ping", {"x"}, start + std::chrono::milliseconds(500), [](std::string_view) {});
  const auto took = ChildRunner::Clock::now() - start;
  _wputenv_s(L"FAKE_PING_HANG", L"");
  EXPECT_EQ(end, ChildEnd::timedOut);
  EXPECT_GE(took, std::chrono::milliseconds(500));
  EXPECT_LT(took, std::chrono::seconds(3));
}

TEST_F(ChildRunnerTest, ACancelledChildIsEndedAtOnce) {
  _wputenv_s(L"FAKE_PING_HANG", L"1");
  const ChildRunner runner;
  std::atomic<bool> cancel{false};
  const auto start = ChildRunner::Clock::now();
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  // The deadline is 20 s away, so an end within 3 s can only come from the flag set after 300 ms.
  const ChildEnd end = runner.run(
      "ping", {"x"}, start + std::chrono::seconds(20), [](std::string_view) {}, &cancel);
  const auto took = ChildRunner::Clock::now() - start;
  stopper.join();
  _wputenv_s(L"FAKE_PING_HANG", L"");
  EXPECT_EQ(end, ChildEnd::cancelled);
  EXPECT_LT(took, std::chrono::seconds(3));
}

TEST_F(ChildRunnerTest, BatchFilesAreNeverStarted) {
  // Leaves ping.bat as the only "ping" on PATH; the runner must report that nothing was started
  // instead of handing it to the command interpreter.
  fs::remove(directory_ / "bin" / "ping.exe");
  std::ofstream(directory_ / "bin" / "ping.bat") << "@echo time=5ms\r\n";
  const ChildRunner runner;
  EXPECT_EQ(runner.run("ping", {"x"}, ChildRunner::Clock::now() + std::chrono::seconds(5),
                       [](std::string_view) {}),
            ChildEnd::notStarted);
}

}  // namespace
}  // namespace ombrilo
