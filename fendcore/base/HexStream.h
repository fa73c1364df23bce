#pragma once
// An output stream that appends every byte written to it to a text as two
// upper-case hex digits (tAppendBinAsHex): a node stream becomes the
// server's hex form as it is written, without a buffer of its bytes first.
#include <wx/stream.h>

#include <string>

#include "fendcore/base/Hex.h"

class tcHexOutputStream : public wxOutputStream {
 public:
  explicit tcHexOutputStream(std::string& hex) : m_Hex(hex) {}

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    tAppendBinAsHex(m_Hex, buffer, size);
    return size;
  }

 private:
  std::string& m_Hex;
};
