// clang-format off
#include <windows.h>
// clang-format on

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

#include "base/utf16_win32.h"
#include "price_import/sources/source_error.h"
#include "price_import/sources/text/encoding_converter.h"

namespace price_list {

namespace {

// UTF-16's byte orders, which Windows' code-page functions do not read.
enum class Utf16 { kNone, kByMark, kLittle, kBig };

struct NamedPage {
  const char* name;  // lower case, without '-', '_', '.' or blanks
  UINT page;
};

// The names iconv gives the encodings price lists come in, as Windows has
// them; "cp850", "windows-1250" and a bare number name any other code page.
constexpr NamedPage kNamedPages[] = {
    {"latin1", 28591},   {"l1", 28591},        {"iso88591", 28591},  {"latin2", 28592},
    {"iso88592", 28592}, {"iso88593", 28593},  {"iso88594", 28594},  {"iso88595", 28595},
    {"iso88596", 28596}, {"iso88597", 28597},  {"iso88598", 28598},  {"iso88599", 28599},
    {"latin9", 28605},   {"iso885913", 28603}, {"iso885915", 28605}, {"ascii", 20127},
    {"usascii", 20127},  {"koi8r", 20866},     {"koi8u", 21866},     {"shiftjis", 932},
    {"sjis", 932},       {"eucjp", 20932},     {"gbk", 936},         {"gb2312", 936},
    {"gb18030", 54936},  {"big5", 950},        {"euckr", 949},       {"macintosh", 10000},
    {"macroman", 10000}, {"ibm437", 437},      {"ibm850", 850},      {"ibm852", 852},
    {"ibm866", 866},     {"tis620", 874},      {"utf7", 65000},
};

std::string Normalized(const std::string& name) {
  std::string key;
  for (const char c : name) {
    if (c == '-' || c == '_' || c == '.' || c == ' ') continue;
    key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return key;
}

std::optional<UINT> Number(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return static_cast<UINT>(std::strtoul(std::string(digits).c_str(), nullptr, 10));
}

// The code page `name` names, if Windows has it.
std::optional<UINT> CodePage(const std::string& name) {
  const std::string key = Normalized(name);
  std::optional<UINT> page;
  for (const NamedPage& named : kNamedPages) {
    if (key == named.name) page = named.page;
  }
  for (const std::string_view prefix : {"windows", "cp", "ibm", ""}) {
    if (!page && key.starts_with(prefix))
      page = Number(std::string_view(key).substr(prefix.size()));
  }
  CPINFO info{};
  if (!page || ::GetCPInfo(*page, &info) == 0) return std::nullopt;
  return page;
}

Utf16 Utf16Order(const std::string& name) {
  const std::string key = Normalized(name);
  if (key == "utf16" || key == "ucs2") return Utf16::kByMark;
  if (key == "utf16le" || key == "ucs2le") return Utf16::kLittle;
  if (key == "utf16be" || key == "ucs2be") return Utf16::kBig;
  return Utf16::kNone;
}

[[noreturn]] void NotText(std::string_view bytes, std::size_t at, const std::string& encoding) {
  throw SourceError(BytePlace(bytes, at, 0) + ": not " + encoding +
                    " text (or cut short): say which encoding the file has with --encoding");
}

// UTF-16 as iconv reads it: the mark, when there is one, says the order
// (and is dropped); "utf-16" without one is big-endian. A lone surrogate or
// an odd byte at the end is no UTF-16.
std::string FromUtf16(std::string_view bytes, Utf16 order, const std::string& encoding) {
  std::size_t from = 0;
  bool little = order == Utf16::kLittle;
  if (order == Utf16::kByMark && bytes.size() >= 2) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
      little = first == 0xFF;
      from = 2;
    }
  }
  std::wstring wide;
  wide.reserve(bytes.size() / 2);
  for (std::size_t i = from; i < bytes.size(); i += 2) {
    if (i + 1 >= bytes.size()) NotText(bytes, i, encoding);
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    const auto unit = static_cast<wchar_t>(little ? a | (b << 8U) : (a << 8U) | b);
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    const bool after_high = !wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF;
    if ((low && !after_high) || (!low && after_high)) NotText(bytes, i, encoding);
    wide.push_back(unit);
  }
  if (!wide.empty() && wide.back() >= 0xD800 && wide.back() <= 0xDBFF) {
    NotText(bytes, bytes.size() - 2, encoding);
  }
  if (!wide.empty() && wide.front() == 0xFEFF) wide.erase(0, 1);
  return base::Utf8(wide);  // valid UTF-16 (checked above): the same text
}

std::optional<std::wstring> Decode(UINT page, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  // UTF-7 and GB18030 take no flags.
  const DWORD flags = page == 65000 || page == 54936 ? 0 : MB_ERR_INVALID_CHARS;
  const int size =
      ::MultiByteToWideChar(page, flags, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(page, flags, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                        size);
  return wide;
}

// Where the first byte that is no text in the code page is: the line it is
// on first, then, in a page of one byte a character, the byte itself.
std::size_t FirstBad(UINT page, std::string_view bytes) {
  std::size_t line = 0;
  while (line < bytes.size()) {
    const std::size_t end = std::min(bytes.find('\n', line), bytes.size() - 1) + 1;
    if (!Decode(page, bytes.substr(line, end - line))) break;
    line = end;
  }
  CPINFO info{};
  if (::GetCPInfo(page, &info) != 0 && info.MaxCharSize == 1) {
    for (std::size_t i = line; i < bytes.size(); ++i) {
      if (!Decode(page, bytes.substr(i, 1))) return i;
    }
  }
  return line;
}

}  // namespace

std::string ConvertToUtf8(std::string_view bytes, const std::string& encoding) {
  const Utf16 order = Utf16Order(encoding);
  if (order != Utf16::kNone) return FromUtf16(bytes, order, encoding);
  const std::optional<UINT> page = CodePage(encoding);
  if (!page) {
    throw SourceError("unknown encoding '" + encoding +
                      "': use utf-8, utf-16, windows-1252, iso-8859-1 or another code page "
                      "Windows has, by name (windows-1250, cp850, koi8-r, shift_jis) or number "
                      "(cp437)");
  }
  const std::optional<std::wstring> wide = Decode(*page, bytes);
  if (!wide) NotText(bytes, FirstBad(*page, bytes), encoding);
  std::string text = base::Utf8(*wide);
  constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
  if (std::string_view(text).starts_with(kUtf8Mark)) text.erase(0, kUtf8Mark.size());
  return text;
}

}  // namespace price_list
