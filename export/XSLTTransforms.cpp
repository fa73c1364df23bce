#include "export/XSLTTransforms.h"

#include <algorithm>

#include "common/DatasourceSettings.h"
#include "common/FileTargets.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/base/Files.h"
#include "fendcore/misc/Shell.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/ExternalTools.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"

std::vector<std::wstring> tGetDocumentXSLTransforms(tcDocument* doc, bool* untrusted, bool* answeredNo) {
  std::vector<std::wstring> out;
  if (untrusted) *untrusted = false;
  if (answeredNo) *answeredNo = false;
  tcProperties* props = doc ? doc->GetProperties() : nullptr;
  if (!props) return out;
  // The style sheets are programs of this computer: a shared document's
  // are the user's local setting; a file's own run only while the user
  // trusts the file as it is now.
  const tcIO* io = tDocumentIO(doc);
  const bool shared = tIsSharedIO(io);
  std::wstring list = shared ? tLocalDocumentSetting(io->GetDatasource(), L"/Exporters/XSLT", L"Transforms", L"")
                             : props->GetValue(L"/Exporters/XSLT", L"Transforms", L"");
  if (list.find_first_not_of(L" \t;") == std::wstring::npos) return out;
  const tsTrustSubject subject = shared ? tsTrustSubject() : tDocumentTrustSubject(doc, io);
  // A "No" remembered for the document as it is now, told apart from one
  // given to the question this call asks.
  const bool no = !shared && tcLuaTrust::GetRemembered(subject) == tcLuaTrust::ANSWER_NO;
  if (!shared && !tcLuaTrust::IsTrusted(subject)) {
    kwLog(L"XSLT: the document is not trusted; its transforms are not run");
    if (untrusted) *untrusted = true;
    if (answeredNo) *answeredNo = no;
    return out;
  }
  std::wstring base = doc->GetBasePath();
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(L';', start);
    if (end == std::wstring::npos) end = list.size();
    std::wstring item = list.substr(start, end - start);
    while (!item.empty() && iswspace(item.back())) item.pop_back();
    while (!item.empty() && iswspace(item.front())) item.erase(0, 1);
    if (!item.empty()) {
      if (item[0] != L'/' && !base.empty()) item = tPathCombine(base, item);
      out.push_back(item);
    }
    start = end + 1;
  }
  return out;
}

namespace {

std::wstring XsltProc() {
  // The configured path wins; a missing or empty entry falls back to the search path.
  auto it = g_ExternalTools.find(L"xsltproc");
  if (it != g_ExternalTools.end() && !it->second.empty()) return it->second;
  return tFindProgramOnPath(L"xsltproc");
}

// xsltproc over one file, the result on standard output: network access,
// file writes and folder creation by the style sheet are refused.
bool RunXsltProc(const std::wstring& tool, const std::wstring& sheet, const std::wstring& in, std::string& output,
                 int& code) {
  const std::vector<std::string> argv = {tToUTF8(tool), "--nonet", "--nowrite", "--nomkdir", tToUTF8(sheet),
                                         tToUTF8(in)};
  return tRunProcess(argv, output, 60000, &code);
}

using loc::TrFill;

}  // namespace

int tOptionallyDoXSLTTransforms(tcDocument* doc, const std::wstring& path, tiReporter& reporter,
                                bool* refusalTold) {
  auto warn = [&](const std::wstring& text) {
    kwLog(L"XSLT: %ls", text.c_str());
    reporter.Message(teReportSeverity::Warning, text, g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"));
  };
  if (path.empty()) return 0;
  bool untrusted = false, answeredNo = false;
  std::vector<std::wstring> sheets = tGetDocumentXSLTransforms(doc, &untrusted, &answeredNo);
  // The user who exports expects the transforms: told why they did not
  // run, once for the export however many files it writes. A "No" given
  // before for the document as it is is never asked about by itself again:
  // the user is asked here whether to change it, and a Yes runs them now.
  if (untrusted && !(refusalTold && *refusalTold)) {
    if (refusalTold) *refusalTold = true;
    const tcLuaTrust::teAnswer again =
        answeredNo ? tcLuaTrust::AskAgain(tDocumentTrustSubject(doc, tDocumentIO(doc)),
                                          TrFill("XSLT_NOT_RUN_ANSWERED_NO", {path}))
                   : tcLuaTrust::ANSWER_UNKNOWN;
    if (again == tcLuaTrust::ANSWER_YES)
      sheets = tGetDocumentXSLTransforms(doc);
    else if (again == tcLuaTrust::ANSWER_UNKNOWN)  // the question, answered No, said it
      // A run without user interaction (a script's, a batch) has nobody to
      // answer the trust question: told so, without advice to answer it.
      warn(TrFill(tAppUnattended() ? "XSLT_NOT_RUN_UNATTENDED" : "XSLT_NOT_RUN_NOT_TRUSTED", {path}));
  }
  if (sheets.empty()) return 0;
  const std::wstring tool = XsltProc();
  if (tool.empty()) {
    warn(TrFill("XSLT_NOT_RUN_NO_XSLTPROC", {std::to_wstring(sheets.size()), path}));
    return 0;
  }
  // The results go beside the file under names of their own, which the
  // user did not choose: files of those names there already are replaced
  // only when the user agrees (unattended: not). The program's own
  // temporary files are its own to replace.
  std::vector<std::wstring> results;
  for (std::wstring name = path; results.size() < sheets.size();) results.push_back(name += L"_transformed.xml");
  // The files the user agreed to replace; every other result is made as a
  // new file, so one made there meanwhile is kept.
  const bool own = tPathIsInsideFolder(path, tGetPrivateTempFolder());
  std::vector<std::wstring> there;
  if (!own) {
    for (const std::wstring& r : results)
      if (tNameIsTaken(r)) there.push_back(r);  // a link leading nowhere too
    if (!there.empty() &&
        !reporter.Ask(there.size() == 1
                          ? TrFill("XSLT_RESULT_THERE_ALREADY", {there[0]})
                          : TrFill("XSLT_RESULTS_THERE_ALREADY",
                                   {std::to_wstring(there.size()), path,
                                    tFewFileNames(there, path.substr(0, path.find_last_of(L'/') + 1))}),
                      g_LocEngine.FindTranslation("MESSAGETITLE_CONFIRM"), false)) {
      warn(TrFill("XSLT_NOT_RUN_RESULT_KEPT", {path, there[0]}));
      return 0;
    }
  }
  int done = 0;
  std::wstring in = path;
  for (const std::wstring& sheet : sheets) {
    const std::wstring& out = results[static_cast<size_t>(done)];
    std::string output;
    int code = -1;
    if (!RunXsltProc(tool, sheet, in, output, code)) {
      warn(TrFill("XSLT_TRANSFORM_FAILED", {sheet, in, std::to_wstring(code), out}));
      break;
    }
    // Written whole: a result of an earlier run stays as it was when this
    // one can't be written.
    std::wstring error;
    bool existed = false;
    const bool replace = own || std::find(there.begin(), there.end(), out) != there.end();
    if (!(replace ? tWriteAgreedFile(out, output, error, reporter)
                  : tWriteNewFileAtomically(out, output, error, &existed))) {
      warn(existed ? TrFill("XSLT_RESULT_NOT_WRITTEN_KEPT", {sheet, out})
                   : TrFill("XSLT_RESULT_NOT_WRITTEN", {sheet, out, error}));
      break;
    }
    ++done;
    in = out;
  }
  return done;
}

bool tTransformXMLText(const std::wstring& sheet, const std::string& xml, std::string& result, std::wstring& error) {
  result.clear();
  const std::wstring tool = XsltProc();
  if (tool.empty()) {
    error = loc::Tr("XSLT_XSLTPROC_NOT_FOUND");
    return false;
  }
  std::wstring in;
  if (!tCreateTempFile(L"xslt-in", L".xml", in)) {
    error = loc::Tr("XSLT_NO_TEMPORARY_FILE");
    return false;
  }
  tcTempFileDeleter removeIn(in);
  std::wstring writeError;
  if (!tWriteFileAtomically(in, xml, writeError)) {
    error = writeError;
    return false;
  }
  int code = -1;
  if (!RunXsltProc(tool, sheet, in, result, code)) {
    error = TrFill("XSLT_SHEET_FAILED", {sheet, std::to_wstring(code)});
    result.clear();
    return false;
  }
  return true;
}
