#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "price_import/sources/source_error.h"

namespace price_list {

struct Record {
  std::vector<std::string> fields;
  std::size_t line = 0;  // the line the record starts on, from 1
};

// Records of comma- or tab-separated text, RFC 4180 quoting: a field in
// double quotes may hold the delimiter, line breaks and doubled quotes.
//   a,"b, c","say ""hi"""   -> {a} {b, c} {say "hi"}
//   "two\nlines",x          -> {two\nlines} {x}     (one record, from line 1)
// Lines end in LF or CR LF; a line that is empty is skipped. A quote inside
// an unquoted field is kept as it is; text after a closing quote is an error.
class DelimitedReader {
 public:
  DelimitedReader(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}

  // False at the end of the text. Raises SourceError for malformed quoting.
  // `record` may be the last one read: its strings are reused.
  bool Next(Record& record);

  // How far through the text the reader is, 0 to 1.
  double Progress() const {
    return text_.empty() ? 1.0 : static_cast<double>(pos_) / static_cast<double>(text_.size());
  }

 private:
  // Whether the field being read ends here: at the delimiter, a line break
  // (LF, or CR before LF or the end) or the end of the text.
  bool AtFieldEnd() const;
  // Reads the quoted field at pos_ into `field`, up to past its closing quote.
  void ReadQuoted(std::string& field);

  std::string_view text_;
  char delimiter_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
};

}  // namespace price_list
