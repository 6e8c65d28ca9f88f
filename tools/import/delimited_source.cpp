#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "product_db/text_fold.h"
#include "tools/import/delimited_reader.h"
#include "tools/import/price_list_source.h"
#include "tools/import/source_file.h"
#include "tools/import/table_source.h"
#include "tools/import/text_encoding.h"

namespace price_list {

namespace {

// No line of a price list comes near this, nor a whole list near the other:
// reading stops there (and says so) instead of filling memory with /dev/zero
// or a file that is not a price list.
constexpr std::size_t kMaxLineBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxSourceBytes = std::size_t{1} << 30U;

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The whole source, read once (a pipe or standard input cannot be read
// twice), within the bounds above; a regular file that changes while it is
// read is refused.
std::string ReadAll(const std::string& path) {
  const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw SourceError("cannot open the file");
  struct stat before {};
  const bool regular = ::fstat(fd, &before) == 0 && S_ISREG(before.st_mode);
  std::string bytes;
  std::size_t line = 1;
  std::size_t line_start = 0;
  char buffer[1 << 16];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      if (fd != STDIN_FILENO) ::close(fd);
      throw SourceError("cannot read the file");
    }
    if (got == 0) break;
    const std::size_t from = bytes.size();
    bytes.append(buffer, static_cast<std::size_t>(got));
    for (std::size_t i = from; i < bytes.size(); ++i) {
      if (bytes[i] != '\n') continue;
      ++line;
      line_start = i + 1;
    }
    if (bytes.size() - line_start > kMaxLineBytes || bytes.size() > kMaxSourceBytes) {
      if (fd != STDIN_FILENO) ::close(fd);
      throw SourceError(bytes.size() > kMaxSourceBytes
                            ? std::string("larger than 1 GB: not a price list")
                            : "line " + std::to_string(line) +
                                  " is longer than 4 MB: not a price list's line");
    }
  }
  struct stat after {};
  const bool changed = regular && (::fstat(fd, &after) != 0 || !SameFile(before, after) ||
                                   bytes.size() != static_cast<std::size_t>(after.st_size));
  if (fd != STDIN_FILENO) ::close(fd);
  if (changed) SourceChanged();
  if (regular && path != "-") CheckUnchangedSince(path, {true, before});
  return bytes;
}

// The delimiter of a text: given, or by the file's extension (.tsv, .tab),
// or the one of , ; tab | that the header holds most often outside quotes
// (a comma when it holds none; a tie goes to the earlier of those).
char DelimiterFor(const std::string& path, std::string_view text, char given) {
  if (given != 0) return given;
  const auto ends_with = [&](const char* suffix) {
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.ends_with(suffix);
  };
  if (ends_with(".tsv") || ends_with(".tab")) return '\t';
  const std::string_view first_line = text.substr(0, text.find('\n'));
  constexpr char kCandidates[] = {',', ';', '\t', '|'};
  std::size_t counts[std::size(kCandidates)] = {};
  bool quoted = false;
  for (const char c : first_line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    for (std::size_t i = 0; i < std::size(kCandidates); ++i) counts[i] += c == kCandidates[i];
  }
  const std::size_t best =
      static_cast<std::size_t>(std::max_element(std::begin(counts), std::end(counts)) - counts);
  return counts[best] == 0 ? ',' : kCandidates[best];
}

class DelimitedRows : public TableRows {
 public:
  DelimitedRows(const std::string& path, const SourceOptions& options)
      : text_(ToUtf8(ReadAll(path), options.encoding, &encoding_)),
        delimiter_(DelimiterFor(path, text_, options.delimiter)),
        reader_(text_, delimiter_) {}

  bool Next(ReaderRecord& row) override {
    Record record;
    if (!reader_.Next(record)) return false;
    row.number = static_cast<std::uint32_t>(record.line);
    row.cells.resize(record.fields.size());
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      row.cells[i] = {
          record.fields[i].empty() ? ReaderCell::State::kNone : ReaderCell::State::kValue,
          std::move(record.fields[i])};
    }
    return true;
  }

  double Progress() const override { return reader_.Progress(); }

  std::string Description() const override {
    const std::string delimiter =
        delimiter_ == '\t' ? std::string("tab") : "'" + std::string(1, delimiter_) + "'";
    return "delimited text, " + encoding_ + ", " + delimiter + " between fields";
  }
  std::string Where(std::uint32_t row) const override { return "line " + std::to_string(row); }
  std::string Cell(std::uint32_t /*row*/, std::size_t column) const override {
    return "field " + std::to_string(column + 1);
  }
  bool FixedWidth() const override { return true; }

 private:
  std::string encoding_;  // as found or named
  std::string text_;
  char delimiter_;
  DelimitedReader reader_;
};

}  // namespace

std::unique_ptr<PriceListSource> OpenDelimitedSource(const std::string& path,
                                                     const SourceOptions& options) {
  return OpenTable(std::make_unique<DelimitedRows>(path, options), options);
}

std::unique_ptr<PriceListSource> OpenSource(const std::string& path, const SourceOptions& options) {
  // Only a regular file is looked at before it is read: the first bytes of a
  // pipe, once looked at, would be gone.
  struct stat file {};
  if (path != "-" && ::stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SourceError("cannot open the file");
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const std::string_view signature =
        head.size() >= 19 ? std::string_view(head).substr(4, 15) : std::string_view();
    if (signature == "Standard Jet DB" || signature == "Standard ACE DB") {
      return OpenAccessSource(path);
    }
    // A zip (.xlsx, .ods), a compound document (.xls), or an OpenDocument
    // spreadsheet written as one XML file (.fods).
    if (head.starts_with("PK\x03\x04") || head.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") ||
        (head.starts_with("<?xml") && head.find("office:document") != std::string::npos)) {
      return OpenSpreadsheetSource(path, options);
    }
    // A file named as one of those but without its signature is damaged (or
    // misnamed); read as text it would only give a puzzling message.
    std::string lower(path);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* extension : {".mdb", ".accdb", ".xlsx", ".xlsm", ".ods", ".fods", ".xls"}) {
      if (lower.ends_with(extension)) {
        throw SourceError(
            std::string("cannot read this file: it is damaged or not what its name (") + extension +
            ") says: its first bytes are not those of such a file");
      }
    }
  }
  return OpenDelimitedSource(path, options);
}

}  // namespace price_list
