#pragma once
// Encrypted corpus texts (".tecrypt"): a versioned header, a random salt,
// a key derived from the password with Argon2id, and the text in
// authenticated chunks (XChaCha20-Poly1305 secret stream). A wrong password
// or a changed file is found before any text is handed out.
//
// Layout: "TECRYPT1" (8 bytes), version byte (1), salt (16 bytes), Argon2id
// operations limit (uint32 LE), memory limit in KiB (uint32 LE), stream
// header (24 bytes), then chunks: uint32 LE length of the sealed chunk and
// the sealed chunk (at most 64 KiB of text each); the last chunk carries
// the final tag.
#include <wx/stream.h>

#include <stdexcept>
#include <string>
#include <vector>

// A wrong password (or a file that is not ours, or was changed).
class teInvalidKeyError : public std::runtime_error {
 public:
  explicit teInvalidKeyError(const std::string& what) : std::runtime_error(what) {}
};

// Decrypting input stream over an encrypted text. The constructor reads the
// header and opens the first chunk: a wrong password throws
// teInvalidKeyError. A damaged later chunk ends the stream with a read
// error. The source stream must outlive this one.
class tcXTEAInputStream : public wxInputStream {
 public:
  tcXTEAInputStream(wxInputStream& source, const std::wstring& password);
  ~tcXTEAInputStream() override;

 protected:
  size_t OnSysRead(void* buffer, size_t size) override;

 private:
  bool NextChunk();
  struct State;
  wxInputStream& m_source;
  State* m_pState;
  std::vector<unsigned char> m_plain;
  size_t m_nPos = 0;
  bool m_bFinal = false;
};

// Encrypts a file into target (written to a temporary file renamed into
// place). False, with error, when the source can't be read or the target
// can't be written; the target is then untouched.
bool tEncryptFile(const std::wstring& source, const std::wstring& target, const std::wstring& password,
                  std::wstring& error);
// Encrypts bytes in memory (tests, and tEncryptFile).
bool tEncryptBytes(const std::string& plain, const std::wstring& password, std::string& out);
// Decrypts a whole file; throws teInvalidKeyError on a wrong password.
bool tDecryptFileToString(const std::wstring& path, const std::wstring& password, std::string& out);
// The key the files' chunks are sealed with, derived from the password and a
// 16-byte salt as a file's header gives it (32 bytes into key). The same
// password and salt always give the same key. False when the derivation
// fails.
constexpr size_t kTextCryptSaltBytes = 16;
constexpr size_t kTextCryptKeyBytes = 32;
bool GenerateKeyFromPassword(const std::wstring& password, const unsigned char* salt, unsigned char* key);
