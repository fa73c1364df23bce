#include "export/SQLOutputFiles.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "common/FileTargets.h"
#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"

namespace {
const size_t kMaxStatement = 256000000;
}

tcSQLOutputFiles::tcSQLOutputFiles() : m_Buffer(8192) {}

// What the run did not put in place by Close is dropped: a caller that
// returns part way leaves the folder as it was.
tcSQLOutputFiles::~tcSQLOutputFiles() { m_Files.Discard(); }

std::wstring tcSQLOutputFiles::FileName(uint32_t number) {
  wchar_t name[40];
  std::swprintf(name, 40, L"db%04u_utf8.sql", number);
  return name;
}

bool tcSQLOutputFiles::CreateFile() {
  const std::wstring path = m_sFolder + FileName(m_nFileNumber);
  m_FilePaths.push_back(path);
  m_nBytesInFile = 0;
  m_sContent.clear();
  m_bFileOpen = true;
  return true;
}

void tcSQLOutputFiles::Failed(const std::wstring& path, const std::wstring& why) {
  if (!m_sFailedPath.empty()) return;
  m_sFailedPath = path;
  m_sFailure = why;
}

bool tcSQLOutputFiles::Put(const char* data, size_t n) {
  if (!m_bFileOpen) return false;
  m_sContent.append(data, n);
  return true;
}

bool tcSQLOutputFiles::CloseFile() {
  if (!m_bFileOpen) return false;
  m_bFileOpen = false;
  // Written beside its name, put in place with the run's other files when
  // the run closes: a file of an earlier run stays as it was when this one
  // can't be written whole (a full disk, a size limit), and no cut file is
  // left to be taken for the commands.
  // A document open under the file's name is never replaced: without this
  // file the others are of no use, so the run puts none in place.
  std::wstring error = tChosenFileRefusal(m_FilePaths.back(), teFileTargetUse::RunSetWrite);
  const bool ok =
      error.empty() &&
      m_Files.Add(m_FilePaths.back(), m_sContent.data(), m_sContent.size(), error, tcAtomicFileSet::teLinks::Replace);
  m_sContent.clear();
  m_sContent.shrink_to_fit();
  if (!ok) Failed(m_FilePaths.back(), error);
  return ok;
}

bool tcSQLOutputFiles::Open(const std::wstring& folder) {
  Discard();
  m_FilePaths.clear();
  m_sFailedPath.clear();
  m_sFailure.clear();
  m_sHeader.clear();
  m_sFolder = folder;
  if (!tFolderExists(m_sFolder)) tMkdir(m_sFolder);
  const bool made = tFolderExists(m_sFolder);
  tStrPathAddBackslash(m_sFolder);
  m_nFileNumber = 1;
  CreateFile();
  if (made) return true;
  m_bFileOpen = false;
  Failed(m_FilePaths.back(), loc::TrFill("EXPORT_SQL_FOLDER_NOT_MADE", {m_sFolder}));
  return false;
}

void tcSQLOutputFiles::StartNextFile() {
  if (!m_bFileOpen) return;
  m_bLineOpen = false;
  if (!CloseFile()) return;
  ++m_nFileNumber;
  CreateFile();
}

void tcSQLOutputFiles::BeforeWrite() {
  if (m_nBytesInFile > kFileLimit && !m_bLineOpen) StartNextFile();
  if (m_bFileOpen && m_nBytesInFile == 0 && !m_sHeader.empty()) {
    if (Put(m_sHeader.data(), m_sHeader.size())) Put("\n", 1);
    m_nBytesInFile += (uint32_t)m_sHeader.size();
  }
}

bool tcSQLOutputFiles::Printf(const char* format, ...) {
  if (!m_bFileOpen || !format) return false;
  BeforeWrite();
  if (!m_bFileOpen) return false;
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
  if (!m_bFileOpen || utf8.empty()) return;
  BeforeWrite();
  if (!m_bFileOpen) return;
  Put(utf8.data(), utf8.size());
  m_nBytesInFile += (uint32_t)utf8.size();
  m_bLineOpen = utf8.back() != '\n';
}

bool tcSQLOutputFiles::AddBesideFiles(const std::wstring& name, const std::string& bytes, std::wstring& error) {
  if (m_sFolder.empty()) {
    error = loc::Tr("EXPORT_SQL_NO_OUTPUT_FOLDER");
    return false;
  }
  // A document open under its name stays; the run goes on without it.
  error = tChosenFileRefusal(m_sFolder + name, teFileTargetUse::RunWrite);
  return error.empty() &&
         m_Files.Add(m_sFolder + name, bytes.data(), bytes.size(), error, tcAtomicFileSet::teLinks::Replace);
}

void tcSQLOutputFiles::Discard() {
  m_bFileOpen = false;
  m_sContent.clear();
  m_sContent.shrink_to_fit();
  m_Files.Discard();
  m_FilePaths.clear();
  m_nFileNumber = 0;
  m_nBytesInFile = 0;
  m_bLineOpen = false;
  m_sFolder.clear();
}

void tcSQLOutputFiles::Close() {
  if (m_bFileOpen) CloseFile();
  // A run with a file that failed puts none in place: the earlier run's
  // files stay together as they were.
  std::wstring error;
  std::vector<std::wstring> notices;
  if (!m_sFailedPath.empty())
    m_Files.Discard();
  else if (!m_Files.Commit(error, &notices))
    Failed(m_sFolder, error);
  std::wstring linksLeft;
  for (const std::wstring& notice : notices) linksLeft += (linksLeft.empty() ? L"" : L"\n") + notice;
  if (m_pMessages) tTellHardLinksLeft(*m_pMessages, linksLeft);
  m_nFileNumber = 0;
  m_nBytesInFile = 0;
  m_bLineOpen = false;
  m_sFolder.clear();
}
