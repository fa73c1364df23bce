#include "preview/EntryErrors.h"

#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/filter/Highlight.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Validate.h"
#include "fendcore/render/Render.h"

namespace {

std::wstring Name(const tcElement* e) { return e ? e->GetName() : g_LocEngine.FindTranslation("TEXTNODE"); }

void Add(std::vector<tcError>& out, const std::wstring& text, const tcNode* node, const tcAttribute* attr = nullptr) {
  tcError e;
  e.sText = text;
  e.pNode = node;
  e.pAttribute = attr;
  out.push_back(e);
}

}  // namespace

void GetEntryErrors(tcDocument* doc, const tcEntry* entry, std::vector<tcError>& out) {
  if (!entry) return;
  tcEntry* e = const_cast<tcEntry*>(entry);
  tcFilterMissingFile missing(doc);
  std::vector<tsHighlight> files;
  if (missing.Pass(e, &files))
    for (const tsHighlight& h : files)
      Add(out, L"Missing file: " + (h.pNode && h.pAttr ? h.pNode->GetAttributeS(h.pAttr) : std::wstring()), h.pNode,
          h.pAttr);

  std::vector<tcNode*> nodes{e};
  e->GetAllDescendants(nodes);
  std::vector<tsDTDValidateRecord> records;
  for (tcNode* n : nodes) {
    if (n->IsClass(NODE_ERROR)) {
      Add(out, L"PARSE: " + static_cast<tcErrorNode*>(n)->GetTextW(), n);
      continue;
    }
    if (!n->GetElement()) continue;
    records.clear();
    tDTDValidate_BrokenConstraint(n, records);
    tDTDValidate_MissingRequired(n, records);
    for (const tsDTDValidateRecord& r : records) {
      if (r.pAttribute)
        Add(out, L"Missing 'required' attribute value: " + n->GetElementName() + L":" + r.pAttribute->GetName() + L"?",
            n, r.pAttribute);
      else
        Add(out, L"CHILD RELATION: " + n->GetElementName() + L"->" + Name(r.pElement), n);
    }
    records.clear();
    tDTDValidate_BrokenOrder(n, records);
    for (const tsDTDValidateRecord& r : records)
      Add(out, L"ORDER: " + n->GetElementName() + L"->" + Name(r.pElement), n);
  }
}
