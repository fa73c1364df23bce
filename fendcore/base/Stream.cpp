/*
 * Turns numbers, text, times and counts into fixed little-endian bytes on wx streams and back. The
 * numeric functions go through WriteLE and ReadLE, which rest on WriteBytes and ReadBytes, where a
 * short transfer becomes false. Both string writers need two passes over the text, because the
 * unit count goes out ahead of the units. Readers of strings and counts compare the claimed size
 * with BytesLeft before relying on it. No state is kept between calls apart from the stream's own
 * position, so values must be read in the order they were written.
 */
#include "fendcore/base/Stream.h"

#include <wx/datetime.h>
#include <wx/mstream.h>
#include <wx/stream.h>

#include <algorithm>
#include <cstring>

#include "fendcore/base/Files.h"
#include "fendcore/base/PackedText.h"
#include "fendcore/base/StrUtil.h"

namespace {

// Without a known stream length, strings are read in pieces of this many
// bytes, so a corrupt count can't make us allocate much more than the stream
// actually delivers.
constexpr size_t kChunkBytes = 128 * 1024;

// An empty write succeeds without touching the stream, so an empty string needs no special case in
// the callers.
bool WriteBytes(wxOutputStream& out, const void* p, size_t n) {
  if (n == 0) return true;
  out.Write(p, n);
  return out.LastWrite() == n;
}

bool ReadBytes(wxInputStream& in, void* p, size_t n) {
  if (n == 0) return true;
  return in.ReadAll(p, n) && in.LastRead() == n;
}

// U has to be unsigned. Shifting the value rather than copying its memory gives the same bytes on
// any host: 0x01020304 goes out as 04 03 02 01.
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
  // The cast comes before the shift: a plain byte would be promoted to int, too narrow for the
  // shifts up to 56 that a 64-bit value needs.
  for (size_t i = 0; i < sizeof(U); ++i) r |= static_cast<U>(b[i]) << (8 * i);
  // Assigned only once all bytes have arrived, so a short read leaves the caller's value alone.
  v = r;
  return true;
}

// Bytes left in the stream, or -1 when the stream doesn't know its length.
int64_t BytesLeft(wxInputStream& in) {
  wxFileOffset len = in.GetLength();
  if (len == wxInvalidOffset) return -1;
  wxFileOffset pos = in.TellI();
  if (pos == wxInvalidOffset) return -1;
  // A position at or past the end gives 0, since a negative difference could be taken for the -1
  // of an unknown length.
  return len > pos ? static_cast<int64_t>(len - pos) : 0;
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

namespace {

// One character as UTF-16 units (surrogates and values past U+10FFFF as
// U+FFFD): the units written at d, their number as the result.
inline int StreamUnitsOf(uint32_t c, unsigned char* d) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x10000) {
    d[0] = static_cast<unsigned char>(c);
    d[1] = static_cast<unsigned char>(c >> 8);
    return 1;
  }
  // U+1F600, for example, leaves 0xF600: the high unit is 0xD800 + 0x3D = 0xD83D, the low one
  // 0xDC00 + 0x200 = 0xDE00, stored as 3D D8 00 DE.
  c -= 0x10000;
  const uint32_t hi = 0xD800 + (c >> 10), lo = 0xDC00 + (c & 0x3FF);
  d[0] = static_cast<unsigned char>(hi);
  d[1] = static_cast<unsigned char>(hi >> 8);
  d[2] = static_cast<unsigned char>(lo);
  d[3] = static_cast<unsigned char>(lo >> 8);
  return 2;
}

// Must agree with StreamUnitsOf on which characters take two units. Values above U+10FFFF are
// excluded because they become the single unit U+FFFD.
inline bool StreamNeedsPair(uint32_t c) { return c >= 0x10000 && c <= 0x10FFFF; }

// The count and the units of a text given character by character (next(c)
// false at the end), through a buffer on the stack: no copy of the text.
template <class tNext>
bool WriteUnits(wxOutputStream& out, size_t units, tNext next) {
  // Checked before anything is written. The units argument must equal what the characters from
  // next will produce, as the count can't be corrected afterwards.
  if (units > static_cast<size_t>(INT32_MAX)) return false;
  if (!Str_WriteInt32(out, static_cast<int32_t>(units))) return false;
  unsigned char buf[1024];
  size_t used = 0;
  uint32_t c;
  while (next(c)) {
    // One character takes at most 4 bytes, so flushing here keeps StreamUnitsOf within the buffer
    // and never splits a pair.
    if (used + 4 > sizeof buf) {
      if (!WriteBytes(out, buf, used)) return false;
      used = 0;
    }
    used += 2 * static_cast<size_t>(StreamUnitsOf(c, buf + used));
  }
  return WriteBytes(out, buf, used);
}

}  // namespace

bool Str_WriteString(wxOutputStream& out, const std::wstring& s) {
  size_t units = s.size();
  // Each character counts once and a pair adds one more: "a" followed by U+1F600 in one wchar_t
  // has size 2 but 3 units.
  for (wchar_t wc : s) units += StreamNeedsPair(static_cast<uint32_t>(wc));
  size_t i = 0;
  return WriteUnits(out, units, [&](uint32_t& c) {
    if (i == s.size()) return false;
    c = static_cast<uint32_t>(s[i++]);
    return true;
  });
}

bool Str_WritePackedString(wxOutputStream& out, std::string_view packed) {
  const char* p = packed.data();
  const size_t n = packed.size();
  size_t units = 0;
  // First pass, counting only. It must step through the text exactly as the writing loop below
  // does, or the count would not match the units.
  for (size_t i = 0; i < n;) {
    if (static_cast<unsigned char>(p[i]) < 0x80) {
      ++i;
      ++units;
      continue;
    }
    uint32_t c;
    i += tUnpackOne(p + i, n - i, c);
    units += 1 + StreamNeedsPair(c);
  }
  if (units > static_cast<size_t>(INT32_MAX) || !Str_WriteInt32(out, static_cast<int32_t>(units))) return false;
  // Runs of ASCII take the short way: a byte becomes its unit.
  unsigned char buf[1024];
  size_t used = 0;
  for (size_t i = 0; i < n;) {
    if (used + 4 > sizeof buf) {
      if (!WriteBytes(out, buf, used)) return false;
      used = 0;
    }
    const unsigned char b = static_cast<unsigned char>(p[i]);
    if (b < 0x80) {
      buf[used] = b;
      buf[used + 1] = 0;
      used += 2;
      ++i;
      continue;
    }
    uint32_t c;
    i += tUnpackOne(p + i, n - i, c);
    used += 2 * static_cast<size_t>(StreamUnitsOf(c, buf + used));
  }
  return WriteBytes(out, buf, used);
}

int64_t Str_BytesLeft(wxInputStream& in) { return BytesLeft(in); }

bool Str_ReadCount(wxInputStream& in, int32_t& n, size_t minBytesEach, int32_t maxCount) {
  if (!Str_ReadInt32(in, n) || n < 0 || n > maxCount) return false;
  const int64_t left = BytesLeft(in);
  // With an unknown length the count passes, so the caller's item reads must still detect a short
  // stream. Otherwise 1000 items of at least 8 bytes need 8000 bytes left.
  return left < 0 || static_cast<uint64_t>(n) * minBytesEach <= static_cast<uint64_t>(left);
}

bool Str_ReadString(wxInputStream& in, std::wstring& s) {
  int32_t count;
  if (!Str_ReadInt32(in, count)) return false;
  if (count < 0) return false;
  const size_t bytes = static_cast<size_t>(count) * 2;
  int64_t left = BytesLeft(in);
  if (left >= 0 && static_cast<uint64_t>(bytes) > static_cast<uint64_t>(left)) return false;

  std::string buf;
  if (left >= 0) {
    // The bytes are known to be there: one read.
    buf.resize(bytes);
    if (!ReadBytes(in, &buf[0], bytes)) return false;
  } else {
    // Grow with what actually arrives.
    while (buf.size() < bytes) {
      size_t done = buf.size();
      // 300000 bytes, for instance, arrive as pieces of 131072, 131072 and 37856. A stream that
      // ends early fails at the piece it can't fill.
      size_t n = std::min(kChunkBytes, bytes - done);
      buf.resize(done + n);
      if (!ReadBytes(in, &buf[done], n)) return false;
    }
  }
  // The output is first touched here, after every read has succeeded.
  s = kwMBToWC(buf, kwENCODING_UTF16LE);
  return true;
}

bool Str_WriteDateTime(wxOutputStream& out, const wxDateTime& t) {
  // Validity is tested first because GetValue may only be called on a valid wxDateTime.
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

bool Str_WriteFileAtomically(const std::wstring& path, const wxMemoryOutputStream& mem, std::wstring& error,
                             std::wstring* notice) {
  const wxStreamBuffer* buffer = mem.GetOutputStreamBuffer();
  const size_t size = static_cast<size_t>(mem.GetLength());
  // The stream's own buffer is passed without a copy, so mem must stay alive and unchanged until
  // the call returns.
  return tWriteFileAtomically(path, buffer ? buffer->GetBufferStart() : nullptr, size, error, -1, nullptr, notice);
}
