#pragma once

// Empties `container` and gives its memory back to the system: assigning {}
// to a vector only empties it, keeping its buffer for what may come.
//   std::vector<int> rows(1'000'000);
//   base::Release(rows);  // rows.capacity() == 0
namespace base {

template <class Container>
void Release(Container& container) {
  Container().swap(container);
}

}  // namespace base
