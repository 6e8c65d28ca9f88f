#include "price_import/changes/part_lists.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "base/release.h"
#include "product_db/platform_file.h"
#include "product_db/product_schema.h"
#include "text/text_fold.h"

namespace price_list {

namespace {

// A 64-bit hash of texts, eight bytes at a time (a multiply and shift
// mix): two lists' parts are told apart by it only by chance, one pair in
// about 2^64.
class Hasher {
 public:
  void Add(std::string_view bytes, bool lowered) {
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) Mix(Word(bytes.data() + at, 8), lowered);
    if (at < bytes.size()) Mix(Word(bytes.data() + at, bytes.size() - at), lowered);
    // The length ends each text, so that texts run together stay apart.
    Mix(bytes.size(), false);
  }
  std::uint64_t Value() const { return hash_; }

 private:
  static std::uint64_t Word(const char* bytes, std::size_t n) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, n);
    return word;
  }
  void Mix(std::uint64_t word, bool lowered) {
    hash_ = (hash_ ^ (lowered ? text::AsciiLowerWord(word) : word)) * 0x9E3779B97F4A7C15ULL;
    hash_ ^= hash_ >> 29U;
  }
  std::uint64_t hash_ = 0x243F6A8885A308D3ULL;
};

// Part numbers meet as the window matches them: case folded. Most are
// ASCII, lowered here eight bytes at a time without a copy.
std::uint64_t KeyHash(std::string_view part) {
  Hasher hash;
  if (text::IsAscii(part)) {
    hash.Add(part, true);
  } else {
    hash.Add(text::FoldCase(part), false);
  }
  return hash.Value();
}

std::uint64_t ContentHash(std::string_view price, std::string_view description) {
  Hasher hash;
  hash.Add(price, false);
  hash.Add(description, false);
  return hash.Value();
}

std::string_view Text(const std::optional<std::string_view>& value) { return value.value_or(""); }

std::string SelectParts(const std::string& table) {
  return "SELECT PartNumber, ListPrice, PartDescription FROM \"" + table + "\"";
}

}  // namespace

void PartList::Add(std::string_view part_number, std::string_view price,
                   std::string_view description) {
  for (const std::string_view field : {part_number, price, description}) {
    text_.append(field);
    // (A list is far below 4 GiB of text: the import reads at most 1 GiB.)
    if (text_.size() > UINT32_MAX) throw std::length_error("more than 4 GiB of part texts");
    ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
}

void PartHashes::Add(std::string_view part_number, std::string_view price,
                     std::string_view description) {
  constexpr std::size_t kBlock = std::size_t{1} << 16U;
  if (size_ >= UINT32_MAX) throw std::length_error("more than 4 billion parts");
  if (blocks_.empty() || blocks_.back().size() == kBlock) blocks_.emplace_back().reserve(kBlock);
  blocks_.back().push_back(
      {KeyHash(part_number), ContentHash(price, description), static_cast<std::uint32_t>(size_++)});
}

void PartHashes::SortByKey() {
  parts_.reserve(size_);
  for (std::vector<PartHash>& block : blocks_) {
    parts_.insert(parts_.end(), block.begin(), block.end());
    base::Release(block);
  }
  blocks_.clear();
  std::sort(parts_.begin(), parts_.end(), [](const PartHash& a, const PartHash& b) {
    return a.key != b.key ? a.key < b.key : a.position < b.position;
  });
}

PartList ReadParts(const product_db::SqliteDatabase& db, const std::string& table,
                   const std::vector<std::uint32_t>& positions,
                   const std::vector<std::int64_t>& rowids, std::size_t table_rows) {
  PartList parts;
  const auto add = [&](const product_db::SqliteStatement& row) {
    parts.Add(Text(row.ColumnText(0)), Text(row.ColumnText(1)), Text(row.ColumnText(2)));
  };
  const auto gone = [] { return std::runtime_error("the price list changed while it was read"); };
  // A few parts are looked up by rowid; many are picked out of one pass over
  // the table, which costs less than a lookup each from about one in sixteen.
  if (positions.size() < table_rows / 16) {
    product_db::SqliteStatement select = db.Prepare(SelectParts(table) + " WHERE rowid = ?1");
    for (const std::uint32_t at : positions) {
      select.BindInt(1, rowids.empty() ? std::int64_t{at} + 1 : rowids[at]);
      if (!select.Step()) throw gone();
      add(select);
      select.Reset();
    }
  } else {
    product_db::SqliteStatement select = db.Prepare(SelectParts(table) + " ORDER BY rowid");
    std::size_t next = 0;
    for (std::uint32_t at = 0; next < positions.size() && select.Step(); ++at) {
      if (at != positions[next]) continue;
      add(select);
      ++next;
    }
    if (next < positions.size()) throw gone();
  }
  return parts;
}

std::optional<CurrentList> ReadCurrentList(const std::string& path) {
  if (product_db::platform::RegularFileSize(path) == 0) return std::nullopt;
  try {
    auto db = std::make_shared<product_db::SqliteDatabase>(
        product_db::SqliteDatabase::OpenReadOnly(path));
    const std::string table = db->ResolveTable(std::string(product_db::kProductTable));
    CurrentList list;
    // The rowids are kept only when they are not 1, 2, 3... (as an import
    // writes them).
    auto rowids = std::make_shared<std::vector<std::int64_t>>();
    {
      product_db::SqliteStatement select =
          db->Prepare("SELECT rowid, PartNumber, ListPrice, PartDescription FROM \"" + table +
                      "\" ORDER BY rowid");
      while (select.Step()) {
        const std::int64_t rowid = select.ColumnInt(0);
        const auto dense = static_cast<std::int64_t>(list.parts.Size()) + 1;
        if (rowids->empty() && rowid != dense) {
          for (std::int64_t i = 1; i < dense; ++i) rowids->push_back(i);
        }
        if (!rowids->empty()) rowids->push_back(rowid);
        list.parts.Add(Text(select.ColumnText(1)), Text(select.ColumnText(2)),
                       Text(select.ColumnText(3)));
      }
    }
    list.parts.SortByKey();
    const std::size_t rows = list.parts.Size();
    list.texts = [db, table, rowids, rows](const std::vector<std::uint32_t>& positions) {
      return ReadParts(*db, table, positions, *rowids, rows);
    };
    return list;
  } catch (const std::exception&) {
    return std::nullopt;  // nothing readable to compare with: a first import
  }
}

}  // namespace price_list
