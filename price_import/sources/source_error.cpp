#include "price_import/sources/source_error.h"

namespace price_list {

namespace {

// The question rides after the message, its fields apart by control
// characters no message or name holds once it is read: a text that does not
// parse is taken as a message alone.
constexpr char kQuestionMark = '\x1d';  // the message ends, a question follows
constexpr char kField = '\x1f';
constexpr char kRemedyMark = '\x1e';

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find(separator, begin);
    parts.push_back(text.substr(begin, end - begin));
    if (end == std::string::npos) return parts;
    begin = end + 1;
  }
}

}  // namespace

std::string Serialized(const SourceError& error) {
  std::string text = error.what();
  if (!error.Asks()) return text;
  const Question& q = *error.Asks();
  text += kQuestionMark + q.evidence + kField + q.text + kField + (q.yes_by_default ? "y" : "n");
  for (const Remedy& remedy : q.remedies) {
    text += kRemedyMark + remedy.label;
    for (const std::string& argument : remedy.arguments) text += kField + argument;
  }
  return text;
}

SourceError Deserialized(const std::string& text, const std::string& prefix) {
  const std::size_t mark = text.find(kQuestionMark);
  if (mark == std::string::npos) return SourceError(prefix + text);
  const std::string message = prefix + text.substr(0, mark);
  const std::vector<std::string> remedies = Split(text.substr(mark + 1), kRemedyMark);
  const std::vector<std::string> head = Split(remedies.front(), kField);
  if (head.size() != 3) return SourceError(message);
  Question question{head[0], head[1], {}, head[2] == "y"};
  for (std::size_t i = 1; i < remedies.size(); ++i) {
    std::vector<std::string> fields = Split(remedies[i], kField);
    question.remedies.push_back({fields.front(), {fields.begin() + 1, fields.end()}});
  }
  if (question.remedies.empty()) return SourceError(message);
  return {message, std::move(question)};
}

}  // namespace price_list
