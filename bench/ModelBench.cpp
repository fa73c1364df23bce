// Document model: building large sections, ID lookups, node XML, the
// users' field rights.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "fendcore/model/Document.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"

namespace {
// Spells i as eight letters, the same in each run. Multiplying by an odd constant modulo 2^32 maps
// no two values of i to one x, and seven base-26 digits already hold 32 bits, so different numbers
// give different words. The lowest digit comes first: 0 gives "aaaaaaaa", and 1 gives a word
// starting with "d" (2654435761 % 26 = 3).
std::wstring Word(uint32_t i) {
  std::wstring w;
  uint32_t x = i * 2654435761u;
  for (int k = 0; k < 8; ++k) {
    w += (wchar_t)(L'a' + x % 26);
    x /= 26;
  }
  return w;
}

// A document of n entries in one section, each entry holding a Sense with one TE below it. ids
// keeps the TE nodes' IDs, in the order the entries were made.
struct BigDoc {
  tcDocument doc;
  tcLanguage* sec;
  std::vector<uint32_t> ids;
  explicit BigDoc(int n, bool bulk = false) {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"bench");
    sec = doc.GetDictionary()->AddLanguage(L"A");
    tcElement* lemma = doc.GetDTD()->GetElementByID(4);
    tcElement* sense = doc.GetDTD()->FindElementByName(L"Sense");
    tcElement* te = doc.GetDTD()->FindElementByName(L"TE");
    // Lives until the constructor returns, so the work done when the scope closes counts as
    // building time.
    tcSectionBulkInsert scope(bulk ? sec : nullptr);
    for (int i = 0; i < n; ++i) {
      tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
      e->SetLemmaSign(Word(i));
      tcNode* s = doc.AllocateElement(sense);
      e->AddChildOrdered(s);
      tcNode* t = doc.AllocateElement(te);
      // The text of entry i is the headword of entry i + 7.
      t->SetAttributeSByID(1, Word(i + 7));
      s->AddChildOrdered(t);
      sec->InsertEntry(e);
      ids.push_back(t->GetID());
    }
  }
};
}  // namespace

static void BM_InsertEntriesInOrder(benchmark::State& state) {
  for (auto _ : state) {
    BigDoc d((int)state.range(0));
    benchmark::DoNotOptimize(d.sec->GetNumEntries());
    if (d.sec->GetNumEntries() != state.range(0)) {
      state.SkipWithError("the section does not hold every entry inserted");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertEntriesInOrder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_InsertEntriesBulk(benchmark::State& state) {
  for (auto _ : state) {
    BigDoc d((int)state.range(0), true);
    benchmark::DoNotOptimize(d.sec->GetNumEntries());
    if (d.sec->GetNumEntries() != state.range(0)) {
      state.SkipWithError("the section does not hold every entry inserted");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InsertEntriesBulk)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// How the cost grows: entries inserted one by one in sort order (10,000 and
// 100,000; linear growth gives x10) and a bulk load (100,000 and 1,000,000),
// both sizes in each run. Counter: x_growth, the large time over the small.
static void BM_InsertGrowth(benchmark::State& state) {
  const bool bulk = state.range(0) != 0;
  const int small = bulk ? 100000 : 10000;
  std::vector<double> ratio;
  bool whole = true;
  for (auto _ : state) {
    auto time = [&](int n) {
      const auto t0 = std::chrono::steady_clock::now();
      {
        BigDoc d(n, bulk);
        benchmark::DoNotOptimize(d.sec->GetNumEntries());
        whole = whole && d.sec->GetNumEntries() == n;
      }
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    const double a = time(small);
    ratio.push_back(time(small * 10) / a);
  }
  if (!whole) return state.SkipWithError("a section does not hold every entry inserted");
  std::sort(ratio.begin(), ratio.end());
  state.counters["x_growth"] = ratio[ratio.size() / 2];
}
BENCHMARK(BM_InsertGrowth)->ArgName("bulk")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_FindDescendantByID(benchmark::State& state) {
  BigDoc d(100000);
  size_t i = 0;
  size_t found = 0;
  for (auto _ : state) {
    const uint32_t id = d.ids[i++ % d.ids.size()];
    tcNode* n = d.doc.GetDocumentRoot()->FindDescendantByID(id);
    benchmark::DoNotOptimize(n);
    found += n && n->GetID() == id;
  }
  if (found != i) state.SkipWithError("an ID was not found, or found on another node");
}
BENCHMARK(BM_FindDescendantByID);

static void BM_FindEntries(benchmark::State& state) {
  BigDoc d(100000);
  uint32_t i = 0;
  size_t found = 0;
  for (auto _ : state) {
    const std::vector<tcEntry*> entries = d.sec->FindEntries(Word(i++ % 100000));
    benchmark::DoNotOptimize(entries.data());
    found += !entries.empty();
  }
  if (found != i) state.SkipWithError("a headword of the section was not found");
}
BENCHMARK(BM_FindEntries);

static void BM_EntryXMLRoundTrip(benchmark::State& state) {
  BigDoc d(1000);
  tcEntry* e = d.sec->GetEntry(500);
  const std::wstring before = e->GenerateXMLChildren(true, false);
  for (auto _ : state) {
    std::wstring xml = e->GenerateXMLChildren(true, false);
    e->ParseXML(xml, &d.doc, 0, nullptr);
  }
  if (before.find(L"<TE") == std::wstring::npos || e->GenerateXMLChildren(true, false) != before)
    state.SkipWithError("the entry's XML did not come back as it was after its round trips");
}
BENCHMARK(BM_EntryXMLRoundTrip);

static void BM_LemmaFindReferrers(benchmark::State& state) {
  BigDoc d(20000);
  tcElement* refs = d.doc.GetDTD()->GetElementByID(6);
  for (int i = 0; i < d.sec->GetNumEntries(); i += 2) {
    tcReferences* r = static_cast<tcReferences*>(d.doc.AllocateElement(refs));
    d.sec->GetEntry(i)->AddChildOrdered(r);
    r->AddRefEntry(d.sec->GetEntry((i * 7 + 1) % d.sec->GetNumEntries()), 1);
  }
  // The entry at 1 is referred to by the one at 0 alone.
  std::vector<tcReferences*> once;
  LemmaFindReferrers(d.sec->GetEntry(1), once);
  if (once.size() != 1) return state.SkipWithError("the entry at 1 did not have its one referrer");
  int i = 0;
  for (auto _ : state) {
    std::vector<tcReferences*> list;
    LemmaFindReferrers(d.sec->GetEntry(i++ % d.sec->GetNumEntries()), list);
    benchmark::DoNotOptimize(list);
  }
}
BENCHMARK(BM_LemmaFindReferrers);

// Taking a wrapper out and keeping what it wraps (a script's tPullRug, the
// filter's "keep the children"): the wrapper's children go into its place
// among its parent's. Beside it, the same children added to the wrapper,
// which any move of them must be near.
namespace {
struct WrappedChildren {
  tcDocument doc;
  tcEntry* entry = nullptr;
  tcNode* wrapper = nullptr;
  explicit WrappedChildren(int n) {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"bench");
    tcLanguage* sec = doc.GetDictionary()->AddLanguage(L"A");
    entry = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->GetElementByID(4)));
    entry->SetLemmaSign(L"wrapped");
    sec->InsertEntry(entry);
    tcElement* sense = doc.GetDTD()->FindElementByName(L"Sense");
    tcElement* te = doc.GetDTD()->FindElementByName(L"TE");
    for (int i = 0; i < 3; ++i) entry->AddChildLast(doc.AllocateElement(sense));
    wrapper = doc.AllocateElement(sense);
    entry->InsertChild(wrapper, 1);
    for (int i = 0; i < n; ++i) wrapper->AddChildLast(doc.AllocateElement(te));
  }
};
}  // namespace

static void BM_PullRugWrapper(benchmark::State& state) {
  const int n = (int)state.range(0);
  const bool pull = state.range(1) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<WrappedChildren>(pull ? n : 0);
    state.ResumeTiming();
    if (pull) {
      tPullRug(w->wrapper);
    } else {
      tcElement* te = w->doc.GetDTD()->FindElementByName(L"TE");
      for (int i = 0; i < n; ++i) w->wrapper->AddChildLast(w->doc.AllocateElement(te));
    }
    state.PauseTiming();
    const int want = pull ? n + 3 : 4;
    if (w->entry->GetNumChildren() != want || (pull && w->entry->GetChild(n + 1)->GetNumChildren() != 0)) {
      state.SkipWithError("the wrapper's children are not in its place");
      break;
    }
    w.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PullRugWrapper)
    ->ArgNames({"children", "pull"})
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Every wrapper of a type taken out at once (a script's
// tPullRugAllOfElementType: every <tu> of a memory's body), n wrappers of
// two children each under one parent. how 1: tPullRugAllOfElementType;
// 2: tPullRug on each, deepest first, as it once was; 0: the same 2n
// children added to the parent, which any taking out must be near.
namespace {
// The entry of WrappedChildren (its four senses stay) with n Examples of two
// TEs each after them.
struct ManyWrappers : WrappedChildren {
  tcElement* example = nullptr;
  tcElement* te = nullptr;
  std::vector<tcNode*> inner;
  ManyWrappers(int n, bool wrapped) : WrappedChildren(0) {
    example = doc.GetDTD()->FindElementByName(L"Example");
    te = doc.GetDTD()->FindElementByName(L"TE");
    for (int i = 0; wrapped && i < n; ++i) {
      tcNode* w = doc.AllocateElement(example);
      entry->AddChildLast(w);
      for (int k = 0; k < 2; ++k) {
        inner.push_back(doc.AllocateElement(te));
        w->AddChildLast(inner.back());
      }
    }
  }
};
}  // namespace

static void BM_PullRugAllOfType(benchmark::State& state) {
  const int n = (int)state.range(0);
  const int how = (int)state.range(1);
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<ManyWrappers>(n, how != 0);
    state.ResumeTiming();
    if (how == 1) {
      tPullRugAllOfElementType(&w->doc, w->entry, w->example);
    } else if (how == 2) {
      std::vector<tcNode*> nodes;
      w->entry->FindDescendantsOfElementType(w->example->GetID(), nodes);
      for (tcNode* p : nodes) tPullRug(p);
    } else {
      for (int i = 0; i < 2 * n; ++i) w->entry->AddChildLast(w->doc.AllocateElement(w->te));
    }
    state.PauseTiming();
    bool inPlace = w->entry->GetNumChildren() == 4 + 2 * n;
    for (size_t i = 0; inPlace && i < w->inner.size(); ++i)
      inPlace = w->entry->GetChild(4 + (int)i) == w->inner[i] && w->inner[i]->GetParent() == w->entry;
    if (!inPlace) {
      state.SkipWithError("the wrappers' children are not in their places, in order");
      break;
    }
    w.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PullRugAllOfType)
    ->ArgNames({"wrappers", "how"})
    ->ArgsProduct({{3000, 30000}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

// A user's field rights asked, as every render and server reply asks them
// for each field: "how" 0 asks the rights as set (the reference), 1 asks
// them within the rights his store last held (read atomically, as the
// server's threads read them while a save sets them again).
static void BM_FieldRightsAsked(benchmark::State& state) {
  const int how = (int)state.range(0);
  tcUser user;
  for (uint32_t a = 0; a < 64; a += 2) user.SetAttrPrivileges(5, a, ATTRRIGHT_EDIT);
  user.SetStoredRights(user);
  int shown = 0;
  for (auto _ : state) {
    shown = 0;
    for (uint32_t a = 0; a < 64; ++a)
      shown += how == 0 ? user.HasAttrPrivilegesAsSet(5, a, ATTRRIGHT_SHOW) : user.HasAttrPrivileges(5, a, ATTRRIGHT_SHOW);
    benchmark::DoNotOptimize(shown);
  }
  if (shown != 32) state.SkipWithError("the fields without the right to be shown were not the half");
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(BM_FieldRightsAsked)->ArgName("how")->Arg(0)->Arg(1);
