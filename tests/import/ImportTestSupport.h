#pragma once
// Runs an XML importer over text or a file, the way the main window does:
// attach the document, open the data source, load or merge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "import/TBXImporter.h"
#include "import/XMLImporter.h"
#include "common/PreferenceStore.h"
#include "fendcore/props/Properties.h"
#include "support/TestSupport.h"

struct tsImportRun {
  testsupport::TempDir dir;
  int result = 0;
  std::vector<std::wstring> errors;

  int RunFile(tcDocument& doc, tcXMLImporter& io, const std::string& path, bool merge = false) {
    io.AttachDoc(&doc);
    io.OpenDatasource(tFromUTF8(path));
    int counter = 0;
    result = merge ? io.LoadMerge(counter) : io.LoadDictionary(counter);
    errors = io.GetLoadErrors();
    io.DetachDoc();
    return result;
  }
  int Run(tcDocument& doc, tcXMLImporter& io, const std::string& xml, bool merge = false,
          const std::string& name = "in.xml") {
    const std::string path = dir.file(name);
    testsupport::WriteFile(path, xml);
    return RunFile(doc, io, path, merge);
  }
  bool HasError(const std::wstring& part) const {
    for (const std::wstring& e : errors)
      if (e.find(part) != std::wstring::npos) return true;
    return false;
  }
  std::string ErrorText() const {
    std::string s;
    for (const std::wstring& e : errors) s += tToUTF8(e) + "\n";
    return s;
  }
};

// The first entry of the first section (null when none).
inline tcEntry* FirstEntry(tcDocument& doc) {
  tcLanguage* s = doc.GetSection(0);
  return s ? s->GetEntry(0) : nullptr;
}

// The text of a node's single text child ("" when none).
inline std::wstring TextOf(const tcNode* n) {
  if (!n) return std::wstring();
  for (const tcNode* c : n->GetChildren())
    if (c->IsClass(NODE_TEXTNODE)) return static_cast<const tcText*>(c)->GetTextW();
  return std::wstring();
}

// A termbase read from a TBX file with the TBX settings, as a user opens
// one: a concept holding a note, an English term line with a term note and
// a context, and a German term line.
struct tsTBXTermbase {
  tsTBXTermbase() {
    SetupSettingsTBX(&options);
    before = tPreferenceStore();
    tSetPreferenceStore(&options);
    const std::string tbx =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX\" xml:lang=\"en\"><text><body>\n"
        "<termEntry id=\"c1\"><note>old note</note><langSet xml:lang=\"en\"><tig><term>pump</term>"
        "<termNote type=\"partOfSpeech\">noun</termNote>"
        "<descrip type=\"context\">the pump runs</descrip></tig></langSet>"
        "<langSet xml:lang=\"de\"><tig><term>Pumpe</term></tig></langSet></termEntry>\n"
        "</body></text></martif>\n";
    ok = run.Run(doc, io, tbx, false, "plant.tbx") == 0;
  }
  ~tsTBXTermbase() { tSetPreferenceStore(before); }
  tsTBXTermbase(const tsTBXTermbase&) = delete;
  tsTBXTermbase& operator=(const tsTBXTermbase&) = delete;
  tcEntry* Concept() { return doc.GetSection(0)->GetEntry(0); }
  // The concept's term line of the language (null: none).
  tcNode* Line(const std::wstring& lang) {
    for (tcNode* line : Concept()->GetChildren())
      if (line->GetElement() && line->GetElementName() == lang) return line;
    return nullptr;
  }
  tcProperties options;
  tcProperties* before = nullptr;
  tsImportRun run;
  tcDocument doc;
  tcTBXImporter io;
  bool ok = false;
};
