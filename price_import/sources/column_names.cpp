/*
 * Matches a source's header cells to positions in product_db::kProductColumns and, when the match
 * is incomplete or ambiguous, builds the message and the --ask question that would settle it.
 * Assign does the matching: each --column choice is tried first, by "@letter", then by the exact
 * header, then by the compared name; the built-in name table then fills the remaining cells.
 * NamesPartNumber runs Assign on a candidate header row, and ColumnFor matches a single name by
 * compared form only. ColumnMap runs Assign once, keeps the result in ours_ and refuses a bad
 * header in its constructor; afterwards Put routes each row's cells by ours_. ColumnRefs gives
 * every column a --column spelling that names only it, and every offered option uses that
 * spelling.
 */
#include "price_import/sources/column_names.h"

#include <algorithm>
#include <array>

#include "price_import/sources/price_list_source.h"
#include "product_db/product_schema.h"
#include "text/text_fold.h"

namespace price_list {

namespace {

constexpr std::size_t kPart = product_db::kPartNumberAt;
constexpr std::size_t kD2I = product_db::kD2IReferenceAt;
constexpr std::size_t kPrice = product_db::kListPriceAt;
constexpr std::size_t kDescription = product_db::kPartDescriptionAt;

// One table entry. `normalized` must already be in NormalizedColumnName's form, because lookups
// compare it with plain string equality.
struct KnownName {
  const char* normalized;  // as NormalizedColumnName gives it
  std::size_t column;      // position in product_db::kProductColumns
};

// The names suppliers give our columns, by language.
constexpr KnownName kKnownNames[] = {
    // English
    {"partnumber", kPart},
    {"partno", kPart},
    {"partnr", kPart},
    {"part", kPart},
    {"partcode", kPart},
    {"item", kPart},
    {"itemno", kPart},
    {"itemnumber", kPart},
    {"itemcode", kPart},
    {"sku", kPart},
    {"article", kPart},
    {"articleno", kPart},
    {"articlenumber", kPart},
    {"artno", kPart},
    {"code", kPart},
    {"productcode", kPart},
    {"productno", kPart},
    {"productnumber", kPart},
    {"catalogno", kPart},
    {"catalognumber", kPart},
    {"catno", kPart},
    {"ref", kPart},
    {"refno", kPart},
    {"reference", kPart},
    {"d2ireference", kD2I},
    {"listprice", kPrice},
    {"price", kPrice},
    {"unitprice", kPrice},
    {"priceeach", kPrice},
    {"partdescription", kDescription},
    {"description", kDescription},
    {"desc", kDescription},
    {"itemdescription", kDescription},
    {"productdescription", kDescription},
    // German
    {"artikel", kPart},
    {"artnr", kPart},
    {"artikelnr", kPart},
    {"artikelnummer", kPart},
    {"bestellnr", kPart},
    {"bestellnummer", kPart},
    {"teilenummer", kPart},
    {"preis", kPrice},
    {"einzelpreis", kPrice},
    {"listenpreis", kPrice},
    {"stuckpreis", kPrice},
    {"bezeichnung", kDescription},
    {"beschreibung", kDescription},
    {"artikelbezeichnung", kDescription},
    // French
    {"referencearticle", kPart},
    {"codearticle", kPart},
    {"prix", kPrice},
    {"prixunitaire", kPrice},
    {"prixunitaireht", kPrice},
    {"prixht", kPrice},
    {"designation", kDescription},
    {"libelle", kDescription},
    // Spanish
    {"codigo", kPart},
    {"referencia", kPart},
    {"articulo", kPart},
    {"precio", kPrice},
    {"preciounitario", kPrice},
    {"descripcion", kDescription},
    // Italian
    {"codice", kPart},
    {"codicearticolo", kPart},
    {"articolo", kPart},
    {"prezzo", kPrice},
    {"prezzounitario", kPrice},
    {"descrizione", kDescription},
    // Dutch
    {"artikelcode", kPart},
    {"bestelnummer", kPart},
    {"prijs", kPrice},
    {"stukprijs", kPrice},
    {"eenheidsprijs", kPrice},
    {"omschrijving", kDescription},
};

}  // namespace

namespace {

// The one of ours a column is known to feed by the names suppliers write,
// unless that one is named with --column.
std::optional<std::size_t> KnownColumn(const std::string& normalized, const ColumnChoices& named) {
  // A linear scan in which the first entry with exactly this compared name decides.
  for (const KnownName& known : kKnownNames) {
    if (known.normalized != normalized) continue;
    // Once one of ours is named with --column, the table gives it no other.
    for (const auto& choice : named) {
      // Naming one of ours with --column takes that column away from the table entirely. For
      // example, once the price is named with --column, a header "Price" elsewhere returns nullopt
      // here.
      if (choice.first == known.column) return std::nullopt;
    }
    return known.column;
  }
  return std::nullopt;
}

}  // namespace

// The --column names are compared in their normalized form first, so a given "Unit Price" matches
// a header "unit_price". A name that normalizes to nothing, such as only punctuation or only a
// bracketed part, feeds nothing.
std::optional<std::size_t> ColumnFor(std::string_view source_name, const ColumnChoices& named) {
  const std::string normalized = NormalizedColumnName(source_name);
  if (normalized.empty()) return std::nullopt;
  for (const auto& [column, name] : named) {
    if (NormalizedColumnName(name) == normalized) return column;
  }
  return KnownColumn(normalized, named);
}

// Bijective base 26: incrementing first lets 0 map to "A". For index 26, 27 gives (26 % 26) = 'A',
// then (26 / 26) = 1 gives another 'A', so the result is "AA". For index 25, 26 gives 'Z' and then
// 0, so the loop stops at "Z".
std::string ColumnLetter(std::size_t index) {
  std::string letters;
  for (++index; index > 0; index = (index - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (index - 1) % 26));
  }
  return letters;
}

namespace {

constexpr std::size_t kMaxLetters = 3;  // XFD, a sheet's last column

// "@C" -> 2, "@aa" -> 26; nullopt for a name.
std::optional<std::size_t> LetterIndex(std::string_view given) {
  // Only "@" followed by one to three letters counts as a letter reference; anything else is
  // treated as a name. Tracing "@XFD": 24, then 24*26+6 = 630, then 630*26+4 = 16384, so the
  // result is 16383.
  if (given.size() < 2 || given.size() > 1 + kMaxLetters || given[0] != '@') return std::nullopt;
  std::size_t index = 0;
  for (const char c : given.substr(1)) {
    const char lower = text::AsciiLower(c);
    if (lower < 'a' || lower > 'z') return std::nullopt;
    index = index * 26 + static_cast<std::size_t>(lower - 'a' + 1);
  }
  // At least one letter was read, so index is at least 1 and this never wraps.
  return index - 1;
}

// Which of ours each column feeds (-1 for none). A column named with
// --column is found by its letter, else by its header exactly as written,
// else by the name as it is compared; the others by the names suppliers
// write, for those of ours not named.
std::vector<int> Assign(const std::vector<std::string>& names, const ColumnChoices& named) {
  // Each entry is an int so that -1 can mark a column none of ours takes.
  std::vector<int> ours(names.size(), -1);
  for (const auto& [column, given] : named) {
    std::vector<std::size_t> hits;
    // A letter past the header's width matches nothing. That choice then leaves its column of ours
    // unfed, and the constructor's checks report it.
    if (const std::optional<std::size_t> at = LetterIndex(given)) {
      if (*at < names.size()) hits.push_back(*at);
    } else {
      // An exact match can hit several columns, for example two headers "Price", and RefuseSeveral
      // then reports them. The normalized search below runs only when no exact match was found,
      // and it stops at its first hit.
      const std::string exact = HeaderName(given);
      for (std::size_t i = 0; i < names.size(); ++i) {
        if (!exact.empty() && names[i] == exact) hits.push_back(i);
      }
      const std::string normalized = NormalizedColumnName(given);
      for (std::size_t i = 0; i < names.size() && hits.empty() && !normalized.empty(); ++i) {
        if (NormalizedColumnName(names[i]) == normalized) hits.push_back(i);
      }
    }
    // When two choices hit the same source column, the later choice overwrites the earlier one.
    for (const std::size_t i : hits) ours[i] = static_cast<int>(column);
  }
  // Only columns that no choice claimed reach the table. KnownColumn also withholds any column of
  // ours that a choice named, even when that choice matched no header.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (ours[i] >= 0) continue;
    const std::string normalized = NormalizedColumnName(names[i]);
    if (normalized.empty()) continue;
    if (const std::optional<std::size_t> known = KnownColumn(normalized, named)) {
      ours[i] = static_cast<int>(*known);
    }
  }
  return ours;
}

}  // namespace

// A header is used as written only if it is non-empty, appears once, does not start with '@'
// (which would read as a letter) and holds no '"' (Options wraps refs in double quotes). For
// example, {"Price", "Price", ""} gives {"@A", "@B", "@C"}.
std::vector<std::string> ColumnRefs(const std::vector<std::string>& names) {
  std::vector<std::string> refs;
  refs.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool unique = !names[i].empty() &&
                        std::count(names.begin(), names.end(), names[i]) == 1 &&
                        !names[i].starts_with('@') && names[i].find('"') == std::string::npos;
    refs.push_back(unique ? names[i] : "@" + ColumnLetter(i));
  }
  return refs;
}

// Uses the full Assign, so --column choices count. A part-number column whose header cell is empty
// does not count.
bool NamesPartNumber(const std::vector<std::string>& names, const ColumnChoices& named) {
  const std::vector<int> ours = Assign(names, named);
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (ours[i] == static_cast<int>(kPart) && !names[i].empty()) return true;
  }
  return false;
}

namespace {

// `column` must be a valid position in kProductColumns; it is not checked.
std::string OurName(std::size_t column) {
  return std::string(product_db::kProductColumns[column].name);
}

// Whether a column none of ours takes may be meant for `ours`: its name holds
// one of the table's names for it ("Unit price 1-9 pcs" holds "unitprice").
bool MayFeed(const std::string& name, std::size_t ours) {
  // Only table names of four or more characters count, so "ref" or "sku" never match inside a
  // longer name.
  const std::string normalized = NormalizedColumnName(name);
  return std::any_of(std::begin(kKnownNames), std::end(kKnownNames), [&](const KnownName& known) {
    return known.column == ours && std::string_view(known.normalized).size() >= 4 &&
           normalized.find(known.normalized) != std::string::npos;
  });
}

// Indexed by position in kProductColumns. The assert keeps the counts equal, but not the order,
// which must follow the table's order.
constexpr const char* kPlainNames[] = {"part number", "reference", "price", "description"};
static_assert(std::size(kPlainNames) == product_db::kProductColumns.size());

// The options that name each of `refs` (ColumnRefs) as `ours`.
std::string Options(const std::vector<std::string>& refs, std::size_t ours) {
  std::string text;
  for (const std::string& ref : refs) {
    // Each ref goes inside double quotes, which is why ColumnRefs never returns a header
    // containing '"'.
    text += "\n  --column " + OurName(ours) + "=\"" + ref + "\"";
  }
  return text;
}

// Empty names are skipped, and no names gives "". Example: {"A", "", "B"} gives 'A', 'B'.
std::string Quoted(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!name.empty()) text += (text.empty() ? "'" : ", '") + name + "'";
  }
  return text;
}

}  // namespace

// `ours` must be below kPlainNames' size; it is not checked.
std::string PlainColumnName(std::size_t ours) { return kPlainNames[ours]; }

Question ColumnQuestion(std::size_t ours, const std::vector<ColumnChoice>& columns,
                        bool none_allowed, std::string evidence) {
  Question question;
  question.evidence = std::move(evidence);
  question.text = "Which column holds the " + PlainColumnName(ours) + "?";
  for (const ColumnChoice& column : columns) {
    // A letter reference is shown beside the header only when it differs from the header's text.
    // For example, an empty header at index 2 shows as '' (column C).
    const std::string shown = "'" + column.name + "'" +
                              (column.ref.starts_with('@') && column.ref != column.name
                                   ? " (column " + column.ref.substr(1) + ")"
                                   : "");
    question.remedies.push_back({shown, {"--column", OurName(ours) + "=" + column.ref}});
  }
  // Every column of ours other than the price gets the descriptions wording for its "none" remedy.
  if (none_allowed) {
    question.remedies.push_back(
        {ours == kPrice ? "none: every part at the price 0.00" : "none: parts without descriptions",
         {"--without", OurName(ours)}});
  }
  return question;
}

namespace {

// The columns at `columns`, as a question offers them.
std::vector<ColumnChoice> Choices(const std::vector<std::string>& names,
                                  const std::vector<std::string>& refs,
                                  const std::vector<std::size_t>& columns) {
  std::vector<ColumnChoice> offered;
  offered.reserve(columns.size());
  // Each index must be valid in both `names` and `refs`. These have equal sizes because refs come
  // from ColumnRefs(names_).
  for (const std::size_t i : columns) offered.push_back({names[i], refs[i]});
  return offered;
}

std::vector<std::string> RefsOf(const std::vector<std::string>& refs,
                                const std::vector<std::size_t>& columns) {
  std::vector<std::string> picked;
  picked.reserve(columns.size());
  for (const std::size_t i : columns) picked.push_back(refs[i]);
  return picked;
}

}  // namespace

ColumnMap::ColumnMap(const std::vector<std::string>& names, const ColumnChoices& named,
                     const std::vector<std::size_t>& required,
                     const std::vector<std::size_t>& without, const std::string& where)
    : names_(names), ours_(Assign(names, named)) {
  // The refs are computed once for both refusals, so each column gets the same spelling
  // everywhere. Each refusal throws, so only the first problem is reported: duplicates first, then
  // a missing part number, then required columns in `required`'s order.
  const std::vector<std::string> refs = ColumnRefs(names_);
  RefuseSeveral(where, refs);
  if (!Feeds(kPart)) RefuseMissing(kPart, where, refs);
  for (const std::size_t ours : required) {
    // Listing a required column in `without` exempts it. The part number, checked above, has no
    // such exemption.
    if (!Feeds(ours) && std::find(without.begin(), without.end(), ours) == without.end()) {
      RefuseMissing(ours, where, refs);
    }
  }
}

void ColumnMap::RefuseSeveral(const std::string& where,
                              const std::vector<std::string>& refs) const {
  // The columns of ours are checked in table order, so the lowest position fed by several columns
  // is the one reported. Its question offers no "none" remedy.
  for (std::size_t ours = 0; ours < product_db::kProductColumns.size(); ++ours) {
    std::vector<std::size_t> same;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (ours_[i] == static_cast<int>(ours)) same.push_back(i);
    }
    if (same.size() < 2) continue;
    std::vector<std::string> shown;
    shown.reserve(same.size());
    for (const std::size_t i : same) shown.push_back(names_[i]);
    throw SourceError(where + ": several columns give " + OurName(ours) +
                          ". Say which one does, one of:" + Options(RefsOf(refs, same), ours),
                      ColumnQuestion(ours, Choices(names_, refs, same), false,
                                     "Several columns look like the " + PlainColumnName(ours) +
                                         ": " + Quoted(shown) + "."));
  }
}

void ColumnMap::RefuseMissing(std::size_t ours, const std::string& where,
                              const std::vector<std::string>& refs) const {
  // Only columns that feed none of ours and have a non-empty header are offered.
  std::vector<std::size_t> candidates;  // names that hold one of ours, such as quantity breaks'
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (ours_[i] >= 0 || names_[i].empty()) continue;
    (MayFeed(names_[i], ours) ? candidates : others).push_back(i);
  }
  std::vector<std::size_t> unused = candidates;  // the question offers the likely ones first
  unused.insert(unused.end(), others.begin(), others.end());
  // The question keeps the likely columns first, while the message lists all unused columns in
  // header order.
  std::vector<std::size_t> all_unused = unused;
  std::sort(all_unused.begin(), all_unused.end());
  Question question =
      ColumnQuestion(ours, Choices(names_, refs, unused), ours != kPart,
                     "No column's name says " + PlainColumnName(ours) +
                         ". The columns of the header (" + where + "): " + Quoted(names_) + ".");
  std::string message = where + ": no column gives " + OurName(ours);
  const std::string without_advice = "add --without " + OurName(ours) +
                                     (ours == kPrice ? " to import every part at the price 0.00"
                                                     : " to import the parts without descriptions");
  // Three shapes of message. With likely columns, offer them, plus --without unless the missing
  // one is the part number. With no likely column for the part number, offer every unused column,
  // or end with ".". Otherwise, suggest --without first, then list every unused column.
  if (!candidates.empty()) {
    message += ". Say which column does, one of:" + Options(RefsOf(refs, candidates), ours);
    if (ours != kPart) message += "\nor " + without_advice;
  } else if (ours == kPart) {
    message += all_unused.empty()
                   ? std::string(".")
                   : ". Say which column does, one of:" + Options(RefsOf(refs, all_unused), ours);
  } else {
    message += ". If the source has none, " + without_advice;
    if (!all_unused.empty()) {
      message += "; if one of its other columns is it, name it, one of:" +
                 Options(RefsOf(refs, all_unused), ours);
    }
  }
  throw SourceError(message, std::move(question));
}

bool ColumnMap::Feeds(std::size_t ours) const {
  return std::find(ours_.begin(), ours_.end(), static_cast<int>(ours)) != ours_.end();
}

void ColumnMap::Put(std::size_t column, std::string value, SourceRow& row) const {
  // A cell beyond the header's width, as in a row wider than its header, is dropped without a
  // message.
  if (column >= ours_.size() || ours_[column] < 0) return;  // a column none of ours takes
  const auto ours = static_cast<std::size_t>(ours_[column]);
  // An empty price is no price: the row gets the default one.
  if (ours == kPrice && value.empty()) return;
  row.values[ours] = std::move(value);
}

bool ColumnMap::IsPrice(std::size_t column) const {
  return column < ours_.size() && ours_[column] == static_cast<int>(kPrice);
}

std::vector<std::string> ColumnMap::Ignored() const {
  std::vector<std::string> ignored;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // An unused column with an empty header is left out.
    if (ours_[i] < 0 && !names_[i].empty()) ignored.push_back(names_[i]);
  }
  return ignored;
}

std::string ColumnMap::Describe() const {
  std::string text;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // An empty header is still listed when it feeds one of ours, for example a column named by
    // letter.
    if (names_[i].empty() && ours_[i] < 0) continue;
    text += "\n  column '" + names_[i] + "' ";
    text += ours_[i] < 0 ? std::string("left out")
                         : "-> " + OurName(static_cast<std::size_t>(ours_[i]));
  }
  return text;
}

std::string ColumnMap::DescribePlainly() const {
  std::string text;
  // The output is grouped by our columns in table order, not in source order.
  for (std::size_t ours = 0; ours < std::size(kPlainNames); ++ours) {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (ours_[i] != static_cast<int>(ours)) continue;
      text += (text.empty() ? "" : ", ") + PlainColumnName(ours) + " from '" + names_[i] + "'";
    }
  }
  const std::vector<std::string> ignored = Ignored();
  if (!ignored.empty()) text += "; left out: " + Quoted(ignored);
  return text;
}

}  // namespace price_list
