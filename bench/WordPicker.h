#pragma once
// The pseudo-random picker of the generated files' words: a fixed
// sequence, so every run makes the same bytes. Without the benchmark
// library, so that the tests can make the same shapes.
#include <cstddef>
#include <cstdint>

namespace bench {

// Words for the shaped files below, picked by a fixed pseudo-random
// sequence, so every run makes the same bytes.
class tcWordPicker {
 public:
  explicit tcWordPicker(uint32_t seed) : m_nState(seed ? seed : 1) {}
  uint32_t Next(uint32_t below) {
    m_nState ^= m_nState << 13;
    m_nState ^= m_nState >> 17;
    m_nState ^= m_nState << 5;
    return m_nState % below;
  }
  template <size_t N>
  const char* From(const char* const (&words)[N]) {
    return words[Next(N)];
  }

 private:
  uint32_t m_nState;
};

}  // namespace bench
