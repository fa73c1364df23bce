/*
 * Turns the bytes of text files and wx streams into wide-character lines, and writes text files.
 * The two byte sources, one over a FILE* and one over a wxInputStream, feed the same ReadLine and
 * DecodeNext, so a file and a stream with the same bytes and encoding give the same lines. A
 * file's reading position lives in the FILE* itself, while the stream source reads ahead into its
 * own buffer. For writing, tOpenOwnFileForWriting checks what it opened before it empties it, and
 * the atomic path builds the whole text in memory before the target file is touched.
 */
#include "fendcore/base/TextFile.h"

#include <wx/stream.h>
#include <wx/string.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "fendcore/base/CatalogueText.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"

namespace {

// Byte sources for the shared decoder: Next() gives a byte or -1 at the end;
// Back(n) steps back over the n bytes just read (n <= 4).
class FileSource {
 public:
  explicit FileSource(FILE* f) : m_f(f) {}
  int Next() { return std::getc(m_f); }
  // Seeking also clears the end-of-file mark, so a byte put back after the end was met can be read
  // again.
  void Back(size_t n) { std::fseek(m_f, -static_cast<long>(n), SEEK_CUR); }

 private:
  FILE* m_f;
};

bool IsUTF16(int enc) { return enc == kwENCODING_UTF16LE || enc == kwENCODING_UTF16BE; }

// Every value but the three named here becomes UTF-8, so the decoder meets four encodings at most.
int Normalise(int enc) {
  switch (enc) {
    case kwENCODING_LATIN1:
    case kwENCODING_UTF16LE:
    case kwENCODING_UTF16BE: return enc;
    default: return kwENCODING_UTF8;
  }
}

// One 16-bit unit, or -1 at the end. The bytes 41 00 give 0x0041 as little-endian and 0x4100 as
// big-endian.
template <typename Src>
int32_t ReadUnit16(Src& s, int enc, size_t& used) {
  int a = s.Next();
  if (a < 0) return -1;
  int b = s.Next();
  if (b < 0) {  // odd trailing byte: dropped
    ++used;
    return -1;
  }
  used += 2;
  return enc == kwENCODING_UTF16LE ? (b << 8) | a : (a << 8) | b;
}

// The next character, or -1 at the end. used grows by the bytes taken.
template <typename Src>
int32_t DecodeNext(Src& s, int enc, size_t& used) {
  if (IsUTF16(enc)) {
    int32_t u = ReadUnit16(s, enc, used);
    if (u < 0) return -1;
    if (u >= 0xD800 && u <= 0xDBFF) {
      // The second unit is counted apart in n, since it belongs to this character only when it is
      // a low surrogate.
      size_t n = 0;
      int32_t lo = ReadUnit16(s, enc, n);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        used += n;
        // Each surrogate carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        return 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      }
      // A high surrogate without its partner becomes U+FFFD alone. The unit after it goes back to
      // be decoded by itself; at the end there is none, and n counts at most a dropped odd byte.
      if (lo >= 0) s.Back(n);
      else used += n;
      return 0xFFFD;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return 0xFFFD;
    return u;
  }
  int b = s.Next();
  if (b < 0) return -1;
  ++used;
  if (enc == kwENCODING_LATIN1 || b < 0x80) return b;
  int extra;
  int32_t c;
  // The lead byte tells how many continuation bytes follow and holds the top bits. E2 82 AC: extra
  // is 2 and c is 2, then 0x82, then 0x20AC. A stray continuation byte or one from F8 up is
  // replaced alone.
  if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; }
  else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; }
  else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; }
  else return 0xFFFD;
  for (int k = 0; k < extra; ++k) {
    int n = s.Next();
    if (n < 0) return 0xFFFD;
    if ((n & 0xC0) != 0x80) {
      s.Back(1);  // it may start the next character
      return 0xFFFD;
    }
    ++used;
    c = (c << 6) | (n & 0x3F);
  }
  // The smallest value for each number of continuation bytes; a smaller one was written longer
  // than needed. C0 80 decodes to 0, below 0x80, and gives U+FFFD with both bytes taken.
  static const int32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFD;
  return c;
}

// One line without its end; false when no character was left.
template <typename Src>
bool ReadLine(Src& s, int enc, std::wstring& line, size_t& used) {
  line.clear();
  used = 0;
  int32_t c = DecodeNext(s, enc, used);
  // Only a read that finds no character at all is the end. An empty line has at least its line end
  // and gives true.
  if (c < 0) return false;
  while (c >= 0) {
    if (c == L'\n') break;
    if (c == L'\r') {
      // After a CR one more character is read to see whether an LF belongs to the same line end.
      // Its bytes are counted in n, so that anything else can be put back whole. In UTF-8, "a",
      // CR, LF gives the line "a" with used at 3.
      size_t n = 0;
      int32_t d = DecodeNext(s, enc, n);
      if (d == L'\n') used += n;
      else if (d >= 0) s.Back(n);
      break;
    }
    line.push_back(static_cast<wchar_t>(c));
    c = DecodeNext(s, enc, used);
  }
  return true;
}

// Only the mark of the given encoding counts; Latin-1 has none and gives 0. The checks on n come
// first because a short file fills only part of b.
size_t BomLength(const unsigned char* b, size_t n, int enc) {
  if (enc == kwENCODING_UTF8 && n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return 3;
  if (enc == kwENCODING_UTF16LE && n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return 2;
  if (enc == kwENCODING_UTF16BE && n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return 2;
  return 0;
}

// Streams the file from its current position and tells whether it is valid
// UTF-8 throughout.
bool IsValidUTF8(FILE* f) {
  unsigned char buf[64 * 1024];
  // These three outlive each buffer, so a character split between two reads is still checked as
  // one.
  int pending = 0;      // continuation bytes still expected
  uint32_t c = 0;
  int seqLen = 0;
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) {
    for (size_t i = 0; i < n; ++i) {
      unsigned char b = buf[i];
      if (pending) {
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
        if (--pending == 0) {
          // Indexed by the whole length of the sequence, 2 to 4, not by its continuation bytes as
          // in DecodeNext. The limits must stay the same in both, or a file accepted here would
          // decode with replacements.
          static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
          if (c < kMin[seqLen] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
        }
        continue;
      }
      if (b < 0x80) continue;
      if ((b & 0xE0) == 0xC0) { pending = 1; c = b & 0x1F; }
      else if ((b & 0xF0) == 0xE0) { pending = 2; c = b & 0x0F; }
      else if ((b & 0xF8) == 0xF0) { pending = 3; c = b & 0x07; }
      else return false;
      seqLen = pending + 1;
    }
  }
  // A character cut off by the end makes the file invalid; an empty file is valid.
  return pending == 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

FILE* tOpenTextFile(const std::wstring& path, int& encoding, int /*defaultEncoding*/) {
  if (path.empty()) return nullptr;
  FILE* f = std::fopen(tToUTF8(path).c_str(), "rb");
  if (!f) return nullptr;
  unsigned char b[3] = {0, 0, 0};
  size_t n = std::fread(b, 1, 3, f);
  // The value -1 stands for no mark found. The caller's encoding is written only once the file is
  // open and its encoding settled.
  int enc = -1;
  for (int e : {kwENCODING_UTF8, kwENCODING_UTF16LE, kwENCODING_UTF16BE}) {
    if (BomLength(b, n, e)) { enc = e; break; }
  }
  if (enc < 0) {
    // The first three bytes were taken in the search for a mark, and the check must see them too.
    std::rewind(f);
    enc = IsValidUTF8(f) ? kwENCODING_UTF8 : kwENCODING_LATIN1;
  }
  encoding = enc;
  // The check may have run to the end of the file, so the position goes back to the first
  // character of the text.
  tResetTextFilePointer(f, enc);
  return f;
}

FILE* tOpenTextFile(const std::wstring& path, int& encoding) { return tOpenTextFile(path, encoding, kwDEFAULT_ENCODING); }

void tCloseTextFile(FILE* f) {
  if (f) std::fclose(f);
}

bool tResetTextFilePointer(FILE* f, int encoding) {
  if (!f) return false;
  std::clearerr(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return false;
  // The mark is looked for again, as the encoding alone doesn't tell whether the file has one. The
  // last seek goes to 0, 2 or 3, and also clears the end-of-file mark that a file under three
  // bytes sets here.
  unsigned char b[3] = {0, 0, 0};
  size_t n = std::fread(b, 1, 3, f);
  return std::fseek(f, static_cast<long>(BomLength(b, n, Normalise(encoding))), SEEK_SET) == 0;
}

// Line ends are not converted: CR LF counts as two characters. The limit is in characters, not
// bytes, and out keeps what it held.
size_t tReadChars(FILE* f, int encoding, std::wstring& out, size_t maxChars) {
  if (!f) return 0;
  FileSource src(f);
  int enc = Normalise(encoding);
  size_t count = 0, used = 0;
  while (count < maxChars) {
    int32_t c = DecodeNext(src, enc, used);
    if (c < 0) break;
    out.push_back(static_cast<wchar_t>(c));
    ++count;
  }
  return count;
}

// The reader doesn't own the file; whoever opened it closes it, after the last read.
tcTextFileLineReader::tcTextFileLineReader(FILE* f, int encoding, int /*defaultEncoding*/)
    : m_pFile(f), m_nEncoding(Normalise(encoding)) {}

bool tcTextFileLineReader::ReadLineIntoStr(std::wstring& line) {
  line.clear();
  if (!m_pFile) {
    // Reported as the end, so that a loop testing IsEOF() stops when there is no file.
    m_bEOF = true;
    return false;
  }
  // A new source for each call loses nothing, since it holds only the FILE*.
  FileSource src(m_pFile);
  size_t used = 0;
  bool got = ReadLine(src, m_nEncoding, line, used);
  m_bEOF = !got;
  // A last line without a line end met the end of the file; that shows on
  // the next read, not on this one.
  if (got) std::clearerr(m_pFile);
  return got;
}

bool tcTextFileLineReader::ReadLineIntoStr(tcStrBufManager& buf) {
  // The whole line is read before it is cut, so the part that doesn't fit is gone and the next
  // call starts at the next line. This holds without a usable buffer too.
  std::wstring line;
  bool got = ReadLineIntoStr(line);
  if (!buf.szBuf || buf.nSize == 0) return got;
  // One place is kept for the terminating 0: with nSize 4, "abcdef" becomes "abc".
  size_t n = std::min(line.size(), buf.nSize - 1);
  std::wmemcpy(buf.szBuf, line.data(), n);
  buf.szBuf[n] = 0;
  return got;
}

// A size of 0 is raised to 1 so that the terminating 0 fits. When the allocation fails, nSize
// stays 0 beside the null szBuf.
tcStrBufManager::tcStrBufManager(size_t chars) : szBuf(new (std::nothrow) wchar_t[chars ? chars : 1]), nSize(0) {
  if (szBuf) {
    nSize = chars ? chars : 1;
    szBuf[0] = 0;
  }
}

tcStrBufManager::~tcStrBufManager() { delete[] szBuf; }

FILE* tOpenOwnFileForWriting(const std::wstring& path, bool append, int mode, bool* notAFile) {
  if (notAFile) *notAFile = false;
  if (path.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  // Not blocking while it is opened: a pipe at the name must not hold the
  // caller until someone reads it.
  const int fd = ::open(tToUTF8(path).c_str(),
                        O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (append ? O_APPEND : 0),
                        mode < 0 ? 0666 : mode);
  if (fd < 0) {
    // ELOOP comes from O_NOFOLLOW on a link, ENXIO from a pipe nobody reads, EISDIR from a folder.
    if (notAFile && (errno == ELOOP || errno == ENXIO || errno == EISDIR)) *notAFile = true;
    return nullptr;
  }
  // A pipe with a reader or a device opens without an error, so the type is checked as well. It is
  // asked of the descriptor, not the name, which could lead elsewhere by now.
  struct stat st{};
  const bool stated = ::fstat(fd, &st) == 0;
  if (!stated || !S_ISREG(st.st_mode)) {
    // The close may change errno, so the reason is kept across it.
    const int e = stated ? EINVAL : errno;
    ::close(fd);
    if (notAFile && stated) *notAFile = true;
    errno = e;
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  // The file is emptied only here, after the type check, which is why the open has no O_TRUNC. The
  // mode is set again because open applies the umask and ignores the mode for a file already
  // there.
  const bool ready = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
                     (append || ::ftruncate(fd, 0) == 0) && (mode < 0 || ::fchmod(fd, mode) == 0);
  FILE* f = ready ? ::fdopen(fd, append ? "ab" : "wb") : nullptr;
  if (!f) {
    // Until fdopen succeeds the descriptor belongs to this function and must be closed here;
    // afterwards the FILE* owns it.
    const int e = errno;
    ::close(fd);
    errno = e;
  }
  return f;
}

FILE* tCreateUTF8TextFile(const std::wstring& path, bool append, bool* notAFile) {
  return tOpenOwnFileForWriting(path, append, -1, notAFile);
}

FILE* tCreateTextFile(const std::wstring& path) { return tCreateUTF8TextFile(path, false); }

namespace {

// The bytes of a text kept in memory before they go to its file. Every
// write takes all its bytes or is marked failed (a growth that fails throws
// here, and stdio sets the stream's error on the short count): an
// open_memstream whose buffer cannot grow drops the rest of the text
// without setting its error, and a cut-short text would pass as whole.
struct tsTextInMemory {
  std::string bytes;
  bool failed = false;
};

// The write function behind the stream. It returns 0 to report an error, and catches exceptions
// because they must not pass through the C library's code that calls it.
ssize_t AppendToText(void* cookie, const char* data, size_t size) {
  auto* text = static_cast<tsTextInMemory*>(cookie);
  // After one failed write nothing more is taken, so the text can't go on past a gap.
  if (text->failed) return 0;
  try {
    text->bytes.append(data, size);
  } catch (const std::exception&) {  // bad_alloc, length_error
    text->failed = true;
    return 0;
  }
  return static_cast<ssize_t>(size);
}

}  // namespace

bool tMakeTextInMemory(const std::function<void(FILE*)>& fill, std::string& bytes, std::wstring& error) {
  bytes.clear();
  tsTextInMemory text;
  cookie_io_functions_t io = {};
  io.write = AppendToText;
  FILE* f = fopencookie(&text, "w", io);
  if (!f) {
    error = tFromUTF8(std::strerror(errno));
    return false;
  }
  bool filled = true;
  try {
    fill(f);
  } catch (const std::bad_alloc&) {  // what fill builds on its way
    filled = false;
  }
  // The stream's error has to be read before the close, which ends the stream.
  filled = filled && !std::ferror(f);
  // The close writes what stdio still buffers.
  const bool closed = std::fclose(f) == 0;
  // Tested after the close, because the last buffered bytes reach AppendToText only then and may
  // fail there.
  if (!filled || !closed || text.failed) {
    error = tCatalogueText("TEXT_NOT_MADE_IN_MEMORY");
    return false;
  }
  bytes.swap(text.bytes);
  return true;
}

bool tWriteTextFileAtomically(const std::wstring& path, const std::function<void(FILE*)>& fill, std::wstring& error,
                              std::wstring* notice) {
  if (notice) notice->clear();
  std::string bytes;
  // When the text can't be made, path has not been touched.
  if (!tMakeTextInMemory(fill, bytes, error)) return false;
  return tWriteFileAtomically(path, bytes.data(), bytes.size(), error, -1, nullptr, notice);
}

bool tLoadFileIntoString(const std::wstring& path, std::string& utf8) {
  int enc = kwENCODING_UTF8;
  FILE* f = tOpenTextFile(path, enc, kwENCODING_UTF8);
  if (!f) return false;
  tcTextFileLineReader reader(f, enc, kwDEFAULT_ENCODING);
  std::wstring line;
  // Gathered apart and appended to utf8 at the end.
  std::string text;
  bool have = reader.ReadLineIntoStr(line);
  while (have) {
    std::wstring next;
    bool more = reader.ReadLineIntoStr(next);
    // Reading one line ahead shows whether the current line is the last. "a\n\n" reads as "a" and
    // an empty last line, which is dropped, giving "a\n"; "a" without a line end gives "a\n" too.
    if (more || !line.empty()) {
      text += tToUTF8(line);
      text.push_back('\n');
    }
    line.swap(next);
    have = more;
  }
  tCloseTextFile(f);
  utf8 += text;
  return true;
}

// ---------------------------------------------------------------------------
// Stream line reader
// ---------------------------------------------------------------------------

class tcTextFileInputStream::Source {
 public:
  explicit Source(wxInputStream& in) : m_in(in) {}

  int Next() {
    if (m_pos == m_buf.size() && !Fill()) return -1;
    return m_buf[m_pos++];
  }
  void Back(size_t n) { m_pos -= std::min(n, m_pos); }
  // Peeks at the first bytes without taking them.
  size_t Peek(unsigned char* out, size_t n) {
    // A stream may give fewer bytes than asked for, so this goes on until n are there or the
    // stream ends.
    while (m_buf.size() - m_pos < n && Fill()) {
    }
    size_t have = std::min(n, m_buf.size() - m_pos);
    std::memcpy(out, m_buf.data() + m_pos, have);
    return have;
  }
  void Skip(size_t n) { m_pos += std::min(n, m_buf.size() - m_pos); }

 private:
  // Reads more bytes, keeping the last few already read so Back() works
  // across the refill.
  bool Fill() {
    if (m_eof) return false;
    // Eight bytes are more than the four Back() may ask for. With all 65536 bytes read, 65528 are
    // erased and m_pos becomes 8. Bytes not yet read are kept in any case.
    size_t keep = std::min<size_t>(m_pos, 8);
    m_buf.erase(m_buf.begin(), m_buf.begin() + (m_pos - keep));
    m_pos = keep;
    size_t old = m_buf.size();
    m_buf.resize(old + kChunk);
    m_in.Read(m_buf.data() + old, kChunk);
    size_t got = m_in.LastRead();
    // Cut to what really came, so that no filler bytes are decoded as text.
    m_buf.resize(old + got);
    if (got == 0) m_eof = true;
    return got > 0;
  }

  static constexpr size_t kChunk = 64 * 1024;
  wxInputStream& m_in;
  std::vector<unsigned char> m_buf;
  size_t m_pos = 0;
  bool m_eof = false;
};

tcTextFileInputStream::tcTextFileInputStream(wxInputStream& in, int encoding, int /*flag*/)
    : m_pSource(new Source(in)), m_nEncoding(Normalise(encoding)) {
  // The stream is read here already, and ahead in chunks later, so its own position says nothing
  // about the lines given out. A skipped mark is in no LastRead() count.
  unsigned char b[3];
  size_t n = m_pSource->Peek(b, 3);
  m_pSource->Skip(BomLength(b, n, m_nEncoding));
}

tcTextFileInputStream::~tcTextFileInputStream() { delete m_pSource; }

bool tcTextFileInputStream::GetLineW(std::wstring& line) {
  size_t used = 0;
  bool got = ReadLine(*m_pSource, m_nEncoding, line, used);
  // At the end used can still be 1, from an odd last byte in UTF-16, hence the explicit 0.
  m_nLastRead = got ? used : 0;
  return got;
}

bool tcTextFileInputStream::GetLine(wxString& line) {
  std::wstring w;
  bool got = GetLineW(w);
  line = wxString(w);
  return got;
}

// Lines are added after those already in the vector.
bool tReadTextFileLines(const std::wstring& path, std::vector<std::wstring>& lines) {
  int encoding = 0;
  FILE* f = tOpenTextFile(path, encoding);
  if (!f) return false;
  {
    tcTextFileLineReader reader(f, encoding);
    std::wstring line;
    while (reader.ReadLineIntoStr(line)) lines.push_back(line);
  }
  tCloseTextFile(f);
  return true;
}
