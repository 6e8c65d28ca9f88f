/*
 * Declares the engine's error kinds and the two functions that turn them into base::RuntimeError
 * values. Each kind is a number and a description. Several kinds share a number and differ only in
 * their text: 3051, 3045, 3049, 3078 and 3075 each appear more than once. Code that tells errors
 * apart by number alone cannot separate, for example, a missing permission from an unfinished
 * change. Kinds whose text has no "%s" ignore any detail passed to EngineError.
 */
#pragma once

#include <string>
#include <string_view>

#include "base/runtime_error.h"

// The engine's errors: the numbers and descriptions users and support staff
// know from the desktop database engine. "%s" in a description stands for
// the detail given with the error (a path, a table, an expression).
namespace product_db {

// Plain constants, so a kind costs nothing until EngineError copies its description and builds the
// error.
struct EngineErrorKind {
  // The number carried by the base::RuntimeError that EngineError returns.
  long number;
  // The text where EngineError replaces the first "%s" with the shortened detail.
  const char* description;
};

// ErrorFromSqlite raises this for SQLITE_NOMEM and passes no detail, matching its text, which has
// no "%s".
inline constexpr EngineErrorKind kErrOutOfMemory{7, "Out of memory"};
inline constexpr EngineErrorKind kErrInvalidArgument{3001, "Invalid argument."};
// The fallback in ErrorFromSqlite, filled with SQLite's message rather than a path.
inline constexpr EngineErrorKind kErrEngineFailure{3000, "The database engine failed: %s"};
inline constexpr EngineErrorKind kErrNoCurrentRecord{3021, "No current record."};
inline constexpr EngineErrorKind kErrFileNotFound{3024, "Could not find file '%s'."};
inline constexpr EngineErrorKind kErrDiskFull{3026, "Not enough space on disk."};
inline constexpr EngineErrorKind kErrDiskIo{3043, "Disk or network error."};
inline constexpr EngineErrorKind kErrInvalidPath{
    3044,
    "'%s' is not a valid path. Make sure that the path name is spelled correctly and that the "
    "folder exists."};
inline constexpr EngineErrorKind kErrFileInUse{
    3045, "Could not use '%s'; file already in use by another program."};
inline constexpr EngineErrorKind kErrCorrupt{
    3049,
    "Cannot open database '%s'. It may not be a database that your application recognizes, or "
    "the file may be corrupt."};
inline constexpr EngineErrorKind kErrNoPermission{
    3051,
    "The database engine cannot open the file '%s'. It is already opened exclusively by another "
    "user, or you need permission to view its data."};
// ErrorFromSqlite raises this for SQLITE_READONLY_ROLLBACK. SettledFileVersion also raises it when
// it finds a non-empty journal that no writer holds.
inline constexpr EngineErrorKind kErrUnfinishedChange{
    3051,
    "The database engine cannot open the file '%s'. It holds a change that another program did "
    "not finish (that program may have stopped). Open the price list once with the program that "
    "changes it, so that the change is finished or undone, and try again."};
// SettledFileVersion raises this whenever the "-wal" file beside the path has a size above zero,
// before it looks at any lock.
inline constexpr EngineErrorKind kErrUnwrittenLog{
    3051,
    "The database engine cannot open the file '%s'. Another program has changed it and its "
    "changes are still in the log beside it (the '-wal' file), not yet in the file. Close the "
    "program that changes the price list, or let it finish, and try again."};
// Raised by SettledFileVersion when the file's change time keeps moving past the time a search
// waits for it to settle.
inline constexpr EngineErrorKind kErrListChanging{
    3045,
    "Could not use '%s'; another program kept changing it while it was being read. Try again "
    "in a moment."};
inline constexpr EngineErrorKind kErrNoWritePermission{
    3051,
    "The database engine cannot create the file '%s'. You need permission to write in its "
    "folder."};
// Its "%s" takes the expected count, passed as text like any other detail.
inline constexpr EngineErrorKind kErrTooFewParameters{3061, "Too few parameters. Expected %s."};
inline constexpr EngineErrorKind kErrExpressionSyntax{3075,
                                                      "Syntax error in query expression '%s'."};
inline constexpr EngineErrorKind kErrInvalidPattern{3075,
                                                    "Invalid pattern string in query "
                                                    "expression '%s'."};
inline constexpr EngineErrorKind kErrTableNotFound{
    3078,
    "The database engine cannot find the input table or query '%s'. Make sure it exists and that "
    "its name is spelled correctly."};
inline constexpr EngineErrorKind kErrInvalidStatement{
    3129,
    "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or 'UPDATE'."};
inline constexpr EngineErrorKind kErrFromSyntax{3131, "Syntax error in FROM clause."};
inline constexpr EngineErrorKind kErrOrderBySyntax{3138, "Syntax error in ORDER BY clause."};
inline constexpr EngineErrorKind kErrSelectSyntax{
    3141,
    "The SELECT statement includes a reserved word or an argument name that is misspelled or "
    "missing, or the punctuation is incorrect."};
inline constexpr EngineErrorKind kErrDatabaseExists{3204, "Database already exists."};
inline constexpr EngineErrorKind kErrItemNotFound{3265, "Item not found in this collection."};
// ErrorFromSqlite raises this for SQLITE_TOOBIG. No check in this code uses the figure in the
// text.
inline constexpr EngineErrorKind kErrValueTooLarge{
    3049,
    "Cannot open database '%s'. It holds a value larger than this program reads (16 MB); it may "
    "be damaged, or not a price list."};
inline constexpr EngineErrorKind kErrNotATable{
    3078,
    "The database engine cannot read '%s' as a price list: it is a view or a virtual table, and "
    "only a table of that name is read."};
// ErrorFromSqlite raises this for SQLITE_NOTADB, with the path as the detail.
inline constexpr EngineErrorKind kErrUnrecognizedFormat{3343, "Unrecognized database format '%s'."};
inline constexpr EngineErrorKind kErrObjectClosed{3420, "Object invalid or no longer set."};

// The error to raise; a long detail is shortened so a message box stays readable.
base::RuntimeError EngineError(const EngineErrorKind& kind, std::string_view detail = {});

// The engine error for an SQLite result code met on the file at `path`.
base::RuntimeError ErrorFromSqlite(int sqlite_code, const std::string& path,
                                   std::string_view sqlite_message);

}  // namespace product_db
