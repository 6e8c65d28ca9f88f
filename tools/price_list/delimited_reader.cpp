/*
 * Splits delimited text into records of fields, keeping pos_ and line_ between calls so that each
 * Next continues where the last one ended. Next skips blank lines, then reads quoted or plain
 * fields. AtFieldEnd decides where a field stops.
 */
#include "tools/price_list/delimited_reader.h"

namespace price_list {

bool DelimitedReader::AtFieldEnd() const {
  if (pos_ >= text_.size()) return true;
  const char c = text_[pos_];
  // A lone \r inside a line is kept as field text; only \r\n, or a \r at the very end, ends the
  // line.
  const bool line_break =
      c == '\n' || (c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] == '\n'));
  return c == delimiter_ || line_break;
}

bool DelimitedReader::Next(Record& record) {
  // Skip empty lines between records.
  while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) {
    // Only \n counts a line, so \r\n is counted once.
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  if (pos_ >= text_.size()) return false;

  record.fields.clear();
  record.line = line_;
  std::string field;
  while (true) {
    field.clear();
    if (pos_ < text_.size() && text_[pos_] == '"') {
      // The error names the line where the quote opened, because an unclosed quote runs on to the
      // end of the text.
      const std::size_t opened_on = line_;
      ++pos_;
      while (true) {
        if (pos_ >= text_.size()) {
          throw SourceError("line " + std::to_string(opened_on) +
                            ": a quoted field is never closed");
        }
        const char c = text_[pos_++];
        if (c == '"') {
          // A doubled quote inside quotes gives a single one: "a""b" reads as a"b.
          if (pos_ < text_.size() && text_[pos_] == '"') {
            field.push_back('"');
            ++pos_;
            continue;
          }
          break;
        }
        if (c == '\n') ++line_;
        field.push_back(c);
      }
      // After a closing quote, only a delimiter, a line break or the end of the text may follow.
      if (!AtFieldEnd()) {
        throw SourceError("line " + std::to_string(line_) +
                          ": text after the closing quote of a field");
      }
    } else {
      while (!AtFieldEnd()) field.push_back(text_[pos_++]);
    }
    record.fields.push_back(field);
    // A delimiter always starts another field, so "a,b," gives three fields, the last one empty.
    if (pos_ < text_.size() && text_[pos_] == delimiter_) {
      ++pos_;
      continue;
    }
    // End of the record: the line break (or the end of the text).
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') {
      ++pos_;
      ++line_;
    }
    return true;
  }
}

}  // namespace price_list
