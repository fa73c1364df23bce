#pragma once
// Runs an XML importer over text or a file, the way the main window does:
// attach the document, open the data source, load or merge.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "import/XMLImporter.h"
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
