#pragma once

#include <functional>
#include <utility>

namespace toolkit {

// One event of a control, bound to at most one handler (as a control's
// event is bound to the one procedure named after it).
template <typename... Args>
class Event {
 public:
  void Bind(std::function<void(Args...)> handler) { handler_ = std::move(handler); }
  void Raise(Args... args) const {
    if (handler_) handler_(std::forward<Args>(args)...);
  }

 private:
  std::function<void(Args...)> handler_;
};

}  // namespace toolkit
