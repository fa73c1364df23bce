#pragma once
// The numbered SQL command files of an online-publishing run:
// db0001_utf8.sql, db0002_utf8.sql, … in one folder. Every statement is one
// UTF-8 line; a new file starts before a statement once more than 524,288
// bytes were written to the current one, and wherever the caller asks. A
// statement written in pieces (WriteRaw without a line feed, then more) is
// never cut: the limit is checked only where a line has ended. Each file
// that gets any statement starts with the file header (the connection's
// character set), as every file reaches the server on its own. A file is
// made in memory, written beside its name when it is closed, and the run's
// files are put in place together when the run closes (tcAtomicFileSet,
// fendcore/base/AtomicFileWrite.h): the files of an earlier run stay as
// they were until the new ones are complete, and all of them stay when one
// could not be written. Only Close puts them in place: a run left without
// it (a caller that returns part way) is dropped when the object goes, as
// by Discard.
#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/base/AtomicFileWrite.h"

class tiReportMessages;

class tcSQLOutputFiles {
 public:
  static const uint32_t kFileLimit = 0x80000;

  tcSQLOutputFiles();
  ~tcSQLOutputFiles();
  tcSQLOutputFiles(const tcSQLOutputFiles&) = delete;
  tcSQLOutputFiles& operator=(const tcSQLOutputFiles&) = delete;

  // Drops a run not closed (Discard), forgets the file list, creates the
  // folder when missing and starts the first file. False when there is no
  // folder.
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
  // Closes the open file and puts the run's files in place (none when one
  // failed), telling of hard links left (TellTo); the file list stays for
  // the upload.
  void Close();
  // Drops what the run made: the open file and those closed are not put in
  // place (the folder stays as it was) and the file list is forgotten. For
  // a run cancelled or stopped before its end.
  void Discard();
  // A file of the run beside the SQL files (name in the folder), put in
  // place with them by Close and dropped with them by Discard. False with
  // the reason in error when it could not be written (the run goes on
  // without it).
  bool AddBesideFiles(const std::wstring& name, const std::string& bytes, std::wstring& error);

  // The file name of number n: "db0001_utf8.sql".
  static std::wstring FileName(uint32_t number);

  const std::vector<std::wstring>& GetFilePaths() const { return m_FilePaths; }
  // The path of the first file that could not be written whole (a full
  // disk, a size limit, a folder that takes no new file), "" when none; what
  // went wrong with it. A run with a failed path must not be sent.
  const std::wstring& GetFailedPath() const { return m_sFailedPath; }
  const std::wstring& GetFailure() const { return m_sFailure; }
  uint32_t GetFileNumber() const { return m_nFileNumber; }
  // Where Close tells, in one warning, of the files replaced that had other
  // names (hard links, which keep the old contents: tHardLinksLeftNotice).
  void TellTo(tiReportMessages* messages) { m_pMessages = messages; }

 private:
  bool CreateFile();
  // Adds to the open file's contents.
  bool Put(const char* data, size_t n);
  // Writes the open file and closes it; false (recorded) when that failed.
  bool CloseFile();
  void Failed(const std::wstring& path, const std::wstring& why);
  // Before content: a new file when the current one is full and no
  // statement is open, and the header into an empty file.
  void BeforeWrite();

  std::vector<std::wstring> m_FilePaths;
  bool m_bFileOpen = false;
  std::string m_sContent;  // the open file's contents so far
  tcAtomicFileSet m_Files;  // the files closed, not yet in place
  tiReportMessages* m_pMessages = nullptr;
  uint32_t m_nFileNumber = 0;
  uint32_t m_nBytesInFile = 0;
  std::wstring m_sFolder;
  std::vector<char> m_Buffer;
  std::wstring m_sFailedPath;
  std::wstring m_sFailure;
  std::string m_sHeader;
  bool m_bLineOpen = false;  // the last write did not end its line
};
