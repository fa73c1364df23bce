// The terminology tools' windows joined to the main window and the document
// windows: the duplicate finder behind the document controller's toggle, the
// AI commands' and the word window's services.
#include "frame/ui/TerminologyWiring.h"

#include "common/CommandRegistry.h"
#include "fendcore/app/AppContext.h"

#include "app/DocController.h"
#include "app/LaunchInterfaces.h"
#include "common/RequestLoad.h"
#include "fendcore/model/Users.h"
#include "frame/MultiDocPage.h"
#include "frame/ui/SectionCalls.h"
#include "section/ui/Section.h"
#include "section/ui/SectionPart.h"
#include "terminology/ui/DlgWord.h"
#include "terminology/ui/DupFinderDialog.h"
#include "app/Preferences.h"
#include "app/Privileges.h"
#include "common/DocumentHelpers.h"
#include "common/ui/PropertiesDialogs.h"
#include "fendcore/log/Log.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "section/EntryCommands.h"
#include "terminology/AIController.h"
#include "app/ZVWindowList.h"
#include "app/ui/TextCommandMenus.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/registry/Interface.h"
#include "frame/ui/FrameCommands.h"
#include "frame/ui/FrameWindow.h"
#include "fendcore/io/Reporter.h"
#include "common/Privileges.h"

#include <algorithm>

namespace {

class tcDupFinderAdapter : public tcDupFinder {
 public:
  void InitDupFinder(CFrameWindowBase* frame, tcDocument* doc) override {
    m_Controller.InitDupFinder(dynamic_cast<wxWindow*>(frame), doc);
  }
  void DoneDupFinder() override { m_Controller.DoneDupFinder(); }

 private:
  CDupFinderController m_Controller;
};

// The duplicate finder's filter goes to every document window of its
// document.
class tcDupFinderWindows : public tiDupFinderWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  void ApplyFilterToWindows(tcDocument* doc, const std::function<tcFilter*()>& makeFilter) override {
    framecalls::ForEachSection([&](CSection* s) {
      if (s->GetDocument() == doc) s->Filters().ApplyDuplicatesFilter(makeFilter());
    });
  }
};

// The word-processor integration window's links.
class tcWordWindowLinks : public tiWordWindowLinks {
 public:
  const char* ImplementationName() const override { return "window"; }
  // The switch is the main window's whose integration window closed, not
  // the one a command was chosen in last.
  void CloseIntegration(wxWindow* mainFrame) override {
    tcCommandRegistry::tcHostScope host(tCommands(), FrameOf(mainFrame));
    tCommands().Post("tools.word_integration", true);
  }
  void EditEntry(wxWindow* mainFrame, uint32_t id) override {
    if (CSection* s = SelectedSection(mainFrame)) s->Model().Selection().SelectEntry(id, false);
  }
  // The window's Add button: Entry > New entry chosen in the integration
  // window's main window's selected document window.
  void AddNew(wxWindow* mainFrame, const std::wstring& headword) override {
    if (CFrameWindow* frame = FrameOf(mainFrame)) tRunNewEntry(frame, SelectedSection(mainFrame), headword, true);
  }
  // The searches go to the selected document window of the integration
  // window's own main window, the multi-document search opens there.
  void SearchF3(wxWindow* mainFrame, const std::wstring& text) override {
    if (CSection* s = SelectedSection(mainFrame)) tService<tiLaunchWindows>().SearchF3(s, text);
  }
  void SearchF6(wxWindow* mainFrame, const std::wstring& text) override {
    if (CSection* s = SelectedSection(mainFrame)) tService<tiLaunchWindows>().SearchF6(s, text);
  }
  void MultiDocumentSearch(wxWindow* mainFrame) override {
    if (CFrameWindow* f = FrameOf(mainFrame)) f->OpenMultiDocumentManager(true);
  }
  // The command chosen in the popup runs for the integration window's main
  // window.
  void TextCommands(wxWindow* mainFrame, wxWindow* on, const std::wstring& text) override {
    tcCommandRegistry::tcHostScope host(tCommands(), FrameOf(mainFrame));
    DoGeneralTextCommandMenuHelper(on, text, L"");
  }
  // The multi-document search's links: a match's or a line's text
  // commands, and a new entry from a match's lines in the document of the
  // integration window's main window, each run for that main window.
  bool MultiDocLink(wxWindow* mainFrame, const std::wstring& link, const std::vector<tsWordMatch>& matches) override {
    std::vector<tsMatchInfo> infos;
    for (const tsWordMatch& m : matches) {
      tsMatchInfo info;
      info.pDoc = const_cast<tcDocument*>(m.doc);
      info.pNode = m.node;
      info.sText = m.headword;
      info.aLines = m.lines;
      infos.push_back(std::move(info));
    }
    CFrameWindow* f = FrameOf(mainFrame);
    tcCommandRegistry::tcHostScope host(tCommands(), f);
    return DoMultiDocTextCommandMenuHelper(
        link, infos, [mainFrame](const std::wstring& text) { DoGeneralTextCommandMenuHelper(mainFrame, text, L""); },
        f ? f->Documents().Document() : nullptr, mainFrame);
  }
  int SectionLink(wxWindow* mainFrame, int section, uint32_t entry, const std::wstring& link) override {
    // The section of the document of the main window the integration
    // window serves.
    CFrameWindow* f = FrameOf(mainFrame);
    CSection* s = f ? framecalls::AsSection(f->SectionWindows().GetSectionWindowByIndex(section)) : nullptr;
    if (!s) return 0;
    if (entry) s->Entries().SelectEntryOfLink(entry);
    // The link is one of the integration window's page, which shows the
    // document's entries as its styles render them: it dispatches as a
    // link of the document window's own page does (a script it runs is the
    // document's, run only when the document is trusted, and sandboxed).
    const bool handled = s->DispatchLink(link, true);
    if (handled) f->SectionWindows().EnsureNotInExpandedView();
    return handled ? 1 : 0;
  }

 private:
  // The main window the integration window serves (null: it names none,
  // or one that has gone).
  static CFrameWindow* FrameOf(wxWindow* mainFrame) { return mainFrame ? tFrameWindowOf(mainFrame) : nullptr; }
  // The document window the link acts on: the selected one of the main
  // window the integration window serves (not whatever window a command
  // running meanwhile was chosen in), out of the expanded view; null
  // without one that shows a document.
  static CSection* SelectedSection(wxWindow* mainFrame) {
    CFrameWindow* f = FrameOf(mainFrame);
    CSection* s = f ? framecalls::AsSection(f->SectionWindows().GetSelectedSectionWindow()) : nullptr;
    if (!s || !s->GetDocument()) return nullptr;
    f->SectionWindows().EnsureNotInExpandedView();
    return framecalls::AsSection(f->SectionWindows().GetSelectedSectionWindow());
  }
};

// The AI commands' windows: the settings dialog, and entries from an
// answer, which take the new-entry road of the selected document window:
// its privilege check, check-out and insertion.
class tcAIWindows : public tiAIWindows {
 public:
  const char* ImplementationName() const override { return "window"; }
  void ShowSettings(const tsCommandContext& context) override {
    CDlgProperties dialog(tFrameWindowOfCommand(context), tOptions(), loc::Tr("OPENAI_SETTINGS_TITLE"), L"/OpenAI");
    dialog.ShowModal();
  }
  void CreateEntries(const tsCommandContext& context, const std::vector<std::wstring>& headwords) override {
    // The entries go into the document of the window the query's command
    // was run for, whichever window is selected by the time it answers.
    CSection* s = tSectionCommandTarget(context);
    tcDocument* doc = s ? s->GetDocument() : nullptr;
    if (!doc) return TellNotMade(context, headwords, loc::Tr("AI_ENTRIES_NO_WINDOW"));
    if (!tCanAddEntries(doc))
      return TellNotMade(context, headwords,
                         tDocIsGenericXML(doc) ? tEntryEditsRefusedText(doc) : tPrivilegeRefusalText(PRIV_ADDENTRIES));
    tcLanguage* section = tNodeCast<tcLanguage>(s->GetSectionNode());
    if (!section) return TellNotMade(context, headwords, loc::Tr("AI_ENTRIES_NO_SECTION"));
    tsNewEntriesRequest req;
    req.doc = doc;
    req.section = section;
    for (const std::wstring& h : headwords) req.text += (req.text.empty() ? L"" : L"\n") + h;
    req.termField = tIsTermDocument(doc) ? tIndexByOf(doc) : nullptr;
    req.noUserInteraction = true;
    tcProperties* store = tOptions();
    const bool incomplete = store && store->GetBool(L"/OpenAI", L"MarkNewEntriesIncomplete", false);
    std::vector<std::wstring> madeAs;
    const int made = tCreateNewEntries(req, [s, incomplete, &madeAs](tcEntry* e) {
      if (incomplete) e->SetIncomplete(true);
      madeAs.push_back(e->GetLemmaSignL());
      s->EntryEdit().OnInsertNewLemma(e);
    });
    kwLog(L"AI: %d entries created", made);
    if (made < static_cast<int>(headwords.size())) {
      // Those the document could not make an entry of (its structure has no
      // entry element): named by what they would have been called.
      std::vector<std::wstring> missing;
      for (const std::wstring& h : headwords) {
        auto it = std::find(madeAs.begin(), madeAs.end(), h);
        if (it == madeAs.end())
          missing.push_back(h);
        else
          madeAs.erase(it);
      }
      if (missing.empty()) missing.assign(headwords.begin() + made, headwords.end());
      TellNotMade(context, missing, loc::Tr("AI_ENTRIES_NOT_ALLOCATED"));
    }
    // Saved, when the user asks for it, is the document the entries went
    // into, through the main window that holds it.
    if (made > 0 && store && store->GetBool(L"/OpenAI", L"AutoSaveChanges", false))
      if (CFrameWindow* f = tFrameWindowHolding(doc)) f->Documents().Save();
  }

 private:
  // Tells whoever ran the query which of the answer's entries were not made
  // and why: through the context's reporter, or, with "NoMessageBoxes" on
  // (unattended batch queries), as a visible warning of the log.
  static void TellNotMade(const tsCommandContext& context, const std::vector<std::wstring>& headwords,
                          const std::wstring& why) {
    const size_t kShown = 10;
    std::wstring names;
    for (size_t i = 0; i < headwords.size() && i < kShown; ++i)
      names += (names.empty() ? L"\"" : L", \"") + headwords[i] + L"\"";
    if (headwords.size() > kShown) names = loc::TrFill("AI_ENTRIES_MORE", {names, std::to_wstring(headwords.size() - kShown)});
    const std::wstring text = loc::TrFill("AI_ENTRIES_NOT_MADE", {names, why});
    tcProperties* store = tOptions();
    if ((store && store->GetBool(L"/OpenAI", L"NoMessageBoxes", false)) || !context.reporter)
      kwLogVisibleWarning(L"%ls", text.c_str());
    else
      context.reporter->Message(teReportSeverity::Warning, text, loc::Tr("AI_QUERY_TITLE"));
  }
};

}  // namespace

std::shared_ptr<tiAIWindows> tFrameAIWindows() { return std::make_shared<tcAIWindows>(); }
std::shared_ptr<tiDupFinderWindows> tFrameDupFinderWindows() { return std::make_shared<tcDupFinderWindows>(); }
std::shared_ptr<tiWordWindowLinks> tFrameWordWindowLinks() { return std::make_shared<tcWordWindowLinks>(); }

tcDupFinder* tFrameNewDupFinder() { return new tcDupFinderAdapter; }
