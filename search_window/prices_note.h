#pragma once

#include <functional>
#include <string>

namespace search_window {

// The note under the list for prices valid from `iso_date` ("2026-05-04"):
// "* Prices as of May 4, 2026", the designed note's form. When `fits` says
// that text does not fit the note's box, the month is shortened
// ("* Prices as of Sep. 30, 2026").
std::string PricesNote(const std::string& iso_date,
                       const std::function<bool(const std::string&)>& fits);

}  // namespace search_window
