// The dry run: the whole source read through every rule, what the import
// would do said, nothing written.
#include <cstdio>
#include <iostream>
#include <vector>

#include "price_import/cli/import_run.h"
#include "price_import/cli/open_source.h"
#include "price_import/cli/run_steps.h"
#include "price_import/writer/access_backup.h"
#include "product_db/product_schema.h"

namespace price_list {

namespace {

std::string Shown(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : std::string("(no value)");
}

// --ask's question for rows that cannot be imported: rows without a part
// number are most often a footer (totals, notes), safe to leave out; other
// faults are worth a look first.
Question BadRowsQuestion(const Tally& tally) {
  constexpr std::size_t kShown = 3;
  bool only_no_part_number = true;
  for (const BadRow& row : tally.bad) only_no_part_number &= row.problem == "PartNumber is empty";
  const std::size_t count = tally.bad.size();
  const std::string rows = std::to_string(count) + (count == 1 ? " row" : " rows");
  Question question;
  std::string where;
  for (std::size_t i = 0; i < count && i < kShown; ++i) {
    where += (i == 0 ? "" : ", ") + tally.bad[i].where;
  }
  if (count > kShown) where += ", ... " + tally.bad.back().where;
  if (only_no_part_number) {
    question.evidence = rows + (count == 1 ? " has" : " have") + " no part number (" + where +
                        (tally.good_after_bad == 0 ? "; at the end of the list, a footer?" : "") +
                        ").";
    question.text = "Leave them out?";
    question.yes_by_default = true;
  } else {
    question.evidence = rows + " cannot be imported:";
    for (std::size_t i = 0; i < count && i < kShown; ++i) {
      question.evidence += "\n  " + tally.bad[i].where + ": " + InPlainWords(tally.bad[i].problem);
    }
    if (count > kShown) question.evidence += "\n  ...";
    question.text = "Leave them out and import the other " + Parts(tally.rows) + "?";
  }
  question.remedies.push_back({"", {"--skip-bad-rows"}});
  return question;
}

// One part as the dry run shows it.
std::string ShownRow(const SourceRow& row, Voice voice) {
  if (voice == Voice::kCommandLine) {
    return row.where + ": PartNumber " + Shown(row.PartNumber()) + ", D2IReference " +
           Shown(row.D2IReference()) + ", ListPrice " +
           (row.ListPrice() ? Shown(row.ListPrice()) : "\"0.00\" (the default)") +
           ", PartDescription " + Shown(row.Description());
  }
  std::string text = *row.PartNumber();
  if (row.D2IReference()) text += " | " + *row.D2IReference();
  text += " | " + row.ListPrice().value_or(std::string(product_db::kDefaultListPrice));
  text += " | " + row.Description().value_or("");
  return text;
}

void PrintSummary(const ImportArguments& args, const PriceListSource& source, Voice voice,
                  const std::vector<std::string>& shown) {
  if (voice == Voice::kCommandLine) {
    std::printf("Rows as they would be stored (the first %zu):\n", shown.size());
    for (const std::string& s : shown) std::printf("  %s\n", s.c_str());
    PrintLeftOut(source);
  } else {
    std::printf("File: %s\n  %s\n", args.source.c_str(), source.DescribePlainly().c_str());
    std::printf("The first parts as they would be stored:\n");
    for (const std::string& s : shown) std::printf("  %s\n", s.c_str());
    const std::vector<std::string> not_parts = source.NotParts();
    if (!not_parts.empty()) std::printf("Left out as headings or notes:\n");
    for (const std::string& row : not_parts) std::printf("  %s\n", row.c_str());
  }
  for (const std::string& note : source.Notes()) std::printf("%s\n", note.c_str());
}

DryRunResult Ended(int status) {
  DryRunResult result;
  result.status = status;
  return result;
}

DryRunResult Asking(Question question) {
  DryRunResult result = Ended(kExitFailure);
  result.question = std::move(question);
  return result;
}

// A refusal as the dry run says it: to a manager, the question an answer
// settles, or the reason in a sentence of its own.
DryRunResult Refused(const SourceError& error, const ImportArguments& args, Voice voice) {
  if (voice == Voice::kManager) {
    if (error.Asks()) return Asking(*error.Asks());
    std::cerr << "The file cannot be imported: " << Sentence(error.what()) << "\n";
  } else {
    std::cerr << "corvanta-import: " << args.source << ": " << Sentence(error.what()) << "\n";
    std::cerr << "The import would refuse this source; nothing was written.\n";
  }
  return Ended(kExitFailure);
}

// The question a manager is asked where the import would refuse: rows that
// cannot be imported, no parts, or a list that looks like a mistake. All is
// said once, when no question is left.
std::optional<Question> ManagersQuestion(const ImportArguments& args, const Tally& tally,
                                         ChangeWatch& changes) {
  if (!tally.bad.empty() && !args.skip_bad_rows) return BadRowsQuestion(tally);
  if (tally.rows == 0 && !args.allow_empty) {
    return Question{
        "The file holds no parts.", "Empty the price list?", {{"", {"--allow-empty"}}}, false};
  }
  if (CompareLists(args, changes, true)) {
    return Question{InPlainWords(*changes.changes.WhyItLooksWrong()),
                    "Replace the price list anyway?",
                    {{"", {"--accept-changes"}}},
                    false};
  }
  return std::nullopt;
}

// The rows left out and the parts counted, in the words of each voice.
void PrintRowCounts(const ImportArguments& args, const Tally& tally, Voice voice) {
  if (voice == Voice::kCommandLine) {
    for (const BadRow& s : tally.bad) {
      std::printf("%s %s: %s\n", args.skip_bad_rows ? "would skip" : "bad row:", s.where.c_str(),
                  s.problem.c_str());
    }
    std::printf("%lld rows would be imported, %s.\n", tally.rows,
                Counts(tally, args.skip_bad_rows).c_str());
  } else {
    constexpr std::size_t kBadShown = 5;
    for (std::size_t i = 0; i < tally.bad.size() && i < kBadShown; ++i) {
      std::printf("Left out: %s: %s\n", tally.bad[i].where.c_str(),
                  InPlainWords(tally.bad[i].problem).c_str());
    }
    if (tally.bad.size() > kBadShown) {
      std::printf("Left out: %zu rows more\n", tally.bad.size() - kBadShown);
    }
    std::printf("%s.\n", Parts(tally.rows).c_str());
  }
}

// What the import would do with the list at the target: refuse it, and
// why (its exit status), or replace it.
std::optional<int> SayWhatItWouldDo(const ImportArguments& args, const Tally& tally,
                                    ChangeWatch& changes, Voice voice) {
  const bool asking = voice == Voice::kManager;
  if (!tally.bad.empty() && !args.skip_bad_rows) {
    std::printf("The import would stop at the first bad row; %s would stay as it is. %s\n",
                args.target.c_str(), kBadRowAdvice);
    return kExitFailure;
  }
  if (tally.rows == 0 && !args.allow_empty) {
    std::printf("The import would refuse a source with no rows (--allow-empty to allow it).\n");
    return kExitFailure;
  }
  if (asking) {
    if (changes.compared) std::printf("%s", changes.changes.Summary().c_str());
  } else if (const auto wrong = CompareLists(args, changes, false)) {
    std::cerr << "corvanta-import: " << args.source << ": " << *wrong << "\n";
    std::printf("The import would refuse this list; %s would stay as it is.\n",
                args.target.c_str());
    return kExitFailure;
  }
  if (!asking) {
    std::printf("The import would replace %s, with prices as of %s.\n", args.target.c_str(),
                args.prices_date.c_str());
  }
  if (const auto backup = AccessBackupName(args.target)) {
    std::printf("%s is an Access database: it would be kept as %s.\n", args.target.c_str(),
                backup->c_str());
  }
  return std::nullopt;
}

}  // namespace

DryRunResult DryRun(const ImportArguments& args, Voice voice) {
  constexpr std::size_t kRowsShown = 5;
  const bool asking = voice == Voice::kManager;
  try {
    // What a manager is shown is what a "y" imports: the file's state is
    // kept, from before its reading to after.
    const SourceFileState before = asking ? SourceFileNow(args.source) : SourceFileState{};
    auto source = OpenSource(args.source, args.source_options);
    if (!asking) {
      std::printf("Dry run: nothing is written.\nSource %s: %s\n", args.source.c_str(),
                  source->Description().c_str());
    }
    std::vector<std::string> shown;
    // Nothing is written, so the new list's texts are kept for comparing.
    ChangeWatch changes(true);
    Watch(args, changes);
    const Tally tally = ReadRows(*source, false, [&](const SourceRow& row) {
      changes.Add(row);
      if (shown.size() < kRowsShown) shown.push_back(ShownRow(row, voice));
    });
    if (tally.interrupted) {
      std::cerr << "corvanta-import: interrupted.\n";
      return Ended(kExitInterrupted);
    }
    if (asking && before.regular && !Unchanged(before, SourceFileNow(args.source))) SourceChanged();
    if (asking) {
      if (auto question = ManagersQuestion(args, tally, changes)) return Asking(*question);
    }
    PrintSummary(args, *source, voice, shown);
    PrintRowCounts(args, tally, voice);
    if (const auto status = SayWhatItWouldDo(args, tally, changes, voice)) return Ended(*status);
    WriteReport(args, changes);
    DryRunResult done = Ended(0);
    done.rows = tally.rows;
    done.source = before;
    if (args.source_options.header_row == 0) done.header = source->HeaderBelowOtherRows();
    return done;
  } catch (const SourceError& error) {
    return Refused(error, args, voice);
  } catch (const std::exception& error) {
    std::cerr << "corvanta-import: " << error.what() << "\n";
  }
  if (!asking) std::cerr << "The import would refuse this source; nothing was written.\n";
  return Ended(kExitFailure);
}

}  // namespace price_list
