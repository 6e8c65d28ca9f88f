/*
 * Rewrites each row's list price into the plain form ReadPriceText gives, using the decimal
 * separator that was given or learned from the first price that shows one. Next pulls rows from
 * the inner source. A row whose price reads as two different numbers waits in waiting_ until the
 * separator is known, and any row after it queues behind it, so order is kept. If the source ends
 * with rows still waiting, RefuseUntold raises a SourceError with both --decimal choices.
 */
#include "price_import/sources/text/typed_prices.h"

#include <deque>
#include <utility>

#include "price_import/sources/price_text.h"
#include "price_import/sources/source_error.h"

namespace price_list {

namespace {

std::string SeparatorName(char decimal) {
  return decimal == ',' ? "a decimal comma" : "a decimal point";
}

class TypedPrices : public PriceListSource {
 public:
  TypedPrices(std::unique_ptr<PriceListSource> source, char decimal)
      : source_(std::move(source)), decimal_(decimal), given_(decimal != 0) {}

  bool Next(SourceRow& row) override {
    for (;;) {
      // Waiting rows go out oldest first once the separator is known, so the row that taught it
      // comes out after them.
      if (!waiting_.empty() && (decimal_ != 0 || ended_)) {
        row = std::move(waiting_.front());
        waiting_.pop_front();
        Read(row);
        return true;
      }
      if (ended_) return false;
      SourceRow next;
      if (!source_->Next(next)) {
        ended_ = true;
        // Rows can only be waiting here while no separator is known, because a known one would
        // have released them above. Waiting rows at the end therefore mean no price ever showed
        // one.
        if (!waiting_.empty()) RefuseUntold();
        continue;
      }
      Learn(next);
      // A row goes straight out only when nothing waits before it, and either the separator is
      // known or its price cannot be read as two different numbers.
      if (waiting_.empty() && (decimal_ != 0 || !Untold(next))) {
        Read(next);
        row = std::move(next);
        return true;
      }
      waiting_.push_back(std::move(next));
    }
  }

  // This is the inner source's position, which runs ahead of the rows handed out while some wait.
  double Progress() const override { return source_->Progress(); }
  std::vector<std::string> IgnoredColumns() const override { return source_->IgnoredColumns(); }
  std::vector<std::string> NotParts() const override { return source_->NotParts(); }
  std::vector<std::string> Notes() const override {
    std::vector<std::string> notes = source_->Notes();
    // Only a learned separator is noted, together with the price that showed it; one given by
    // --decimal is not.
    if (decimal_ != 0 && !given_) {
      notes.push_back(
          "Prices have " + SeparatorName(decimal_) + " (" + told_by_ + "): " +
          (decimal_ == ',' ? "1.231,92 is stored as 1231.92." : "1,231.92 is stored as 1231.92."));
    }
    return notes;
  }
  std::string Description() const override { return source_->Description(); }
  std::string DescribePlainly() const override { return source_->DescribePlainly(); }
  std::optional<FoundHeader> HeaderBelowOtherRows() const override {
    return source_->HeaderBelowOtherRows();
  }

 private:
  // A price that reads as a number either way, but differently: "1.234".
  static bool Untold(const SourceRow& row) {
    if (!row.ListPrice()) return false;
    const auto point = ReadPriceText(*row.ListPrice(), '.');
    const auto comma = ReadPriceText(*row.ListPrice(), ',');
    return point && comma && point->plain != comma->plain;
  }

  void Learn(const SourceRow& row) {
    if (decimal_ != 0 || !row.ListPrice()) return;
    const auto price = ReadPriceText(*row.ListPrice(), 0);
    // A nonzero tells fixes the separator for every later row and every waiting one.
    if (!price || price->tells == 0) return;
    decimal_ = price->tells;
    told_by_ = row.where + ": '" + *row.ListPrice() + "'";
  }

  void Read(SourceRow& row) const {
    if (!row.ListPrice()) return;
    std::string& text = *row.ListPrice();
    // A row that went out before any separator was known is read with '.'.
    if (const auto price = ReadPriceText(text, decimal_ != 0 ? decimal_ : '.')) {
      // Blanks around it stay for the row rules, which trim them and say so.
      const std::size_t begin = text.find_first_not_of(" \t");
      // Only the trimmed middle is replaced, so the blanks around it stay.
      const std::size_t end = text.find_last_not_of(" \t") + 1;
      text = text.substr(0, begin) + price->plain + text.substr(end);
    } else if (ReadPriceText(text, 0) && !row.problem) {
      // A number, but with the other separator than the file's prices.
      row.problem = "its price '" + text + "' is not written with " + SeparatorName(decimal_) +
                    " as the file's other prices are" +
                    (told_by_.empty() ? std::string() : " (" + told_by_ + ")");
    }
  }

  [[noreturn]] void RefuseUntold() const {
    const SourceRow& first = waiting_.front();
    const std::string price = *first.ListPrice();
    Question question;
    question.evidence = "The prices do not show their decimal separator: " + first.where +
                        " has '" + price +
                        "', and no price has two decimals or both a '.' and "
                        "a ','.";
    question.text = "Which is their decimal separator?";
    // Each remedy shows how that reading would store the waiting price, and the option that picks
    // it.
    question.remedies.push_back(
        {"'.' (" + price + " is " + ReadPriceText(price, '.').value_or(PriceText{}).plain + ")",
         {"--decimal", "."}});
    question.remedies.push_back(
        {"',' (" + price + " is " + ReadPriceText(price, ',').value_or(PriceText{}).plain + ")",
         {"--decimal", ","}});
    throw SourceError("the prices do not show whether their decimal separator is '.' or ',' (" +
                          first.where + ": '" + price +
                          "'). Say which: import with --decimal . "
                          "or with --decimal ,",
                      std::move(question));
  }

  std::unique_ptr<PriceListSource> source_;
  char decimal_;  // 0 until given or told
  bool given_;
  std::string told_by_;  // "line 3: '12,50'"
  // Rows held in source order while no separator is known.
  std::deque<SourceRow> waiting_;
  bool ended_ = false;
};

}  // namespace

// A decimal of 0 means none was given, and the separator is then learned from the prices.
std::unique_ptr<PriceListSource> ReadTypedPrices(std::unique_ptr<PriceListSource> source,
                                                 char decimal) {
  return std::make_unique<TypedPrices>(std::move(source), decimal);
}

}  // namespace price_list
