// The texts one paint of the entry list asks for (on the display, or on an
// Xvfb of its own without one: BenchToolkit.h): a screen of 40 rows of a
// termbase of eight languages a concept, its second column (the other
// languages' terms) too narrow for them, so that each is cut to the column
// with its ellipsis. Measured beside its reference, the same screen's cell
// texts as the list's cells give them, uncut:
//   BM_EntryListPaintTexts/0  a repaint at the same column width (the rows
//                             painted again, the selection moved, the
//                             window uncovered);
//   BM_EntryListPaintTexts/1  a paint at a new width each time (a column's
//                             edge dragged): every text measured again.
// Counter x_cells: the paint's time over its reference's. Each round checks
// that every painted text fits its column and begins as its whole text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/frame.h>

#include "BenchToolkit.h"
#include "common/EntryList.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "section/EntryListCells.h"
#include "section/ui/ZVListCtrl.h"

namespace {

std::wstring Word(int i, int salt) {
  std::wstring s(7, L'a');
  for (int k = 6; k >= 0; --k, i /= 26) s[k] = static_cast<wchar_t>(L'a' + (i + salt) % 26);
  return s;
}

// Concepts with a term in each of eight languages.
struct tsEightLanguages {
  tcDocument doc;
  tcLanguage* section = nullptr;
  tcEntryRows rows;
  tsEntryListCellContext ctx;
  explicit tsEightLanguages(int n) {
    doc.CreateEmptyTermDTD();
    tcDTD* dtd = doc.GetDTD();
    tcElement* entry = dtd->FindElementByID(4);
    tcSpecialType* terms = dtd->FindSpecial(SPECIAL_TERM_TERM, true);
    std::vector<std::pair<tcElement*, tcAttribute*>> languages;
    for (const wchar_t* code : {L"en", L"de", L"fr", L"es", L"it", L"nl", L"pt", L"sv"}) {
      tcElement* lang = dtd->AddElement(code);
      tcAttribute* term = lang->AddAttribute(L"Term");
      entry->AddChildElement(lang, CHILD_ZEROORMORE);
      terms->Select(tcAttributeDesc(lang->GetID(), term->GetID()));
      languages.push_back({lang, term});
    }
    doc.CreateDoc(L"Bench");
    section = doc.GetDictionary()->AddLanguage(L"concepts");
    tcSectionBulkInsert bulk(section);
    for (int i = 0; i < n; ++i) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(entry));
      e->SetLemmaSign(Word(i, 0));
      int salt = 0;
      for (const auto& [lang, term] : languages) {
        tcNode* t = doc.AllocateElement(lang);
        t->SetAttributeS(term, Word(i, salt) + L" " + Word(i, salt + 3));
        e->AddChildLast(t);
        salt += 5;
      }
      section->InsertEntry(e);
    }
    rows.Rebuild(&doc, section);
    ctx.doc = &doc;
    ctx.windowNode = section;
    ctx.rows = &rows;
    ctx.termbase = true;
  }
};

struct tsBenchList {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(500, 900));
  CZVListCtrl* list;
  explicit tsBenchList(tsEightLanguages& t)
      : list(new CZVListCtrl(&t.doc, [&t]() -> const tsEntryListCellContext& { return t.ctx; }, frame, wxID_ANY)) {
    list->SetSize(0, 0, 500, 900);
    list->AppendColumn("Terms", wxLIST_FORMAT_LEFT, 120);
    list->AppendColumn("Other languages", wxLIST_FORMAT_LEFT, 160);
    list->SetRowCount(t.rows.GetNum());
  }
  ~tsBenchList() { frame->Destroy(); }
};

constexpr long kScreen = 40;

void BM_EntryListPaintTexts(benchmark::State& state) {
  if (!bench::StartToolkit()) return state.SkipWithError(bench::NoToolkit());
  tsEightLanguages t(2000);
  tsBenchList b(t);
  const bool dragged = state.range(0) == 1;
  double paint = 0, cells = 0;
  long top = 0;
  int width = 160;
  for (auto _ : state) {
    if (dragged) {
      width = width >= 200 ? 120 : width + 1;
      b.list->SetColumnWidth(1, width);
    }
    const auto t0 = std::chrono::steady_clock::now();
    size_t chars = 0;
    for (long r = top; r < top + kScreen; ++r)
      for (int c = 0; c < 2; ++c) chars += b.list->GetItemText(r, c).length();
    const auto t1 = std::chrono::steady_clock::now();
    for (long r = top; r < top + kScreen; ++r)
      for (int c = 0; c < 2; ++c) chars += tEntryListCellText(t.ctx, r, c).length();
    const auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(chars);
    paint += std::chrono::duration<double>(t1 - t0).count();
    cells += std::chrono::duration<double>(t2 - t1).count();
    // The answer: each painted text within its column (less the toolkit's
    // 8 px), cut ones ending in the ellipsis after the head of their text.
    for (long r = top; r < top + kScreen; ++r) {
      const wxString painted = b.list->GetItemText(r, 1), whole = b.list->CellText(r, 1);
      int w = 0;
      b.list->GetTextExtent(painted, &w, nullptr);
      wxString head;
      if (w > b.list->GetColumnWidth(1) - 8 || (painted != whole && !(painted.EndsWith(wxT("..."), &head) &&
                                                                     whole.StartsWith(head)))) {
        state.SkipWithError("a painted text did not fit its column or was not its whole text's head");
        return;
      }
    }
  }
  state.counters["paint_us"] = 1e6 * paint / static_cast<double>(state.iterations());
  state.counters["cells_us"] = 1e6 * cells / static_cast<double>(state.iterations());
  state.counters["x_cells"] = cells > 0 ? paint / cells : 0;
}
BENCHMARK(BM_EntryListPaintTexts)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
