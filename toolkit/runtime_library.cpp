/*
 * Small runtime helpers: the standard error report's text, splitting text on a separator, a file
 * name looked up on disk, and conversions between twips and pixels.
 */
#include "toolkit/runtime_library.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include "base/runtime_error.h"
#include "base/utf8_path.h"

namespace toolkit {

std::string StandardErrorReportText(long number, const std::string& description) {
  return "Run-time error '" + std::to_string(number) + "':\r\n\r\n" + description;
}

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  // An empty separator cannot split, so the whole text comes back as one piece.
  if (separator.empty()) return {std::string(text)};
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    // The search goes on past the separator: "a b" gives "a", then finds nothing and adds "b".
    start = at + separator.size();
  }
}

std::string Dir(const std::string& path) {
  std::error_code ec;
  // With an error_code, a path that cannot be looked at gives "" instead of throwing.
  if (path.empty() || !std::filesystem::is_regular_file(base::Utf8Path(path), ec)) return "";
  return base::Utf8String(base::Utf8Path(path).filename());
}

// Rounded to the nearest pixel, for example 1440 twips / 15 = 96 pixels.
int TwipsToPixels(Twips twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }

Twips PixelsToTwips(int pixels) { return static_cast<Twips>(pixels) * kTwipsPerPixel; }

}  // namespace toolkit
