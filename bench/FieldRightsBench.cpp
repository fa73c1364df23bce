// The users' field rights over what an import keeps of a file: a structure
// of 30 element types of 10 fields each, each type holding the next, each
// with a content as written ("nomyra-text-as-written", which takes the
// rights of every field of its type and of the types inside it) and a
// term's markup ("termMarkup", the rights of its "Term"); the user at work
// may not see the last type's last field and one type's term. Timed: the
// fields hidden from him (what every page or export leaves out, asked
// once), and one field's answer asked 10,000 times (a check per node),
// each beside the same over a plain field or the structure without the
// kept attributes. Each run checks its answer.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Users.h"

namespace {

constexpr int kTypes = 30, kFields = 10, kAsked = 10000;

struct tsRights {
  tcDocument doc;
  std::vector<tcElement*> types;
  std::vector<tcAttribute*> contents, markups;
  explicit tsRights(bool kept) {
    doc.CreateEmptyPlovDTD();
    tcDTD* dtd = doc.GetDTD();
    tcElement* holder = dtd->FindElementByID(4);
    for (int e = 0; e < kTypes; ++e) {
      tcElement* el = dtd->AddElement(L"E" + std::to_wstring(e));
      el->SetAllowPCDATA(true);
      el->AddAttribute(L"Term");
      for (int a = 1; a < kFields; ++a) el->AddAttribute(L"a" + std::to_wstring(a));
      if (kept) {
        contents.push_back(el->AddAttribute(L"nomyra-text-as-written"));
        markups.push_back(el->AddAttribute(L"termMarkup"));
      }
      holder->AddChildElement(el);
      holder = el;
      types.push_back(el);
    }
    doc.CreateDoc(L"Bench");
    tcUserManager* users = doc.GetUserManager();
    users->AddUser(L"ann", L"pw");
    tcUser* bob = users->AddUser(L"bob", L"pw");
    users->SetEnabled(true);
    bob->SetAttrPrivileges(types.back()->GetID(), types.back()->GetAttribute(kFields - 1)->GetID(), 0);
    bob->SetAttrPrivileges(types[5]->GetID(), types[5]->FindAttributeByName(L"Term")->GetID(), 0);
    users->Logon(L"bob", L"pw");
  }
  // The fields hidden from bob: the two he may not see, and with the kept
  // attributes every content as written (each reaches the last type) and
  // the one term's markup.
  size_t Hidden() const { return contents.empty() ? 2 : 2 + kTypes + 1; }
};

tsRights& Of(bool kept) {
  static tsRights with(true), without(false);
  return kept ? with : without;
}

// state.range(0): 1 with the kept attributes, 0 without (the yardstick).
void BM_FieldsHiddenFromUser(benchmark::State& state) {
  tsRights& r = Of(state.range(0) != 0);
  for (auto _ : state) {
    const std::vector<const tcAttribute*> hidden = tFieldsHiddenFromUser(&r.doc);
    benchmark::DoNotOptimize(hidden.data());
    if (hidden.size() != r.Hidden()) {
      state.SkipWithError("not the fields hidden from the user");
      break;
    }
  }
}
BENCHMARK(BM_FieldsHiddenFromUser)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// state.range(0): 1 the first type's content as written (which spells all
// 300 fields), 0 a plain field of the type (the yardstick).
void BM_OneFieldAskedPerNode(benchmark::State& state) {
  tsRights& r = Of(true);
  const bool kept = state.range(0) != 0;
  const tcElement* e = r.types.front();
  const tcAttribute* a = kept ? r.contents.front() : e->GetAttribute(1);
  for (auto _ : state) {
    int hidden = 0;
    for (int i = 0; i < kAsked; ++i) hidden += tFieldHiddenFromUser(&r.doc, e, a) ? 1 : 0;
    benchmark::DoNotOptimize(hidden);
    if (hidden != (kept ? kAsked : 0)) {
      state.SkipWithError("not the field's answer");
      break;
    }
  }
}
BENCHMARK(BM_OneFieldAskedPerNode)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
