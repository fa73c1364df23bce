#pragma once
// Shared by the native-file, import and database benchmarks: a generated
// TBX imported into a document, a native file opened whole, and what a
// document is made of.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/LanguageSets.h"
#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "import/TBXImporter.h"

namespace bench {

inline std::unique_ptr<tcDocument> ImportTbx(const std::string& path) {
  tcProperties options;
  SetupSettingsTBX(&options);
  tSetPreferenceStore(&options);
  tApp()->SetNoUserInteraction(true);
  auto doc = std::make_unique<tcDocument>();
  tcTBXImporter io;
  io.AttachDoc(doc.get());
  io.OpenDatasource(tFromUTF8(path));
  int n = 0;
  if (io.LoadDictionary(n) != 0) doc.reset();
  io.DetachDoc();
  tSetPreferenceStore(nullptr);
  return doc;
}

inline std::unique_ptr<tcDocument> OpenNative(const std::wstring& path) {
  auto doc = std::make_unique<tcDocument>();
  tcHalvorFile io;
  io.AttachDoc(doc.get());
  io.OpenDatasource(path);
  int percent = 0, r;
  do r = io.LoadDictionary(percent);
  while (r > 0);
  if (r < 0) doc.reset();
  return doc;
}

// What a termbase holds, to check an import or an open against what its
// file held: the entries, their term lines (a line a term, its element the
// term's language) and the languages of those lines. A document that
// notes no term field (one read from the own XML format) has its lines told
// by their term (tIsTermLine).
struct tsTermbaseCounts {
  long long entries = 0;
  long long termLines = 0;
  long long languages = 0;
};

inline tsTermbaseCounts CountTermbase(tcDocument& doc) {
  tsTermbaseCounts c;
  std::set<uint32_t> languages;
  tcSpecialType* terms = doc.FindSpecial(SPECIAL_TERM_TERM, false);
  if (terms)
    for (const tcAttributeDesc& d : terms->aDesc) languages.insert(d.element_id);
  std::set<uint32_t> seen;
  for (int s = 0; s < doc.GetNumSections(); ++s) {
    tcLanguage* section = doc.GetSection(s);
    for (int i = 0; i < section->GetNumEntries(); ++i) {
      tcEntry* e = section->GetEntry(i);
      if (!e) continue;
      ++c.entries;
      for (int k = 0; k < e->GetNumChildren(); ++k) {
        const tcElement* el = e->GetChild(k)->GetElement();
        if (!el || !(terms ? languages.count(el->GetID()) != 0 : tIsTermLine(e->GetChild(k)))) continue;
        ++c.termLines;
        seen.insert(el->GetID());
      }
    }
  }
  c.languages = (long long)seen.size();
  return c;
}

// What an imported document's nodes are made of, to tell where its memory
// goes: element and other (text, CDATA, error) nodes, the bytes of the
// blocks that hold child lists, attribute values and long values outside
// their nodes, elements by their number of values, and the elements whose
// only child is a text node. Counters of the same names (KiB for bytes).
struct tsNodeCensus {
  long long elements = 0;
  long long texts = 0;
  long long childBlockBytes = 0;
  long long valueBlockBytes = 0;
  long long valueTextBlockBytes = 0;
  long long oneValue = 0;
  long long twoValues = 0;
  long long moreValues = 0;
  long long onlyTextChild = 0;
};

inline tsNodeCensus CountNodes(tcDocument& doc) {
  tsNodeCensus c;
  std::vector<const tcNode*> todo;
  for (int s = 0; s < doc.GetNumSections(); ++s) todo.push_back(doc.GetSection(s));
  while (!todo.empty()) {
    const tcNode* n = todo.back();
    todo.pop_back();
    if (!n->GetElement()) {
      ++c.texts;
      continue;
    }
    ++c.elements;
    const tcAttrValueList& values = n->GetAttributeValues();
    c.childBlockBytes += (long long)n->GetChildren().BlockBytes();
    c.valueBlockBytes += (long long)values.BlockBytes();
    for (const tsAttrValue& v : values) c.valueTextBlockBytes += (long long)v.packed.BlockBytes();
    if (values.size() == 1)
      ++c.oneValue;
    else if (values.size() == 2)
      ++c.twoValues;
    else if (values.size() > 2)
      ++c.moreValues;
    if (n->GetNumChildren() == 1 && n->GetChild(0)->IsClass(NODE_TEXTNODE)) ++c.onlyTextChild;
    for (const tcNode* k : n->GetChildren()) todo.push_back(k);
  }
  return c;
}

inline void SetNodeCensusCounters(benchmark::State& state, const tsNodeCensus& c) {
  state.counters["element_nodes"] = (double)c.elements;
  state.counters["text_nodes"] = (double)c.texts;
  state.counters["child_blocks_KiB"] = (double)c.childBlockBytes / 1024.0;
  state.counters["value_blocks_KiB"] = (double)c.valueBlockBytes / 1024.0;
  state.counters["value_text_blocks_KiB"] = (double)c.valueTextBlockBytes / 1024.0;
  state.counters["elements_one_value"] = (double)c.oneValue;
  state.counters["elements_two_values"] = (double)c.twoValues;
  state.counters["elements_more_values"] = (double)c.moreValues;
  state.counters["elements_only_text_child"] = (double)c.onlyTextChild;
}

}  // namespace bench
