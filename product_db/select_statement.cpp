/*
 * Parses the dialect's single statement form left to right with one cursor, pos_, into a
 * SelectStatement. Parse calls the token readers in the grammar's order, and each reader skips
 * blanks before it looks. Keyword restores the cursor on a miss so that another keyword can be
 * tried, and a failure raises the syntax error of the clause it stopped in.
 */
#include "product_db/select_statement.h"

#include <cctype>

#include "product_db/engine_errors.h"
#include "text/text_fold.h"

namespace product_db {

namespace {

class Parser {
 public:
  explicit Parser(std::string_view sql) : sql_(sql) {}

  SelectStatement Parse() {
    SelectStatement statement;
    if (!Keyword("SELECT")) throw EngineError(kErrInvalidStatement);
    if (!Punctuation('*')) throw EngineError(kErrSelectSyntax);
    if (!Keyword("FROM")) throw EngineError(kErrSelectSyntax);
    if (!Name(statement.table)) throw EngineError(kErrFromSyntax);
    if (Keyword("WHERE")) {
      do {
        // The condition's start is kept so an error can quote it: for WHERE PartNumber LIKE 5
        // ORDER BY PartNumber the error text is "PartNumber LIKE 5".
        const std::size_t start = pos_;
        LikeCondition condition;
        if (!Name(condition.field) || !Keyword("LIKE") || !Literal(condition.pattern)) {
          throw EngineError(kErrExpressionSyntax, ExpressionFrom(start));
        }
        statement.conditions.push_back(std::move(condition));
      } while (Keyword("AND"));
    }
    if (Keyword("ORDER")) {
      std::string field;
      if (!Keyword("BY") || !Name(field)) throw EngineError(kErrOrderBySyntax);
      statement.order_by = std::move(field);
    }
    // After the optional semicolon only blanks may remain; any other leftover is a FROM error when
    // there was no WHERE, otherwise an expression error quoting the rest.
    Punctuation(';');
    SkipBlanks();
    if (pos_ != sql_.size()) {
      throw EngineError(statement.conditions.empty() ? kErrFromSyntax : kErrExpressionSyntax,
                        ExpressionFrom(pos_));
    }
    return statement;
  }

 private:
  void SkipBlanks() {
    while (pos_ < sql_.size() &&
           (sql_[pos_] == ' ' || sql_[pos_] == '\t' || sql_[pos_] == '\r' || sql_[pos_] == '\n')) {
      ++pos_;
    }
  }

  static bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  }

  std::string_view Word() {
    SkipBlanks();
    std::size_t end = pos_;
    while (end < sql_.size() && IsWordChar(sql_[end])) ++end;
    return sql_.substr(pos_, end - pos_);
  }

  bool Keyword(std::string_view keyword) {
    const std::size_t saved = pos_;
    const std::string_view word = Word();
    if (text::EqualsIgnoringAsciiCase(word, keyword)) {
      // Word only measures the run of letters, digits and underscores; the cursor moves past it
      // here, and only on a match.
      pos_ += word.size();
      return true;
    }
    pos_ = saved;
    return false;
  }

  bool Punctuation(char c) {
    SkipBlanks();
    if (pos_ < sql_.size() && sql_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool Name(std::string& name) {
    SkipBlanks();
    if (pos_ < sql_.size() && sql_[pos_] == '[') {
      const std::size_t close = sql_.find(']', pos_ + 1);
      // An unclosed bracket or an empty [] is no name; inside brackets every character but ']' is
      // kept, blanks included.
      if (close == std::string_view::npos || close == pos_ + 1) return false;
      name = std::string(sql_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      return true;
    }
    const std::string_view word = Word();
    // A bare name may not begin with a digit, so 5 is refused.
    if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0])) != 0) return false;
    name = std::string(word);
    pos_ += word.size();
    return true;
  }

  bool Literal(std::string& text) {
    SkipBlanks();
    if (pos_ >= sql_.size() || sql_[pos_] != '\'') return false;
    std::size_t i = pos_ + 1;
    text.clear();
    while (i < sql_.size()) {
      if (sql_[i] == '\'') {
        // A doubled quote yields one quote and the literal goes on: 'O''Brien*' gives O'Brien*.
        if (i + 1 < sql_.size() && sql_[i + 1] == '\'') {
          text.push_back('\'');
          i += 2;
          continue;
        }
        pos_ = i + 1;
        return true;
      }
      text.push_back(sql_[i++]);
    }
    return false;  // the literal never ends
  }

  std::string ExpressionFrom(std::size_t start) const {
    std::string_view rest = sql_.substr(start);
    // Only " ORDER BY " spelled exactly so is cut off, at its last occurrence; other spellings
    // stay in the quoted text.
    const std::size_t order = rest.rfind(" ORDER BY ");
    if (order != std::string_view::npos) rest = rest.substr(0, order);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    return std::string(rest);
  }

  std::string_view sql_;
  std::size_t pos_ = 0;
};

}  // namespace

SelectStatement ParseSelect(std::string_view sql) { return Parser(sql).Parse(); }

}  // namespace product_db
