#include "price_import/cli/import_progress.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace price_list {

namespace {
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;
}  // namespace

ImportProgress::ImportProgress(bool on_terminal)
    : on_terminal_(on_terminal),
      started_(std::chrono::steady_clock::now()),
      last_drawn_(started_) {}

void ImportProgress::Update(long long rows, double fraction) {
  if (!on_terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_drawn_ < kRedrawEvery) return;
  last_drawn_ = now;
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  const double per_second = elapsed > 0 ? static_cast<double>(rows) / elapsed : 0;
  char line[160];
  if (fraction < 0) {  // how much is left is not known
    std::snprintf(line, sizeof line, "%lld rows  %.0f rows/s", rows, per_second);
    Draw(line);
    return;
  }
  fraction = std::min(fraction, 1.0);
  const double left = fraction > 0.001 ? elapsed * (1 - fraction) / fraction : 0;
  const int filled = static_cast<int>(fraction * kBarWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.resize(kBarWidth, '-');
  std::snprintf(line, sizeof line, "[%s] %3d%%  %lld rows  %.0f rows/s  %.0f s left", bar.c_str(),
                static_cast<int>(fraction * 100), rows, per_second, left);
  Draw(line);
}

void ImportProgress::Indexing(long long rows) {
  if (!on_terminal_) return;
  Draw(std::to_string(rows) + " rows read; building their indexes...");
}

// Over the line drawn before, blanks past its end where the new one is
// shorter. No escape codes: a Windows console shows them as they are unless
// the program turns them on, and a redraw needs none.
void ImportProgress::Draw(const std::string& line) {
  std::string shown = line;
  if (shown.size() < width_) shown.resize(width_, ' ');
  std::fprintf(stderr, "\r%s", shown.c_str());
  std::fflush(stderr);
  width_ = line.size();
  drawn_ = true;
}

void ImportProgress::Finish() {
  if (!drawn_) return;
  std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(stderr);
  drawn_ = false;
  width_ = 0;
}

}  // namespace price_list
