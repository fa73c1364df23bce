#include "import/XMLEntityResolver.h"

#include <climits>
#include <cstdlib>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>

#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "import/XMLImporter.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// The real path of an existing file or folder, empty when there is none.
std::wstring RealPath(const std::wstring& path) {
  if (path.empty()) return std::wstring();
  char buf[PATH_MAX];
  // realpath fails when a part of the path does not exist, so a non-empty result also means that
  // the file or folder was there.
  if (!realpath(tToUTF8(path).c_str(), buf)) return std::wstring();
  return tFromUTF8(buf);
}

// True when path (a real path) lies inside folder (a real path).
bool Inside(const std::wstring& path, const std::wstring& folder) {
  if (folder.empty() || path.size() <= folder.size()) return false;
  if (path.compare(0, folder.size(), folder) != 0) return false;
  // The prefix must end at a separator: "/data/in2/a.dtd" starts with "/data/in" but does not lie
  // in it. The root folder ends with the slash itself, which the first test covers.
  return folder.back() == L'/' || path[folder.size()] == L'/';
}

// A URL scheme ("http:", "ftp:" ...) other than a drive-less local path.
bool HasScheme(const std::wstring& s) {
  size_t colon = s.find(L':');
  if (colon == std::wstring::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    wchar_t c = s[i];
    // Digits, "+", "-" and "." count only after the first character. A slash before the colon, as
    // in "a/b:c", makes it a plain path, while "C:/x.dtd" has the scheme "C" and is refused.
    if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') ||
          (i && ((c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.'))))
      return false;
  }
  return true;
}

}  // namespace

// The folder is made real once, for the comparisons in Inside. If it does not exist it becomes
// empty, and then only the schema folders can supply a file.
tcXMLEntityResolver::tcXMLEntityResolver(const std::wstring& documentFolder, tcIO* io)
    : m_sDocumentFolder(RealPath(documentFolder)), m_pIO(io) {}

tcXMLEntityResolver::~tcXMLEntityResolver() = default;

std::vector<std::wstring> tcXMLEntityResolver::GetSchemaFolders() {
  std::vector<std::wstring> folders;
  folders.push_back(tPathCombineW(g_AppFolders.sAppPath, L"Data"));
  folders.push_back(tPathCombineW(g_AppFolders.sDataPath, L"Schemas"));
  folders.push_back(tPathCombineW(g_AppFolders.sAppPath, L"../LibraryData/Schemas"));
  if (!g_AppFolders.sLibDataPath.empty() && tFolderExists(g_AppFolders.sLibDataPath))
    folders.push_back(tPathCombineW(g_AppFolders.sLibDataPath, L"Schemas"));
  return folders;
}

std::wstring tcXMLEntityResolver::Resolve(const std::wstring& systemIdIn) const {
  m_bRefused = false;
  std::wstring systemId = systemIdIn;
  if (systemId.compare(0, 7, L"file://") == 0) systemId.erase(0, 7);
  if (systemId.empty()) return std::wstring();
  // A URL (the published DTD of XLIFF 1.0 and 1.1, TMX 1.4's) is never
  // fetched: nothing is read over the network while a file opens. The
  // importers do not validate, so the file loses nothing by it unless it
  // uses an entity the DTD defines, which the importer tells.
  if (HasScheme(systemId)) {
    kwLog(L"External XML entity not fetched: only local files are read [%ls]", systemIdIn.c_str());
    return std::wstring();
  }
  const std::vector<std::wstring> schemaFolders = GetSchemaFolders();
  // A path as given: absolute, or relative to the imported file's folder.
  // Only files inside that folder or a schema folder are read.
  {
    const std::wstring candidate =
        systemId[0] == L'/' ? systemId
                            : (m_sDocumentFolder.empty() ? std::wstring() : tPathCombineW(m_sDocumentFolder, systemId));
    const std::wstring real = RealPath(candidate);
    if (!real.empty() && tFileExists(real)) {
      bool allowed = Inside(real, m_sDocumentFolder);
      for (const std::wstring& f : schemaFolders) allowed = allowed || Inside(real, RealPath(f));
      if (allowed) return real;
      kwLogWarning(L"External XML entity not loaded: outside the document's folder [%ls]", systemIdIn.c_str());
      m_bRefused = true;
      return std::wstring();
    }
  }
  if (systemId[0] != L'/') {
    for (const std::wstring& folder : schemaFolders) {
      const std::wstring realFolder = RealPath(folder);
      if (realFolder.empty()) continue;
      const std::wstring real = RealPath(tPathCombineW(folder, systemId));
      if (real.empty() || !tFileExists(real) || !Inside(real, realFolder)) continue;
      kwLog(L"Loading XML schema [%ls]", tPathCombineW(folder, systemId).c_str());
      return real;
    }
  }
  kwLog(L"Could not find XML schema in our own schema paths [%ls]", systemIdIn.c_str());
  return std::wstring();
}

bool tcXMLEntityResolver::ReadsDTDAsEmptyUntold(const std::wstring& systemId) const {
  const std::u16string written = tWideToXMLCh(systemId);
  return Resolve(tXMLUnescapeXMLCh((const XMLCh*)written.c_str())).empty() && !m_bRefused;
}

void tcXMLEntityResolver::ExpectDTD(const std::wstring& systemId) {
  m_sDTDSystemId = systemId;
  m_bDTDExpected = !systemId.empty();
  m_bDTDNotRead = false;
}

InputSource* tcXMLEntityResolver::resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) {
  tcDebugInfo scope("xResE");
  const std::wstring sys = tXMLUnescapeXMLCh(systemId);
  static const XMLByte kEmpty[] = {0};
  if (!m_bDTDExpected || sys != m_sDTDSystemId) {
    kwLogWarning(L"External XML entity not loaded: only a document's DTD is read [%ls]", sys.c_str());
    if (m_pIO)
      m_pIO->AddLoadProblem(teReportSeverity::Warning, loc::TrFill("IMPORT_XML_EXTERNAL_ENTITY_NOT_READ", {sys}));
    if (m_NotRead) m_NotRead(sys);
    InputSource* src = new MemBufInputSource(kEmpty, 0, (const XMLCh*)u"empty", false);
    if (publicId) src->setPublicId(publicId);
    return src;
  }
  m_bDTDExpected = false;  // read once
  const std::wstring path = Resolve(sys);
  m_bDTDNotRead = path.empty();
  if (!path.empty()) {
    const std::u16string p = tWideToXMLCh(path);
    InputSource* src = new LocalFileInputSource((const XMLCh*)u"", (const XMLCh*)p.c_str());
    if (publicId) src->setPublicId(publicId);
    return src;
  }
  // Refused or missing: read as empty. A refused one is reported with the
  // load; the importers do not validate, so a document type file that is
  // simply not at hand (a TMX file's "tmx14.dtd", one named by a URL) is
  // only logged.
  if (m_bRefused && m_pIO)
    m_pIO->AddLoadProblem(teReportSeverity::Warning, loc::TrFill("IMPORT_XML_EXTERNAL_DTD_NOT_READ", {sys}));
  else
    kwLog(L"The external DTD or entity [%ls] was not found; it is read as empty", sys.c_str());
  InputSource* src = new MemBufInputSource(kEmpty, 0, (const XMLCh*)u"empty", false);
  if (publicId) src->setPublicId(publicId);
  return src;
}
