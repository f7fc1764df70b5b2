/*
 * Each write goes one of two ways, chosen by whether the stream's handle is a console: converted
 * to UTF-16 or as raw bytes.
 */
#include <windows.h>

#include <algorithm>

#include "platform/console_text.h"
#include "platform/wide_text-win.h"

namespace ombrilo {
namespace {

struct Stream {
  HANDLE handle;
  bool console;
  explicit Stream(DWORD which) : handle(GetStdHandle(which)) {
    DWORD mode;
    // GetConsoleMode succeeds only on console handles, so files and pipes fail here.
    console = GetConsoleMode(handle, &mode) != 0;
  }
};

}  // namespace

void writeText(StandardStream stream, std::string_view utf8) {
  static const Stream output(STD_OUTPUT_HANDLE);
  static const Stream error(STD_ERROR_HANDLE);
  const Stream& to = stream == StandardStream::output ? output : error;
  if (to.console) {
    const std::wstring wide = toWide(utf8);
    DWORD written;
    for (std::size_t done = 0; done < wide.size(); done += written) {
      const auto chunk =
          static_cast<DWORD>(consoleChunk(std::wstring_view(wide).substr(done), 8192));
      // Advancing by `written` resumes after a partial write; zero progress must return, or the
      // loop would never end.
      if (!WriteConsoleW(to.handle, wide.data() + done, chunk, &written, nullptr) || written == 0)
        return;
    }
    return;
  }
  while (!utf8.empty()) {
    DWORD written;
    // WriteFile takes a 32-bit count: uncapped, 4 GiB would become 0.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(utf8.size(), 1u << 30));
    if (!WriteFile(to.handle, utf8.data(), chunk, &written, nullptr) || written == 0) return;
    utf8.remove_prefix(written);
  }
}

}  // namespace ombrilo
