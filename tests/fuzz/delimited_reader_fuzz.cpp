// The CSV/TSV reader on any bytes: it never crashes, line numbers never go
// back, and what it reads, written out again with full quoting, reads back
// the same. A field read as a typed price gives digits, at most a minus
// and one decimal point, and reads back as itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "price_import/sources/price_text.h"
#include "price_import/sources/text/delimited_reader.h"

namespace {

std::vector<std::vector<std::string>> ReadAll(std::string_view text, char delimiter, bool& ok) {
  std::vector<std::vector<std::string>> records;
  price_list::DelimitedReader reader(text, delimiter);
  price_list::Record record;
  std::size_t last_line = 0;
  ok = true;
  try {
    while (reader.Next(record)) {
      if (record.line < last_line) std::abort();
      last_line = record.line;
      records.push_back(record.fields);
    }
  } catch (const price_list::SourceError&) {
    ok = false;
  }
  return records;
}

std::string Quoted(const std::vector<std::vector<std::string>>& records, char delimiter) {
  std::string out;
  for (const auto& fields : records) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) out.push_back(delimiter);
      out.push_back('"');
      for (const char c : fields[i]) {
        out.push_back(c);
        if (c == '"') out.push_back('"');
      }
      out.push_back('"');
    }
    out += "\r\n";
  }
  return out;
}

void CheckPriceText(std::string_view text) {
  for (const char decimal : {'\0', '.', ','}) {
    const auto price = price_list::ReadPriceText(text.substr(0, 64), decimal);
    if (!price) continue;
    const std::string& plain = price->plain;
    if (plain.empty() || plain.find_first_not_of("-.0123456789") != std::string::npos ||
        plain.find('-', 1) != std::string::npos || plain.find('.') != plain.rfind('.')) {
      std::abort();
    }
    const auto again = price_list::ReadPriceText(plain, '.');
    if (!again || again->plain != plain) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckPriceText(text);
  for (const char delimiter : {',', '\t'}) {
    bool ok = false;
    const auto records = ReadAll(text, delimiter, ok);
    if (!ok) continue;
    // A record of one empty field is a blank line, which the reader skips.
    bool blank = false;
    for (const auto& r : records) blank = blank || (r.size() == 1 && r[0].empty());
    if (blank) continue;
    bool again_ok = false;
    if (ReadAll(Quoted(records, delimiter), delimiter, again_ok) != records || !again_ok)
      std::abort();
  }
  return 0;
}
