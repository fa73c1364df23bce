#include "export/SQLOutputFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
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
  m_FilePaths.push_back(path);
  m_nBytesInFile = 0;
  m_pFile = tCreateTextFile(path);
  if (!m_pFile) Failed(path, errno);
  return m_pFile != nullptr;
}

void tcSQLOutputFiles::Failed(const std::wstring& path, int err) {
  if (!m_sFailedPath.empty()) return;
  m_sFailedPath = path;
  m_sFailure = tFromUTF8(std::strerror(err ? err : EIO));
}

bool tcSQLOutputFiles::Put(const char* data, size_t n) {
  if (!m_pFile) return false;
  if (n == 0 || std::fwrite(data, 1, n, m_pFile) == n) return true;
  // A file cut short (a full disk, a size limit) must not be sent as if
  // whole: no more is written, and the run fails.
  const int err = errno;
  std::fclose(m_pFile);
  m_pFile = nullptr;
  Failed(m_FilePaths.back(), err);
  tRmFile(m_FilePaths.back());  // no cut file stays to be taken for the commands
  return false;
}

bool tcSQLOutputFiles::CloseFile() {
  if (!m_pFile) return false;
  errno = 0;
  const bool ok = std::fflush(m_pFile) == 0 && !std::ferror(m_pFile);
  const int err = errno;
  const bool closed = std::fclose(m_pFile) == 0;
  m_pFile = nullptr;
  if (!ok || !closed) {
    Failed(m_FilePaths.back(), ok ? errno : err);
    tRmFile(m_FilePaths.back());
  }
  return ok && closed;
}

bool tcSQLOutputFiles::Open(const std::wstring& folder) {
  Close();
  m_FilePaths.clear();
  m_sFailedPath.clear();
  m_sFailure.clear();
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
  if (!CloseFile()) return;
  ++m_nFileNumber;
  CreateFile();
}

void tcSQLOutputFiles::BeforeWrite() {
  if (m_nBytesInFile > kFileLimit && !m_bLineOpen) StartNextFile();
  if (m_pFile && m_nBytesInFile == 0 && !m_sHeader.empty()) {
    if (Put(m_sHeader.data(), m_sHeader.size())) Put("\n", 1);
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
    m_Buffer.resize(std::min(kMaxStatement, std::max(m_Buffer.size() * 2, (size_t)n + 1)));
  }
  const bool ok = Put(m_Buffer.data(), length) && Put("\n", 1);
  m_nBytesInFile += (uint32_t)length;
  m_bLineOpen = false;
  return ok;
}

void tcSQLOutputFiles::WriteRaw(const std::string& utf8) {
  if (!m_pFile || utf8.empty()) return;
  BeforeWrite();
  if (!m_pFile) return;
  Put(utf8.data(), utf8.size());
  m_nBytesInFile += (uint32_t)utf8.size();
  m_bLineOpen = utf8.back() != '\n';
}

void tcSQLOutputFiles::Close() {
  if (m_pFile) CloseFile();
  m_nFileNumber = 0;
  m_nBytesInFile = 0;
  m_bLineOpen = false;
  m_sFolder.clear();
}
