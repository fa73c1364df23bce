#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/FieldRights.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "fendcore/app/Progress.h"
#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/Crc32.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/PackedText.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/Threads.h"
#include "fendcore/dtd/DTDStream.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/io/InterchangeForm.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/styles/StylesStream.h"

const tGUID kGuidHalvorFile = tGUIDFromString(L"{3BF80A66-0B16-4A46-863F-57502EFE16F7}");
const wchar_t* const kHalvorFileWildcard = L"*.nomyra;*.zvdict";

namespace {

const uint8_t kMagic[8] = {'Z', 'V', 'D', 'I', 'C', 'T', '2', 0x1A};
constexpr int32_t kFormatVersion = 1;
constexpr int kMaxHalvorDepth = 512;
constexpr uint32_t kMaxHalvorCount = 1u << 26;

constexpr uint32_t Tag(const char (&t)[5]) {
  return (uint32_t)(uint8_t)t[0] | (uint32_t)(uint8_t)t[1] << 8 | (uint32_t)(uint8_t)t[2] << 16 |
         (uint32_t)(uint8_t)t[3] << 24;
}
constexpr uint32_t kTagHead = Tag("HEAD"), kTagDTD = Tag("DTD "), kTagStyles = Tag("STYL"),
                   kTagProps = Tag("PROP"), kTagBlocks = Tag("BLKS"), kTagSort = Tag("SORT"),
                   kTagUsers = Tag("USER"), kTagTree = Tag("TREE"), kTagEnd = Tag("END ");

// ---------------------------------------------------------------- CRC-32

// The file's checksum, the common CRC-32 (tCrc32). crc carries the CRC of
// the bytes before these, so bytes can be checked a piece at a time.
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) { return tCrc32(p, n, crc); }

// ---------------------------------------------------------------- bytes

// Writes a file's windows on a thread of its own, in the order they were
// handed over, and keeps the file's checksums, while the caller goes on
// filling the next window: the kernel's copy of the bytes into the page
// cache and the checksum no longer hold up the encoding. The written parts
// are made durable behind the writing (tcSyncBehind), so that the sync at
// the end of the save waits for the last of them, not for the whole file;
// the sync itself stays the atomic write's.
//
// A chunk's length is known only at its end. The writer fills it in within
// the window when the chunk ends in the window it began in; for one that
// goes on past its window it is written into the file at its place (pwrite)
// once every byte before it is out, and the chunk's checksum is made from
// the checksum before its length, the length and the checksum of its bytes
// (tCrc32Combine).
class tcFileSink {
 public:
  static constexpr size_t kWindow = 1 << 20;
  static constexpr int kWindows = 4;  // with the caller's
  // The slots of the tree's encoding on two threads (tcTreeEncoder), also
  // windows of kWindow bytes.
  static constexpr int kEncodeSlots = 4;

  explicit tcFileSink(int fd) : m_nFd(fd) {
    for (int i = 0; i < kWindows - 1; ++i) m_Free.push_back(TakeWindow());
  }
  tcFileSink(const tcFileSink&) = delete;
  tcFileSink& operator=(const tcFileSink&) = delete;
  ~tcFileSink() {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_bStop = true;
    }
    m_Work.notify_all();
    if (m_Thread.joinable()) m_Thread.join();
    for (std::vector<uint8_t>& w : m_Free) GiveWindow(std::move(w));
  }

  // A window of kWindow bytes: one an earlier save gave back, else a new
  // one.
  static std::vector<uint8_t> TakeWindow() {
    std::vector<uint8_t> w;
    {
      std::lock_guard<std::mutex> lock(KeptMutex());
      std::vector<std::vector<uint8_t>>& kept = Kept();
      if (!kept.empty()) {
        w.swap(kept.back());
        kept.pop_back();
      }
    }
    if (w.size() != kWindow) w.resize(kWindow);
    return w;
  }
  // Keeps a window for the next save: a save's windows are the process's
  // few megabytes whose pages are already there. New ones are fresh pages
  // the kernel zeroes on their first write, one fault a page: for a file
  // of 12 MiB about a tenth of its save on a busy machine, every save,
  // since the heap hands the freed megabytes back to the system. A window
  // grown for a long value goes, and so do windows beyond a save's.
  static void GiveWindow(std::vector<uint8_t>&& w) {
    if (w.size() != kWindow || w.capacity() > kWindow) return;
    std::lock_guard<std::mutex> lock(KeptMutex());
    std::vector<std::vector<uint8_t>>& kept = Kept();
    if (kept.size() < (size_t)(kWindows + kEncodeSlots)) kept.push_back(std::move(w));
  }

  // Hands over the first n bytes of window and gives back an empty window
  // of kWindow bytes in its place. inChunk: the bytes belong to the open
  // chunk.
  void Write(std::vector<uint8_t>& window, size_t n, bool inChunk) { Write(window, n, inChunk, kNoChunkOpens); }
  // The same for a window in which a chunk begins and goes on past it: its
  // first at bytes are outside the chunk, then the chunk's length to come
  // (eight zero bytes for now, outside the checksums), then the chunk's.
  void WriteOpeningChunk(std::vector<uint8_t>& window, size_t n, size_t at) {
    Write(window, n, false, at);
  }
  // The open chunk ends; its length goes at offset at.
  void EndChunk(uint64_t at) { Post(tsOp::ChunkEnd, at); }
  // Waits until everything handed over is written.
  void Drain() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Done.wait(lock, [&] { return m_Ops.empty() && !m_bBusy; });
  }
  // The CRC-32 of the file's bytes outside the open chunk (drained).
  uint32_t Crc() {
    Drain();
    return m_nCrc;
  }
  // False when a write failed (drained); Errno() tells why. The file's
  // syncs behind the writing are over, with the last of their errors: the
  // file is done with but for the atomic write's own sync.
  bool ok() {
    Drain();
    int err = 0;
    if (!m_Behind.Finish(err) && !m_bFailed) {
      m_nErrno = err;
      m_bFailed = true;
    }
    return !m_bFailed;
  }
  int Errno() const { return m_nErrno; }

 private:
  // The windows kept between saves, and their lock: the process's, since
  // saves of several documents (and their backups) share them.
  static std::vector<std::vector<uint8_t>>& Kept() {
    static std::vector<std::vector<uint8_t>> kept;
    return kept;
  }
  static std::mutex& KeptMutex() {
    static std::mutex mutex;
    return mutex;
  }
  struct tsOp {
    enum { Data, ChunkEnd } kind;
    bool bInChunk = false;
    size_t nSize = 0;
    // Data: where a chunk's length place begins in the bytes (kNoChunkOpens:
    // none); ChunkEnd: the file offset of the length.
    uint64_t nAt = 0;
    std::vector<uint8_t> bytes;
  };
  static constexpr uint64_t kNoChunkOpens = ~uint64_t(0);
  void Write(std::vector<uint8_t>& window, size_t n, bool inChunk, uint64_t opensAt) {
    tsOp op;
    op.kind = tsOp::Data;
    op.bInChunk = inChunk;
    op.nSize = n;
    op.nAt = opensAt;
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (!m_Thread.joinable()) m_Thread = std::thread([this] { Run(); });
    m_Done.wait(lock, [&] { return !m_Free.empty(); });
    op.bytes.swap(window);
    window.swap(m_Free.back());
    m_Free.pop_back();
    m_Ops.push_back(std::move(op));
    lock.unlock();
    m_Work.notify_one();
  }
  void Post(decltype(tsOp::kind) kind, uint64_t at) {
    tsOp op;
    op.kind = kind;
    op.nAt = at;
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      if (!m_Thread.joinable()) m_Thread = std::thread([this] { Run(); });
      m_Ops.push_back(std::move(op));
    }
    m_Work.notify_one();
  }
  void Run() {
    // Woken for every window: on a busy machine it runs at once rather
    // than after another task's slice, or the encoding waits for windows.
    const tcShortWakeSlice slice;
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
      m_Work.wait(lock, [&] { return m_bStop || !m_Ops.empty(); });
      if (m_Ops.empty()) return;  // stopped with nothing left
      tsOp op = std::move(m_Ops.front());
      m_Ops.pop_front();
      m_bBusy = true;
      lock.unlock();
      Do(op);
      lock.lock();
      m_bBusy = false;
      if (op.kind == tsOp::Data) m_Free.push_back(std::move(op.bytes));
      m_Done.notify_all();
    }
  }
  void Do(tsOp& op) {
    switch (op.kind) {
      case tsOp::Data:
        if (op.nAt != kNoChunkOpens) {
          // The bytes before the chunk's length place, then its bytes so
          // far, in one write with the zeros between them.
          const size_t at = (size_t)op.nAt;
          m_nCrc = Crc32(op.bytes.data(), at, m_nCrc);
          m_nChunkCrc = Crc32(op.bytes.data() + at + 8, op.nSize - at - 8, 0);
          m_nChunkLen = op.nSize - at - 8;
        } else if (op.bInChunk) {
          m_nChunkCrc = Crc32(op.bytes.data(), op.nSize, m_nChunkCrc);
          m_nChunkLen += op.nSize;
        } else {
          m_nCrc = Crc32(op.bytes.data(), op.nSize, m_nCrc);
        }
        Put(op.bytes.data(), op.nSize);
        break;
      case tsOp::ChunkEnd: {
        uint8_t len[8];
        for (int i = 0; i < 8; ++i) len[i] = (uint8_t)(m_nChunkLen >> (8 * i));
        if (!m_bFailed && pwrite(m_nFd, len, sizeof len, (off_t)op.nAt) != (ssize_t)sizeof len) Failed();
        m_nCrc = tCrc32Combine(Crc32(len, sizeof len, m_nCrc), m_nChunkCrc, m_nChunkLen);
        break;
      }
    }
  }
  void Put(const uint8_t* p, size_t n) {
    if (m_bFailed) return;
    if (!tWriteAllToFd(m_nFd, p, n)) return Failed();
    m_nWritten += n;
    m_Behind.Written(m_nWritten);
  }
  void Failed() {
    if (!m_bFailed) m_nErrno = errno ? errno : EIO;
    m_bFailed = true;
  }

  const int m_nFd;
  std::mutex m_Mutex;
  std::condition_variable m_Work;  // an op came, or stop
  std::condition_variable m_Done;  // an op is done
  std::deque<tsOp> m_Ops;
  std::vector<std::vector<uint8_t>> m_Free;
  bool m_bBusy = false;
  bool m_bStop = false;
  std::thread m_Thread;
  // The writing thread's own (read by others once drained):
  uint32_t m_nCrc = 0;       // of the file's bytes before the open chunk
  uint32_t m_nChunkCrc = 0;  // of the open chunk's bytes written so far
  uint64_t m_nChunkLen = 0;
  uint64_t m_nWritten = 0;
  tcSyncBehind m_Behind{m_nFd};
  bool m_bFailed = false;
  int m_nErrno = 0;
};

// Little-endian integers; texts as an Int32 character count followed by
// each code point as a base-128 varint (one byte below 0x80), so every
// 32-bit character value survives (list values hold item IDs as characters).
//
// The writer writes through a pointer into the output's room, which it
// enlarges a megabyte or more at a time (Room); Finish cuts the output to
// what was written. Every write asks for its room first, a text once for
// all of its characters.
//
// Writing to a file (through a tcFileSink), the buffer is a window of about
// a megabyte that is handed to the sink whenever it is full, so a large
// document needs no buffer of its file's size.
class tcWriter {
 public:
  explicit tcWriter(std::vector<uint8_t>& out) : m_b(out) {
    m_b.clear();
    m_p = m_end = m_b.data();
  }
  // Writes into buf from its start, its size the room to begin with (a
  // buffer used again keeps its pages); the bytes written are the first
  // Pos(), and the rest of buf is left as it was.
  enum teReuse { kReuse };
  tcWriter(std::vector<uint8_t>& buf, teReuse) : m_b(buf) {
    m_p = m_b.data();
    m_end = m_p + m_b.size();
  }
  tcWriter(std::vector<uint8_t>& window, tcFileSink& sink) : m_b(window), m_pSink(&sink) {
    if (m_b.size() < tcFileSink::kWindow) m_b.resize(tcFileSink::kWindow);
    m_p = m_b.data();
    m_end = m_p + m_b.size();
  }
  size_t Pos() const { return (size_t)(m_p - m_b.data()); }
  // The output holds exactly the bytes written (to a file: they are
  // written out).
  void Finish() {
    if (m_pSink) {
      Flush();
      m_pSink->Drain();
    } else {
      m_b.resize(Pos());
    }
  }
  // The CRC-32 of all the bytes so far (outside a chunk).
  uint32_t Crc() {
    if (!m_pSink) return Crc32(m_b.data(), Pos());
    Flush();
    return m_pSink->Crc();
  }
  // A chunk: its tag, then its length once its bytes are written. A chunk
  // that ends in the window it began in has its length filled in there,
  // as in memory, so the parts before the tree go to the file in one
  // window; one that goes on past its window has it written into its
  // place by the sink at its end.
  void BeginChunk(uint32_t tag) {
    U32(tag);
    Room(8);  // the length's place in this window, not across two
    m_nChunkAt = Pos();
    I64(0);
    m_bChunkInWindow = m_pSink != nullptr;
  }
  void EndChunk() {
    if (!m_pSink || m_bChunkInWindow) {
      PutLE64(m_b.data() + m_nChunkAt, Pos() - m_nChunkAt - 8);
      m_bChunkInWindow = false;
      return;
    }
    Flush();
    m_bInChunk = false;
    m_pSink->EndChunk(m_nChunkAt);
  }
  // The values of a tree's walk are written inline: a call each cost more
  // than the writing.
  [[gnu::always_inline]] void Room(size_t n) {
    if (__builtin_expect((size_t)(m_end - m_p) < n, 0)) Grow(n);
  }
  [[gnu::always_inline]] void U8(uint8_t v) {
    Room(1);
    *m_p++ = v;
  }
  [[gnu::always_inline]] void I32(int32_t v) { U32((uint32_t)v); }
  [[gnu::always_inline]] void U32(uint32_t v) {
    Room(4);
    Put32(m_p, v);
    m_p += 4;
  }
  void I64(int64_t v) {
    U32((uint32_t)(uint64_t)v);
    U32((uint32_t)((uint64_t)v >> 32));
  }
  // A wide text: its count, then its characters, runs of ASCII four at a
  // time (a character below 0x80 is its own varint).
  void Str(const std::wstring& s) {
    static_assert(sizeof(wchar_t) == 4, "a wide character is a 32-bit code");
    Room(4 + 5 * s.size());
    Put32(m_p, (uint32_t)s.size());
    uint8_t* out = m_p + 4;
    const wchar_t* p = s.data();
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
      if (i + 4 <= n) {
        uint64_t a, b;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, p + i + 2, 8);
        if (!((a | b) & 0xFFFFFF80FFFFFF80ull)) {
          out[0] = (uint8_t)a;
          out[1] = (uint8_t)(a >> 32);
          out[2] = (uint8_t)b;
          out[3] = (uint8_t)(b >> 32);
          out += 4;
          i += 4;
          continue;
        }
      }
      uint32_t c = (uint32_t)p[i++];
      while (c >= 0x80) {
        *out++ = (uint8_t)(c | 0x80);
        c >>= 7;
      }
      *out++ = (uint8_t)c;
    }
    m_p = out;
  }
  // The same from a text in the model's packed form (tPackText): runs of
  // ASCII are copied as they are (a character below 0x80 is its own
  // varint), eight bytes at a time where they last, and the count is filled
  // in after the characters. The output goes through a pointer of its own,
  // which the bytes written cannot change.
  void Packed(std::string_view s) {
    // A packed character takes at least one byte, its varint at most five.
    Room(4 + 5 * s.size());
    m_p = PackedAt(m_p, s);
  }
  // A node's record's first values: its class and ID, and for an element
  // node its element type's ID and its count of attribute values.
  // (Each through a pointer of its own, as Packed.)
  [[gnu::always_inline]] void Head(int c, uint32_t id) {
    Room(5);
    uint8_t* const out = m_p;
    out[0] = (uint8_t)c;
    Put32(out + 1, id);
    m_p = out + 5;
  }
  [[gnu::always_inline]] void ElementHead(int c, uint32_t id, uint32_t elementID, uint32_t values) {
    Room(13);
    uint8_t* const out = m_p;
    out[0] = (uint8_t)c;
    Put32(out + 1, id);
    Put32(out + 5, elementID);
    Put32(out + 9, values);
    m_p = out + 13;
  }
  // An attribute value: its attribute's ID, then its text as Packed writes
  // it, with one ask for room.
  // A value held inside its holder (most: a language's code, a short
  // term) whose characters are all ASCII is copied by words, without a
  // loop.
  [[gnu::always_inline]] void Value(uint32_t id, const tcPackedValue& v) {
    const std::string_view s = v.view();
    // Room for a short value's whole words past its bytes, too.
    Room(8 + 5 * s.size() + tcPackedValue::kInline);
    uint8_t* const out = m_p;
    Put32(out, id);
    uint8_t* end = nullptr;
    if (!v.IsInside() || !(end = InsideAsciiAt(out + 4, s))) end = PackedAt(out + 4, s);
    m_p = end;
  }
  // n bytes to be filled in by the caller.
  uint8_t* Take(size_t n) {
    Room(n);
    uint8_t* at = m_p;
    m_p += n;
    return at;
  }
  void Bytes(const void* p, size_t n) {
    if (!n) return;
    Room(n);
    std::memcpy(m_p, p, n);
    m_p += n;
  }
  // The same, written to a file a window at a time: a long run of bytes
  // fills the windows it needs instead of growing one.
  void Append(const uint8_t* p, size_t n) {
    if (!m_pSink) return Bytes(p, n);
    while (n) {
      if (m_p == m_end) Flush();
      const size_t k = std::min(n, (size_t)(m_end - m_p));
      std::memcpy(m_p, p, k);
      m_p += k;
      p += k;
      n -= k;
    }
  }
  bool ToFile() const { return m_pSink != nullptr; }

 private:
  // The count and characters of a packed text from out, which has room
  // for them (4 + 5 * s.size() bytes); where they end.
  [[gnu::always_inline]] static uint8_t* PackedAt(uint8_t* out, std::string_view s) {
    uint8_t* const count = out;
    out += 4;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    uint32_t chars = 0;
    size_t i = 0;
    for (;;) {
      while (i + 8 <= n) {
        uint64_t v;
        std::memcpy(&v, p + i, 8);
        if (v & 0x8080808080808080ull) break;
        std::memcpy(out, &v, 8);
        out += 8;
        i += 8;
        chars += 8;
      }
      while (i < n && p[i] < 0x80) {
        *out++ = p[i++];
        ++chars;
      }
      if (i == n) break;
      // A character of two or three packed bytes (most of the scripts
      // after Latin) unpacked here, as tUnpackOne does; longer ones by it.
      const unsigned char lead = p[i];
      uint32_t c;
      if (lead < 0xE0 && i + 1 < n) {
        c = (uint32_t)(lead & 0x1F) << 6 | (p[i + 1] & 0x3F);
        i += 2;
      } else if (lead >= 0xE0 && lead < 0xF0 && i + 2 < n) {
        c = (uint32_t)(lead & 0x0F) << 12 | (uint32_t)(p[i + 1] & 0x3F) << 6 | (p[i + 2] & 0x3F);
        i += 3;
      } else {
        const tsUnpacked u = UnpackOther(p + i, n - i);
        c = u.c;
        i += u.bytes;
      }
      while (c >= 0x80) {
        *out++ = (uint8_t)(c | 0x80);
        c >>= 7;
      }
      *out++ = (uint8_t)c;
      ++chars;
    }
    Put32(count, chars);
    return out;
  }
  // The count and bytes of a text of tcPackedValue::kInline bytes or fewer,
  // all of which may be read from s.data() on, when its characters are all
  // ASCII (each its own varint); null, nothing written, when not. out has
  // room for the count and the kInline bytes.
  [[gnu::always_inline]] static uint8_t* InsideAsciiAt(uint8_t* out, std::string_view s) {
    static_assert(tcPackedValue::kInline == 11, "two words, bytes 0-7 and 3-10, cover a value held inside");
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const size_t n = s.size();
    const auto low = [](size_t bytes) { return bytes >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * bytes)) - 1; };
    uint64_t a, b;
    std::memcpy(&a, s.data(), 8);
    std::memcpy(&b, s.data() + 3, 8);
    const uint64_t other = n <= 8 ? a & kHigh & low(n) : (a & kHigh) | (b & kHigh & low(n - 3));
    if (other) return nullptr;
    Put32(out, (uint32_t)n);
    std::memcpy(out + 4, &a, 8);
    std::memcpy(out + 7, &b, 8);
    return out + 4 + n;
  }
  // A character of four or more packed bytes, or one cut off (never made),
  // as tUnpackOne reads it: out of the way of the texts' loop, which then
  // keeps its character in a register.
  struct tsUnpacked {
    uint32_t c, bytes;
  };
  [[gnu::noinline]] static tsUnpacked UnpackOther(const unsigned char* p, size_t n) {
    uint32_t c = 0;
    const size_t bytes = tUnpackOne(reinterpret_cast<const char*>(p), n, c);
    return {c, (uint32_t)bytes};
  }
  // A 32-bit value in the file's order (little-endian, as this machine's)
  // in one store: written a byte at a time, the compiler merged the bytes of
  // a record's values in registers, a dozen instructions a value.
  static void Put32(uint8_t* at, uint32_t v) {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the file's integers are this machine's");
    std::memcpy(at, &v, 4);
  }
  [[gnu::noinline]] void Grow(size_t n) {
    if (m_pSink) {
      Flush();
      if ((size_t)(m_end - m_p) >= n) return;
    }
    const size_t pos = Pos();
    m_b.resize(m_b.size() + std::max(n, tcFileSink::kWindow));
    m_p = m_b.data() + pos;
    m_end = m_b.data() + m_b.size();
  }
  static void PutLE64(uint8_t* at, uint64_t v) {
    for (int i = 0; i < 8; ++i) at[i] = (uint8_t)(v >> (8 * i));
  }
  // Hands the window to the sink and goes on in an empty one.
  void Flush() {
    const size_t n = Pos();
    if (!n) return;
    if (m_bChunkInWindow) {
      // The chunk begun in this window goes on past it: from here on the
      // sink counts its bytes, and writes its length at its end.
      m_bChunkInWindow = false;
      m_bInChunk = true;
      const size_t at = m_nChunkAt;
      m_nChunkAt = m_nOffset + at;
      m_pSink->WriteOpeningChunk(m_b, n, at);
    } else {
      m_pSink->Write(m_b, n, m_bInChunk);
    }
    m_nOffset += n;
    m_p = m_b.data();
    m_end = m_p + m_b.size();
  }
  std::vector<uint8_t>& m_b;  // written up to m_p, room up to m_end
  uint8_t* m_p;
  uint8_t* m_end;
  size_t m_nChunkAt = 0;  // where the open chunk's length goes (in m_b, or the file)
  bool m_bChunkInWindow = false;  // writing to a file, the open chunk began in m_b
  tcFileSink* m_pSink = nullptr;
  uint64_t m_nOffset = 0;  // of the window's start in the file
  bool m_bInChunk = false;
};

// A part of a file read piece by piece: its bytes not yet read, through one
// window that each piece uses again (so a large part costs no memory of its
// size), each piece added to the running checksum as it comes.
struct tsFilePart {
  int fd = -1;
  uint64_t left = 0;                  // bytes of the part still in the file
  uint32_t* crc = nullptr;            // the CRC-32 of the bytes read so far
  std::vector<uint8_t>* window = nullptr;
  bool readError = false;             // the file could not be read (or was cut short meanwhile)
  static constexpr size_t kPiece = 1 << 20;
};

class tcHalvorReader {
 public:
  tcHalvorReader(const uint8_t* p, size_t n) : m_p(p), m_end(p + n) {}
  explicit tcHalvorReader(tsFilePart& part) : m_p(nullptr), m_end(nullptr), m_pPart(&part) {}
  bool ok = true;
  size_t Left() const { return ok ? (size_t)(m_end - m_p) + (m_pPart ? (size_t)m_pPart->left : 0) : 0; }
  bool AtEnd() const { return m_p == m_end && (!m_pPart || m_pPart->left == 0); }
  uint8_t U8() {
    if (!Need(1)) return 0;
    return *m_p++;
  }
  uint32_t U32() {
    if (!Need(4)) return 0;
    uint32_t v = (uint32_t)m_p[0] | (uint32_t)m_p[1] << 8 | (uint32_t)m_p[2] << 16 | (uint32_t)m_p[3] << 24;
    m_p += 4;
    return v;
  }
  int32_t I32() { return (int32_t)U32(); }
  int64_t I64() {
    uint64_t lo = U32();
    uint64_t hi = U32();
    return (int64_t)(lo | hi << 32);
  }
  // A count that the bytes left can hold (each item takes at least minBytes).
  uint32_t Count(size_t minBytes = 1) {
    int32_t n = I32();
    if (!ok || n < 0 || (uint32_t)n > kMaxHalvorCount || (size_t)n * minBytes > Left()) return Fail();
    return (uint32_t)n;
  }
  // One character of a text: a varint of up to five bytes.
  bool Char(uint32_t& c) {
    c = 0;
    for (int shift = 0;; shift += 7) {
      if ((m_p == m_end && !More(1)) || shift > 28) {
        Fail();
        return false;
      }
      const uint8_t x = *m_p++;
      c |= (uint32_t)(x & 0x7F) << shift;
      if (!(x & 0x80)) return true;
    }
  }
  std::wstring Str() {
    std::wstring s;
    uint32_t n = Count(1);
    if (!ok) return s;
    s.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      uint32_t c = 0;
      if (!Char(c)) return std::wstring();
      s[i] = (wchar_t)c;
    }
    return s;
  }
  // A text read straight into the model's packed form (tPackText), in a
  // buffer of the reader's that the next text reuses.
  std::string_view Packed() {
    std::string& s = m_Packed;
    s.clear();
    uint32_t n = Count(1);
    if (!ok) return s;
    s.reserve(n);
    for (uint32_t i = 0; i < n;) {
      // A run of ASCII characters (each its own varint and its own packed
      // byte) goes in as it is, as far as the bytes at hand go.
      const uint8_t* q = m_p;
      const uint8_t* const limit = m_p + std::min((size_t)(n - i), (size_t)(m_end - m_p));
      while (q < limit && *q < 0x80) ++q;
      if (q != m_p) {
        s.append((const char*)m_p, (size_t)(q - m_p));
        i += (uint32_t)(q - m_p);
        m_p = q;
        if (i == n) break;
      }
      uint32_t c = 0;
      if (!Char(c)) return std::string_view();
      if (c < 0x80) {
        s.push_back((char)c);
      } else {
        const wchar_t wc = (wchar_t)c;
        tPackTextAppend(s, &wc, 1);
      }
      ++i;
    }
    return s;
  }
  const uint8_t* Bytes(size_t n) {
    if (!Need(n)) return nullptr;
    const uint8_t* p = m_p;
    m_p += n;
    return p;
  }
  uint32_t Fail() {
    ok = false;
    m_p = m_end;
    return 0;
  }

 private:
  bool Need(size_t n) {
    if (!ok || ((size_t)(m_end - m_p) < n && !More(n))) {
      Fail();
      return false;
    }
    return true;
  }
  // Reading a file part: at least n bytes at hand, the rest of the window
  // filled. False when the part has fewer left or the file fails.
  bool More(size_t n) {
    if (!m_pPart || !ok) return false;
    tsFilePart& part = *m_pPart;
    const size_t have = (size_t)(m_end - m_p);
    if (n > have + part.left) return false;
    const size_t want = std::max(n, (size_t)std::min<uint64_t>(tsFilePart::kPiece, have + part.left));
    std::vector<uint8_t>& w = *part.window;
    if (w.size() < want) {
      std::vector<uint8_t> bigger(want);
      if (have) std::memcpy(bigger.data(), m_p, have);
      w.swap(bigger);
    } else if (have) {
      std::memmove(w.data(), m_p, have);
    }
    size_t filled = have;
    while (filled < want) {
      const ssize_t got = read(part.fd, w.data() + filled, want - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        part.readError = true;
        return false;
      }
      *part.crc = Crc32(w.data() + filled, (size_t)got, *part.crc);
      filled += (size_t)got;
      part.left -= (uint64_t)got;
    }
    m_p = w.data();
    m_end = m_p + filled;
    return true;
  }
  const uint8_t* m_p;
  const uint8_t* m_end;
  tsFilePart* m_pPart = nullptr;
  std::string m_Packed;  // the last text read by Packed
};

template <class F>
void Chunk(tcWriter& w, uint32_t tag, F body) {
  w.BeginChunk(tag);
  body();
  w.EndChunk();
}

// ---------------------------------------------------------------- structure

void WriteDesc(tcWriter& w, const tcAttributeDesc& d) {
  w.U32(d.element_id);
  w.U32(d.attr_id);
}
tcAttributeDesc ReadDesc(tcHalvorReader& r) {
  tcAttributeDesc d;
  d.element_id = r.U32();
  d.attr_id = r.U32();
  return d;
}
void WriteDescs(tcWriter& w, const std::vector<tcAttributeDesc>& v) {
  w.I32((int32_t)v.size());
  for (const auto& d : v) WriteDesc(w, d);
}
std::vector<tcAttributeDesc> ReadDescs(tcHalvorReader& r) {
  std::vector<tcAttributeDesc> v(r.Count(8));
  for (auto& d : v) d = ReadDesc(r);
  return v;
}

// ---------------------------------------------------------------- tree

// What a node's record takes from its element type, found once per type
// for a whole save rather than for every node: the class of the type's
// nodes and its ID, by the type's number (tcNode::GetElementNumber), for
// every type of the document's structure. A node of a type outside it (or
// of none) has them looked up from the node itself. Read-only once made,
// so the helper of tcTreeEncoder shares it.
class tcElementRecords {
 public:
  explicit tcElementRecords(const tcDocument& doc) {
    const tcDTD& dtd = *doc.GetDTD();
    const int n = dtd.GetNumElements();
    uint32_t top = 0;
    for (int i = 0; i < n; ++i) top = std::max(top, dtd.GetElement(i)->GetNumber());
    m_aTypes.assign((size_t)top + 1, 0);
    for (int i = 0; i < n; ++i) {
      const tcElement* e = dtd.GetElement(i);
      m_aTypes[e->GetNumber()] = Pack(e->GetClass(), e->GetID());
    }
  }
  // The class of n (as tcNode::GetClassType) and its element type's ID (0
  // for none), for an element node.
  [[gnu::always_inline]] void Of(const tcNode* n, int kindClass, int& c, uint32_t& id) const {
    const uint32_t number = n->GetElementNumber();
    const uint64_t t = number < m_aTypes.size() ? m_aTypes[number] : 0;
    if (__builtin_expect(t != 0, 1)) {
      c = kindClass >= 0 ? kindClass : (int)(uint8_t)(t >> 1);
      id = (uint32_t)(t >> 32);
      return;
    }
    c = n->GetClassType();
    id = n->GetElementTypeID();
  }

 private:
  // 1 (a type of the structure), its class in bits 1-8, its ID in the top
  // half; 0 for a number of no type of the structure.
  static uint64_t Pack(int c, uint32_t id) { return 1 | (uint64_t)(uint8_t)c << 1 | (uint64_t)id << 32; }
  std::vector<uint64_t> m_aTypes;
};

// What every record of a save's tree is written with.
struct tsTreeWrite {
  const tcDocument& doc;
  // The fields whose values are not written (the node reads as without
  // them); may be null.
  const tNodeFieldFilter* leaveOut;
  tcElementRecords types;
  tsTreeWrite(const tcDocument& d, const tNodeFieldFilter* l) : doc(d), leaveOut(l), types(d) {}
};

// The values of an element node's record whose fields are not all to be
// written (a copy that leaves some out): their count, then those kept.
// An entry's headword kept as a term the reader may not see goes as he
// may see it (tHeadwordForReader), or not at all.
[[gnu::noinline]] void WriteKeptValues(tcWriter& w, const tcNode* n, const tcAttrValueList& attrs, uint32_t elementID,
                                       const tNodeFieldFilter& leaveOut) {
  bool stands = true;
  std::wstring shown;
  if (n->IsKindOfClass(NODE_ENTRY) && !leaveOut(elementID, kHeadwordAttributeID))
    shown = tHeadwordForReader(
        static_cast<const tcEntry*>(n),
        [&leaveOut](const tcElement* e, const tcAttribute* a) { return leaveOut(e->GetID(), a->GetID()); }, &stands);
  const auto kept = [&](const tsAttrValue& v) {
    return !leaveOut(elementID, v.id) && (stands || v.id != kHeadwordAttributeID || !shown.empty());
  };
  w.U32((uint32_t)std::count_if(attrs.begin(), attrs.end(), kept));
  for (const tsAttrValue& v : attrs) {
    if (!kept(v)) continue;
    if (!stands && v.id == kHeadwordAttributeID)
      w.Value(v.id, tcPackedValue(tPackText(shown)));
    else
      w.Value(v.id, v.packed);
  }
}

// What the record of a node of class c holds after its values: a
// references node's references, a section's settings, the dictionary's
// sound path; nothing for the others.
[[gnu::noinline]] void WriteClassPart(tcWriter& w, const tcNode* n, int c, const tsTreeWrite& t) {
  if (c == NODE_REFERENCES) {
    const auto& refs = static_cast<const tcReferences*>(n)->GetRefs();
    w.I32((int32_t)refs.size());
    for (const tcRef& r : refs) {
      w.U32(r.idEntry);
      w.U32(r.idRefType);
      w.I32((int32_t)r.aidSenses.size());
      for (uint32_t s : r.aidSenses) w.U32(s);
    }
  } else if (c == NODE_SECTION) {
    const tcLanguage* s = static_cast<const tcLanguage*>(n);
    w.I32(t.doc.GetSortMethodIndex(s->GetSectionSortMethod()));
    w.Str(s->GetClickScript());
    w.Str(s->GetSearchScript());
    WriteDescs(w, s->m_aTEFields);
    WriteDesc(w, s->m_FreqDesc);
    WriteDescs(w, s->m_aSenseDesc);
    WriteDescs(w, s->m_aDisplayTermDesc);
    WriteDescs(w, s->m_aNotesDesc);
    w.I32((int32_t)s->m_aRefMarkers.size());
    for (const std::wstring& m : s->m_aRefMarkers) w.Str(m);
  } else if (c == NODE_DICTIONARY) {
    w.Str(static_cast<const tcDictionary*>(n)->GetDocumentSoundPath());
  }
}
constexpr uint32_t kClassesWithPart = 1u << NODE_REFERENCES | 1u << NODE_SECTION | 1u << NODE_DICTIONARY;

// A node's record up to and including the count of its children (a text's,
// CDATA's or error node's whole record). -1 when the tree is nested deeper
// than a reader accepts, 0 for a record without children, 1 for an element
// node, whose children come next: kids is then set to its child list.
// Inlined into the walk, with what few nodes need out of its way: one call
// a node.
[[gnu::always_inline]] inline int WriteNodeHead(tcWriter& w, const tcNode* n, const tsTreeWrite& t, int depth,
                                                const tcChildList*& kids) {
  if (depth > kMaxHalvorDepth) return -1;
  const int kindClass = n->GetKindClass();
  if (kindClass == NODE_TEXTNODE || kindClass == NODE_CDATA) {
    w.Head(kindClass, n->GetID());
    w.Packed(static_cast<const tcText*>(n)->GetPackedText());
    return 0;
  }
  if (__builtin_expect(kindClass == NODE_ERROR, 0)) {
    w.Head(kindClass, n->GetID());
    w.I32(static_cast<const tcErrorNode*>(n)->GetErrorType());
    // A copy without some fields goes without the markup under them, which
    // may hold what they hide.
    w.Packed(t.leaveOut && tErrorTextHiddenBy(n, *t.leaveOut) ? std::string_view()
                                                              : static_cast<const tcText*>(n)->GetPackedText());
    return 0;
  }
  int c;
  uint32_t elementID;
  t.types.Of(n, kindClass, c, elementID);
  const tcAttrValueList& attrs = n->GetAttributeValues();
  if (__builtin_expect(!t.leaveOut, 1)) {
    w.ElementHead(c, n->GetID(), elementID, (uint32_t)attrs.size());
    for (const tsAttrValue& v : attrs) w.Value(v.id, v.packed);
  } else {
    w.Head(c, n->GetID());
    w.U32(elementID);
    WriteKeptValues(w, n, attrs, elementID, *t.leaveOut);
  }
  if (__builtin_expect(((kClassesWithPart >> (c & 31)) & 1) != 0, 0)) WriteClassPart(w, n, c, t);
  kids = &n->GetChildren();
  w.U32((uint32_t)kids->size());
  return 1;
}

// A child of the dictionary or of a section as the walk meets it: an
// edited entry is noted; a section is given back, for its children to be
// noted in turn.
tsEditedEntries* NoteEdited(const tcNode* c, tsEditedEntries* edited) {
  if (!edited) return nullptr;
  if (c->IsKindOfClass(NODE_ENTRY)) {
    const tcEntry* e = static_cast<const tcEntry*>(c);
    if (e->IsNew())
      edited->added.push_back(e);
    else if (e->HasChanged())
      edited->changed.push_back(e);
    return nullptr;
  }
  return c->IsClass(NODE_SECTION) ? edited : nullptr;
}

// False when the tree is nested deeper than a reader accepts. edited, when
// given, notes the edited entries among n's children (n being the
// dictionary or a section), in the order of the tree.
bool WriteNode(tcWriter& w, const tcNode* n, const tsTreeWrite& t, int depth, tsEditedEntries* edited = nullptr) {
  const tcChildList* kids = nullptr;
  const int head = WriteNodeHead(w, n, t, depth, kids);
  if (head <= 0) return head == 0;
  for (const tcNode* child : *kids)
    if (!WriteNode(w, child, t, depth + 1, edited ? NoteEdited(child, edited) : nullptr)) return false;
  return true;
}

// The document tree of a save to a file, encoded on the calling thread and
// a helper at once. A node's record depends on the node alone (no table is
// made of what came before), so the tree is cut into jobs in file order:
// the records of the dictionary and its sections up to their counts of
// children, and runs of their children, each run of about kJobNodes nodes.
// The calling thread writes the job next in the file straight into the
// file's window; a job encoded ahead of its turn (by the helper, or by the
// calling thread while the helper still has the one before) waits in a
// slot of its own and is copied into the window when its turn comes. The
// bytes are those of WriteNode over the whole tree.
class tcTreeEncoder {
 public:
  static constexpr size_t kJobNodes = 8192;
  static constexpr int kSlots = tcFileSink::kEncodeSlots;

  // edited, when given, gets the edited entries the walk meets; t: what
  // the records are written with.
  tcTreeEncoder(const tsTreeWrite& t, const tcNode* root, tsEditedEntries* edited) : m_Tree(t), m_pEdited(edited) {
    const tcDocument& doc = t.doc;
    // The runs' length from the average size of what they hold.
    size_t items = 0;
    for (const tcNode* c : root->GetChildren()) items += Splits(c) ? c->GetNumChildren() : 1;
    const size_t perItem = std::max<size_t>(1, doc.GetNumIndexedNodes() / std::max<size_t>(1, items));
    m_nRun = std::max<size_t>(1, kJobNodes / perItem);
    Plan(root);
  }
  tcTreeEncoder(const tcTreeEncoder&) = delete;
  tcTreeEncoder& operator=(const tcTreeEncoder&) = delete;
  ~tcTreeEncoder() {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_bStop = true;
    }
    m_HelperWork.notify_all();
    if (m_Helper.joinable()) m_Helper.join();
    for (tsSlot& s : m_Slots)
      if (!s.buf.empty()) tcFileSink::GiveWindow(std::move(s.buf));
  }

  // Whether the tree is worth a helper: several jobs, a second processor.
  bool WorthSharing() const { return m_Jobs.size() >= 4 && tUsableProcessors() >= 2; }

  // The whole tree through w, the helper starting on the jobs ahead. False
  // when it is nested too deeply.
  bool Write(tcWriter& w) {
    for (tsSlot& s : m_Slots) s.buf = tcFileSink::TakeWindow();
    try {
      m_Helper = std::thread([this] { Help(); });
    } catch (const std::system_error&) {
      // No thread to be had: the calling thread takes every job in turn.
    }
    bool ok = true;
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (m_nNextEmit < m_Jobs.size()) {
      const size_t k = m_nNextEmit;
      tsSlot& slot = m_Slots[k % kSlots];
      if (slot.bDone) {
        lock.unlock();
        ok = slot.bOk && ok;
        w.Append(slot.buf.data(), slot.nSize);
        if (m_pEdited) m_pEdited->Append(slot.edited);
        lock.lock();
        slot.bDone = false;
        ++m_nNextEmit;
        m_HelperWork.notify_one();
      } else if (m_nNextClaim == k) {
        // Nobody has it: straight into the window.
        ++m_nNextClaim;
        lock.unlock();
        ok = Encode(m_Jobs[k], w, m_pEdited) && ok;
        lock.lock();
        ++m_nNextEmit;
        m_HelperWork.notify_one();
      } else if (m_nNextClaim < m_Jobs.size() && m_nNextClaim < m_nNextEmit + kSlots) {
        // The helper has the next one: one ahead into its slot.
        EncodeInSlot(lock);
      } else {
        m_MainWork.wait(lock);
      }
    }
    return ok;
  }

 private:
  struct tsJob {
    const tcNode* pNode;
    int nDepth;
    // A run of the node's children [nBegin, nEnd), or its record up to the
    // count of its children when nEnd is 0.
    uint32_t nBegin, nEnd;
  };
  struct tsSlot {
    std::vector<uint8_t> buf;
    size_t nSize = 0;
    tsEditedEntries edited;  // the job's, for the file's to take in its turn
    bool bOk = true;
    bool bDone = false;  // encoded, not yet copied into the file's window
  };

  // The dictionary's sections are cut in runs of their children; the
  // dictionary's other children go whole in runs.
  bool Splits(const tcNode* n) const { return n->IsClass(NODE_SECTION) && n->GetNumChildren() > 1; }
  void Plan(const tcNode* root) {
    m_Jobs.push_back({root, 0, 0, 0});
    const tcChildList& kids = root->GetChildren();
    const uint32_t n = (uint32_t)kids.size();
    uint32_t runStart = 0;
    auto runs = [&](const tcNode* parent, int depth, uint32_t from, uint32_t to) {
      for (uint32_t b = from; b < to;) {
        const uint32_t e = (uint32_t)std::min<size_t>(to, b + m_nRun);
        m_Jobs.push_back({parent, depth, b, e});
        b = e;
      }
    };
    for (uint32_t i = 0; i < n; ++i) {
      if (!Splits(kids[i])) continue;
      runs(root, 0, runStart, i);
      m_Jobs.push_back({kids[i], 1, 0, 0});
      runs(kids[i], 1, 0, (uint32_t)kids[i]->GetNumChildren());
      runStart = i + 1;
    }
    runs(root, 0, runStart, n);
  }
  // A run's children are those of the dictionary or of a section, their
  // edited entries noted into edited.
  bool Encode(const tsJob& job, tcWriter& w, tsEditedEntries* edited) const {
    if (!job.nEnd) {
      const tcChildList* kids = nullptr;
      return WriteNodeHead(w, job.pNode, m_Tree, job.nDepth, kids) >= 0;
    }
    const tcChildList& kids = job.pNode->GetChildren();
    for (uint32_t i = job.nBegin; i < job.nEnd; ++i)
      if (!WriteNode(w, kids[i], m_Tree, job.nDepth + 1, NoteEdited(kids[i], edited))) return false;
    return true;
  }
  // Claims the next job and encodes it into its slot (lock held on entry
  // and on return).
  void EncodeInSlot(std::unique_lock<std::mutex>& lock) {
    const size_t k = m_nNextClaim++;
    tsSlot& slot = m_Slots[k % kSlots];
    lock.unlock();
    bool ok = false;
    size_t size = 0;
    try {
      slot.edited.Clear();
      tcWriter w(slot.buf, tcWriter::kReuse);
      ok = Encode(m_Jobs[k], w, m_pEdited ? &slot.edited : nullptr);
      size = w.Pos();
    } catch (...) {
      ok = false;  // out of memory: the save fails
    }
    lock.lock();
    slot.nSize = size;
    slot.bOk = ok;
    slot.bDone = true;
    m_MainWork.notify_one();
  }
  void Help() {
    const tcShortWakeSlice slice;  // woken for its jobs, as the file's writing thread
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
      m_HelperWork.wait(lock, [&] {
        return m_bStop || m_nNextClaim >= m_Jobs.size() || m_nNextClaim < m_nNextEmit + kSlots;
      });
      if (m_bStop || m_nNextClaim >= m_Jobs.size()) return;
      EncodeInSlot(lock);
    }
  }

  const tsTreeWrite& m_Tree;
  tsEditedEntries* const m_pEdited;
  size_t m_nRun = 1;
  std::vector<tsJob> m_Jobs;
  tsSlot m_Slots[kSlots];
  std::mutex m_Mutex;
  std::condition_variable m_HelperWork;  // a slot was freed, or stop
  std::condition_variable m_MainWork;    // a job was encoded
  size_t m_nNextClaim = 0;               // the first job nobody has taken
  size_t m_nNextEmit = 0;                // the first job not yet in the window
  bool m_bStop = false;
  std::thread m_Helper;
};

// The element types of a structure definition by ID, for the many lookups
// of a tree: a table when the IDs are small (they are counted from 1), else
// the definition's own search.
class tcElementsByID {
 public:
  explicit tcElementsByID(const tcDTD& dtd) : m_dtd(dtd) {
    const int n = dtd.GetNumElements();
    uint32_t top = 0;
    for (int i = 0; i < n; ++i) top = std::max(top, dtd.GetElement(i)->GetID());
    if (top > 4 * (uint32_t)n + 1024) return;
    m_Table.assign((size_t)top + 1, nullptr);
    // The first of equal IDs, as the definition's search finds it.
    for (int i = n; i-- > 0;) m_Table[dtd.GetElement(i)->GetID()] = dtd.GetElement(i);
  }
  tcElement* Get(uint32_t id) const {
    if (m_Table.empty()) return m_dtd.GetElementByID(id);
    return id < m_Table.size() ? m_Table[id] : nullptr;
  }

 private:
  const tcDTD& m_dtd;
  std::vector<tcElement*> m_Table;
};

// The cross-reference types that references of the tree name and the
// structure does not define, each with how many references name it.
typedef std::map<uint32_t, size_t> tsUndefinedRefTypes;

void NoteRefType(const tcDTD& dtd, uint32_t type, tsUndefinedRefTypes& undefined) {
  if (type != 0 && (type > 0x7FFFFFFFu || !dtd.GetCrossRefTypeByID(static_cast<int>(type)))) ++undefined[type];
}

// Reads a node record; the node is not linked. Null on failure (freed).
tcNode* ReadNode(tcHalvorReader& r, tcDocument& doc, const tcElementsByID& elements, int depth, std::wstring& why,
                 uint32_t& maxID, tsUndefinedRefTypes& undefinedTypes) {
  if (depth > kMaxHalvorDepth) return why = loc::Tr("NATIVE_WHY_TOO_DEEP"), nullptr;
  const int c = r.U8();
  const uint32_t id = r.U32();
  if (!r.ok) return nullptr;
  // An ID of the local range (a reader's copy of a served document holds
  // its text nodes' ones) is no ID the counter handed out.
  if (id <= tcIDAssigner::kLastOutsideID) maxID = std::max(maxID, id);
  tcNode* n = nullptr;
  if (c == NODE_TEXTNODE || c == NODE_CDATA || c == NODE_ERROR) {
    int code = c == NODE_ERROR ? r.I32() : 0;
    const std::string_view text = r.Packed();
    if (!r.ok) return nullptr;
    n = doc.AllocateTextNodeWithID(c, id, std::wstring(), code);
    if (!n) return why = loc::Tr("NATIVE_WHY_ID_TWICE"), nullptr;
    static_cast<tcText*>(n)->SetPackedText(text);
    return n;
  }
  const uint32_t elementID = r.U32();
  if (!r.ok) return nullptr;
  tcElement* element = elements.Get(elementID);
  if (!element) return why = loc::Tr("NATIVE_WHY_MISSING_ELEMENT"), nullptr;
  n = doc.AllocateElementWithID(element, id);
  if (!n) return why = loc::Tr("NATIVE_WHY_ID_TWICE"), nullptr;
  auto fail = [&](const std::wstring& reason) -> tcNode* {
    if (!reason.empty()) why = reason;
    doc.DeleteTreeFromMem(n);
    return nullptr;
  };
  if (n->GetClassType() != c) return fail(loc::Tr("NATIVE_WHY_NODE_NOT_ITS_TYPE"));
  uint32_t nAttrs = r.Count(5);
  n->ReserveAttributes(nAttrs);
  for (uint32_t i = 0; i < nAttrs && r.ok; ++i) {
    uint32_t aid = r.U32();
    const std::string_view v = r.Packed();
    if (r.ok) n->SetStoredPacked(aid, v);
  }
  if (c == NODE_REFERENCES) {
    std::vector<tcRef> refs(r.Count(12));
    for (tcRef& ref : refs) {
      ref.idEntry = r.U32();
      ref.idRefType = r.U32();
      NoteRefType(*doc.GetDTD(), ref.idRefType, undefinedTypes);
      ref.aidSenses.resize(r.Count(4));
      for (uint32_t& s : ref.aidSenses) s = r.U32();
    }
    if (r.ok) static_cast<tcReferences*>(n)->SetRefs(refs);
  } else if (c == NODE_SECTION) {
    tcLanguage* s = static_cast<tcLanguage*>(n);
    int sort = r.I32();
    s->SetSortMethod(sort >= 0 ? doc.GetSortMethod(sort) : nullptr);
    if (sort >= 0 && !s->GetSectionSortMethod()) return fail(loc::Tr("NATIVE_WHY_MISSING_SORT_METHOD"));
    s->SetClickScript(r.Str());
    s->SetSearchScript(r.Str());
    s->m_aTEFields = ReadDescs(r);
    s->m_FreqDesc = ReadDesc(r);
    s->m_aSenseDesc = ReadDescs(r);
    s->m_aDisplayTermDesc = ReadDescs(r);
    s->m_aNotesDesc = ReadDescs(r);
    s->m_aRefMarkers.resize(r.Count(4));
    for (std::wstring& m : s->m_aRefMarkers) m = r.Str();
  } else if (c == NODE_DICTIONARY) {
    static_cast<tcDictionary*>(n)->SetDocumentSoundPath(r.Str());
  }
  const uint32_t nChildren = r.Count(5);
  if (!r.ok) return fail(std::wstring());
  n->ReserveChildren(nChildren);
  for (uint32_t i = 0; i < nChildren; ++i) {
    tcNode* child = ReadNode(r, doc, elements, depth + 1, why, maxID, undefinedTypes);
    if (!child) return fail(std::wstring());
    n->AddChildLast(child);
  }
  return n;
}

// ---------------------------------------------------------------- other parts

// The count, then each property as it stands (not copied: a kept file
// layout is a text of many kilobytes, twice). A copy that leaves fields
// out (withoutSpellings) goes without the file's own spellings of its
// texts, which hold their values (tIsKeptSpellingsProperty).
void WriteProperties(tcWriter& w, tcProperties* p, bool withoutSpellings) {
  if (!p) return w.I32(0);
  p->VisitProperties([&](const tcProperty* props, size_t n) {
    const auto left = [&](size_t i) {
      return withoutSpellings && tIsKeptSpellingsProperty(props[i].GetVar().GetPath(), props[i].GetVar().GetName());
    };
    size_t written = 0;
    for (size_t i = 0; i < n; ++i) written += !left(i);
    w.I32((int32_t)written);
    for (size_t i = 0; i < n; ++i) {
      if (left(i)) continue;
      const tcVar& v = props[i].GetVar();
      w.I32(v.GetType());
      w.I32(v.GetMetatype());
      w.Str(v.GetPath());
      w.Str(v.GetName());
      w.Str(v.GetDefault());
      w.Str(v.GetDescription());
      w.Str(props[i].GetValue());
    }
  });
}

bool ReadProperties(tcHalvorReader& r, tcProperties* p) {
  if (!p) return false;
  const uint32_t n = r.Count(28);
  p->SetLoading(true);
  for (uint32_t i = 0; i < n && r.ok; ++i) {
    int type = r.I32(), meta = r.I32();
    std::wstring path = r.Str(), name = r.Str(), def = r.Str(), desc = r.Str(), value = r.Str();
    if (!r.ok) break;
    p->AddProperty(type, path, name, def, desc, meta);
    int index = p->FindPropertyIndex(path, name);
    if (index >= 0) p->SetPropertyValue((uint32_t)index, value);
  }
  p->SetLoading(false);
  return r.ok;
}

void WriteUsers(tcWriter& w, const tcUserManager* m) {
  w.U8(m->IsEnabled());
  w.I32(m->GetState());
  w.U8(m->GetAllowWithoutLogon());
  w.U32(m->GetNextID());
  w.I32(m->GetNumUsers());
  for (int i = 0; i < m->GetNumUsers(); ++i) {
    const tcUser* u = m->GetUser(i);
    w.U32(u->GetID());
    w.Str(u->GetName());
    w.Str(tFromUTF8(u->GetPasswordHashed()));
    w.Str(u->GetFullName());
    w.Str(u->GetEmail());
    w.Str(u->GetNotes());
    w.U8(u->IsDeleted());
    w.Str(u->GetPermissionsText());
    w.Str(u->GetFieldRightsText());
  }
}

bool ReadUsers(tcHalvorReader& r, tcUserManager* m, std::wstring& why) {
  m->Clear();
  bool enabled = r.U8() != 0;
  int state = r.I32();
  bool allow = r.U8() != 0;
  uint32_t next = r.U32();
  const uint32_t n = r.Count(30);
  for (uint32_t i = 0; i < n && r.ok; ++i) {
    uint32_t id = r.U32();
    std::wstring name = r.Str();
    std::string hash = tToUTF8(r.Str());
    std::wstring full = r.Str(), email = r.Str(), notes = r.Str();
    bool deleted = r.U8() != 0;
    std::wstring perms = r.Str(), rights = r.Str();
    if (!r.ok) break;
    tcUser* u = m->AddUserLoad(id, name, hash);
    if (!u) return (why = loc::Tr("NATIVE_WHY_USER_RECORD")), false;
    u->SetFullName(full);
    u->SetEmail(email);
    u->SetNotes(notes);
    u->SetDeleted(deleted);
    u->SetPermissionsText(perms);
    u->SetFieldRightsText(rights);
  }
  if (!r.ok) return false;
  m->SetEnabled(enabled);
  m->SetState(state);
  m->SetAllowWithoutLogon(allow);
  m->SetNextID(std::max(next, m->GetNextID()));
  return true;
}

template <class F>
bool WriteViaStream(tcWriter& w, F write) {
  wxMemoryOutputStream out;
  if (!write(out)) return false;
  const size_t n = out.GetLength();
  if (n) out.CopyTo(w.Take(n), n);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- container

namespace {

// The whole container through w. fileCrc, when given, gets the CRC-32 of all
// its bytes.
// edited, when given, gets the edited entries of the tree.
bool WriteContainer(tcWriter& w, const tcDocument& doc, std::wstring& error, uint32_t* fileCrc,
                    tsEditedEntries* edited = nullptr, const tNodeFieldFilter* leaveOut = nullptr) {
  w.Bytes(kMagic, sizeof kMagic);
  w.I32(kFormatVersion);
  Chunk(w, kTagHead, [&] {
    w.U32(doc.GetIDAssigner() ? doc.GetIDAssigner()->GetNextID() : 0);
    w.Str(doc.GetName());
  });
  bool ok = true;
  Chunk(w, kTagDTD, [&] { ok = WriteViaStream(w, [&](wxOutputStream& s) { return tWriteDTD(s, *doc.GetDTD()); }); });
  if (!ok) return error = loc::Tr("NATIVE_STRUCTURE_NOT_WRITTEN"), false;
  Chunk(w, kTagStyles, [&] {
    std::vector<tcStyles*> sets;
    for (int i = 0; i < doc.GetNumStyleSets(); ++i) sets.push_back(doc.GetStyleSet(i));
    ok = WriteViaStream(w, [&](wxOutputStream& s) { return tWriteStyleSetList(s, sets, doc.GetCurrentStyleSet()); });
  });
  if (!ok) return error = loc::Tr("NATIVE_STYLES_NOT_WRITTEN"), false;
  Chunk(w, kTagProps, [&] { WriteProperties(w, doc.GetProperties(), leaveOut != nullptr); });
  Chunk(w, kTagBlocks, [&] {
    w.I32(doc.GetNumBlocks());
    for (int i = 0; i < doc.GetNumBlocks(); ++i) {
      const tcBlock* b = doc.GetBlock(i);
      w.Bytes(b->guid.b, 16);
      w.I32(b->number);
      w.Str(b->name);
      w.I64((int64_t)b->GetSize());
      w.Bytes(b->GetData(), b->GetSize());
    }
  });
  Chunk(w, kTagSort, [&] { ok = WriteViaStream(w, [&](wxOutputStream& s) { return WriteSortOrdersToStream(&doc, &s); }); });
  if (!ok) return error = loc::Tr("NATIVE_SORT_METHODS_NOT_WRITTEN"), false;
  Chunk(w, kTagUsers, [&] { WriteUsers(w, doc.GetUserManager()); });
  Chunk(w, kTagTree, [&] {
    w.U8(doc.GetDictionary() != nullptr);
    const tcNode* root = doc.GetDictionary();
    if (!root) return;
    const tsTreeWrite tree(doc, leaveOut);
    if (w.ToFile()) {
      tcTreeEncoder encoder(tree, root, edited);
      if (encoder.WorthSharing()) {
        ok = encoder.Write(w);
        return;
      }
    }
    ok = WriteNode(w, root, tree, 0, edited);
  });
  if (!ok) return error = loc::Tr("NATIVE_TREE_TOO_DEEP"), false;
  // The end mark: tag, length 4 and the checksum of every byte before it.
  const uint32_t crc = w.Crc();
  w.U32(kTagEnd);
  w.I64(4);
  w.U32(crc);
  if (fileCrc) *fileCrc = w.Crc();
  w.Finish();
  return true;
}

}  // namespace

bool tHalvorFileWrite(const tcDocument& doc, std::vector<uint8_t>& out, std::wstring& error) {
  out.clear();
  // One allocation up front: growing a buffer of many megabytes step by
  // step costs more in copies and page faults than the encoding itself.
  out.reserve(doc.GetNumIndexedNodes() * 56 + (1u << 20));
  tcWriter w(out);
  return WriteContainer(w, doc, error, nullptr);
}

namespace {

// tHalvorFileSave, with the edited entries of the tree noted into edited
// when given.
bool SaveNoting(const tcDocument& doc, const std::wstring& path, std::wstring& error, bool* needsAnotherName,
                uint32_t* fileCrc, int mode, tsEditedEntries* edited, const tNodeFieldFilter* leaveOut,
                std::wstring* notice, tcProgress* progress = nullptr, bool* cancelled = nullptr) {
  if (cancelled) *cancelled = false;
  if (edited) edited->Clear();
  uint32_t crc = 0;
  std::wstring why;
  std::vector<uint8_t> window = tcFileSink::TakeWindow();
  const bool ok = tWriteFileAtomicallyWith(
      path,
      [&](int fd) {
        tcFileSink sink(fd);
        tcWriter w(window, sink);
        if (!WriteContainer(w, doc, why, &crc, edited, leaveOut)) {
          errno = 0;
          return false;
        }
        // What is left waits for the writing thread and the disk (as the
        // atomic write's syncs after it): each wait ends as soon as its
        // work does, not a scheduler tick later.
        const tcShortWakeSlice slice;
        if (!sink.ok()) errno = sink.Errno();
        // The user's Cancel, met while the file was written, before it
        // replaces anything.
        if (sink.ok() && progress && !progress->Pulse()) {
          if (cancelled) *cancelled = true;
          errno = 0;
          return false;
        }
        return sink.ok();
      },
      error, mode, needsAnotherName, notice);
  tcFileSink::GiveWindow(std::move(window));
  // A document that cannot be written says why, not that the write failed.
  if (!why.empty()) error = why;
  if (ok && fileCrc) *fileCrc = crc;
  return ok;
}

}  // namespace

bool tHalvorFileSave(const tcDocument& doc, const std::wstring& path, std::wstring& error, bool* needsAnotherName,
                     uint32_t* fileCrc, int mode, const tNodeFieldFilter* leaveOut, std::wstring* notice,
                     tcProgress* progress, bool* cancelled) {
  return SaveNoting(doc, path, error, needsAnotherName, fileCrc, mode, nullptr, leaveOut, notice, progress, cancelled);
}

namespace {

// The end mark: tag, length (4) and the CRC-32 of every byte before it.
constexpr size_t kEndChunk = 4 + 8 + 4;

// What the parts read so far have given.
struct tsLoadState {
  uint32_t nextID = 0, maxID = 0;
  bool seen[3] = {};  // the head, the structure definition, the tree
  tsUndefinedRefTypes undefinedRefTypes;
};

const char* const kDamagedChecksum = "NATIVE_DAMAGED_CHECKSUM";

// The magic and version at the start (up to 12 bytes of a file of size bytes).
bool CheckHead(const uint8_t* head, uint64_t size, std::wstring& error) {
  const size_t kHeader = sizeof kMagic + 4;
  if (size < sizeof kMagic || std::memcmp(head, kMagic, sizeof kMagic) != 0)
    return error = loc::Tr("NATIVE_NOT_A_DOCUMENT"), false;
  if (size < kHeader + kEndChunk) return error = loc::Tr("NATIVE_CUT_SHORT"), false;
  tcHalvorReader r(head + sizeof kMagic, 4);
  const int32_t version = r.I32();
  if (version < 1 || version > kFormatVersion)
    return error = loc::TrFill("NATIVE_NEWER_FORMAT", {std::to_wstring(version)}), false;
  return true;
}

// The last chunk must be the end mark; crc gets the checksum it holds of all
// the bytes before it.
bool CheckTail(const uint8_t* tail, uint32_t& crc, std::wstring& error) {
  tcHalvorReader r(tail, kEndChunk);
  if (r.U32() != kTagEnd || r.I64() != 4) return error = loc::Tr("NATIVE_CUT_SHORT"), false;
  crc = r.U32();
  return true;
}

// One part of the given tag, its bytes in c (a reader of the part's length;
// the tree may come from the file piece by piece). False with the reason.
bool ReadPart(uint32_t tag, tcHalvorReader& c, tcDocument& doc, tsLoadState& st, std::wstring& error) {
  std::wstring why;
  bool ok = true;
  // The parts read through a stream, whole in memory.
  static const uint8_t kNone = 0;
  auto whole = [&](size_t& len) {
    len = c.Left();
    const uint8_t* p = c.Bytes(len);
    return p ? p : &kNone;
  };
  if (tag == kTagHead) {
    st.nextID = c.U32();
    doc.SetName(c.Str());
    st.seen[0] = true;
  } else if (tag == kTagDTD) {
    size_t len;
    const uint8_t* p = whole(len);
    wxMemoryInputStream in(p, len);
    ok = tReadDTD(in, *doc.GetDTD()) && in.TellI() == (wxFileOffset)len;
    if (!ok) why = loc::Tr("NATIVE_WHY_STRUCTURE");
    st.seen[1] = ok;
  } else if (tag == kTagStyles) {
    if (!st.seen[1]) return error = loc::Tr("NATIVE_DAMAGED_PART_ORDER"), false;
    size_t len;
    const uint8_t* p = whole(len);
    wxMemoryInputStream in(p, len);
    std::vector<tcStyles*> sets;
    int current = 0;
    ok = tReadStyleSetList(in, sets, current) && in.TellI() == (wxFileOffset)len;
    if (!ok)
      for (tcStyles* set : sets) delete set;
    if (ok) {
      while (doc.GetNumStyleSets() > 0) doc.DeleteStyleSet(doc.GetNumStyleSets() - 1);
      for (tcStyles* set : sets) doc.AddStyleSet(set);
      doc.SetCurrentStyleSet(current);
    } else {
      why = loc::Tr("NATIVE_WHY_STYLES");
    }
  } else if (tag == kTagProps) {
    ok = ReadProperties(c, doc.GetProperties());
  } else if (tag == kTagBlocks) {
    const uint32_t n = c.Count(32);
    for (uint32_t i = 0; i < n && c.ok; ++i) {
      tGUID g;
      const uint8_t* gb = c.Bytes(16);
      if (gb) std::memcpy(g.b, gb, 16);
      int32_t number = c.I32();
      std::wstring name = c.Str();
      int64_t size = c.I64();
      const uint8_t* data = size >= 0 && (uint64_t)size <= c.Left() ? c.Bytes((size_t)size) : nullptr;
      if (!c.ok || (size > 0 && !data)) {
        c.Fail();
        break;
      }
      doc.SetBlockLoad(g, number, name, data, (size_t)size);
    }
  } else if (tag == kTagSort) {
    size_t len;
    const uint8_t* p = whole(len);
    wxMemoryInputStream in(p, len);
    ok = ReadSortOrdersFromStream(&doc, &in) && in.TellI() == (wxFileOffset)len;
  } else if (tag == kTagUsers) {
    ok = ReadUsers(c, doc.GetUserManager(), why);
  } else if (tag == kTagTree) {
    if (!st.seen[1]) return error = loc::Tr("NATIVE_DAMAGED_PART_ORDER"), false;
    // A node takes at least five bytes (class, ID): a bound for the ID
    // index from the bytes of the part.
    const size_t len = c.Left();
    if (c.U8()) {
      doc.ExpectNodes(len / 5);
      const tcElementsByID elements(*doc.GetDTD());
      tcNode* root = ReadNode(c, doc, elements, 0, why, st.maxID, st.undefinedRefTypes);
      doc.ExpectNodes(0);
      if (!root || !root->IsClass(NODE_DICTIONARY)) {
        if (root) doc.DeleteTreeFromMem(root);
        ok = false;
      } else {
        // Every node was made for this document by ReadNode.
        doc.SetLoadedDictionary(static_cast<tcDictionary*>(root));
      }
    }
    st.seen[2] = ok;
  }
  // A part of an unknown tag fails here unless it is empty.
  if (!ok || !c.ok || !c.AtEnd()) {
    error = why.empty() ? loc::Tr("NATIVE_DAMAGED_PART_UNREAD") : loc::TrFill("NATIVE_DAMAGED_BECAUSE", {why});
    return false;
  }
  return true;
}

// A reference of a type the structure does not define (a file written
// before the types were checked, or whose type was deleted) keeps its type:
// the type is defined under its number, named by it, so that the file's
// references stay as written and count as defined wherever the document
// goes (a server refuses a record with an undefined type). A number no type
// can have (past 2147483647) stays on its references as it is. Each is
// told in notes.
void PlaceUndefinedRefTypes(tcDocument& doc, const tsUndefinedRefTypes& undefined, std::vector<std::wstring>* notes) {
  tcDTD* dtd = doc.GetDTD();
  for (const auto& [type, count] : undefined) {
    std::wstring name = L"Type " + std::to_wstring(type);
    for (int n = 2; dtd->FindCrossRefTypeByName(name); ++n) name = L"Type " + std::to_wstring(type) + L" (" + std::to_wstring(n) + L")";
    tcRefType* added = type <= 0x7FFFFFFFu ? dtd->AddRefType(static_cast<int>(type), name) : nullptr;
    const std::wstring number = std::to_wstring(type), many = std::to_wstring(count);
    const std::wstring note =
        added ? loc::TrFill(count == 1 ? "NATIVE_REF_TYPE_ADDED_ONE" : "NATIVE_REF_TYPE_ADDED", {number, many, name})
              : loc::TrFill(count == 1 ? "NATIVE_REF_TYPE_KEPT_ONE" : "NATIVE_REF_TYPE_KEPT", {number, many});
    kwLogWarning(L"%ls", note.c_str());
    if (notes) notes->push_back(note);
  }
}

bool ReadFinish(tcDocument& doc, const tsLoadState& st, std::wstring& error, std::vector<std::wstring>* notes) {
  if (!st.seen[0] || !st.seen[1] || !st.seen[2]) return error = loc::Tr("NATIVE_DAMAGED_PART_MISSING"), false;
  PlaceUndefinedRefTypes(doc, st.undefinedRefTypes, notes);
  // The counter goes on where the saved document left it (loading used
  // a few IDs for text nodes that then took their stored IDs). A next ID
  // past the counter's range (0 included) is one the copy of a served
  // document took from its local IDs: the counter goes on past the
  // highest of the others.
  if (tcIDAssigner* a = doc.GetIDAssigner()) {
    uint32_t nextID = st.nextID == 0 || st.nextID > tcIDAssigner::kLastOutsideID + 1 ? 1 : st.nextID;
    if (nextID <= st.maxID) nextID = st.maxID + 1;
    a->SetNextID(nextID);
  }
  return true;
}

// A whole file in memory: checked whole (its checksum) before any node is made.
bool ReadBytes(const uint8_t* data, size_t size, tcDocument& doc, std::wstring& error,
               std::vector<std::wstring>* notes) {
  const size_t kHeader = sizeof kMagic + 4;
  if (!CheckHead(data, size, error)) return false;
  const size_t endAt = size - kEndChunk;
  uint32_t crc = 0;
  if (!CheckTail(data + endAt, crc, error)) return false;
  if (crc != Crc32(data, endAt)) return error = loc::Tr(kDamagedChecksum), false;
  tcHalvorReader r(data + kHeader, endAt - kHeader);
  tsLoadState st;
  while (r.ok && !r.AtEnd()) {
    const uint32_t tag = r.U32();
    const int64_t len = r.I64();
    if (!r.ok || len < 0 || (uint64_t)len > r.Left()) return error = loc::Tr("NATIVE_DAMAGED_PART_LENGTH"), false;
    tcHalvorReader c(r.Bytes((size_t)len), (size_t)len);
    if (!ReadPart(tag, c, doc, st, error)) return false;
  }
  return ReadFinish(doc, st, error, notes);
}

bool ReadAt(int fd, uint8_t* p, size_t n, off_t at) {
  while (n > 0) {
    const ssize_t got = pread(fd, p, n, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    n -= (size_t)got;
    at += got;
  }
  return true;
}

// A file of size bytes open as fd, read from the start piece by piece: each
// part is made from the bytes as they come (through a window of about a
// megabyte used again, not a copy of the whole file), and the checksum is
// taken of the same bytes on the way and checked at the end: a damaged file
// fails the load then, and the caller throws away what was made. readError:
// the file itself could not be read. fileCrc gets the CRC-32 of the whole
// file.
bool ReadFile(int fd, uint64_t size, tcDocument& doc, std::wstring& error, bool& readError, uint32_t& fileCrc,
              std::vector<std::wstring>& notes) {
  readError = false;
  const size_t kHeader = sizeof kMagic + 4;
  uint8_t head[kHeader] = {};
  if (!ReadAt(fd, head, (size_t)std::min<uint64_t>(size, kHeader), 0)) return readError = true, false;
  if (!CheckHead(head, size, error)) return false;
  uint8_t tail[kEndChunk];
  if (!ReadAt(fd, tail, kEndChunk, (off_t)(size - kEndChunk))) return readError = true, false;
  uint32_t want = 0;
  if (!CheckTail(tail, want, error)) return false;
  if (lseek(fd, (off_t)kHeader, SEEK_SET) != (off_t)kHeader) return readError = true, false;
  const uint64_t endAt = size - kEndChunk;
  uint64_t at = kHeader;  // the file's read position
  uint32_t crc = Crc32(head, kHeader);
  std::vector<uint8_t> window;
  tsLoadState st;
  bool ok = true;
  while (at < endAt) {
    uint8_t h[12];
    if (endAt - at < sizeof h) {
      error = loc::Tr("NATIVE_DAMAGED_PART_LENGTH");
      ok = false;
      break;
    }
    if (!ReadAt(fd, h, sizeof h, (off_t)at) || lseek(fd, (off_t)(at + sizeof h), SEEK_SET) < 0)
      return readError = true, false;
    crc = Crc32(h, sizeof h, crc);
    at += sizeof h;
    tcHalvorReader hr(h, sizeof h);
    const uint32_t tag = hr.U32();
    const int64_t len = hr.I64();
    if (len < 0 || (uint64_t)len > endAt - at) {
      error = loc::Tr("NATIVE_DAMAGED_PART_LENGTH");
      ok = false;
      break;
    }
    tsFilePart part;
    part.fd = fd;
    part.left = (uint64_t)len;
    part.crc = &crc;
    part.window = &window;
    tcHalvorReader c(part);
    ok = ReadPart(tag, c, doc, st, error);
    if (part.readError) return readError = true, false;
    at += (uint64_t)len - part.left;
    if (!ok) break;
  }
  if (!ok) {
    // Damage says so by the checksum where it can: the rest of the file
    // goes through it too.
    window.resize(tsFilePart::kPiece);
    while (at < endAt) {
      const size_t n = (size_t)std::min<uint64_t>(window.size(), endAt - at);
      if (!ReadAt(fd, window.data(), n, (off_t)at)) return readError = true, false;
      crc = Crc32(window.data(), n, crc);
      at += n;
    }
    if (crc != want) error = loc::Tr(kDamagedChecksum);
    return false;
  }
  if (crc != want) return error = loc::Tr(kDamagedChecksum), false;
  fileCrc = Crc32(tail, kEndChunk, crc);
  return ReadFinish(doc, st, error, &notes);
}

}  // namespace

bool tHalvorFileRead(const std::vector<uint8_t>& bytes, tcDocument& doc, std::wstring& error,
                     std::vector<std::wstring>* notes) {
  return ReadBytes(bytes.data(), bytes.size(), doc, error, notes);
}

// ---------------------------------------------------------------- the IO

tcHalvorFile::tcHalvorFile() { m_DatasourceType = kGuidHalvorFile; }

tcHalvorFile::~tcHalvorFile() { CloseFile(); }

void tcHalvorFile::CloseFile() {
  if (m_nFd >= 0) close(m_nFd);
  m_nFd = -1;
}

tcIO* tAllocateHalvorFile() { return new tcHalvorFile; }

int tcHalvorFile::OpenDatasource(const std::wstring& datasource) {
  if (datasource.empty()) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("NATIVE_NO_FILE_NAME"));
    return -1;
  }
  m_sDatasource = datasource;
  m_nStep = 0;
  // What a save of this file that was killed left beside it.
  tClearSaveLeftovers(datasource);
  return 1;
}

int tcHalvorFile::LoadDictionary(int& percent) {
  tcDebugInfo scope("tcHalvorFile::LoadDictionary");
  if (!m_pDoc) {
    AddLoadProblem(teReportSeverity::Error, loc::Tr("NATIVE_NO_DOCUMENT_TO_LOAD"));
    return -1;
  }
  if (m_nStep == 0) {
    CloseFile();
    // Without waiting: a pipe of that name would keep the open waiting for a
    // writer. Only an ordinary file is read.
    m_nFd = open(tToUTF8(m_sDatasource).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (m_nFd < 0) {
      AddLoadProblem(teReportSeverity::Error,
                     loc::TrFill("NATIVE_FILE_NOT_OPENED", {m_sDatasource, tFromUTF8(strerror(errno))}));
      return -1;
    }
    struct stat st;
    if (fstat(m_nFd, &st) != 0) {
      AddLoadProblem(teReportSeverity::Error, loc::TrFill("NATIVE_FILE_NOT_READ", {m_sDatasource}));
      CloseFile();
      return -1;
    }
    if (!S_ISREG(st.st_mode)) {
      AddLoadProblem(teReportSeverity::Error, loc::TrFill(S_ISDIR(st.st_mode) ? "NATIVE_IS_A_FOLDER" : "NATIVE_IS_A_DEVICE",
                                                          {m_sDatasource}));
      CloseFile();
      return -1;
    }
    m_nFileSize = (uint64_t)st.st_size;
    if (!ReportProgress(loc::Tr("NATIVE_READING_DOCUMENT"))) {
      CloseFile();
      AddLoadCancelled();
      return -1;
    }
    m_nStep = 1;
    percent = 30;
    return 1;
  }
  std::wstring error;
  m_pDoc->Destroy();
  m_pDoc->GetDTD()->Clear();
  bool readError = false;
  uint32_t fileCrc = 0;
  std::vector<std::wstring> notes;
  const bool ok = ReadFile(m_nFd, m_nFileSize, *m_pDoc, error, readError, fileCrc, notes);
  // The stamp of the file read, not of whatever has its name by now: a file
  // another program saved over it meanwhile is a change to be asked about.
  struct stat read;
  const bool known = fstat(m_nFd, &read) == 0;
  CloseFile();
  m_nStep = 0;
  if (!ok) {
    if (readError)
      AddLoadProblem(teReportSeverity::Error, loc::TrFill("NATIVE_FILE_NOT_READ", {m_sDatasource}));
    else
      AddLoadProblem(teReportSeverity::Error, m_sDatasource + L" " + error);
    kwLog(L"Native file load failed: %ls", readError ? L"read error" : error.c_str());
    // Leave nothing half-read behind.
    m_pDoc->Destroy();
    return -1;
  }
  for (const std::wstring& note : notes) AddLoadProblem(teReportSeverity::Warning, note);
  if (known)
    StampFrom(read, fileCrc);
  else
    m_Stamp = tsStamp();
  // Another program with the file open makes this copy read-only.
  m_LockHolder = tsDocumentLockOwner();
  m_bReadOnly = !m_Lock.Acquire(m_sDatasource, &m_LockHolder) && LockedBy() != nullptr;
  if (m_bReadOnly) kwLog(L"%ls is open in %ls: read-only", m_sDatasource.c_str(), m_LockHolder.Describe().c_str());
  percent = 100;
  return 0;
}

namespace {
int WriteDocTo(tcIO* io, tcDocument* doc, const std::wstring& path, int mode, const tNodeFieldFilter* leaveOut,
               tcProgress* progress = nullptr) {
  if (!doc) {
    io->AddSaveProblem(teReportSeverity::Error, loc::Tr("NATIVE_NO_DOCUMENT_TO_SAVE"));
    return -1;
  }
  std::wstring error, notice;
  bool cancelled = false;
  if (!tHalvorFileSave(*doc, path, error, nullptr, nullptr, mode, leaveOut, &notice, progress, &cancelled)) {
    if (cancelled)
      io->AddSaveCancelled();
    else
      io->AddSaveProblemF(teReportSeverity::Error, L"%ls: %ls", path.c_str(), error.c_str());
    return -1;
  }
  if (!notice.empty()) io->AddSaveProblem(teReportSeverity::Warning, notice);
  return 0;
}
}  // namespace

namespace {

bool StatFile(const std::wstring& path, int64_t& size, int64_t& mtimeNs) {
  struct stat st;
  if (stat(tToUTF8(path).c_str(), &st) != 0) return false;
  size = (int64_t)st.st_size;
  mtimeNs = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

}  // namespace

void tcHalvorFile::Stamp(uint32_t fileCrc) {
  m_Stamp = tsStamp();
  if (!StatFile(m_sDatasource, m_Stamp.nSize, m_Stamp.nMTimeNs)) return;
  m_Stamp.nHash = fileCrc;
  m_Stamp.bKnown = true;
}

void tcHalvorFile::StampFrom(const struct stat& st, uint32_t fileCrc) {
  m_Stamp = tsStamp();
  m_Stamp.nSize = (int64_t)st.st_size;
  m_Stamp.nMTimeNs = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
  m_Stamp.nHash = fileCrc;
  m_Stamp.bKnown = true;
}

bool tcHalvorFile::ChangedOnDiskSinceLoad() {
  if (!m_Stamp.bKnown) return false;
  int64_t size = 0, mtime = 0;
  if (!StatFile(m_sDatasource, size, mtime)) return false;  // gone: nothing to overwrite
  if (size == m_Stamp.nSize && mtime == m_Stamp.nMTimeNs) return false;
  if (size != m_Stamp.nSize) return true;
  // Same size, other time: only other bytes count as a change.
  FILE* f = fopen(tToUTF8(m_sDatasource).c_str(), "rb");
  if (!f) return true;
  uint8_t chunk[1 << 16];
  size_t n;
  uint32_t h = 0;
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) h = Crc32(chunk, n, h);
  fclose(f);
  if (h != m_Stamp.nHash) return true;
  // Only touched: the new time is the file's, so the next check (the one
  // Save makes after the main window's) is a stat again.
  m_Stamp.nMTimeNs = mtime;
  return false;
}

int tcHalvorFile::WriteTo(const std::wstring& path, const tNodeFieldFilter* leaveOut, tcProgress* progress) {
  m_bNeedsAnotherName = false;
  if (!m_pDoc) {
    AddSaveProblem(teReportSeverity::Error, loc::Tr("NATIVE_NO_DOCUMENT_TO_SAVE"));
    return -1;
  }
  std::wstring error, notice;
  uint32_t crc = 0;
  bool cancelled = false;
  if (!SaveNoting(*m_pDoc, path, error, &m_bNeedsAnotherName, &crc, m_nFileMode, &m_Edited, leaveOut, &notice,
                  progress, &cancelled)) {
    // The user's Cancel: told as what was asked for, not as a failure.
    if (cancelled) {
      m_bNeedsAnotherName = false;
      AddSaveCancelled();
      return -1;
    }
    AddSaveProblemF(teReportSeverity::Error, L"%ls: %ls", path.c_str(), error.c_str());
    return -1;
  }
  if (!notice.empty()) AddSaveProblem(teReportSeverity::Warning, notice);
  if (path == m_sDatasource) Stamp(crc);
  return 0;
}

int tcHalvorFile::Save(std::vector<tcEntry*>& saved) {
  tcDebugInfo scope("tcHalvorFile::Save");
  m_bChangedOnDisk = false;
  m_bNeedsAnotherName = false;
  if (m_bReadOnly) {
    AddSaveProblem(teReportSeverity::Error,
                   loc::TrFill("NATIVE_OPENED_READ_ONLY", {m_sDatasource, m_LockHolder.Describe()}));
    m_bNeedsAnotherName = true;
    return -1;
  }
  if (!m_bOverwriteOnce && ChangedOnDiskSinceLoad()) {
    AddSaveProblem(teReportSeverity::Error,
                   loc::TrFill("NATIVE_CHANGED_ON_DISK", {m_sDatasource}));
    m_bChangedOnDisk = true;
    return -1;
  }
  m_bOverwriteOnce = false;
  int r = WriteTo(m_sDatasource);
  if (r == 0) MarkSaved(&saved);
  return r;
}

void tcHalvorFile::MarkSaved(std::vector<tcEntry*>* saved) {
  // The edited entries the last write's walk met (the IO's own document):
  // what the file holds now is neither changed nor new.
  std::vector<const tcEntry*> edited;
  edited.reserve(m_Edited.changed.size() + m_Edited.added.size());
  edited.insert(edited.end(), m_Edited.changed.begin(), m_Edited.changed.end());
  edited.insert(edited.end(), m_Edited.added.begin(), m_Edited.added.end());
  m_Edited.Clear();
  for (const tcEntry* e : edited) {
    tcEntry* entry = const_cast<tcEntry*>(e);
    entry->ClearEditedFlags();
    if (saved) saved->push_back(entry);
  }
}

bool tcHalvorFile::LockTarget(const std::wstring& name, tcDocumentLock& lock) {
  tsDocumentLockOwner holder;
  if (lock.Acquire(name, &holder) || holder.sHost.empty()) return true;
  AddSaveProblem(teReportSeverity::Error, loc::TrFill("NATIVE_OPEN_ELSEWHERE", {name, holder.Describe()}));
  return false;
}

int tcHalvorFile::SaveAs(const std::wstring& name, tcProgress* progress) {
  tcDebugInfo scope("tcHalvorFile::SaveAs");
  m_bChangedOnDisk = false;
  // The new file is this program's: its lock is taken before it is written.
  tcDocumentLock lock;
  if (name != m_sDatasource && !LockTarget(name, lock)) return -1;
  // Its own name while another program has it open is a save of a copy
  // opened read-only.
  if (name == m_sDatasource && m_bReadOnly) {
    AddSaveProblem(teReportSeverity::Error, loc::TrFill("NATIVE_OPEN_ELSEWHERE", {name, m_LockHolder.Describe()}));
    m_bNeedsAnotherName = true;
    return -1;
  }
  const std::wstring old = m_sDatasource;
  m_sDatasource = name;
  int r = WriteTo(name, nullptr, progress);
  if (r != 0) {
    m_sDatasource = old;
    return r;
  }
  if (name != old) {
    m_Lock.Release();
    m_Lock.Acquire(name);
    lock.Release();
  }
  m_bReadOnly = false;
  m_LockHolder = tsDocumentLockOwner();
  MarkSaved(nullptr);
  return r;
}

void tcHalvorFile::OpenAnyway() {
  if (!m_bReadOnly) return;
  tsDocumentLockOwner holder;
  m_Lock.Acquire(m_sDatasource, &holder, true);
  m_bReadOnly = false;
}

int tcHalvorFile::ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress* progress) {
  tcDebugInfo scope("tcHalvorFile::ExportDictionary");
  const tNodeFieldFilter* leaveOut = m_LeaveOut ? &m_LeaveOut : nullptr;
  if (path == m_sDatasource) return WriteTo(path, leaveOut, progress);
  // A copy does not go over a file another program has open: that program's
  // next save would overwrite the copy, or ask to.
  tcDocumentLock lock;
  if (!LockTarget(path, lock)) return -1;
  return WriteDocTo(this, m_pDoc, path, m_nFileMode, leaveOut, progress);
}

bool tLooksLikeHalvorFile(const std::wstring& path, std::wstring& why) {
  // Without waiting, like the load: a pipe of that name is no file.
  const int fd = open(tToUTF8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return why = loc::TrFill("NATIVE_FILE_NOT_OPENED", {path, tFromUTF8(strerror(errno))}), false;
  struct stat st;
  uint8_t head[sizeof kMagic] = {};
  bool ok = fstat(fd, &st) == 0;
  if (!ok) {
    why = loc::TrFill("NATIVE_FILE_NOT_READ", {path});
  } else if (!S_ISREG(st.st_mode)) {
    why = loc::TrFill(S_ISDIR(st.st_mode) ? "NATIVE_IS_A_FOLDER" : "NATIVE_IS_A_DEVICE", {path});
    ok = false;
  } else {
    // A file of this kind that is damaged or of a newer version passes: its
    // load says what is wrong with it. Only a file of another kind is
    // turned away here.
    ok = read(fd, head, sizeof kMagic) == static_cast<ssize_t>(sizeof kMagic) &&
         std::memcmp(head, kMagic, sizeof kMagic) == 0;
    if (!ok) why = loc::TrFill("NATIVE_NOT_A_DOCUMENT_FILE", {path});
  }
  close(fd);
  return ok;
}
