#pragma once
// Text files: opening with encoding detection, line reading, creation, and a
// line reader over wx input streams.
//
// Detection (tOpenTextFile): a byte-order mark decides (UTF-8 EF BB BF,
// UTF-16LE FF FE, UTF-16BE FE FF); without one, a file that is valid UTF-8
// is UTF-8, anything else is read as Latin-1. Lines end at CR LF, LF or CR;
// the last line is returned whether or not a line end follows it.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class wxInputStream;
class wxString;

// Opens a file for reading and detects its encoding (kwENCODING_UTF8,
// kwENCODING_UTF16LE, kwENCODING_UTF16BE or kwENCODING_LATIN1, see
// StrUtil.h) into encoding. The file is positioned after the byte-order
// mark. defaultEncoding is accepted for the callers' sake; the detection
// above doesn't need it. Null when the file can't be opened.
FILE* tOpenTextFile(const std::wstring& path, int& encoding, int defaultEncoding);
FILE* tOpenTextFile(const std::wstring& path, int& encoding);
void tCloseTextFile(FILE* f);
// Puts the file back at its start, past the byte-order mark of the encoding.
bool tResetTextFilePointer(FILE* f, int encoding);
// Reads up to maxChars characters (line ends included) and appends them to
// out; returns the number read, 0 at the end of the file.
size_t tReadChars(FILE* f, int encoding, std::wstring& out, size_t maxChars);

// A zero-terminated line buffer of a fixed number of characters.
class tcStrBufManager {
 public:
  explicit tcStrBufManager(size_t chars);
  ~tcStrBufManager();
  tcStrBufManager(const tcStrBufManager&) = delete;
  tcStrBufManager& operator=(const tcStrBufManager&) = delete;
  wchar_t* szBuf;  // null when the memory could not be had
  size_t nSize;    // characters, the terminating 0 included
};

// Reads lines of a file opened by tOpenTextFile. The typical loop reads a
// line, then tests for the end of the file (IsEOF(), or feof() on the file):
// the end shows only once a read found no more text, so a last line without
// a line end is still handled.
class tcTextFileLineReader {
 public:
  tcTextFileLineReader(FILE* f, int encoding, int defaultEncoding = 0);
  // The next line without its line end; false (and line empty) at the end.
  bool ReadLineIntoStr(std::wstring& line);
  // The same into a buffer; a longer line is cut to the buffer's size.
  bool ReadLineIntoStr(tcStrBufManager& buf);
  bool IsEOF() const { return m_bEOF; }

 private:
  FILE* m_pFile;
  int m_nEncoding;
  bool m_bEOF = false;
};

// Every line of a text file (any encoding tOpenTextFile detects), without
// line ends. False (lines unchanged) when the file can't be opened.
bool tReadTextFileLines(const std::wstring& path, std::vector<std::wstring>& lines);

// Opens a file of the program's own name (a log, a report) to write from its
// start or, with append, at its end, made when it is not there (mode: the
// mode it is made with and, 0 and up, that an older file is given; -1 the
// umask's). Never through a link, nor onto what is no plain file (a folder,
// a pipe, a device): the name is refused, with notAFile set when given, and
// nothing is written where a link leads. Null on failure (errno says why).
FILE* tOpenOwnFileForWriting(const std::wstring& path, bool append, int mode = -1, bool* notAFile = nullptr);
// Creates (or, with append, extends) a file for UTF-8 text, as
// tOpenOwnFileForWriting with the umask's mode. No byte-order mark is
// written; what the caller writes reaches the file unchanged. Null on
// failure. Close with tCloseTextFile.
FILE* tCreateUTF8TextFile(const std::wstring& path, bool append = false, bool* notAFile = nullptr);
FILE* tCreateTextFile(const std::wstring& path);
// The text fill writes on a FILE*, kept in bytes: true only when every byte
// of it is there. A text memory cut short (a write not taken, an allocation
// fill makes failing) is false with the reason in error, bytes empty.
bool tMakeTextInMemory(const std::function<void(FILE*)>& fill, std::string& bytes, std::wstring& error);
// A text file written by fill on a FILE* (kept in memory) and then to path
// through the atomic write (fendcore/base/Files.h): the file replaced stays
// as it was when anything fails. False with the reason in error. notice,
// when given: as tWriteFileAtomically's (other names of the file replaced).
bool tWriteTextFileAtomically(const std::wstring& path, const std::function<void(FILE*)>& fill, std::wstring& error,
                              std::wstring* notice = nullptr);

// Appends the file's text to utf8 as UTF-8, one "\n" after each line; a last
// line that is empty is left out, so a file ending in a line break gives text
// ending in exactly one "\n". False (text unchanged) when the file can't be
// opened.
bool tLoadFileIntoString(const std::wstring& path, std::string& utf8);

// Reads lines from a wx input stream (file, memory, decrypting) in the given
// encoding: kwENCODING_UTF8, kwENCODING_UTF16LE, kwENCODING_UTF16BE,
// kwENCODING_LATIN1; other values are read as UTF-8. A byte-order mark of
// that encoding at the start is skipped. The flag is accepted for callers'
// sake and has no effect. The stream must outlive the reader.
class tcTextFileInputStream {
 public:
  tcTextFileInputStream(wxInputStream& in, int encoding, int flag = 0);
  ~tcTextFileInputStream();
  tcTextFileInputStream(const tcTextFileInputStream&) = delete;
  tcTextFileInputStream& operator=(const tcTextFileInputStream&) = delete;

  // The next line without its line end; false (line empty) at the end.
  bool GetLine(wxString& line);
  bool GetLineW(std::wstring& line);
  // Bytes taken from the stream by the last GetLine/GetLineW, line end
  // included; 0 when it found no more text.
  size_t LastRead() const { return m_nLastRead; }

 private:
  class Source;
  Source* m_pSource;
  int m_nEncoding;
  size_t m_nLastRead = 0;
};
