#include "price_import/cli/ask_import.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>

#include "price_import/cli/import_platform.h"
#include "price_import/cli/import_run.h"
#include "price_import/sandbox/reader_process.h"

namespace price_list {

namespace {

// More questions than any file needs: past them the import stops rather
// than ask in circles.
constexpr int kMaxQuestions = 12;
// A question answered with something it does not take is put again, this
// often, then taken as no.
constexpr int kMaxTries = 3;

// A line typed (its line end removed); nullopt at the end of the input.
std::optional<std::string> ReadLine() {
  std::fflush(stdout);
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  while (!line.empty() && line.front() == ' ') line.erase(0, 1);
  return line;
}

// Yes, no, or nullopt for an answer that is neither. A bare Enter takes
// `by_default`.
std::optional<bool> YesOrNo(const std::string& answer, bool by_default) {
  if (answer.empty()) return by_default;
  std::string lower = answer;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "y" || lower == "yes") return true;
  if (lower == "n" || lower == "no") return false;
  return std::nullopt;
}

// Asks `text` [Y/n] or [y/N]; false for no, for the end of the input and
// for answers that are no answer.
bool Confirmed(const std::string& text, bool by_default) {
  for (int tries = 0; tries < kMaxTries; ++tries) {
    std::printf("%s %s ", text.c_str(), by_default ? "[Y/n]" : "[y/N]");
    const std::optional<std::string> line = ReadLine();
    if (!line) {
      std::printf("\n");
      return false;
    }
    if (const std::optional<bool> yes = YesOrNo(*line, by_default)) return *yes;
    std::printf("Please answer y or n.\n");
  }
  return false;
}

// The remedy picked, or nullopt for none.
std::optional<Remedy> Ask(const Question& question) {
  std::printf("\n%s\n", question.evidence.c_str());
  // One way out with no name is a yes/no question; named ones are picked,
  // even a single one (the only column left to offer).
  if (question.remedies.size() == 1 && question.remedies.front().label.empty()) {
    if (Confirmed(question.text, question.yes_by_default)) return question.remedies.front();
    return std::nullopt;
  }
  std::printf("%s\n", question.text.c_str());
  for (std::size_t i = 0; i < question.remedies.size(); ++i) {
    std::printf("  %zu) %s\n", i + 1, question.remedies[i].label.c_str());
  }
  for (int tries = 0; tries < kMaxTries; ++tries) {
    std::printf("Type its number (Enter for none of them): ");
    const std::optional<std::string> line = ReadLine();
    if (!line || line->empty()) {
      if (!line) std::printf("\n");
      return std::nullopt;
    }
    char* end = nullptr;
    const unsigned long picked = std::strtoul(line->c_str(), &end, 10);
    if (*end == '\0' && picked >= 1 && picked <= question.remedies.size()) {
      return question.remedies[picked - 1];
    }
    std::printf("Please type a number from 1 to %zu.\n", question.remedies.size());
  }
  return std::nullopt;
}

// Whether the options of `remedy` are on the command line already: asking
// again would go round in circles.
bool Given(const std::vector<std::string>& arguments, const Remedy& remedy) {
  return std::search(arguments.begin(), arguments.end(), remedy.arguments.begin(),
                     remedy.arguments.end()) != arguments.end();
}

// The arguments as the import's, its reader child's too.
std::optional<int> Parse(const std::vector<std::string>& arguments, ImportArguments& args) {
#if defined(_WIN32)
  SetImportArguments(arguments);
#endif
  args = ImportArguments{};
  std::vector<std::string> copy = arguments;
  std::vector<char*> argv{const_cast<char*>("corvanta-import")};
  for (std::string& argument : copy) argv.push_back(argument.data());
  return ParseImportArguments(static_cast<int>(argv.size()), argv.data(), args);
}

int NothingImported(const ImportArguments& args) {
  std::printf("Nothing was imported; %s is as it was.\n", args.target.c_str());
  return kExitFailure;
}

}  // namespace

int AskThenImport(std::vector<std::string> arguments) {
  for (int asked = 0;; ++asked) {
    ImportArguments args;
    if (const std::optional<int> done = Parse(arguments, args)) return *done;
    const DryRunResult found = DryRun(args, Voice::kManager);
    if (found.question) {
      const bool circles =
          asked >= kMaxQuestions ||
          std::all_of(found.question->remedies.begin(), found.question->remedies.end(),
                      [&](const Remedy& remedy) { return Given(arguments, remedy); });
      if (circles) {
        std::printf("%s\n", found.question->evidence.c_str());
        return NothingImported(args);
      }
      const std::optional<Remedy> answer = Ask(*found.question);
      if (!answer) return NothingImported(args);
      arguments.insert(arguments.end(), answer->arguments.begin(), answer->arguments.end());
      continue;
    }
    if (found.status == kExitInterrupted) return found.status;
    if (found.status != 0) return NothingImported(args);
    if (found.header) {
      // The rows above it (a supplier's name, a title) are left out: the
      // manager sees which row was taken for the names of the columns.
      std::string where = found.header->where;
      where[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(where[0])));
      std::printf("\n%s looks like the header (%s).\n", where.c_str(), found.header->cells.c_str());
      if (!Confirmed("Use it?", true)) return NothingImported(args);
      arguments.emplace_back("--header-row");
      arguments.push_back(std::to_string(found.header->row));
      if (const std::optional<int> done = Parse(arguments, args)) return *done;
    }
    std::printf("\n");
    if (!Confirmed("Import " + Parts(found.rows) + " into " + args.target + "?", false)) {
      return NothingImported(args);
    }
    platform::OnInterrupt(StopRequested);
    return Import(args, Voice::kManager, found.source);
  }
}

}  // namespace price_list
