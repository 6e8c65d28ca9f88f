#include "search_window/frm_search.h"

#include <filesystem>
#include <new>
#include <vector>

#include "base/release.h"
#include "product_db/access_file.h"
#include "product_db/engine_errors.h"
#include "product_db/file_version.h"
#include "product_db/product_schema.h"
#include "search_window/copy_lines.h"
#include "search_window/create_products_db.h"
#include "search_window/prices_note.h"
#include "search_window/result_rows.h"
#include "search_window/search_statement.h"
#include "toolkit/platform.h"
#include "toolkit/toolkit_errors.h"

// NOLINTBEGIN(readability-identifier-naming)

namespace {

constexpr long kOpenDatabaseOptions = 4;

constexpr const char* kEmptyDatabasePrompt =
    "Corvanta database is missing. Corvanta Search must be re-installed.";
constexpr const char* kEmptyDatabaseTitle = "Corvanta Database Initialization";
// A list that was there but holds no parts (installed empty, or emptied on
// purpose): re-installing would give the same empty list, so the designed
// advice would be false. The box keeps its title and says how to fill it.
constexpr const char* kNoPartsPrompt1 = "No price list is loaded yet: ";
// How a list is loaded is the system's: the Start menu's entry on Windows,
// the command on Linux.
#if defined(_WIN32)
constexpr const char* kNoPartsPrompt2 =
    " holds no parts.\r\n\r\nLoad the supplier's price list with \"Import a price list\" in "
    "the Start menu (or ask the shop's manager to). The next search shows its parts.";
#else
constexpr const char* kNoPartsPrompt2 =
    " holds no parts.\r\n\r\nLoad the supplier's price list into it with corvanta-import "
    "(corvanta-import --help tells how). The next search shows its parts.";
#endif
// The list of a shop's earlier program, an Access database, where ours is
// expected: the engine cannot open it (3343, which leaves the shop stuck), so
// the box says what it is and how to convert it; the window stays usable and
// the next search tries the list again.
#if defined(_WIN32)
constexpr const char* kAccessListPrompt =
    "This price list is an Access database from an earlier program. Load it with \"Import a "
    "price list\" in the Start menu: it is converted, and the next search shows its parts.";
#else
constexpr const char* kAccessListPrompt =
    "This price list is an Access database from an earlier program. Load it with "
    "corvanta-import '%s' --into '%s': it is converted, and the next search shows its parts.";
#endif
// The note under an empty list: no date is this list's.
constexpr const char* kNoListNote = "* No price list loaded yet";
constexpr const char* kNoPartMatchesPrompt = "No matches found for part number : ";
constexpr const char* kPartSearchTitle = "Part Number Search";
constexpr const char* kNoDescriptionMatchesPrompt = "No matches for : ";
constexpr const char* kDescriptionSearchTitle = "Part Description Search";
constexpr const char* kCopyOutOfMemoryPrompt1 = "Not enough memory to copy the ";
constexpr const char* kCopyOutOfMemoryPrompt2 =
    " selected rows. The clipboard is as it was. Select fewer rows and press Copy again.";
constexpr const char* kCopyTitle = "Copy";

// The folder and the name with the system's separator between them ("\\" on
// Windows, where the path is shown in messages as its users write it).
std::string JoinPath(const std::string& folder, const std::string& name) {
  constexpr auto kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);
  if (!folder.empty() && (folder.back() == '/' || folder.back() == kSeparator)) {
    return folder + name;
  }
  return folder + kSeparator + name;
}

}  // namespace

frmSearch::frmSearch(toolkit::Form& form)
    : form_(form),
      lblPartNbr(form.Get<toolkit::Label>("lblPartNbr")),
      lblDesc(form.Get<toolkit::Label>("lblDesc")),
      optPart(form.Get<toolkit::OptionButton>("optPart")),
      optDesc(form.Get<toolkit::OptionButton>("optDesc")),
      txtPartNbr(form.Get<toolkit::TextBox>("txtPartNbr")),
      txtDesc(form.Get<toolkit::TextBox>("txtDesc")),
      btnSearch(form.Get<toolkit::CommandButton>("btnSearch")),
      btnClear(form.Get<toolkit::CommandButton>("btnClear")),
      ListView1(form.Get<toolkit::ListView>("ListView1")),
      btnExit(form.Get<toolkit::CommandButton>("btnExit")),
      btnCopy(form.Get<toolkit::CommandButton>("btnCopy")),
      lblNote(form.Get<toolkit::Label>("lblNote")) {
  form.Load.Bind([this] { Form_Load(); });
  form.Unload.Bind([this](int& cancel) { Form_Unload(cancel); });
  btnExit.Click.Bind([this] { btnExit_Click(); });
  btnSearch.Click.Bind([this] { btnSearch_Click(); });
  btnCopy.Click.Bind([this] { btnCopy_Click(); });
  btnClear.Click.Bind([this] { btnClear_Click(); });
  optPart.Click.Bind([this] { optPart_Click(); });
  optDesc.Click.Bind([this] { optDesc_Click(); });
  txtPartNbr.Change.Bind([this] { txtPartNbr_Change(); });
  txtPartNbr.KeyUp.Bind([this](int& key_code, int shift) { txtPartNbr_KeyUp(key_code, shift); });
  txtDesc.Change.Bind([this] { txtDesc_Change(); });
  txtDesc.KeyUp.Bind([this](int& key_code, int shift) { txtDesc_KeyUp(key_code, shift); });
  ListView1.CopyKey.Bind([this] { ListView1_CopyKey(); });
}

// ---- start-up and shutdown ------------------------------------------------------

void frmSearch::Form_Load() {
  txtDesc.SetEnabled(false);
  lblDesc.SetEnabled(false);
  btnSearch.SetEnabled(false);

  strDbPath = JoinPath(toolkit::app().Path(), std::string(product_db::kPriceListFileName));
  // A list being replaced by a sync engine is missing for a moment: it is
  // waited for before an empty one is made in its place.
  const bool created = toolkit::Dir(strDbPath).empty() && !product_db::ComesBack(strDbPath) &&
                       CreateProductsDB(strDbPath);

  ListView1.SetFullRowSelect(true);
  SetUpColumns();
  if (!OpenProducts()) {
    lblNote.SetCaption(kNoListNote);
    toolkit::MsgBox(AccessListPrompt(), toolkit::kMsgBoxCritical);
    return;
  }

  std::unique_ptr<product_db::Recordset> rs =
      dbProducts->OpenRecordset("SELECT * FROM Product", product_db::kDbOpenSnapshot);
  ShowPricesDate();
  if (rs->RecordCount() == 0) {
    toolkit::MsgBox(
        created ? std::string(kEmptyDatabasePrompt) : kNoPartsPrompt1 + strDbPath + kNoPartsPrompt2,
        toolkit::kMsgBoxOkOnly, kEmptyDatabaseTitle);
  }
  rs->Close();
}

bool frmSearch::OpenProducts() {
  try {
    dbProducts = product_db::DBEngine().OpenDatabase(strDbPath, kOpenDatabaseOptions);
    return true;
  } catch (const base::RuntimeError& error) {
    if (!IsAccessList(error)) throw;
  }
  dbProducts.reset();
  return false;
}

bool frmSearch::IsAccessList(const base::RuntimeError& error) const {
  return error.Number() == product_db::kErrUnrecognizedFormat.number &&
         product_db::IsAccessDatabase(strDbPath);
}

std::string frmSearch::AccessListPrompt() const {
  std::string prompt = kAccessListPrompt;
  for (std::size_t at = prompt.find("%s"); at != std::string::npos; at = prompt.find("%s", at)) {
    prompt.replace(at, 2, strDbPath);
    at += strDbPath.size();
  }
  return prompt;
}

void frmSearch::ShowPricesDate() {
  // The note tells the date of the prices in the file just read: an import
  // records it; for a list that records none, the day the list was put in
  // place. The designed note's date is no list's: it is never shown.
  if (!dbProducts->HoldsParts()) {
    lblNote.SetCaption(kNoListNote);
    return;
  }
  const std::optional<std::string>& date = dbProducts->PricesAsOf();
  lblNote.SetCaption(
      search_window::PricesNote(date.value_or(dbProducts->ListChangedOn()),
                                [this](const std::string& s) { return lblNote.Fits(s); }));
}

void frmSearch::SetUpColumns() {
  toolkit::ColumnHeader& part_number = ListView1.ColumnHeaders(1);
  toolkit::ColumnHeader& list_price = ListView1.ColumnHeaders(2);
  toolkit::ColumnHeader& description = ListView1.ColumnHeaders(3);
  part_number.SetAlignment(toolkit::kAlignLeft);
  part_number.SetWidth(1200);
  list_price.SetAlignment(toolkit::kAlignRight);
  list_price.SetWidth(1000);
  description.SetText("  Description");
  description.SetAlignment(toolkit::kAlignLeft);
  // The widths as the list has them, not the constants: any adjustment counts.
  const toolkit::Twips used = part_number.Width() + list_price.Width();
  description.SetWidth(ListView1.Width() - used);
}

void frmSearch::Cleanup() {
  if (dbProducts) dbProducts->Close();
}

void frmSearch::Form_Unload(int& /*Cancel*/) { Cleanup(); }

void frmSearch::btnExit_Click() {
  Cleanup();
  toolkit::End();
}

// ---- modes and input --------------------------------------------------------------

void frmSearch::optPart_Click() {
  txtDesc.SetText("");
  txtPartNbr.SetEnabled(true);
  lblPartNbr.SetEnabled(true);
  txtDesc.SetEnabled(false);
  lblDesc.SetEnabled(false);
  txtPartNbr.SetFocus();
}

void frmSearch::optDesc_Click() {
  txtPartNbr.SetText("");
  txtDesc.SetEnabled(true);
  lblDesc.SetEnabled(true);
  txtPartNbr.SetEnabled(false);
  lblPartNbr.SetEnabled(false);
  txtDesc.SetFocus();
}

void frmSearch::EnableSearchForText(const toolkit::TextBox& box) {
  if (!box.Text().empty() && !btnSearch.Enabled()) btnSearch.SetEnabled(true);
}

void frmSearch::txtPartNbr_Change() { EnableSearchForText(txtPartNbr); }
void frmSearch::txtDesc_Change() { EnableSearchForText(txtDesc); }

void frmSearch::SearchOnEnter(int key_code) {
  if (key_code != toolkit::kKeyEnter) return;
  // Nothing typed since start-up or Clear: Search is greyed and Enter does nothing.
  if (!btnSearch.Enabled()) return;
  btnSearch.SetFocus();
  btnSearch_Click();
}

void frmSearch::txtPartNbr_KeyUp(int& KeyCode, int /*Shift*/) { SearchOnEnter(KeyCode); }
void frmSearch::txtDesc_KeyUp(int& KeyCode, int /*Shift*/) { SearchOnEnter(KeyCode); }

void frmSearch::btnClear_Click() {
  txtPartNbr.SetText("");
  txtDesc.SetText("");
  btnSearch.SetEnabled(false);
  ListView1.Items().Clear();
  btnCopy.SetEnabled(false);
  if (optPart.Value()) {
    txtPartNbr.SetFocus();
  } else {
    txtDesc.SetFocus();
  }
}

// ---- the search ---------------------------------------------------------------------

void frmSearch::btnSearch_Click() {
  strPartNbr = txtPartNbr.Text();
  strDesc = txtDesc.Text();
  ListView1.Items().Clear();
  toolkit::screen().SetMousePointer(toolkit::kPointerHourglass);

  std::string sql;
  bool by_part_number = true;
  if (!strPartNbr.empty()) {
    sql = search_window::PartNumberStatement(strPartNbr);
  } else if (!strDesc.empty()) {
    sql = search_window::DescriptionStatement(strDesc);
    by_part_number = false;
  } else {
    toolkit::screen().SetMousePointer(toolkit::kPointerDefault);
    return;
  }
  const char* title = by_part_number ? kPartSearchTitle : kDescriptionSearchTitle;

  bool found = false;
  try {
    if (!dbProducts && !OpenProducts()) {
      throw product_db::EngineError(product_db::kErrUnrecognizedFormat, strDbPath);
    }
    std::unique_ptr<product_db::Recordset> rs =
        dbProducts->OpenRecordset(sql, product_db::kDbOpenSnapshot);
    toolkit::screen().SetMousePointer(toolkit::kPointerDefault);
    ShowPricesDate();
    found = rs->RecordCount() >= 1;
    if (found) FillResultsList(*rs);
    rs->Close();
  } catch (const std::exception& failure) {
    ShowSearchFailure(failure, title);
    return;
  }

  if (!found) {
    btnCopy.SetEnabled(false);
    if (by_part_number) {
      toolkit::MsgBox(kNoPartMatchesPrompt + strPartNbr, toolkit::kMsgBoxOkOnly, title);
      optPart.SetFocus();
    } else {
      toolkit::MsgBox(kNoDescriptionMatchesPrompt + strDesc, toolkit::kMsgBoxOkOnly, title);
      optDesc.SetFocus();
    }
    return;
  }
  btnCopy.SetEnabled(true);
  ListView1.SetFocus();
}

void frmSearch::ShowSearchFailure(const std::exception& failure, const char* title) {
  // A pattern the engine refuses, a file gone bad: the search ends with the
  // engine's error, and the window goes on with the typed text in place.
  const auto* error = dynamic_cast<const base::RuntimeError*>(&failure);
  const bool out_of_memory = dynamic_cast<const std::bad_alloc*>(&failure) != nullptr;
  const long number = error           ? error->Number()
                      : out_of_memory ? product_db::kErrOutOfMemory.number
                                      : toolkit::kErrInternal;
  const std::string description = error           ? error->Description()
                                  : out_of_memory ? product_db::kErrOutOfMemory.description
                                                  : failure.what();
  toolkit::screen().SetMousePointer(toolkit::kPointerDefault);
  ListView1.Items().Clear();
  btnCopy.SetEnabled(false);
  if (error != nullptr && IsAccessList(*error)) {
    lblNote.SetCaption(kNoListNote);
    toolkit::MsgBox(AccessListPrompt(), toolkit::kMsgBoxCritical, title);
  } else {
    toolkit::MsgBox(std::to_string(number) + "\r\n\r\n" + description, toolkit::kMsgBoxCritical,
                    title);
  }
  toolkit::TextBox& box = optPart.Value() ? txtPartNbr : txtDesc;
  if (box.Enabled()) box.SetFocus();
}

void frmSearch::FillResultsList(product_db::Recordset& rs) {
  // One row per record, in the record set's order, handed to the list in one
  // go: the list makes each row's texts when it shows or copies that row, so
  // a million rows are listed as fast as ten.
  ListView1.Items().ShowRows(std::make_shared<search_window::ResultRows>(rs.Snapshot()));
}

// ---- copy ---------------------------------------------------------------------------

void frmSearch::btnCopy_Click() {
  // The whole text is made first and put on the clipboard once: the text the
  // clipboard would hold after appending the selected rows' lines one by
  // one, in list order. Without the memory for it, the clipboard keeps what
  // it held and the user is told.
  toolkit::ListItems& items = ListView1.Items();
  const std::vector<std::size_t> selected = items.SelectedRows();
  try {
    // Each selected row read once (its cells lie wherever the price list
    // put them), measured for the widths, then laid out; the rows are let go
    // before the text goes to the clipboard.
    std::vector<toolkit::ListRow> rows = search_window::CopiedRows(items, selected);
    search_window::CopyLayout layout;
    for (const toolkit::ListRow& row : rows) layout.Measure(row.text, row.sub_item1, row.sub_item2);
    std::string text;
    text.reserve(layout.Bytes());
    for (const toolkit::ListRow& row : rows)
      layout.AppendLine(text, row.text, row.sub_item1, row.sub_item2);
    base::Release(rows);
    if (text.empty()) {
      toolkit::clipboard().Clear();
    } else {
      toolkit::clipboard().SetText(text);
    }
  } catch (const std::bad_alloc&) {
    toolkit::MsgBox(
        kCopyOutOfMemoryPrompt1 + std::to_string(selected.size()) + kCopyOutOfMemoryPrompt2,
        toolkit::kMsgBoxCritical, kCopyTitle);
  }
}

// The list's own copy key copies like Copy, but with nothing selected it
// leaves the clipboard alone: a key pressed by habit must not empty it.
void frmSearch::ListView1_CopyKey() {
  if (btnCopy.Enabled() && !ListView1.Items().SelectedRows().empty()) btnCopy_Click();
}

// NOLINTEND(readability-identifier-naming)
