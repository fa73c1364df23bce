#pragma once
// The numbered SQL command files of an online-publishing run:
// db0001_utf8.sql, db0002_utf8.sql, … in one folder. Every statement is one
// UTF-8 line; a new file starts before a statement once more than 524,288
// bytes were written to the current one, and wherever the caller asks. A
// statement written in pieces (WriteRaw without a line feed, then more) is
// never cut: the limit is checked only where a line has ended. Each file
// that gets any statement starts with the file header (the connection's
// character set), as every file reaches the server on its own.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class tcSQLOutputFiles {
 public:
  static const uint32_t kFileLimit = 0x80000;

  tcSQLOutputFiles();
  ~tcSQLOutputFiles();
  tcSQLOutputFiles(const tcSQLOutputFiles&) = delete;
  tcSQLOutputFiles& operator=(const tcSQLOutputFiles&) = delete;

  // Closes any open file, forgets the file list, creates the folder when
  // missing and the first file. False when that file can't be created.
  bool Open(const std::wstring& folder);
  // Closes the open file and creates the next one (nothing without one).
  void StartNextFile();
  // One printf-style statement and a line feed; false when no file is open.
  bool Printf(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  // UTF-8 text as it stands, without a line feed.
  void WriteRaw(const std::string& utf8);
  // A statement (without line feed) written first into every file that
  // gets content from here on, the open one included when still empty.
  void SetFileHeader(const std::string& statement) { m_sHeader = statement; }
  // Closes the open file; the file list stays for the upload.
  void Close();

  // The file name of number n: "db0001_utf8.sql".
  static std::wstring FileName(uint32_t number);

  const std::vector<std::wstring>& GetFilePaths() const { return m_FilePaths; }
  // The path of the first file that could not be created or written whole
  // (a write or the closing flush failed: a full disk, a size limit), ""
  // when none; what went wrong with it. Nothing more is written after a
  // failed write, so a run with a failed path must not be sent.
  const std::wstring& GetFailedPath() const { return m_sFailedPath; }
  const std::wstring& GetFailure() const { return m_sFailure; }
  uint32_t GetFileNumber() const { return m_nFileNumber; }

 private:
  bool CreateFile();
  // Writes to the open file; a failed write closes it and records the failure.
  bool Put(const char* data, size_t n);
  // Flushes and closes the open file; false (recorded) when that failed.
  bool CloseFile();
  void Failed(const std::wstring& path, int err);
  // Before content: a new file when the current one is full and no
  // statement is open, and the header into an empty file.
  void BeforeWrite();

  std::vector<std::wstring> m_FilePaths;
  FILE* m_pFile = nullptr;
  uint32_t m_nFileNumber = 0;
  uint32_t m_nBytesInFile = 0;
  std::wstring m_sFolder;
  std::vector<char> m_Buffer;
  std::wstring m_sFailedPath;
  std::wstring m_sFailure;
  std::string m_sHeader;
  bool m_bLineOpen = false;  // the last write did not end its line
};
