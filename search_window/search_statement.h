#pragma once

#include <string>
#include <string_view>

// The two search statements, built from fixed pieces and the typed text.
namespace search_window {

// The typed text as it goes between the pattern's quotes: every single quote
// doubled, so O'Brien is matched literally and no text can end the literal
// early. A text without a quote goes in unchanged, pattern characters too.
std::string QuotedForPattern(std::string_view typed);

// Part-number prefix:
//   "AB12" -> SELECT * FROM Product WHERE PartNumber LIKE 'AB12*' ORDER BY PartNumber
std::string PartNumberStatement(std::string_view part_number);

// Description words, one condition per word, each blank a separator:
//   "brass valve"  -> SELECT * FROM Product WHERE PartDescription LIKE '*brass*'
//                     AND PartDescription LIKE '*valve*' ORDER BY PartNumber
//   "brass  valve" -> three conditions, the middle one '**'
std::string DescriptionStatement(std::string_view description);

}  // namespace search_window
