// A stand-in for ping.exe under Wine, driven by environment variables:
//   FAKE_PING_REPLY   file whose bytes are printed (default: an English reply line)
//   FAKE_PING_HANG    if set, sleep for good instead of ending
//   FAKE_PING_RECORD  file to which one line per run is appended:
//                     files=<hex>,<hex>... args=<hex>,<hex>...
//                     (the paths of the disk files it holds at start, "-" for
//                     none; each argument
//                     as the C runtime split it, in UTF-8)
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

std::string hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : text) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 0xF]);
  }
  return out.empty() ? "-" : out;
}

// The disk files we hold at start: inherited ones, and Wine's own. Handle
// values are small multiples of 4.
std::string heldFiles() {
  std::string paths;
  for (std::uintptr_t value = 4; value < 16384; value += 4) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value);
    DWORD flags;
    if (!GetHandleInformation(handle, &flags) || GetFileType(handle) != FILE_TYPE_DISK) continue;
    wchar_t path[1024];
    const DWORD length = GetFinalPathNameByHandleW(handle, path, 1024, FILE_NAME_NORMALIZED);
    if (!paths.empty()) paths.push_back(',');
    paths += hex(length > 0 && length < 1024 ? utf8(path) : "?");
  }
  return paths.empty() ? "-" : paths;
}

void writeAll(HANDLE handle, const std::string& bytes) {
  DWORD written;
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::string files = heldFiles();
  if (const wchar_t* path = _wgetenv(L"FAKE_PING_RECORD")) {
    std::string line = "files=" + files + " args=";
    for (int i = 1; i < argc; ++i) {
      if (i > 1) line.push_back(',');
      line.append(hex(utf8(argv[i])));
    }
    line.push_back('\n');
    const HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    writeAll(file, line);
    CloseHandle(file);
  }
  if (_wgetenv(L"FAKE_PING_HANG")) Sleep(INFINITE);
  std::string reply =
      "\r\nPinging 127.0.0.1 with 32 bytes of data:\r\nReply from 127.0.0.1: bytes=32 time=23ms "
      "TTL=64\r\n";
  if (const wchar_t* path = _wgetenv(L"FAKE_PING_REPLY")) {
    reply.clear();
    if (FILE* file = _wfopen(path, L"rb")) {
      char buffer[4096];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        reply.append(buffer, n);
      std::fclose(file);
    }
  }
  writeAll(GetStdHandle(STD_OUTPUT_HANDLE), reply);
  return 0;
}
