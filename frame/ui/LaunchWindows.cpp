#include "frame/ui/LaunchWindows.h"

#include <wx/utils.h>
#include <wx/weakref.h>

#include <vector>

#include "app/Controller.h"
#include "app/LaunchInterfaces.h"
#include "common/DocumentHelpers.h"
#include "common/Extensions.h"
#include "common/Privileges.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/WebSearch.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "frame/MultiDocPage.h"
#include "frame/ui/DlgMultiDocumentManager.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/SectionCalls.h"
#include "network/LinkedMode.h"
#include "search/MultiDocManager.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"
#include "office/ControlExcel.h"
#include "office/Office.h"
#include "terminology/ui/DlgWord.h"
#include "tools/ui/SectionEditor.h"

using namespace framecalls;

namespace {

// The main window the running command is for (its tool windows and its
// selected document window are the ones a call acts on; a script's call
// runs for the main window the script runs for); null: none.
CFrameWindow* CommandHostFrame() { return tCommandFrame(); }

// The section window a call that names none acts on: the selected one of
// the main window the call runs for; null for none.
CSection* SelectedSection(CFrameWindow* frame) {
  return frame ? AsSection(frame->SectionWindows().GetSelectedSectionWindow()) : nullptr;
}

// The main window that started the linked-mode server: the linked corpus
// tool's requests go to its selected document window while it is open
// (else to the commands' host).
wxWeakRef<CFrameWindow>& LinkedModeFrame() {
  static wxWeakRef<CFrameWindow> frame;
  return frame;
}
CFrameWindow* LinkedModeTarget() {
  if (CFrameWindow* f = LinkedModeFrame().get())
    if (tFrameWindowOfHost(f) == f) return f;
  return CommandHostFrame();
}

CDlgMultiDocumentManager* MultiDocWindow() {
  CFrameWindow* frame = CommandHostFrame();
  return frame ? dynamic_cast<CDlgMultiDocumentManager*>(frame->ToolWindows().GetMultiDocumentManager()) : nullptr;
}

// Loads every tagged entry of the section window, with progress.
void LoadTaggedEntries(CSection* s) {
  tcLog::LogStr("LoadTagged");
  if (!s) return;
  wxBusyCursor busy;
  std::vector<tcEntry*> tagged;
  s->Tags().GetEntriesTagged(tagged);
  if (tagged.empty()) {
    tMessageBox(g_LocEngine.FindTranslation("LAUNCH_NO_TAGGED_ENTRY"), g_LocEngine.FindTranslation("MESSAGETITLE_INFO"),
                tMB_ICON_INFORMATION);
    return;
  }
  {
    const int count = static_cast<int>(tagged.size());
    kwLog(L"LoadTagged:Loading %d entries", count);
    tcProgressDialog progress;
    progress.Init(g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT"), std::wstring(126, L' '), count, 237);
    for (int i = 0; i < count; ++i) {
      if (progress.ShouldUpdate() &&
          !progress.Update(i, tFormatCatalogText(g_LocEngine.FindTranslation("LAUNCH_LOADING_TAGGED"),
                                               {std::to_wstring(i + 1), std::to_wstring(count)})))
        break;
      tRequestLoadSafe(tagged[i]);
    }
  }
  tcLog::LogStr("LoadTagged:Done");
  // In the status bar of the window's own main window.
  if (CFrameWindow* frame = tFrameWindowOf(s))
    frame->Status().SetStatusMessage(
        tFormatCatalogText(g_LocEngine.FindTranslation("LAUNCH_TAGGED_LOADED"), {std::to_wstring(tagged.size())}));
}

class tcFrameLaunchWindows : public tiLaunchWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  void OpenMultiDocumentManager() override {
    if (CFrameWindow* f = CommandHostFrame()) f->OpenMultiDocumentManager(0);
  }
  void MultiDocSearch(const tsParams& params) override {
    if (CDlgMultiDocumentManager* w = MultiDocWindow()) w->Search(params);
  }
  void MultiDocShowAll() override {
    if (CDlgMultiDocumentManager* w = MultiDocWindow()) w->ShowAll();
  }
  std::vector<std::wstring> MultiDocPaths() override { return tMultiDocuments().GetPaths(); }
  void AutoAddFromDocument(tcDocument* into, tcLanguage* section, const std::wstring& path) override {
    tAutoAddAllEntriesFromDocument(into, section, tMultiDocuments().FindDocumentByPath(path));
  }
  // A script's call: over the main window that holds the document, else
  // over the one the call runs for.
  void EditSections(tcDocument* doc) override {
    CFrameWindow* holding = tFrameWindowHolding(doc);
    tSectionEditor(doc, holding ? holding : CommandHostFrame());
  }
  // The integration window of the main window the call runs for.
  void WordCommand(const std::wstring& command, const tsParams& params) override {
    CFrameWindow* f = CommandHostFrame();
    CDlgWord* w = f ? dynamic_cast<CDlgWord*>(f->ToolWindows().GetWordWindow()) : nullptr;
    const std::wstring writer = kWordProcessorName;
    if (w) {
      if (w->GenericCommandTest(tToUTF8(command), params) || command != L"inserttext") return;
      const std::wstring why = w->GetSource() ? w->GetSource()->GetProblem() : std::wstring();
      tMessageBox(tFormatCatalogText(g_LocEngine.FindTranslation("LAUNCH_TEXT_NOT_INSERTED"), {writer}) + L" " + why,
                  g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION);
      return;
    }
    kwLog(L"Insert into %ls: the integration window is not open", writer.c_str());
    const std::wstring item = wxStripMenuCodes(g_LocEngine.FindTranslation("MENU_TOOLS_MICROSOFT_WORD_INTEGRATION"),
                                               wxStrip_All)
                                  .ToStdWstring();
    tMessageBox(tFormatCatalogText(g_LocEngine.FindTranslation("LAUNCH_INTEGRATION_NOT_OPEN"), {writer, item}),
                g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION);
  }
  // The active cell of the running spreadsheet, never a program started here.
  void ExcelInsertText(const std::wstring& text) override {
    tcControlExcel excel;
    if (excel.Init() && excel.InsertText(text)) {
      excel.Done();
      return;
    }
    kwLog(L"Insert into %ls: %ls", kSpreadsheetName, excel.GetProblem().c_str());
    tMessageBox(tFormatCatalogText(g_LocEngine.FindTranslation("LAUNCH_TEXT_NOT_INSERTED"), {kSpreadsheetName}) + L" " +
                    excel.GetProblem(),
                g_LocEngine.FindTranslation("MESSAGETITLE_INFO"), tMB_ICON_INFORMATION);
  }
  void SectionNewEntry(CZVWindowBase* window, const std::wstring& headword) override {
    // The text command's window (none: the host's selected one); Entry >
    // New entry's rule judges it and tells a refusal.
    tRunNewEntry(CommandHostFrame(), window ? AsSection(window) : nullptr, headword, false);
  }
  void SectionLoadTagged(CZVWindowBase* window) override { LoadTaggedEntries(AsSection(window)); }
  void SearchF3(CZVWindowBase* window, const std::wstring& text) override {
    CSection* s = window ? AsSection(window) : SelectedSection(CommandHostFrame());
    if (s) s->Search().SearchF3(text);
  }
  void SearchF6(CZVWindowBase* window, const std::wstring& text) override {
    CSection* s = window ? AsSection(window) : SelectedSection(CommandHostFrame());
    if (s) s->Corpus().DoCorpusSearch(text);
  }
  void CharacterInfo(const std::wstring& text) override {
    CFrameWindow* frame = CommandHostFrame();
    if (frame && tController()) tController()->OpenCharacterTool(frame, text);
  }
  void WebSearch(const std::wstring& text, const std::wstring& engine) override { tWebSearchTestNew(text, engine); }
  std::wstring FindCorpusToolPath() override { return FindPath_Sarvio(); }
  bool StartProgram(const std::wstring& path, const std::vector<std::wstring>& args) override {
    // The program and its arguments as a vector: nothing goes through a shell.
    std::vector<wxString> argv{wxString(path)};
    for (const std::wstring& a : args) argv.push_back(wxString(a));
    std::vector<const wchar_t*> raw;
    for (const wxString& a : argv) raw.push_back(a.wc_str());
    raw.push_back(nullptr);
    return wxExecute(raw.data(), wxEXEC_ASYNC) > 0;
  }
  bool StartLinkedServer() override {
    LinkedModeFrame() = CommandHostFrame();
    tServerStart_SarvioInterface();
    return tSarvioInterfaceServerRunning();
  }
};

class tcFrameLinkedModeWindows : public tiLinkedModeWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  void AddExampleFromXML(const std::wstring& xml) override {
    if (CSection* section = SelectedSection(LinkedModeTarget())) section->Corpus().AddExampleFromXML(xml);
  }
  // Entry > New entry in the selected document window of the main window
  // that started the linked mode, by the command's rule: without a window
  // or the right to add entries the user is told why nothing was added.
  void NewEntry(const std::wstring& headword, bool noDialog) override {
    CFrameWindow* frame = LinkedModeTarget();
    CSection* section = SelectedSection(frame);
    // Without the dialog the window asks nothing; a user who may not add
    // entries still sees the refusal, which no quiet run would show him.
    const bool quiet = noDialog && section && tCanAddEntries(section->GetDocument());
    const bool before = tApp()->GetNoUserInteraction();
    if (quiet) tApp()->SetNoUserInteraction(true);
    tRunNewEntry(frame, section, headword, false);
    if (quiet) tApp()->SetNoUserInteraction(before);
  }
};

}  // namespace

// Each call makes a new object. The implementations have no fields, so several of them can exist
// side by side.
std::shared_ptr<tiLaunchWindows> tFrameLaunchWindows() { return std::make_shared<tcFrameLaunchWindows>(); }
std::shared_ptr<tiLinkedModeWindows> tFrameLinkedModeWindows() { return std::make_shared<tcFrameLinkedModeWindows>(); }
