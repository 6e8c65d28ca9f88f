#pragma once

#include <optional>
#include <string>

#include "price_import/cli/import_arguments.h"
#include "price_import/sources/price_list_source.h"
#include "price_import/sources/source_error.h"
#include "price_import/sources/source_file.h"

// An import's two runs: the dry run, which reads the whole source through
// every rule and says what the import would do, writing nothing; and the
// import itself.
namespace price_list {

// Whom the runs speak to: a command line (our column names, options as
// advice), or a shop's manager answering --ask's questions (plain words; a
// refusal an answer settles becomes the question, and what the dry run
// showed is not said again by the import).
enum class Voice { kCommandLine, kManager };

inline constexpr int kExitFailure = 1;
inline constexpr int kExitInterrupted = 130;

struct DryRunResult {
  int status = 0;      // the import's exit status for the same arguments
  long long rows = 0;  // the parts it would import
  // With Voice::kManager, a refusal that an answer may settle, unsaid.
  std::optional<Question> question;
  // Where it succeeds: the header it found below other rows (not named).
  std::optional<PriceListSource::FoundHeader> header;
  // The source file as it was read (a manager's dry run).
  SourceFileState source;
};

DryRunResult DryRun(const ImportArguments& args, Voice voice = Voice::kCommandLine);

// Exit status 0, kExitFailure or kExitInterrupted. With `shown`, the source
// file a dry run showed: a file that is no longer that one (replaced or
// rewritten while its manager decided) is refused, never imported unseen.
int Import(const ImportArguments& args, Voice voice = Voice::kCommandLine,
           const std::optional<SourceFileState>& shown = std::nullopt);

// "1 part", "2 parts".
std::string Parts(long long count);

// The handler OnInterrupt is given: the runs stop at the next row, leaving
// the price list as it was.
void StopRequested();

}  // namespace price_list
