#include "price_import/sources/text/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "price_import/sources/source_error.h"
#include "price_import/sources/text/encoding_converter.h"
#include "text/text_fold.h"
#include "text/windows_1252.h"

namespace price_list {

namespace {

using text::FromWindows1252;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool IsInvalid(const text::Utf8Char& c) {
  return c.code_point >= text::kInvalidByteBase && c.code_point <= text::kInvalidByteBase + 0xFF;
}

// What a look through the whole text as UTF-8 finds: the first byte that is
// not part of a well-formed sequence, and whether any well-formed sequence of
// two or more bytes stands anywhere.
struct Utf8Survey {
  std::optional<std::size_t> first_bad;
  bool multibyte = false;
};

Utf8Survey Survey(std::string_view bytes) {
  Utf8Survey survey;
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const text::Utf8Char c = text::DecodeUtf8(bytes, i);
    if (IsInvalid(c)) {
      if (!survey.first_bad) survey.first_bad = i;
    } else {
      survey.multibyte = true;
    }
    i += c.length;
  }
  return survey;
}

// The line around byte `at` as Windows-1252 reads it, cut short: what a
// person compares with the file.
std::string LineAround(std::string_view bytes, std::size_t at) {
  constexpr std::size_t kShown = 60;
  const std::size_t begin =
      bytes.rfind('\n', at) == std::string_view::npos ? 0 : bytes.rfind('\n', at) + 1;
  std::size_t end = std::min(bytes.find_first_of("\r\n", at), bytes.size());
  const bool cut = end - begin > kShown;
  if (cut) end = begin + kShown;
  return FromWindows1252(bytes.substr(begin, end - begin)) + (cut ? "..." : "");
}

// For --ask: the one encoding a spreadsheet program on a Western European
// desktop saves besides UTF-8. Where the rest of the file is UTF-8, reading
// it all as Windows-1252 would turn its accented letters into two each, so
// the safe answer is no.
Question EncodingQuestion(std::string_view bytes, std::size_t at, const std::string& place,
                          bool utf8_elsewhere) {
  Question question;
  question.evidence = "The file is not UTF-8 text: " + place +
                      ".\n  As Windows-1252 it reads: " + LineAround(bytes, at);
  question.text = "Read it as Windows-1252 (Western European)?";
  if (utf8_elsewhere) {
    question.text =
        "Letters saved as UTF-8 elsewhere in it would then read wrongly. " + question.text;
  }
  question.remedies.push_back({"", {"--encoding", "windows-1252"}});
  question.yes_by_default = !utf8_elsewhere;
  return question;
}

}  // namespace

std::string BytePlace(std::string_view bytes, std::size_t at, std::size_t skipped) {
  const auto line =
      1 + std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  return "line " + std::to_string(line) + ", byte " + std::to_string(at + skipped + 1);
}

std::string ToUtf8(std::string bytes, const std::string& encoding, std::string* found) {
  std::string ignored;
  std::string& read_as = found != nullptr ? *found : ignored;
  const std::string named = text::AsciiLower(encoding);
  if (named.empty()) {
    read_as = "UTF-16 (byte-order mark)";
    if (bytes.starts_with(kUtf16LeMark)) return ConvertToUtf8(bytes, "UTF-16");
    if (bytes.starts_with(kUtf16BeMark)) return ConvertToUtf8(bytes, "UTF-16");
  }
  if (named.empty() || named == "utf-8" || named == "utf8") {
    std::size_t skipped = 0;
    const bool marked = bytes.starts_with(kUtf8Mark);
    if (marked) {
      bytes.erase(0, kUtf8Mark.size());
      skipped = kUtf8Mark.size();
    }
    const Utf8Survey survey = Survey(bytes);
    read_as = marked ? "UTF-8 (byte-order mark)" : "UTF-8";
    if (!survey.first_bad) return bytes;
    read_as = "Windows-1252";
    // Not a single UTF-8 sequence, only bytes above 0x7F standing alone: a
    // legacy single-byte export.
    if (named.empty() && !marked && !survey.multibyte) return FromWindows1252(bytes);
    const std::string place = BytePlace(bytes, *survey.first_bad, skipped);
    const std::string elsewhere = survey.multibyte ? ", though the file is UTF-8 elsewhere" : "";
    throw SourceError(
        place + ": this byte is not UTF-8" + elsewhere +
            "; nothing was guessed. Save the file as UTF-8 again, or say which "
            "encoding it has: --encoding windows-1252 (or iso-8859-1, utf-16, ...)",
        EncodingQuestion(bytes, *survey.first_bad, place + elsewhere, survey.multibyte));
  }
  read_as = encoding;
  if (named == "windows-1252" || named == "cp1252") return FromWindows1252(bytes);
  return ConvertToUtf8(bytes, encoding);
}

}  // namespace price_list
