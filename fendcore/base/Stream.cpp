#include "fendcore/base/Stream.h"

#include <wx/datetime.h>
#include <wx/stream.h>

#include <cstring>
#include <vector>

namespace {

// Without a known stream length, strings are read in pieces of this many
// code units, so a corrupt count can't make us allocate more than the
// stream actually delivers.
constexpr size_t kChunkUnits = 64 * 1024;

bool WriteBytes(wxOutputStream& out, const void* p, size_t n) {
  if (n == 0) return true;
  out.Write(p, n);
  return out.LastWrite() == n;
}

bool ReadBytes(wxInputStream& in, void* p, size_t n) {
  if (n == 0) return true;
  return in.ReadAll(p, n) && in.LastRead() == n;
}

template <typename U>
bool WriteLE(wxOutputStream& out, U v) {
  unsigned char b[sizeof(U)];
  for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<unsigned char>(v >> (8 * i));
  return WriteBytes(out, b, sizeof(U));
}

template <typename U>
bool ReadLE(wxInputStream& in, U& v) {
  unsigned char b[sizeof(U)];
  if (!ReadBytes(in, b, sizeof(U))) return false;
  U r = 0;
  for (size_t i = 0; i < sizeof(U); ++i) r |= static_cast<U>(b[i]) << (8 * i);
  v = r;
  return true;
}

// Bytes left in the stream, or -1 when the stream doesn't know its length.
int64_t BytesLeft(wxInputStream& in) {
  wxFileOffset len = in.GetLength();
  if (len == wxInvalidOffset) return -1;
  wxFileOffset pos = in.TellI();
  if (pos == wxInvalidOffset) return -1;
  return len > pos ? static_cast<int64_t>(len - pos) : 0;
}

void AppendUnit(std::vector<unsigned char>& buf, uint16_t u) {
  buf.push_back(static_cast<unsigned char>(u & 0xFF));
  buf.push_back(static_cast<unsigned char>(u >> 8));
}

// Decodes UTF-16LE units into out, joining surrogate pairs. pendingHi carries a
// high surrogate across piece boundaries (0 when none).
void DecodeUnits(const unsigned char* p, size_t units, std::wstring& out, uint32_t& pendingHi) {
  for (size_t i = 0; i < units; ++i) {
    uint32_t u = static_cast<uint32_t>(p[2 * i]) | (static_cast<uint32_t>(p[2 * i + 1]) << 8);
    if (pendingHi) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        out.push_back(static_cast<wchar_t>(0x10000 + ((pendingHi - 0xD800) << 10) + (u - 0xDC00)));
        pendingHi = 0;
        continue;
      }
      out.push_back(L'\xFFFD');
      pendingHi = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      pendingHi = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      out.push_back(L'\xFFFD');
    } else {
      out.push_back(static_cast<wchar_t>(u));
    }
  }
}

}  // namespace

bool Str_WriteInt32(wxOutputStream& out, int32_t v) { return WriteLE<uint32_t>(out, static_cast<uint32_t>(v)); }

bool Str_ReadInt32(wxInputStream& in, int32_t& v) {
  uint32_t u;
  if (!ReadLE(in, u)) return false;
  v = static_cast<int32_t>(u);
  return true;
}

bool Str_WriteInt64(wxOutputStream& out, int64_t v) { return WriteLE<uint64_t>(out, static_cast<uint64_t>(v)); }

bool Str_ReadInt64(wxInputStream& in, int64_t& v) {
  uint64_t u;
  if (!ReadLE(in, u)) return false;
  v = static_cast<int64_t>(u);
  return true;
}

bool Str_WriteByte(wxOutputStream& out, uint8_t v) { return WriteBytes(out, &v, 1); }

bool Str_ReadByte(wxInputStream& in, uint8_t& v) {
  uint8_t b;
  if (!ReadBytes(in, &b, 1)) return false;
  v = b;
  return true;
}

bool Str_WriteFloat(wxOutputStream& out, float v) {
  static_assert(sizeof(float) == 4, "binary32 float expected");
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return WriteLE(out, u);
}

bool Str_ReadFloat(wxInputStream& in, float& v) {
  uint32_t u;
  if (!ReadLE(in, u)) return false;
  std::memcpy(&v, &u, 4);
  return true;
}

bool Str_WriteString(wxOutputStream& out, const std::wstring& s) {
  std::vector<unsigned char> buf;
  buf.reserve(s.size() * 2 + 4);
  buf.resize(4);
  for (wchar_t wc : s) {
    uint32_t c = static_cast<uint32_t>(wc);
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    if (c >= 0x10000) {
      c -= 0x10000;
      AppendUnit(buf, static_cast<uint16_t>(0xD800 + (c >> 10)));
      AppendUnit(buf, static_cast<uint16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      AppendUnit(buf, static_cast<uint16_t>(c));
    }
  }
  size_t units = (buf.size() - 4) / 2;
  if (units > static_cast<size_t>(INT32_MAX)) return false;
  uint32_t n = static_cast<uint32_t>(units);
  for (int i = 0; i < 4; ++i) buf[i] = static_cast<unsigned char>(n >> (8 * i));
  return WriteBytes(out, buf.data(), buf.size());
}

bool Str_ReadString(wxInputStream& in, std::wstring& s) {
  int32_t count;
  if (!Str_ReadInt32(in, count)) return false;
  if (count < 0) return false;
  size_t units = static_cast<size_t>(count);
  int64_t left = BytesLeft(in);
  if (left >= 0 && static_cast<uint64_t>(units) * 2 > static_cast<uint64_t>(left)) return false;

  std::wstring out;
  uint32_t pendingHi = 0;
  if (left >= 0) {
    // The length is known to be there: one read.
    std::vector<unsigned char> buf(units * 2);
    if (!ReadBytes(in, buf.data(), buf.size())) return false;
    out.reserve(units);
    DecodeUnits(buf.data(), units, out, pendingHi);
  } else {
    std::vector<unsigned char> buf;
    size_t done = 0;
    while (done < units) {
      size_t n = std::min(kChunkUnits, units - done);
      buf.resize(n * 2);
      if (!ReadBytes(in, buf.data(), buf.size())) return false;
      DecodeUnits(buf.data(), n, out, pendingHi);
      done += n;
    }
  }
  if (pendingHi) out.push_back(L'\xFFFD');
  s.swap(out);
  return true;
}

bool Str_WriteDateTime(wxOutputStream& out, const wxDateTime& t) {
  int64_t ms = t.IsValid() ? static_cast<int64_t>(t.GetValue().GetValue()) : -1;
  return Str_WriteInt64(out, ms);
}

bool Str_ReadDateTime(wxInputStream& in, wxDateTime& t) {
  int64_t ms;
  if (!Str_ReadInt64(in, ms)) return false;
  if (ms == -1) {
    t = wxDateTime();
  } else {
    t = wxDateTime(wxLongLong(ms));
  }
  return true;
}
