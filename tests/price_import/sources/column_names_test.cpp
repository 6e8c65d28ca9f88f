// Header names as suppliers write them, language by language, and the
// column of ours each one gives.
#include "price_import/sources/column_names.h"

#include <gtest/gtest.h>

namespace {

// Our columns' indexes, as ColumnFor returns them.
constexpr std::size_t kPart = 0;
constexpr std::size_t kPrice = 2;
constexpr std::size_t kDescription = 3;

// A header as a supplier writes it, and the column it must give.
struct Known {
  const char* name;
  std::size_t column;
};

// ColumnFor is called with no choices named, so only its built-in table of names decides.
// `language` labels each failure.
void ExpectKnown(const char* language, std::initializer_list<Known> names) {
  for (const Known& known : names) {
    EXPECT_EQ(price_list::ColumnFor(known.name, {}), known.column)
        << language << ": '" << known.name << "'";
  }
}

TEST(ColumnNames, English) {
  ExpectKnown("English", {{"Part No.", kPart},
                          {"Part #", kPart},
                          {"Item #", kPart},
                          {"SKU", kPart},
                          {"Article", kPart},
                          {"Code", kPart},
                          {"Unit price (EUR)", kPrice},
                          {"Price (USD)", kPrice},
                          {"LIST PRICE", kPrice},
                          {"Unit\nprice", kPrice},
                          {"Description", kDescription},
                          {"Desc.", kDescription}});
}

TEST(ColumnNames, German) {
  ExpectKnown("German", {{"Art.-Nr.", kPart},
                         {"Artikelnummer", kPart},
                         {"Bestell-Nr.", kPart},
                         {"Preis", kPrice},
                         {"Einzelpreis [€]", kPrice},
                         {"Stückpreis", kPrice},
                         {"Bezeichnung", kDescription},
                         {"Beschreibung", kDescription}});
}

TEST(ColumnNames, French) {
  ExpectKnown("French", {{"Réf.", kPart},
                         {"Référence", kPart},
                         {"Prix", kPrice},
                         {"Prix unitaire HT", kPrice},
                         {"PRIX UNITAIRE (€)", kPrice},
                         {"Désignation", kDescription},
                         {"Libellé", kDescription}});
}

TEST(ColumnNames, Spanish) {
  ExpectKnown("Spanish", {{"Código", kPart},
                          {"Referencia", kPart},
                          {"Precio", kPrice},
                          {"Precio unitario", kPrice},
                          {"Descripción", kDescription}});
}

TEST(ColumnNames, Italian) {
  ExpectKnown("Italian", {{"Codice", kPart},
                          {"Codice articolo", kPart},
                          {"Prezzo", kPrice},
                          {"Prezzo unitario", kPrice},
                          {"Descrizione", kDescription}});
}

TEST(ColumnNames, Dutch) {
  ExpectKnown("Dutch", {{"Artikelnummer", kPart},
                        {"Bestelnummer", kPart},
                        {"Prijs", kPrice},
                        {"Stukprijs", kPrice},
                        {"Omschrijving", kDescription}});
}

TEST(ColumnNames, OthersAreNoneOfOursAndNamedOnesWin) {
  // These must give no column: the empty name, punctuation alone, and "Unit price 1-9 pcs". That
  // one is no price column even though "Unit price" alone is.
  for (const char* name : {"Cost", "Discount", "Stock", "Unit price 1-9 pcs", "", "()"}) {
    EXPECT_EQ(price_list::ColumnFor(name, {}), std::nullopt) << "'" << name << "'";
  }
  // A choice made for ListPrice, as --column ListPrice="Net (EUR)" names one.
  const price_list::ColumnChoices named = {{kPrice, "Net (EUR)"}};
  // The named header is found as "net" too: in lower case and without its "(EUR)".
  EXPECT_EQ(price_list::ColumnFor("net", named), kPrice);
  // Once ListPrice is named, the table gives it no other column.
  EXPECT_EQ(price_list::ColumnFor("Price", named), std::nullopt);
  // HeaderName trims the text and turns each run of spaces, CRs and line feeds into one space, as
  // this case shows.
  EXPECT_EQ(price_list::HeaderName("  Unit price\r\n\n1-9 pcs "), "Unit price 1-9 pcs");
}

}  // namespace
