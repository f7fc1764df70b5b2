/*
 * Converts text between UTF-8 and UTF-16 around Windows calls, sizes console writes and fetches
 * the system's error texts. Both conversions call the API twice, first without a buffer to learn
 * the length, then to fill a string of exactly that size.
 */
#include "platform/wide_text-win.h"

#include <windows.h>

#include <algorithm>

namespace ombrilo {

std::wstring toWide(std::string_view utf8) {
  // A zero length is an error to the API, so empty text never reaches it.
  if (utf8.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string toUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

// With a limit of 3 and a high surrogate at index 2 of longer text, the result is 2. A chunk of 1
// is never reduced, so it cannot drop to 0.
std::size_t consoleChunk(std::wstring_view text, std::size_t limit) {
  std::size_t chunk = std::min(text.size(), limit);
  // A surrogate pair split between two calls would show as two U+FFFD.
  if (chunk < text.size() && chunk > 1 && IS_HIGH_SURROGATE(text[chunk - 1])) --chunk;
  return chunk;
}

std::string systemMessage(unsigned long errorCode) {
  wchar_t* buffer = nullptr;
  // The system allocates the buffer and stores its address through the cast pointer. On failure
  // the length is 0, which leads to the numbered fallback below.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, errorCode, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  while (!message.empty() &&
         (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  if (message.empty()) return "error " + std::to_string(errorCode);
  return toUtf8(message);
}

}  // namespace ombrilo
