#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The statements the engine accepts, in the dialect's own syntax:
//
//   SELECT * FROM <table>
//     [WHERE <field> LIKE '<pattern>' [AND <field> LIKE '<pattern>' ...]]
//     [ORDER BY <field>] [;]
//
// Keywords and names ignore case; names may stand in brackets ([Part Number]);
// blanks, tabs and line breaks separate words. A literal stands between
// single quotes, and a doubled quote inside it stands for one quote:
//   ... LIKE 'O''Brien*'   ->  pattern O'Brien*
namespace product_db {

struct LikeCondition {
  std::string field;
  std::string pattern;
};

struct SelectStatement {
  std::string table;
  std::vector<LikeCondition> conditions;  // all must hold
  std::optional<std::string> order_by;
};

// Raises base::RuntimeError with the engine's syntax error number and
// description for a statement outside the dialect.
SelectStatement ParseSelect(std::string_view sql);

}  // namespace product_db
