#pragma once
// Shared by the native-file and database benchmarks: a generated TBX
// imported into a document, and a native file opened whole.
#include <memory>
#include <set>
#include <string>
#include <vector>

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
// term's language) and the languages of those lines.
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
        if (!el || !languages.count(el->GetID())) continue;
        ++c.termLines;
        seen.insert(el->GetID());
      }
    }
  }
  c.languages = (long long)seen.size();
  return c;
}

}  // namespace bench
