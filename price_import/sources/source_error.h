#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace price_list {

// One way out of a refusal: what a person picks, and the options that take
// it, exactly as they would be typed after the source on the command line.
struct Remedy {
  std::string label;                   // "Nom", "none: every part at 0.00"
  std::vector<std::string> arguments;  // {"--column", "PartNumber=Nom"}
};

// The question --ask puts where the import would refuse, so that a person
// who cannot type options answers it instead. One remedy without a label
// makes it a yes/no question; labelled ones are picked by number.
struct Question {
  std::string evidence;  // a few lines: what was found, in a shop manager's words
  std::string text;      // "Which column holds the part number?"
  std::vector<Remedy> remedies;
  bool yes_by_default = false;  // a yes/no question's answer on a bare Enter
};

// A source file's own fault (a quote that never ends, a damaged sheet, no
// column for the part number...), said so that the user knows what to do;
// where an answer settles it, with the question that asks for it.
class SourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  SourceError(const std::string& message, Question question)
      : std::runtime_error(message), question_(std::move(question)) {}
  const std::optional<Question>& Asks() const { return question_; }

 private:
  std::optional<Question> question_;
};

// A SourceError as one text, question and all, for the reader child's error
// frame, and back (a text from anywhere else is a plain message).
std::string Serialized(const SourceError& error);
SourceError Deserialized(const std::string& text, const std::string& prefix);

// A file that is not what its format says: "it is damaged: <what>".
[[noreturn]] inline void Damaged(const std::string& what) {
  throw SourceError("it is damaged: " + what);
}

// A part of a binary file that runs past its end or points nowhere: "it is
// damaged: its <part> cannot be read".
[[noreturn]] inline void Unreadable(const std::string& part) {
  Damaged("its " + part + " cannot be read");
}

}  // namespace price_list
