#pragma once
// The tab drag rule: the dragged tab and the tab under the pointer exchange places, the others stay.
#include <utility>
#include <vector>

namespace tavorin {

// The order after dropping the tab at position `from` on the tab at position `to`; unchanged when
// either position is outside the order or both are the same.
template <typename T>
std::vector<T> swapped_tab_order(std::vector<T> order, int from, int to) {
  const int n = int(order.size());
  if (from < 0 || to < 0 || from >= n || to >= n || from == to) return order;
  std::swap(order[size_t(from)], order[size_t(to)]);
  return order;
}

}  // namespace tavorin
