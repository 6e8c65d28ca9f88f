#pragma once

#include <string>
#include <string_view>
#include <vector>

// The small runtime helpers the window and the creation code call.
namespace toolkit {

// "Run-time error '3024':\r\n\r\nCould not find file ..." - the text of the
// standard error report.
std::string StandardErrorReportText(long number, const std::string& description);

// Split(text, " ", -1, 1): every occurrence of the separator separates, so
// two separators in a row give an empty piece, and a separator at either end
// gives an empty first or last piece.
//   Split("brass valve")   -> {"brass", "valve"}
//   Split("brass  valve")  -> {"brass", "", "valve"}
//   Split(" ")             -> {"", ""}
//   Split("")              -> {}            (no pieces at all)
std::vector<std::string> Split(std::string_view text, std::string_view separator = " ");

// Dir(path) with normal attributes: the file's name when a regular file (or a
// link to one) is at `path`, "" otherwise (nothing there, a directory, a
// dangling link, a path that cannot be looked at).
std::string Dir(const std::string& path);

// Twips: 1/1440 inch. The window is designed at 15 twips per logical pixel.
using Twips = float;
inline constexpr Twips kTwipsPerPixel = 15.0F;
int TwipsToPixels(Twips twips);
Twips PixelsToTwips(int pixels);

}  // namespace toolkit
