#pragma once
// A stable merge sort that stays within bounds whatever the comparison
// answers, for comparisons that may be inconsistent (script comparators).
// less(a, b) is asked only for elements of the range; equal elements keep
// their order.
#include <cstddef>
#include <utility>
#include <vector>

template <class T, class Less>
void tStableMergeSort(std::vector<T>& v, Less less) {
  const size_t n = v.size();
  if (n < 2) return;
  std::vector<T> buf(v.size());
  std::vector<T>* src = &v;
  std::vector<T>* dst = &buf;
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      const size_t mid = lo + width < n ? lo + width : n;
      const size_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        // Take from the right run only when it is strictly smaller.
        if (less((*src)[j], (*src)[i]))
          (*dst)[k++] = std::move((*src)[j++]);
        else
          (*dst)[k++] = std::move((*src)[i++]);
      }
      while (i < mid) (*dst)[k++] = std::move((*src)[i++]);
      while (j < hi) (*dst)[k++] = std::move((*src)[j++]);
    }
    std::swap(src, dst);
  }
  if (src != &v)
    for (size_t i = 0; i < n; ++i) v[i] = std::move((*src)[i]);
}
