#pragma once
// An output stream that appends every byte written to it to a text as two
// upper-case hex digits (tAppendBinAsHex): a node stream becomes the
// server's hex form as it is written, without a buffer of all its bytes
// first. Small writes are gathered and hexed a block at a time; the last
// ones when the stream goes, so read the text once the stream is gone.
#include <wx/stream.h>

#include <cstring>
#include <string>

#include "fendcore/base/Hex.h"

class tcHexOutputStream : public wxOutputStream {
 public:
  explicit tcHexOutputStream(std::string& hex) : m_Hex(hex) {}
  ~tcHexOutputStream() override { HexGathered(); }

 protected:
  size_t OnSysWrite(const void* buffer, size_t size) override {
    if (m_Used + size > sizeof m_Bytes) {
      HexGathered();
      if (size >= sizeof m_Bytes) {
        tAppendBinAsHex(m_Hex, buffer, size);
        return size;
      }
    }
    std::memcpy(m_Bytes + m_Used, buffer, size);
    m_Used += size;
    return size;
  }

 private:
  void HexGathered() {
    tAppendBinAsHex(m_Hex, m_Bytes, m_Used);
    m_Used = 0;
  }

  std::string& m_Hex;
  unsigned char m_Bytes[512];
  size_t m_Used = 0;
};
