/*
 * Builds the prices note from an ISO date, falling back to an abbreviated month when the caller's
 * fits check rejects the full text.
 */
#include "search_window/prices_note.h"

#include <array>

namespace search_window {

namespace {

constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};
constexpr std::array<const char*, 12> kShortMonths = {
    "Jan.", "Feb.", "Mar.", "Apr.", "May", "June", "July", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};

}  // namespace

std::string PricesNote(const std::string& iso_date,
                       const std::function<bool(const std::string&)>& fits) {
  // The fields are read at fixed offsets, so "2026-05-04" gives month 5 and day 4, and rest
  // becomes " 4, 2026". stoi drops the leading zero and throws on a non-digit.
  const int month = std::stoi(iso_date.substr(5, 2));
  const int day = std::stoi(iso_date.substr(8, 2));
  const std::string rest = " " + std::to_string(day) + ", " + iso_date.substr(0, 4);
  // at() throws std::out_of_range for a month outside 1 to 12.
  std::string full = "* Prices as of " + std::string(kMonths.at(month - 1)) + rest;
  if (fits(full)) return full;
  return "* Prices as of " + std::string(kShortMonths.at(month - 1)) + rest;
}

}  // namespace search_window
