/*
 * Spreads SQL statements over numbered files, one open at a time, and keeps their paths for the
 * upload. Printf and WriteRaw both go through BeforeWrite, which may change files and adds the
 * header, then write and count their bytes. Open has to come first: without an open file both
 * writers put nothing out.
 */
#include "export/SQLOutputFiles.h"

#include <algorithm>
#include <cstdarg>

#include "fendcore/base/Files.h"
#include "fendcore/base/TextFile.h"

namespace {
const size_t kMaxStatement = 256000000;
}

tcSQLOutputFiles::tcSQLOutputFiles() : m_Buffer(8192) {}

tcSQLOutputFiles::~tcSQLOutputFiles() { Close(); }

std::wstring tcSQLOutputFiles::FileName(uint32_t number) {
  wchar_t name[40];
  std::swprintf(name, 40, L"db%04u_utf8.sql", number);
  return name;
}

bool tcSQLOutputFiles::CreateFile() {
  const std::wstring path = m_sFolder + FileName(m_nFileNumber);
  // Listed before creation is tried, so a path in the list may have no file; m_sFailedPath then
  // tells.
  m_FilePaths.push_back(path);
  m_nBytesInFile = 0;
  m_pFile = tCreateTextFile(path);
  if (!m_pFile && m_sFailedPath.empty()) m_sFailedPath = path;
  return m_pFile != nullptr;
}

bool tcSQLOutputFiles::Open(const std::wstring& folder) {
  Close();
  m_FilePaths.clear();
  m_sFailedPath.clear();
  // The header is forgotten too, so SetFileHeader belongs after Open; the still empty first file
  // then gets it.
  m_sHeader.clear();
  m_sFolder = folder;
  if (!tFolderExists(m_sFolder)) tMkdir(m_sFolder);
  tStrPathAddBackslash(m_sFolder);
  m_nFileNumber = 1;
  return CreateFile();
}

void tcSQLOutputFiles::StartNextFile() {
  if (!m_pFile) return;
  m_bLineOpen = false;
  std::fclose(m_pFile);
  m_pFile = nullptr;
  ++m_nFileNumber;
  CreateFile();
}

void tcSQLOutputFiles::BeforeWrite() {
  // The limit is tested before a write, not against it: at 524,000 bytes a statement of 10,000
  // still goes in, giving 534,000, and the next one starts a new file.
  if (m_nBytesInFile > kFileLimit && !m_bLineOpen) StartNextFile();
  if (m_pFile && m_nBytesInFile == 0 && !m_sHeader.empty()) {
    std::fwrite(m_sHeader.data(), 1, m_sHeader.size(), m_pFile);
    std::fputc('\n', m_pFile);
    m_nBytesInFile += (uint32_t)m_sHeader.size();
  }
}

bool tcSQLOutputFiles::Printf(const char* format, ...) {
  if (!m_pFile || !format) return false;
  BeforeWrite();
  if (!m_pFile) return false;
  size_t length = 0;
  for (;;) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(m_Buffer.data(), m_Buffer.size(), format, args);
    va_end(args);
    if (n < 0) return false;
    if ((size_t)n < m_Buffer.size()) {
      length = (size_t)n;
      break;
    }
    if (m_Buffer.size() >= kMaxStatement) {
      length = m_Buffer.size() - 1;  // cut at the largest buffer
      break;
    }
    // A text of 20,000 characters needs max(16384, 20001), so the second pass fits.
    m_Buffer.resize(std::min(kMaxStatement, std::max(m_Buffer.size() * 2, (size_t)n + 1)));
  }
  std::fwrite(m_Buffer.data(), 1, length, m_pFile);
  std::fputc('\n', m_pFile);
  m_nBytesInFile += (uint32_t)length;
  m_bLineOpen = false;
  return true;
}

void tcSQLOutputFiles::WriteRaw(const std::string& utf8) {
  if (!m_pFile || utf8.empty()) return;
  BeforeWrite();
  if (!m_pFile) return;
  std::fwrite(utf8.data(), 1, utf8.size(), m_pFile);
  m_nBytesInFile += (uint32_t)utf8.size();
  m_bLineOpen = utf8.back() != '\n';
}

void tcSQLOutputFiles::Close() {
  if (m_pFile) std::fclose(m_pFile);
  m_pFile = nullptr;
  m_nFileNumber = 0;
  m_nBytesInFile = 0;
  m_bLineOpen = false;
  m_sFolder.clear();
}
