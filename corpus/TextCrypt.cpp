/*
 * Turns a text and a password into a self-describing sealed byte string and reads it back as a
 * stream. Writing derives a key from a fresh random salt, puts the salt and the cost limits in
 * clear into the header, then seals the text chunk by chunk. Reading derives the key again from
 * that header, opens the first chunk in the constructor and later ones on demand. Chunks must be
 * opened in the order they were sealed, because the secret stream's state moves on with each one.
 */
#include "corpus/TextCrypt.h"

#include <sodium.h>
#include <wx/wfstream.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"

namespace {

const char kMagic[8] = {'T', 'E', 'C', 'R', 'Y', 'P', 'T', '1'};
constexpr unsigned char kVersion = 1;
constexpr size_t kChunkPlain = 65536;
constexpr size_t kSaltBytes = crypto_pwhash_SALTBYTES;
constexpr size_t kHeaderBytes = crypto_secretstream_xchacha20poly1305_HEADERBYTES;
constexpr size_t kABytes = crypto_secretstream_xchacha20poly1305_ABYTES;
constexpr size_t kKeyBytes = crypto_secretstream_xchacha20poly1305_KEYBYTES;
// Argon2id limits: interactive strength (memory in KiB in the file).
constexpr uint32_t kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr uint32_t kMemLimitKiB = crypto_pwhash_MEMLIMIT_INTERACTIVE / 1024;
// Limits a file may ask for: nothing makes us spend more than this.
constexpr uint32_t kMaxOpsLimit = 16;
constexpr uint32_t kMaxMemLimitKiB = 1024 * 1024;

// Writes the low byte first, whatever the machine's own byte order: 65536 becomes the bytes 00 00
// 01 00.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
uint32_t GetU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Reading must use the same ops and memKiB as writing, since Argon2id gives another key when
// either differs. sodium_init may be called repeatedly; only a negative result is a failure.
bool DeriveKey(const std::wstring& password, const unsigned char* salt, uint32_t ops, uint32_t memKiB,
               unsigned char* key) {
  if (sodium_init() < 0) return false;
  const std::string pw = tToUTF8(password);
  return crypto_pwhash(key, kKeyBytes, pw.data(), pw.size(), salt, ops, static_cast<size_t>(memKiB) * 1024,
                       crypto_pwhash_ALG_ARGON2ID13) == 0;
}

bool ReadExactly(wxInputStream& in, unsigned char* p, size_t n) {
  in.Read(p, n);
  return in.LastRead() == n;
}

}  // namespace

struct tcXTEAInputStream::State {
  crypto_secretstream_xchacha20poly1305_state st;
};

tcXTEAInputStream::tcXTEAInputStream(wxInputStream& source, const std::wstring& password)
    : m_source(source), m_pState(new State) {
  // 57 bytes in all: the salt starts at 9, the two limits at 25 and 29, the stream header at 33.
  unsigned char head[8 + 1 + kSaltBytes + 8 + kHeaderBytes];
  if (!ReadExactly(m_source, head, sizeof head) || std::memcmp(head, kMagic, 8) != 0 || head[8] != kVersion) {
    delete m_pState;
    m_pState = nullptr;
    throw teInvalidKeyError("not an encrypted text");
  }
  const unsigned char* salt = head + 9;
  const uint32_t ops = GetU32(head + 9 + kSaltBytes);
  const uint32_t mem = GetU32(head + 13 + kSaltBytes);
  unsigned char key[kKeyBytes];
  // The limits come from the file, so they are checked before they can cost time or memory: the
  // order of the conditions keeps DeriveKey from running on values out of range.
  const bool ok = ops >= 1 && ops <= kMaxOpsLimit && mem >= 8 && mem <= kMaxMemLimitKiB &&
                  DeriveKey(password, salt, ops, mem, key) &&
                  crypto_secretstream_xchacha20poly1305_init_pull(&m_pState->st, head + 17 + kSaltBytes, key) == 0;
  sodium_memzero(key, sizeof key);
  // A wrong key shows only when a chunk fails to authenticate, so the first one is opened here.
  // Limits out of range and a cut-off first chunk end in the same exception. The destructor
  // doesn't run when a constructor throws, hence the delete before it.
  if (!ok || !NextChunk()) {
    delete m_pState;
    m_pState = nullptr;
    throw teInvalidKeyError("wrong password");
  }
}

tcXTEAInputStream::~tcXTEAInputStream() {
  if (m_pState) sodium_memzero(m_pState, sizeof *m_pState);
  delete m_pState;
  if (!m_plain.empty()) sodium_memzero(m_plain.data(), m_plain.size());
}

bool tcXTEAInputStream::NextChunk() {
  unsigned char len[4];
  if (!ReadExactly(m_source, len, 4)) return false;
  const uint32_t n = GetU32(len);
  // A sealed chunk can't be shorter than its overhead, and the upper bound keeps a damaged length
  // from asking for a huge buffer.
  if (n < kABytes || n > kChunkPlain + kABytes) return false;
  std::vector<unsigned char> sealed(n);
  if (!ReadExactly(m_source, sealed.data(), n)) return false;
  m_plain.assign(n - kABytes, 0);
  unsigned long long got = 0;
  unsigned char tag = 0;
  if (crypto_secretstream_xchacha20poly1305_pull(&m_pState->st, m_plain.data(), &got, &tag, sealed.data(), n,
                                                 nullptr, 0) != 0)
    return false;
  m_plain.resize(static_cast<size_t>(got));
  m_nPos = 0;
  m_bFinal = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
  return true;
}

size_t tcXTEAInputStream::OnSysRead(void* buffer, size_t size) {
  size_t done = 0;
  auto* out = static_cast<unsigned char*>(buffer);
  while (done < size) {
    if (m_nPos == m_plain.size()) {
      // The final tag, not the end of the source, marks the end of the text, so a file cut at a
      // chunk border gives an error and not a short text.
      if (m_bFinal) {
        m_lasterror = wxSTREAM_EOF;
        break;
      }
      if (!m_pState || !NextChunk()) {
        // Cut short or changed: what follows can't be trusted.
        m_lasterror = wxSTREAM_READ_ERROR;
        break;
      }
      continue;
    }
    const size_t take = std::min(size - done, m_plain.size() - m_nPos);
    std::memcpy(out + done, m_plain.data() + m_nPos, take);
    m_nPos += take;
    done += take;
  }
  // Bytes delivered along with the end count as a successful read; the next call delivers none and
  // reports the end.
  if (done > 0 && m_lasterror == wxSTREAM_EOF) m_lasterror = wxSTREAM_NO_ERROR;
  return done;
}

// Uses the limits new files are written with, so the key fits a file only if its header holds the
// same ones. A null salt or key gives false.
bool GenerateKeyFromPassword(const std::wstring& password, const unsigned char* salt, unsigned char* key) {
  static_assert(kTextCryptSaltBytes == kSaltBytes && kTextCryptKeyBytes == kKeyBytes, "key sizes");
  return salt && key && DeriveKey(password, salt, kOpsLimit, kMemLimitKiB, key);
}

bool tEncryptBytes(const std::string& plain, const std::wstring& password, std::string& out) {
  if (sodium_init() < 0) return false;
  unsigned char salt[kSaltBytes];
  randombytes_buf(salt, sizeof salt);
  unsigned char key[kKeyBytes];
  if (!DeriveKey(password, salt, kOpsLimit, kMemLimitKiB, key)) return false;
  crypto_secretstream_xchacha20poly1305_state st;
  unsigned char header[kHeaderBytes];
  crypto_secretstream_xchacha20poly1305_init_push(&st, header, key);
  sodium_memzero(key, sizeof key);
  out.assign(kMagic, 8);
  out += static_cast<char>(kVersion);
  out.append(reinterpret_cast<const char*>(salt), sizeof salt);
  PutU32(out, kOpsLimit);
  PutU32(out, kMemLimitKiB);
  out.append(reinterpret_cast<const char*>(header), sizeof header);
  std::vector<unsigned char> sealed(kChunkPlain + kABytes);
  size_t pos = 0;
  // The body runs once even for an empty text, so there is always a final chunk. 65536 bytes give
  // one chunk, 65537 a full one and a final one of a single byte.
  do {
    const size_t take = std::min(kChunkPlain, plain.size() - pos);
    const bool last = pos + take == plain.size();
    unsigned long long n = 0;
    crypto_secretstream_xchacha20poly1305_push(
        &st, sealed.data(), &n, reinterpret_cast<const unsigned char*>(plain.data()) + pos, take, nullptr, 0,
        last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
    PutU32(out, static_cast<uint32_t>(n));
    out.append(reinterpret_cast<const char*>(sealed.data()), static_cast<size_t>(n));
    pos += take;
  } while (pos < plain.size());
  return true;
}

bool tEncryptFile(const std::wstring& source, const std::wstring& target, const std::wstring& password,
                  std::wstring& error) {
  std::ifstream in(tToUTF8(source), std::ios::binary);
  if (!in) {
    error = L"cannot read " + source;
    return false;
  }
  const std::string plain((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    error = L"cannot read " + source;
    return false;
  }
  std::string sealed;
  if (!tEncryptBytes(plain, password, sealed)) {
    error = L"encryption failed";
    return false;
  }
  return tWriteFileAtomically(target, sealed, error, 0600);
}

// When a later chunk is damaged the result is false, but out still holds the text before the
// damage. A wrong password throws before out is cleared.
bool tDecryptFileToString(const std::wstring& path, const std::wstring& password, std::string& out) {
  wxFFileInputStream file(path, wxT("rb"));
  if (!file.IsOk()) return false;
  tcXTEAInputStream in(file, password);
  out.clear();
  char buf[16384];
  for (;;) {
    in.Read(buf, sizeof buf);
    const size_t n = in.LastRead();
    if (n == 0) break;
    out.append(buf, n);
  }
  return in.GetLastError() != wxSTREAM_READ_ERROR;
}
