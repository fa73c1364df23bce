#include "corpus/ui/DlgCorpSearch.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/wrapsizer.h>
#include <wx/wupdlock.h>

#include "common/ui/CommandKeys.h"
#include "common/FileTargets.h"
#include "common/Reporters.h"
#include "common/Services.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogHelpers.h"
#include "common/ui/TextCtrl.h"
#include "corpus/Corpus.h"
#include "corpus/CorpusOptions.h"
#include "corpus/CorpusPage.h"
#include "corpus/CorpusSearch.h"
#include "corpus/ui/DlgCorpusConfigure.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/UIControlMap.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "common/PreferenceStore.h"
#include "common/ui/ControlIds.h"

namespace {

// Offsets into the block of control ids of the corpus search page.
enum {
  ID_SEARCH,
  ID_CONFIGURE,
  ID_PAUSE,
  ID_QUERY,
  ID_AUTOSEARCH,
  ID_SAMPLE,
  ID_WORDLIST,
  ID_TIMER,
  ID_MORE,
  // Must stay last: its value, 10 here, is the size of the id block that CorpSearchId asks for.
  kCorpSearchIdCount
};

// Turns an offset into a window id. The block is made at the first call and shared by every page,
// which works because each page binds its handlers on itself.
int CorpSearchId(int offset) {
  static const CControlIds ids(kCorpSearchIdCount);
  return ids.Id(offset);
}

// The buttons that are the window's commands, run on it by its owner.
struct tsPageButton {
  int offset;
  const char* command;
};
const tsPageButton kPageButtons[] = {{ID_SEARCH, "section.corpus.search"},
                                     {ID_CONFIGURE, "section.corpus.configure"},
                                     {ID_MORE, "section.corpus.options"},
                                     {ID_PAUSE, "section.corpus.pause"},
                                     {ID_WORDLIST, "section.corpus.save_wordlist"}};


}  // namespace

// The grid's view of a search's results (or of none: an empty table).
class CCorpusResultsTable : public wxGridTableBase {
 public:
  // Each column's text shortened with an ellipsis where it does not fit:
  // the left context at its start, so that it keeps the words next to the
  // keyword, the right one at its end, the file's name in its middle.
  explicit CCorpusResultsTable(tcCorpusSearch* search) : m_pSearch(search) {
    const struct {
      int align;
      wxGridFitMode fit;
    } columns[4] = {{wxALIGN_RIGHT, wxGridFitMode::Ellipsize(wxELLIPSIZE_START)},
                    {wxALIGN_CENTRE, wxGridFitMode::Clip()},
                    {wxALIGN_LEFT, wxGridFitMode::Ellipsize(wxELLIPSIZE_END)},
                    {wxALIGN_LEFT, wxGridFitMode::Ellipsize(wxELLIPSIZE_MIDDLE)}};
    for (int col = 0; col < 4; ++col) {
      m_pColumns[col] = new wxGridCellAttr;
      m_pColumns[col]->SetAlignment(columns[col].align, wxALIGN_CENTRE);
      m_pColumns[col]->SetFitMode(columns[col].fit);
    }
  }
  ~CCorpusResultsTable() override {
    for (wxGridCellAttr* a : m_pColumns) a->DecRef();
  }
  tcCorpusSearch* GetSearch() const { return m_pSearch; }
  int GetNumberRows() override { return m_pSearch ? m_pSearch->GetNumberRows() : 0; }
  int GetNumberCols() override { return 4; }
  bool IsEmptyCell(int, int) override { return false; }
  // Column 3 shows the file's name: on a narrow page a whole path would
  // show only its folders.
  wxString GetValue(int row, int col) override {
    if (!m_pSearch) return wxString();
    const std::wstring v = m_pSearch->GetValue(row, col);
    if (col != 3) return wxString(v);
    const size_t slash = v.find_last_of(L'/');
    return wxString(slash == std::wstring::npos ? v : v.substr(slash + 1));
  }
  void SetValue(int, int, const wxString&) override {}
  wxString GetColLabelValue(int) override { return wxString(); }
  wxGridCellAttr* GetAttr(int, int col, wxGridCellAttr::wxAttrKind) override {
    wxGridCellAttr* a = m_pColumns[std::clamp(col, 0, 3)];
    a->IncRef();
    return a;
  }

 private:
  tcCorpusSearch* m_pSearch;
  wxGridCellAttr* m_pColumns[4];
};

CDlgCorpSearch::CDlgCorpSearch(tcCorpus* corpus, wxWindow* parent, tcDocument* doc, std::unique_ptr<tiOwner> owner)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL),
      m_pCorpus(corpus),
      m_pDoc(doc),
      m_pOwner(std::move(owner)),
      m_timer(this, CorpSearchId(ID_TIMER)) {
  // The page's keys are the window's commands that copy the selected rows
  // and add their examples, as they declare them (Ctrl+C, Ctrl+F7): their
  // ids reach the window, whose binding runs them on it. Without a window
  // the keys give nothing.
  if (m_pOwner) {
    const std::vector<wxAcceleratorEntry> keys = tCommandKeysOf({kCorpusCopyCommand, kCorpusAddExamplesCommand});
    SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));
  }
  m_timer.Start(200);
  m_hPreDelete = tCorpusSearchPreDelete().Connect([this](tcCorpusSearch* s) { OnSearchPreDelete(s); });
}

CDlgCorpSearch::~CDlgCorpSearch() {
  // The child grid outlives this destructor's body, so its table is dropped here, while the search
  // it points to has not yet been released by this page.
  if (m_pGrid) m_pGrid->SetTable(nullptr);
  // The connected lambda captures this, so it must not stay connected once the page is gone.
  tCorpusSearchPreDelete().Disconnect(m_hPreDelete);
  m_timer.Stop();
}

void CDlgCorpSearch::Init() {
  m_pQuery = new CTextCtrl(this, CorpSearchId(ID_QUERY), false, wxEmptyString, tGUID(), wxDefaultPosition, wxDefaultSize, false,
                           false, nullptr, wxTE_PROCESS_ENTER);
  wxButton* search = new wxButton(this, CorpSearchId(ID_SEARCH), tLocLabel("CORPUS_SEARCH"));
  m_pMore = new wxButton(this, CorpSearchId(ID_MORE), wxT("\u2026"), wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  m_pMore->SetToolTip(tLocLabel("CORPUS_MORE_OPTIONS2"));
  // Fitted exactly, the toolkit left the ellipsis no margin at its sides.
  m_pMore->SetMinSize(wxSize(m_pMore->GetBestSize().x + 8, -1));
  wxButton* configure = new wxButton(this, CorpSearchId(ID_CONFIGURE), tLocLabel("CORPUS_CONFIGURE"));
  m_pAuto = new wxCheckBox(this, CorpSearchId(ID_AUTOSEARCH), tLocLabel("CORPUS_AUTOSEARCH"));
  int step = static_cast<int>(tPreferenceStore()->GetInt(L"/Corpus/Search", L"SampleEveryNthResult", 1));
  if (step < 1) step = 1;
  m_pSample = new wxSpinCtrl(this, CorpSearchId(ID_SAMPLE), wxString::Format("%d", step), wxDefaultPosition, wxDefaultSize,
                             wxSP_ARROW_KEYS | wxSP_WRAP, 1, 10000, step, wxT("wxSpinCtrl"));
  // Room for five digits and the toolkit's arrow buttons.
  m_pSample->SetMinSize(m_pSample->GetSizeFromTextSize(m_pSample->GetTextExtent(wxT("10000")).x));
  m_pSample->SetToolTip(tLocLabel("CORPUS_SAMPLE2"));
  m_pWordlist = new wxButton(this, CorpSearchId(ID_WORDLIST), tLocLabel("CORPUS_SAVE_WORDLIST"));
  // Made wide, so that the columns start in a wide page's proportions,
  // which the page's sizing keeps; its least size is that of a few rows:
  // made at 1000 by 1000 it needed as much, and a page lower than that
  // (a document window tiled beside another) squeezed the row of controls
  // above it, the sample box below the height GTK draws it at.
  m_pGrid = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxSize(1000, 1000), wxWANTS_CHARS);
  m_pGrid->SetMinSize(wxSize(FromDIP(160), 3 * m_pGrid->GetDefaultRowSize()));
  m_pGrid->SetColLabelSize(0);
  m_pGrid->SetRowLabelSize(40);
  m_pGrid->EnableEditing(false);
  m_pGrid->DisableDragRowSize();
  CreateResultsGrid();
  m_pGauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL,
                         wxDefaultValidator, wxT("gauge"));
  m_pPause = new wxButton(this, CorpSearchId(ID_PAUSE), tLocLabel("CORPUS_PAUSE"));

  // The row wraps when the page is narrow, so no control covers another.
  // The query box keeps its Search button beside it and the sample box its
  // label, each pair wrapping as one. Where the row would leave no room
  // for a few results below it (a tiled window's page, about 220 pixels
  // wide, took five lines and showed none) the options after the query go
  // behind the "..." button beside Search, which shows and hides them
  // (FitControls); the box is then narrower than its usual least
  // (FitQueryBox).
  wxWrapSizer* top = new wxWrapSizer(wxHORIZONTAL);
  wxBoxSizer* query = new wxBoxSizer(wxHORIZONTAL);
  query->Add(m_pQuery, 1, wxEXPAND | wxALL, 1);
  query->Add(search, 0, wxEXPAND | wxALL, 1);
  query->Add(m_pMore, 0, wxEXPAND | wxALL, 1);
  top->Add(query, 1, wxEXPAND, 0);
  top->Add(configure, 0, wxEXPAND | wxALL, 1);
  top->Add(m_pAuto, 0, wxEXPAND | wxALL, 1);
  wxBoxSizer* sample = new wxBoxSizer(wxHORIZONTAL);
  wxStaticText* sampleLabel = new wxStaticText(this, wxID_ANY, tLocLabel("CORPUS_SAMPLE"));
  sample->Add(m_pSample, 0, wxEXPAND | wxALL, 2);
  sample->Add(sampleLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
  top->Add(sample, 0, wxEXPAND, 0);
  top->Add(m_pWordlist, 0, wxEXPAND | wxALL, 1);
  m_Options = {configure, m_pAuto, m_pSample, sampleLabel, m_pWordlist};
  FitControls();
  wxBoxSizer* bottom = new wxBoxSizer(wxHORIZONTAL);
  bottom->Add(m_pGauge, 100, wxEXPAND, 0);
  bottom->Add(m_pPause, 0, 0, 0);
  wxBoxSizer* page = new wxBoxSizer(wxVERTICAL);
  page->Add(top, 0, wxEXPAND | wxALL, 1);
  page->Add(m_pGrid, 1, wxEXPAND, 0);
  page->Add(bottom, 0, wxEXPAND, 0);
  SetSizer(page);
  // A page lower than its row of controls and the grid's few rows leaves
  // the grid's foot out of sight rather than squeezing the controls. Bound
  // before the page's own sizing below, which then runs first and still
  // fits the columns to the grid.
  tLayOutInNoLessThanNeeded(this);
  m_pGauge->Hide();
  m_pPause->Hide();

  // Enter in the query box is the Search button's command.
  m_pQuery->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
    if (m_pOwner) m_pOwner->RunCommand("section.corpus.search");
  });
  // The buttons are the window's commands, run on it through the registry.
  for (const tsPageButton& b : kPageButtons) {
    const char* command = b.command;
    Bind(wxEVT_BUTTON, [this, command](wxCommandEvent&) {
      if (m_pOwner) m_pOwner->RunCommand(command);
    }, CorpSearchId(b.offset));
  }
  Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_bAutoSearch = !m_bAutoSearch; }, CorpSearchId(ID_AUTOSEARCH));
  Bind(wxEVT_SPINCTRL,
       [this](wxSpinEvent&) {
         if (!m_pGrid || !m_pSample || !m_pCorpus) return;
         m_bBusy = true;
         DetachGrid();
         CreateResultsGrid();
         m_pCorpus->ClearSearches();
         StoreSampleStep();
         m_bBusy = false;
       },
       CorpSearchId(ID_SAMPLE));
  Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); }, CorpSearchId(ID_TIMER));
  m_pGrid->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, [this](wxGridEvent& e) {
    SetFocus();
    e.Skip();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    FitControls();
    CallAfter([this] { ResizeColumns(); });
  });
  UpdateButtons();
}

void CDlgCorpSearch::FitControls() {
  if (!m_pQuery || !m_pMore || m_Options.size() != 5) return;
  // Called as the page is sized, before its sizing lays it out. The lines
  // the whole row takes at the page's width, wrapped as the row's sizer
  // wraps it: the query box at its usual least with its Search button,
  // then configure, automatic search, the sample box with its label, the
  // word list, each with its border.
  wxWindow* search = FindWindow(CorpSearchId(ID_SEARCH));
  const std::vector<wxWindow*>& o = m_Options;
  const int items[] = {FromDIP(160) + 4 + (search ? search->GetBestSize().x + 2 : 0), o[0]->GetBestSize().x + 2,
                       o[1]->GetBestSize().x + 2, o[2]->GetBestSize().x + o[3]->GetBestSize().x + 6,
                       o[4]->GetBestSize().x + 2};
  const wxSize room = GetClientSize();
  int lines = 1, used = 0, lineHeight = search ? search->GetBestSize().y : 0;
  for (int w : items) {
    if (used && used + w > room.x - 2) {
      ++lines;
      used = 0;
    }
    used += w;
  }
  for (wxWindow* w : o) lineHeight = std::max(lineHeight, w->GetBestSize().y + 4);
  // Shown where they leave room for a few results below them.
  const bool roomy = lines * lineHeight + 5 * m_pGrid->GetDefaultRowSize() <= room.y;
  m_pMore->Show(!roomy);
  for (wxWindow* w : o) w->Show(roomy || m_bOptionsOpen);
  FitQueryBox();
}

bool CDlgCorpSearch::OptionsShown() const { return !m_Options.empty() && m_Options.front()->IsShown(); }

void CDlgCorpSearch::ToggleOptions() {
  m_bOptionsOpen = !OptionsShown();
  SendSizeEvent();
}

void CDlgCorpSearch::FitQueryBox() {
  // 160 pixels where the page has room for them beside the Search button
  // (and the "..." one), so that a wide page wraps its row as it always
  // did; in a narrower page as much as is left beside the buttons, down to
  // a few words.
  wxWindow* search = FindWindow(CorpSearchId(ID_SEARCH));
  if (!m_pQuery || !search) return;
  const int more = m_pMore && m_pMore->IsShown() ? m_pMore->GetEffectiveMinSize().x + 2 : 0;
  const int beside = GetClientSize().x - search->GetBestSize().x - more - 10;
  const int least = std::max(FromDIP(90), std::min(160, beside));
  if (m_pQuery->GetMinSize().x != least) m_pQuery->SetMinSize(wxSize(least, -1));
}

// Both ways of starting a search call this first, so the stored step agrees with the control.
void CDlgCorpSearch::StoreSampleStep() {
  if (m_pSample) tCorpusSearchOptions_WriteSampleStep(m_pSample->GetValue());
}

// SetTable(nullptr) deletes the table the grid owns, so m_pTable is cleared with it. The grid then
// has no rows or columns until CreateResultsGrid or ShowSelection sets another table.
void CDlgCorpSearch::DetachGrid() {
  if (!m_pGrid) return;
  m_pGrid->SetTable(nullptr);
  m_pTable = nullptr;
}

int CDlgCorpSearch::AvailableWidth() const {
  // GTK tells no width of a scroll bar's arrow (-1).
  return m_pGrid->GetClientSize().GetWidth() - m_pGrid->GetRowLabelSize() -
         std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_ARROW_X, m_pGrid));
}

void CDlgCorpSearch::CreateResultsGrid() {
  if (!m_pGrid) return;
  m_pTable = new CCorpusResultsTable(nullptr);
  m_pGrid->SetTable(m_pTable, true, wxGrid::wxGridSelectRows);
  m_nKeywordWidth = 60;
  m_nFileWidth = 80;
  m_dLeftShare = 0.5;
  ResizeColumns();
}

void CDlgCorpSearch::FitNarrowColumns() {
  // The keyword and file columns ask for their widest value among the
  // first rows; ResizeColumns gives them what the page's width allows.
  const int rows = std::min(m_pGrid->GetNumberRows(), 200);
  wxClientDC dc(m_pGrid->GetGridWindow());
  dc.SetFont(m_pGrid->GetDefaultCellFont());
  m_nKeywordWidth = 60;
  m_nFileWidth = 80;
  for (int col : {1, 3}) {
    int& widest = col == 1 ? m_nKeywordWidth : m_nFileWidth;
    for (int r = 0; r < rows; ++r) widest = std::max(widest, dc.GetTextExtent(m_pGrid->GetCellValue(r, col)).x + 12);
  }
}

void CDlgCorpSearch::ResizeColumns() {
  if (!m_pGrid || m_pGrid->GetNumberCols() < 4) return;
  // The row numbers as wide as the last one's digits (two at least): in a
  // narrow page every pixel of theirs is one the contexts lack.
  wxClientDC dc(m_pGrid->GetGridRowLabelWindow());
  dc.SetFont(m_pGrid->GetLabelFont());
  const wxString last = wxString::Format("%d", std::max(99, m_pGrid->GetNumberRows()));
  const int labels = dc.GetTextExtent(last).x + FromDIP(10);
  if (m_pGrid->GetRowLabelSize() != labels) m_pGrid->SetRowLabelSize(labels);
  // The contexts keep the shares the user gave them by dragging.
  const int left = m_pGrid->GetColSize(0), right = m_pGrid->GetColSize(2);
  if (left > 10 && right > 10 && m_bColumnsSized) m_dLeftShare = double(left) / (left + right);
  const std::array<int, 4> widths = tCorpusColumnWidths(AvailableWidth(), m_nKeywordWidth, m_nFileWidth, m_dLeftShare);
  for (int col = 0; col < 4; ++col) m_pGrid->SetColSize(col, widths[col]);
  m_bColumnsSized = true;
  m_pGrid->ForceRefresh();
}

void CDlgCorpSearch::ShowSelection() {
  tcCorpusSearch* s = m_pCorpus ? m_pCorpus->GetCurrentSearch() : nullptr;
  if (!s || !m_pGrid) return;
  wxWindowUpdateLocker freeze(m_pGrid);
  int w[4];
  for (int i = 0; i < 4; ++i) w[i] = m_pGrid->GetNumberCols() > i ? m_pGrid->GetColSize(i) : 80;
  m_pTable = new CCorpusResultsTable(s);
  m_pGrid->SetTable(m_pTable, true, wxGrid::wxGridSelectRows);
  for (int i = 0; i < 4; ++i) m_pGrid->SetColSize(i, w[i]);
  FitNarrowColumns();
  ResizeColumns();
}

void CDlgCorpSearch::UpdateProgressInfo() {
  if (!m_pCorpus || !m_pGauge) return;
  const int total = m_pCorpus->GetSearchTotal();
  const int count = m_pCorpus->GetSearchProgress();
  if (total <= 0) return;
  bool changed = false;
  if (count >= total) {
    if (m_pGauge->IsShown()) changed |= m_pGauge->Hide();
    if (m_pPause->IsShown()) changed |= m_pPause->Hide();
  } else {
    m_pGauge->SetRange(total);
    m_pGauge->SetValue(count);
    changed |= m_pGauge->Show();
    changed |= m_pPause->Show();
  }
  // Laid out as a sizing lays it out (tLayOutInNoLessThanNeeded): a plain
  // layout of a low page squeezed the row of controls as the gauge showed.
  if (changed) SendSizeEvent();
}

bool CDlgCorpSearch::SearchRunning() const { return m_pPause && m_pPause->IsShown(); }

bool CDlgCorpSearch::HasTexts() const { return m_pCorpus && m_pCorpus->GetNumTexts() > 0; }

bool CDlgCorpSearch::OptionsBehindButton() const { return m_pMore && m_pMore->IsShown(); }

void CDlgCorpSearch::UpdateButtons() {
  if (!m_pOwner) return;
  for (const tsPageButton& b : kPageButtons)
    if (wxWindow* w = FindWindow(CorpSearchId(b.offset))) {
      const bool on = m_pOwner->CommandEnabled(b.command);
      if (w->IsEnabled() != on) w->Enable(on);
    }
}

wxWindow* CDlgCorpSearch::GetCommandButton(const char* command) const {
  for (const tsPageButton& b : kPageButtons)
    if (std::string(b.command) == command) return FindWindow(CorpSearchId(b.offset));
  return nullptr;
}

void CDlgCorpSearch::Poll() {
  UpdateProgressInfo();
  UpdateButtons();
  if (!m_bBusy && m_pCorpus && m_pCorpus->FlushSearchErrors()) {
    ShowSelection();
    SendSizeEvent();
  }
}

void CDlgCorpSearch::StartSearch(const wxString& text, bool createGrid) {
  if (createGrid && m_pGrid && !m_pGrid->GetTable()) CreateResultsGrid();
  if (text.empty() || !m_pCorpus) return;
  StoreSampleStep();
  m_pCorpus->Search(text.ToStdWstring(), nullptr);
  ShowPaused(false);
}

void CDlgCorpSearch::DoSearch() { StartSearch(m_pQuery ? m_pQuery->GetLineText(0) : wxString(), true); }

void CDlgCorpSearch::SearchFor(const wxString& text) { StartSearch(text, true); }

void CDlgCorpSearch::SetSearchQuery(const wxString& text, tcNode* entry) {
  kwLog(L"SetSearchQuery(%ls)", text.wc_str());
  if (text.empty()) return;
  if (!m_bAutoSearch || !m_pCorpus) {
    kwLog(L"SetSearchQuery() DONE");
    return;
  }
  tcNode* copy = nullptr;
  if (entry && m_pDoc) {
    copy = entry->CloneTree();
  }
  const std::wstring query = tCorpusAutoSearchQuery(text.ToStdWstring());
  StoreSampleStep();
  if (!query.empty()) {
    kwLog(L"Call StartSearch[%ls]", query.c_str());
    m_pCorpus->Search(query, copy);
    copy = nullptr;
    kwLog(L"Call StartSearch[%ls]: DONE. Calling ShowSelection", query.c_str());
    ShowSelection();
    kwLog(L"Call UpdateProgressInfo[%ls]", query.c_str());
    UpdateProgressInfo();
    kwLog(L"Call UpdateProgressInfo[%ls]:DONE", query.c_str());
    ShowPaused(false);
  }
  tDeleteNode(copy);
  kwLog(L"SetSearchQuery() DONE");
}

void CDlgCorpSearch::SetAutoSearch(bool on) {
  m_bAutoSearch = on;
  if (m_pAuto) m_pAuto->SetValue(on);
}

void CDlgCorpSearch::OnSelected() {
  if (!m_pQuery) return;
  m_pQuery->SetFocus();
  m_pQuery->SelectAll();
}

void CDlgCorpSearch::ShowPaused(bool paused) {
  m_bPaused = paused;
  if (m_pPause) m_pPause->SetLabel(tLocLabel(paused ? "CORPUS_RESUME" : "CORPUS_PAUSE"));
}

void CDlgCorpSearch::DoPauseResume() {
  if (!m_pPause || !m_pCorpus) return;
  // The state is the page's own: a translation may give Pause and Resume
  // the same word.
  if (!m_bPaused) {
    ShowPaused(true);
    m_pCorpus->StopCurrentSearch();
  } else {
    ShowPaused(false);
    m_pCorpus->StartCurrentSearch();
  }
}

// Row numbers of the grid are used directly as result numbers, because the table passes them on
// unchanged. An empty selection gives an empty string, and DoCopy then leaves the clipboard as it
// was.
std::wstring CDlgCorpSearch::GetSelectionCopyText() {
  std::vector<std::vector<std::wstring>> rows;
  // The search's own values: the source column with the whole path.
  tcCorpusSearch* search = m_pTable ? m_pTable->GetSearch() : nullptr;
  for (int r : tGetGridSelectedRows(m_pGrid)) {
    std::vector<std::wstring> cells;
    for (int c = 0; c < m_pGrid->GetNumberCols(); ++c)
      cells.push_back(search ? search->GetValue(r, c) : m_pGrid->GetCellValue(r, c).ToStdWstring());
    rows.push_back(cells);
  }
  return rows.empty() ? std::wstring() : tCorpusCopyText(rows);
}

void CDlgCorpSearch::DoCopy() {
  const std::wstring text = GetSelectionCopyText();
  if (!text.empty()) tClipboard().SetText(text);
}

void CDlgCorpSearch::DoAddExamples() {
  if (!m_pCorpus || !m_pGrid || !m_pOwner) return;
  const std::vector<int> rows = tGetGridSelectedRows(m_pGrid);
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::wstring sentence = m_pCorpus->GetResultSentence(rows[i]);
    if (sentence.empty()) continue;
    std::wstring source;
    const tsCorpusResult r = m_pCorpus->GetResult(rows[i]);
    if (!r.sFilePath.empty()) {
      // Keeps wxWidgets from showing log messages while the path is parsed. The source is the bare
      // name: "texts/Emma.txt" gives "Emma".
      wxLogNull quiet;
      source = wxFileName(r.sFilePath).GetName().ToStdWstring();
    }
    tcNode* node = m_pOwner->AddExample(sentence, source);
    // Selecting waits for the last row, because AddExample adds to the window's selected entry and
    // an earlier selection would move that target.
    if (i + 1 == rows.size() && node) m_pOwner->SelectNode(node);
  }
}

void CDlgCorpSearch::DoConfigure() {
  if (!m_pCorpus) return;
  m_bBusy = true;
  DetachGrid();
  CreateResultsGrid();
  // The dialog changes the corpus as the user goes; the document's block
  // (and its unsaved mark) follows only where the texts or the sort order
  // came out otherwise than they went in: a dialog closed with nothing
  // changed leaves the document as it was, so a reader is not asked to
  // save and a shared termbase's save has nothing to keep back.
  const std::vector<uint8_t> before = m_pCorpus->WriteBlockData();
  {
    CDlgCorpusConfigure dlg(this, m_pCorpus);
    dlg.ShowModal();
  }
  if (m_pCorpus->WriteBlockData() != before) {
    m_pCorpus->WriteBlocks();
    if (m_pDoc) m_pDoc->SetDirty(true);
  }
  m_pCorpus->StartCurrentSearch();
  ShowSelection();
  UpdateProgressInfo();
  m_bBusy = false;
}

void CDlgCorpSearch::DoSaveWordlist() {
  if (!m_pCorpus || m_pCorpus->GetNumTexts() == 0) return;
  tCorpusWordList words;
  if (!tGenerateWordlist(m_pCorpus, words, 1)) return;
  // The program's save chooser: it asks before replacing, takes a doubled
  // extension off and is cancelled when nobody is there to answer.
  const std::wstring path = tFileChoosers().SaveFile(
      g_LocEngine.FindTranslation("DLG_FILE_SELECTOUTPUTFILE"), std::wstring(), L"Wordlist.txt",
      g_LocEngine.FindTranslation("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + g_LocEngine.FindTranslation("FILETYPE_ALL") +
          L" (*.*)|*.*",
      this);
  if (path.empty()) return;
  tcMessagesReporter here(this);
  std::wstring error;
  if (!tSaveWordlist(words, path, here, &error))
    tMessageBox(tCouldNotSaveText(path, error), tLocLabel("MESSAGETITLE_ERROR"), wxOK | tMB_ICON_ERROR, this);
}

void CDlgCorpSearch::OnSearchPreDelete(tcCorpusSearch* search) {
  kwLog(L"CDlgCorpSearch::OnSearchPreDelete");
  // Leaves the grid alone when it shows a different search or none. Otherwise the table goes now,
  // before its pointer to the search turns stale; a later StartSearch or ShowSelection sets a new
  // one.
  if (m_pGrid && m_pTable && m_pTable->GetSearch() == search) {
    m_pGrid->SetTable(nullptr);
    m_pTable = nullptr;
  }
}
