// The Tools menu's word counts (of the tool windows part): the whole
// document with each section, and the tagged entries of each section window.
#include <wx/utils.h>

#include "fendcore/app/AppContext.h"
#include "app/ui/MessageBoxDialog.h"
#include "common/RequestLoad.h"
#include "common/UsageLog.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/words/WordParser.h"
#include "frame/WordCountPage.h"
#include "frame/ui/SectionCalls.h"
#include "frame/ui/FrameWindow.h"
#include "frame/ui/ToolWindowsPart.h"
#include "section/ui/Section.h"

namespace {

// The section windows of the main window, in its order: never those of
// another main window, whose tagged entries are of its own document.
std::vector<CSection*> SectionWindowList(CFrameWindow& frame) {
  std::vector<CSection*> out;
  framecalls::ForEachSection(frame.SectionWindows(), [&out](CSection* s) { out.push_back(s); });
  return out;
}

// A progress dialog over count items; Step is false once cancelled.
class tcCountProgress {
 public:
  explicit tcCountProgress(int count) : m_nCount(count) {
    m_Dialog.Init(g_LocEngine.FindTranslation("GENERIC_PLEASEWAIT"), L"-", count, 239);
  }
  // i counts from 0 and the text from 1: i = 4 of 20 shows 5/20. While no update is due the dialog
  // is not asked, so a cancel is noticed at the next due one.
  bool Step(int i) {
    if (!m_Dialog.ShouldUpdate()) return true;
    return m_Dialog.Update(i, std::to_wstring(i + 1) + L"/" + std::to_wstring(m_nCount));
  }

 private:
  tcProgressDialog m_Dialog;
  int m_nCount;
};

// The rendered words of a section through the first section window of the
// main window that shows it (when that window shows a single section);
// false when cancelled.
bool StyledCount(CFrameWindow& frame, tcLanguage* section, uint64_t& total) {
  CSection* window = nullptr;
  for (CSection* s : SectionWindowList(frame)) {
    tcNode* node = s->GetSectionNode();
    if (node && (node == section || section->IsDescendantOf(node))) {
      window = s;
      break;
    }
  }
  if (!window || !window->IsSectionNode()) return true;
  const int n = section->GetNumEntries();
  tcCountProgress progress(n);
  for (int m = 0; m < n; ++m) {
    if (!progress.Step(m)) return false;
    if (tcEntry* entry = section->GetEntry(m)) total += tCountWords(window->Preview().GetEntryAsText(entry).ToStdWstring());
  }
  return true;
}

// The counts in the popup over the main window they were counted in, sized
// to hold their tables.
void ShowWordCountPage(wxWindow* parent, const std::string& page) {
  tHTMLPopupFitted(parent, loc::Tr("WORD_COUNT_TITLE"), tFromUTF8(page));
}

}  // namespace

void CToolWindowsPart::WordCount(tcDocument* doc) {
  tcDebugInfo scope("WordCount");
  if (!doc || tRequestLoadAll(doc, nullptr, false) <= 0) return;
  Host().SectionWindows().EnsureNotInExpandedView();
  std::string page;
  {
    wxBusyCursor busy;
    std::vector<tsWordCounts> records;
    std::vector<uint64_t> styled;
    std::vector<std::wstring> names;
    const auto styledCount = [this](tcLanguage* section, uint64_t& total) { return StyledCount(Host(), section, total); };
    if (!tCountDocumentWords(doc, styledCount, records, styled, names)) return;
    page = tWordCountPage(records, styled, names, doc->GetCurrentStyles());
  }
  ShowWordCountPage(&Host(), page);
}

void CToolWindowsPart::WordCountTagged(const tcDocument* doc) {
  tcDebugInfo scope("CFrameWindow::DoWordCountToolTagged");
  kwLog(L"CFrameWindow::DoWordCountToolTagged");
  if (!doc) return;
  wxBusyCursor busy;
  std::vector<std::vector<tsTaggedWordCount>> sections;
  for (CSection* window : SectionWindowList(Host())) {
    if (!window->IsSectionNode() || window->GetDocument() != doc) continue;
    std::vector<tcEntry*> tagged;
    window->Tags().GetEntriesTagged(tagged);
    if (tagged.empty()) continue;
    const tcLemmaCmp cmp(tNodeCast<tcLanguage>(window->GetSectionNode()));
    tcSortedEntryList sorted;
    {
      tcCountProgress progress((int)tagged.size());
      for (size_t i = 0; i < tagged.size(); ++i) {
        if (!progress.Step((int)i)) return;
        if (tagged[i] && tRequestLoadSafe(tagged[i])) sorted.AddEntry(tagged[i], &cmp);
      }
    }
    std::vector<tsTaggedWordCount> rows;
    for (tcEntry* entry : sorted.GetEntries()) {
      tsTaggedWordCount row;
      row.words = tCountWords(window->Preview().GetEntryAsText(entry).ToStdWstring());
      row.entryText = tGetEntryFriendlyString(entry).substr(0, 100);
      rows.push_back(row);
    }
    sections.push_back(rows);
  }
  ShowWordCountPage(&Host(), tTaggedWordCountPage(sections, doc->GetCurrentStyles()));
}
