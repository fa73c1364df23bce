// The document server's transfer form of an entry (the node record, then
// the orders of the nodes whose values stand in another order than their
// type's) beside the node record alone, written in the same run for every
// entry of a generated 10,000-entry termbase: argument 0 as the program
// makes one (every node in its type's order: the same bytes), argument 1
// with every sense's two values in the other order, as an imported file
// gives them (each sense's order written after the record). Each pass
// checks its answer: the bytes of argument 0 are the record's, and an
// entry of argument 1 read back keeps its senses' order.
#include <benchmark/benchmark.h>

#include <wx/mstream.h>

#include <string>
#include <vector>

#include "GeneratedTermbase.h"
#include "fendcore/io/NodeStream.h"

namespace {

struct tsOrderedTermbase {
  bench::Termbase tb{10000};
  tcAttribute* kind = nullptr;
  explicit tsOrderedTermbase(bool fileOrder) {
    kind = tb.sense->AddAttribute(L"Kind");
    for (int i = 0; i < tb.section->GetNumEntries(); ++i)
      for (tcNode* s : tb.section->GetEntry(i)->GetChildren()) {
        // Note before Kind is the type's order; an imported file may give
        // Kind first.
        if (fileOrder) s->RemoveAttribute(tb.note->GetID());
        s->SetAttributeS(kind, L"k" + std::to_wstring(i % 7));
        if (fileOrder) s->SetAttributeS(tb.note, L"n" + std::to_wstring(i));
      }
  }
};

tsOrderedTermbase& Termbase(bool fileOrder) {
  static tsOrderedTermbase typeOrder(false), other(true);
  return fileOrder ? other : typeOrder;
}

// Every entry written one way; the bytes of all, one after another.
template <class Write>
size_t WriteAll(const tsOrderedTermbase& t, Write write, std::vector<uint8_t>* bytes = nullptr) {
  size_t total = 0;
  for (int i = 0; i < t.tb.section->GetNumEntries(); ++i) {
    wxMemoryOutputStream out;
    if (!write(out, t.tb.section->GetEntry(i))) return 0;
    total += out.GetLength();
    if (bytes) {
      const size_t at = bytes->size();
      bytes->resize(at + out.GetLength());
      out.CopyTo(bytes->data() + at, out.GetLength());
    }
  }
  return total;
}

bool Record(wxOutputStream& out, const tcNode* e) { return tWriteNodeToStream(out, e, true); }
bool Transfer(wxOutputStream& out, const tcNode* e) { return tWriteNodeWithOrders(out, e, true); }

// The answer of the transfer form, checked once per argument.
std::string Check(const tsOrderedTermbase& t, bool fileOrder) {
  std::vector<uint8_t> record, transfer;
  WriteAll(t, Record, &record);
  WriteAll(t, Transfer, &transfer);
  if (!fileOrder) return record == transfer ? std::string() : "the transfer form of type-ordered entries differs";
  if (transfer.size() <= record.size()) return "no orders written for entries in another order";
  const tcEntry* e = t.tb.section->GetEntry(0);
  std::wstring hex;
  if (!tWriteNodeToHex(e, true, hex)) return "an entry cannot be written";
  tcDocument copy;
  copy.GetDTD()->CopyFrom(*t.tb.doc.GetDTD());
  copy.CreateDoc(L"copy");
  copy.GetDictionary()->AddLanguage(L"en");
  const tcNode* read = tReadNodeFromHex(hex, &copy, nullptr);
  if (!read || read->GetNumChildren() != e->GetNumChildren()) return "an entry does not read back";
  const tcNode* sense = read->GetChild(0);
  const auto& values = sense->GetAttributeValues();
  if (values.size() != 2 || values[0].id != t.kind->GetID()) return "a sense read back lost its order";
  return std::string();
}

void Run(benchmark::State& state, bool (*write)(wxOutputStream&, const tcNode*)) {
  const bool fileOrder = state.range(0) != 0;
  const tsOrderedTermbase& t = Termbase(fileOrder);
  const std::string why = Check(t, fileOrder);
  if (!why.empty()) {
    state.SkipWithError(why.c_str());
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = WriteAll(t, write);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_EntriesAsRecords(benchmark::State& state) { Run(state, Record); }
void BM_EntriesInTheTransferForm(benchmark::State& state) { Run(state, Transfer); }

}  // namespace

BENCHMARK(BM_EntriesAsRecords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntriesInTheTransferForm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
