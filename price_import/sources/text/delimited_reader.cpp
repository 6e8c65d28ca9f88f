/*
 * Splits delimited text into records for DelimitedReader. Next skips blank lines, then reads
 * fields one at a time. Unquoted fields run up to AtFieldEnd, and quoted ones go through
 * ReadQuoted; the record ends at a line break. pos_ and line_ carry over from call to call. line_
 * counts LF only, including LFs inside quoted fields, so a record's line is where it starts.
 */
#include "price_import/sources/text/delimited_reader.h"

#include <algorithm>

namespace price_list {

bool DelimitedReader::AtFieldEnd() const {
  if (pos_ >= text_.size()) return true;
  const char c = text_[pos_];
  // A CR breaks the line only before an LF or at the text's end. A lone CR mid-line stays in the
  // field.
  const bool line_break =
      c == '\n' || (c == '\r' && (pos_ + 1 >= text_.size() || text_[pos_ + 1] == '\n'));
  return c == delimiter_ || line_break;
}

bool DelimitedReader::Next(Record& record) {
  // Skip empty lines between records.
  while (pos_ < text_.size() && (text_[pos_] == '\n' || text_[pos_] == '\r')) {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
  if (pos_ >= text_.size()) return false;

  // The record's strings are reused from the last one: their room stays.
  std::size_t count = 0;
  record.line = line_;
  while (true) {
    // The vector grows only past the most fields seen so far. resize below drops fields left over
    // from a longer earlier record.
    if (count == record.fields.size()) record.fields.emplace_back();
    std::string& field = record.fields[count++];
    field.clear();
    if (pos_ < text_.size() && text_[pos_] == '"') {
      ReadQuoted(field);
    } else {
      const std::size_t start = pos_;
      while (!AtFieldEnd()) ++pos_;
      field.assign(text_.substr(start, pos_ - start));
    }
    // After a delimiter another field always follows, so "a," gives two fields, the second empty.
    if (pos_ < text_.size() && text_[pos_] == delimiter_) {
      ++pos_;
      continue;
    }
    record.fields.resize(count);
    // End of the record: the line break (or the end of the text).
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') {
      ++pos_;
      ++line_;
    }
    return true;
  }
}

void DelimitedReader::ReadQuoted(std::string& field) {
  // Kept for the message because line_ moves on past line breaks inside the field.
  const std::size_t opened_on = line_;
  ++pos_;
  while (true) {
    const std::size_t quote = text_.find('"', pos_);
    if (quote == std::string_view::npos) {
      throw SourceError("line " + std::to_string(opened_on) + ": a quoted field is never closed");
    }
    const std::string_view part = text_.substr(pos_, quote - pos_);
    field.append(part);
    line_ += static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n'));
    pos_ = quote + 1;
    // Example: "say ""hi""" appends say, then a quote, then hi, then a quote, and stops at the
    // last quote.
    if (pos_ < text_.size() && text_[pos_] == '"') {
      field.push_back('"');  // a doubled quote is one quote
      ++pos_;
      continue;
    }
    break;
  }
  if (!AtFieldEnd()) {
    throw SourceError("line " + std::to_string(line_) +
                      ": text after the closing quote of a field");
  }
}

}  // namespace price_list
