#pragma once

#include <exception>
#include <memory>
#include <string>

#include "base/runtime_error.h"
#include "product_db/engine.h"
#include "toolkit/controls.h"
#include "toolkit/form_design.h"

// The search window: one form, its state and its event handlers. It is
// written against the toolkit interface only; which widgets stand behind the
// controls is the backend's business.
//
// The handlers carry the names of the control and the event they handle.
// NOLINTBEGIN(readability-identifier-naming)
class frmSearch {
 public:
  // The window as designed: controls, captions, geometry and tab order.
  static toolkit::FormDesign Design();

  // Binds the handlers to the form's events. The form must outlive this.
  explicit frmSearch(toolkit::Form& form);
  frmSearch(const frmSearch&) = delete;
  frmSearch& operator=(const frmSearch&) = delete;

  // Closes the product database.
  void Cleanup();

 private:
  void btnClear_Click();
  void btnCopy_Click();
  void btnExit_Click();
  void btnSearch_Click();
  void Form_Load();
  void Form_Unload(int& Cancel);
  void optDesc_Click();
  void optPart_Click();
  void txtDesc_Change();
  void txtDesc_KeyUp(int& KeyCode, int Shift);
  void txtPartNbr_Change();
  void FillResultsList(product_db::Recordset& rs);
  void txtPartNbr_KeyUp(int& KeyCode, int Shift);
  void ListView1_CopyKey();

  void SetUpColumns();
  // Opens the price list; false, with none open, when it is an Access
  // database (an earlier program's list). Raises the engine's other errors.
  bool OpenProducts();
  bool IsAccessList(const base::RuntimeError& error) const;
  std::string AccessListPrompt() const;
  void ShowSearchFailure(const std::exception& failure, const char* title);
  void EnableSearchForText(const toolkit::TextBox& box);
  void SearchOnEnter(int key_code);
  void ShowPricesDate();

  toolkit::Form& form_;
  toolkit::Label& lblPartNbr;
  toolkit::Label& lblDesc;
  toolkit::OptionButton& optPart;
  toolkit::OptionButton& optDesc;
  toolkit::TextBox& txtPartNbr;
  toolkit::TextBox& txtDesc;
  toolkit::CommandButton& btnSearch;
  toolkit::CommandButton& btnClear;
  toolkit::ListView& ListView1;
  toolkit::CommandButton& btnExit;
  toolkit::CommandButton& btnCopy;
  toolkit::Label& lblNote;

  std::unique_ptr<product_db::Database> dbProducts;
  std::string strDbPath;
  std::string strPartNbr;
  std::string strDesc;
};
// NOLINTEND(readability-identifier-naming)
