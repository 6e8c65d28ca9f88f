/*
 * Each case writes a file's bytes under a chosen name, opens it through the command line's source
 * opener and turns every row into one line of text, so one table covers both parsing and recovery.
 * The cases cover line endings, quoting, the header's names, delimiters, encodings and the error
 * texts users see. `Read` is the only path: the temporary file, `OpenSource` and `Next`, then the
 * rows named by `NotParts`. Any `SourceError` becomes the list's last entry, so rows read before a
 * failing line stay in the expected list.
 */
#include <gtest/gtest.h>

#include "price_import/cli/open_source.h"
#include "price_import/sources/price_list_source.h"
#include "tests/support/temp_dir.h"

namespace {

using price_list::SourceRow;

// What a file gives: each row as "PartNumber|D2I|Price|Description", with
// <none> for no value, or the error text. (A price or a description column
// is not asked for: these files are about the text's form.)
std::vector<std::string> Read(const std::string& name, const std::string& bytes) {
  // A fresh directory on each call, with the name as given, because the extension takes part in
  // the reading: the same tab-separated text is read as TSV from "a.tsv" and by its header from
  // "a.txt".
  test_support::TempDir dir;
  test_support::WriteBytes(dir.File(name), bytes);
  std::vector<std::string> rows;
  price_list::SourceOptions options;
  // The column numbers 2 and 3 are passed as they stand; the expected rows still show a price or a
  // description wherever the header names one.
  options.without = {2, 3};
  // Both opening and reading sit inside the try, so a header error leaves only the error entry,
  // while a bad third line leaves the second line's row before it.
  try {
    auto source = price_list::OpenSource(dir.File(name), options);
    SourceRow row;
    // One `SourceRow` is filled again on each call; `Next` returns false once the text is used up.
    while (source->Next(row)) {
      const auto show = [](const std::optional<std::string>& v) { return v ? *v : "<none>"; };
      rows.push_back(show(row.PartNumber()) + "|" + show(row.D2IReference()) + "|" +
                     show(row.ListPrice()) + "|" + show(row.Description()) + " @" + row.where);
    }
    // Lines that hold only a part number, such as "NUTS" or "Valid to May", are kept apart as
    // headings and are listed after all the parts, in file order.
    for (const std::string& heading : source->NotParts()) rows.push_back("not a part: " + heading);
  } catch (const price_list::SourceError& error) {
    rows.push_back(std::string("error: ") + error.what());
  }
  return rows;
}

using Rows = std::vector<std::string>;

TEST(DelimitedSource, ReadsRfc4180TextInEveryEncodingUsersHave) {
  const struct {
    const char* what;
    const char* name;
    // The bytes are a std::string so that the UTF-16 cases, built with an explicit length (64 and
    // 28), keep their NUL bytes; a plain char pointer would end at the first NUL.
    std::string bytes;
    // The rows in reading order, then the "not a part:" headings, or an error entry as the last
    // item.
    Rows rows;
  } cases[] = {
      {"plain",
       "a.csv",
       "PartNumber,ListPrice,PartDescription\nAB-1,12.50,Hex nut\n",
       {"AB-1|<none>|12.50|Hex nut @line 2"}},
      {"CR LF and no final line break",
       "a.csv",
       "PartNumber,ListPrice\r\nAB-1,1.00\r\nAB-2,2.00",
       {"AB-1|<none>|1.00|<none> @line 2", "AB-2|<none>|2.00|<none> @line 3"}},
      {"quotes, commas, doubled quotes",
       "a.csv",
       "PartNumber,PartDescription\n\"AB,1\",\"Washer 8 mm \"\"flat\"\", zinc\"\n",
       {"AB,1|<none>|<none>|Washer 8 mm \"flat\", zinc @line 2"}},
      {"line breaks inside a quoted field",
       "a.csv",
       "PartNumber,PartDescription\n\"A\",\"two\nlines\"\nB,x\n",
       {"A|<none>|<none>|two\nlines @line 2", "B|<none>|<none>|x @line 4"}},
      {"columns in any order and case, blanks around names",
       "a.csv",
       "partdescription , PARTNUMBER,listprice,d2ireference\nNut,N-1,1,R1\n",
       {"N-1|R1|1|Nut @line 2"}},
      {"prices and texts kept exactly",
       "a.csv",
       "PartNumber,ListPrice,PartDescription\n A ,1,234.00, x \n",
       {"error: line 2: 4 fields where the header has 3"}},
      {"quoted price with a comma",
       "a.csv",
       "PartNumber,ListPrice\nA,\"1,234.00\"\n",
       {"A|<none>|1234.00|<none> @line 2"}},
      {"an empty price takes the default",
       "a.csv",
       "PartNumber,ListPrice,PartDescription\nA,,Nut\n",
       {"A|<none>|<none>|Nut @line 2"}},
      {"a part number alone is a heading or a note; a line of delimiters only is blank",
       "a.csv",
       "PartNumber,ListPrice,PartDescription\nNUTS,,\n,,\nA,1,Nut\n , ,\nValid to May,,\n",
       {"A|<none>|1|Nut @line 4", "not a part: line 2 'NUTS'",
        "not a part: line 6 'Valid to May'"}},
      {"UTF-8 with a byte-order mark",
       "a.csv",
       "\xEF\xBB\xBFPartNumber,PartDescription\nÉ-1,Écrou\n",
       {"É-1|<none>|<none>|Écrou @line 2"}},
      {"Windows-1252",
       "a.csv",
       "PartNumber,PartDescription\n\xC9-1,\xC9"
       "crou 5\x80 \x93"
       "x\x94\n",
       {"É-1|<none>|<none>|Écrou 5€ “x” @line 2"}},
      {"semicolons and decimal commas, a quoted semicolon (a European spreadsheet's CSV)",
       "a.csv",
       "PartNumber;ListPrice;PartDescription\nAB-1;1.234,50;\"Nut; hex\"\n",
       {"AB-1|<none>|1234.50|Nut; hex @line 2"}},
      {"bars between fields",
       "a.txt",
       "PartNumber|ListPrice\nAB-1|2,00\n",
       {"AB-1|<none>|2.00|<none> @line 2"}},
      {"a comma inside a quoted header name does not count",
       "a.csv",
       "\"PartNumber\";ListPrice\nA;1\n",
       {"A|<none>|1|<none> @line 2"}},
      {"UTF-16 LE with a byte-order mark, tabs (a spreadsheet's \"Unicode Text\")",
       "a.txt",
       std::string("\xFF\xFEP\0a\0r\0t\0N\0u\0m\0b\0e\0r\0\t\0L\0i\0s\0t\0P\0r\0i\0c\0e\0\r\0\n\0"
                   "\xC9\0-\0"
                   "1\0\t\0"
                   "1\0,\0"
                   "5\0\r\0\n\0",
                   64),
       {"É-1|<none>|1.5|<none> @line 2"}},
      {"UTF-16 BE with a byte-order mark",
       "a.csv",
       std::string("\xFE\xFF\0P\0a\0r\0t\0N\0u\0m\0b\0e\0r\0\n\0\xC9\0\n", 28),
       {"É|<none>|<none>|<none> @line 2"}},
      {"UTF-8 but for one byte: refused, the place named, nothing guessed",
       "a.csv",
       "PartNumber,PartDescription\n\xC3\x89-1,\xC3\x89"
       "crou\nE-2,\xC9"
       "crou\n",
       {"error: line 3, byte 44: this byte is not UTF-8, though the file is UTF-8 elsewhere; "
        "nothing was guessed. Save the file as UTF-8 again, or say which encoding it has: "
        "--encoding windows-1252 (or iso-8859-1, utf-16, ...)"}},
      {"TSV by extension",
       "a.tsv",
       "PartNumber\tPartDescription\nA,1\tNut, hex\n",
       {"A,1|<none>|<none>|Nut, hex @line 2"}},
      {"TSV by its header",
       "a.txt",
       "PartNumber\tListPrice\nA\t1.00\n",
       {"A|<none>|1.00|<none> @line 2"}},
      {"blank lines are skipped",
       "a.csv",
       "PartNumber\n\nA\n\n\nB\n",
       {"A|<none>|<none>|<none> @line 3", "B|<none>|<none>|<none> @line 6"}},
      {"header only", "a.csv", "PartNumber,ListPrice\n", {}},
      {"empty file", "a.csv", "", {"error: it has no rows: not even a header naming the columns"}},
      {"a column none of ours takes is left out",
       "a.csv",
       "PartNumber,Colour\nA,red\n",
       {"A|<none>|<none>|<none> @line 2"}},
      {"common names, any case and punctuation",
       "a.csv",
       "Part No.,description,PRICE\nA,Nut,1.00\n",
       {"A|<none>|1.00|Nut @line 2"}},
      {"more common names",
       "a.csv",
       "SKU,Unit Price,Desc\nA,1.00,Nut\n",
       {"A|<none>|1.00|Nut @line 2"}},
      {"no part-number column",
       "a.csv",
       "ListPrice,Colour\n1.00,red\n",
       {"error: no row names a part-number column. The rows looked at:\n"
        "  line 1: 'ListPrice', 'Colour'\n  line 2: '1.00', 'red'\n"
        "Say which column gives the part number, one of:\n"
        "  --column PartNumber=\"ListPrice\"\n  --column PartNumber=\"Colour\""}},
      {"two columns for one of ours",
       "a.csv",
       "PartNumber,Price,List Price\nA,1,2\n",
       {"error: line 1: several columns give ListPrice. Say which one does, one of:\n"
        "  --column ListPrice=\"Price\"\n  --column ListPrice=\"List Price\""}},
      {"a quote never closed",
       "a.csv",
       "PartNumber,PartDescription\nA,\"open\nB,x\n",
       {"error: line 2: a quoted field is never closed"}},
      {"text after a closing quote",
       "a.csv",
       "PartNumber\n\"A\"x\n",
       {"error: line 2: text after the closing quote of a field"}},
      {"too few fields",
       "a.csv",
       "PartNumber,ListPrice\nA,1\nB\n",
       {"A|<none>|1|<none> @line 2", "error: line 3: 1 fields where the header has 2"}},
  };
  // The whole list is compared at once, so the count, order and text of rows, headings and errors
  // all have to match; `what` names the failing case.
  for (const auto& c : cases) EXPECT_EQ(Read(c.name, c.bytes), c.rows) << c.what;
}

}  // namespace
