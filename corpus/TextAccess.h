#pragma once
// Reading corpus texts. A plain text is read in its encoding, a converted
// type through its UTF-8 copy, an encrypted text through the decrypting
// stream. Texts under 20 MiB that fit are kept whole in the corpus's memory
// cache after the first read. While a reader uses a text the corpus counts
// the use, so that a text removed meanwhile keeps its cached contents and
// handle until the reader lets go.
#include <memory>
#include <string>
#include <vector>

#include "corpus/Corpus.h"

class tcTextFileInputStream;
class tcXTEAInputStream;
class wxFFileInputStream;
class wxMemoryInputStream;

// A token for using one text.
class tcTextAccess {
 public:
  tcTextAccess() = default;
  ~tcTextAccess();
  tcTextAccess(const tcTextAccess&) = delete;
  tcTextAccess& operator=(const tcTextAccess&) = delete;
  void RequestAccess(tcCorpus* corpus, tcCorpusText* text);
  void AccessFinished();
  bool IsGranted() const { return m_bGranted; }
  tTEXT_HANDLE GetHandle() const { return m_idHandle; }

 private:
  tcCorpus* m_pCorpus = nullptr;
  tTEXT_HANDLE m_idHandle = 0;
  bool m_bGranted = false;
};

// Texts larger than this are read from disk every time.
constexpr int64_t kCorpusMaxCachedFileBytes = 20971520;
// A cached copy holds at most this many characters.
constexpr size_t kCorpusMaxCachedChars = 104857600;

class tcCorpusTextReader {
 public:
  tcCorpusTextReader();
  ~tcCorpusTextReader();
  tcCorpusTextReader(const tcCorpusTextReader&) = delete;
  tcCorpusTextReader& operator=(const tcCorpusTextReader&) = delete;

  void Cleanup();
  // The next line of a text read from its file, without its line end;
  // false at the end. A cached text is whole in m_pCached instead: a
  // blank, then its lines joined by blanks.
  bool ReadLine(std::wstring& line);

  std::vector<std::wstring> m_asErrors;
  tcTextAccess m_access;
  tcCorpus* m_pCorpus = nullptr;
  bool m_bOpened = false;
  bool m_bRightToLeft = false;
  bool m_bFromCache = false;
  int m_nEncoding = 30;
  tTEXT_HANDLE m_idHandle = 0;
  std::wstring m_sName;
  std::wstring m_sSpare;
  std::wstring m_sMIMEType;
  std::wstring m_sFilePath;
  std::wstring m_sPathRead;
  std::wstring m_sConvertedPath;
  tcTextFileInputStream* m_pTextStream = nullptr;
  tcXTEAInputStream* m_pDecryptStream = nullptr;
  wxFFileInputStream* m_pFileStream = nullptr;
  wxMemoryInputStream* m_pMemStream = nullptr;
  std::shared_ptr<const std::wstring> m_pCached;  // cached contents, read from here when set
};

// Opens the text with the handle into the reader; m_bOpened tells the
// outcome and m_asErrors why it failed (when it says).
void GetTextAccess(tcCorpusTextReader& reader, tcCorpus* corpus, tTEXT_HANDLE handle);
