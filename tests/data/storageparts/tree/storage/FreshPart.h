#pragma once
class tcODBC;
class tcFreshPart {
 public:
  explicit tcFreshPart(tcODBC& io) : m_IO(io) {}
  // Not the tcODBC: a comment does not count.
 private:
  tcODBC& m_IO;
};
