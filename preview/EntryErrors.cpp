/*
 * Gathers the problems of one entry as tcError records appended to the caller's vector, which is
 * not cleared first. GetEntryErrors runs the whole set and calls tGetEntryRefErrors for the masked
 * cross-references, which can also be run alone on a node. Messages come out grouped by kind:
 * references, missing files, child relations, order, required attributes, then parse errors. Only
 * the reference and file messages carry a node.
 */
#include "preview/EntryErrors.h"

#include <algorithm>

#include "common/ElementCreation.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/CoreFilters.h"
#include "fendcore/search/Highlight.h"
#include "fendcore/filter/MoreFilters.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/render/Render.h"
#include "fendcore/styles/Styles.h"
#include "search/ErrorChecks.h"

namespace {

// A null element stands for a text node here, so the message shows the localised word for one.
std::wstring Name(const tcElement* e) { return e ? e->GetName() : g_LocEngine.FindTranslation("TEXTNODE"); }

void Add(std::vector<tcError>& out, const std::wstring& text, const tcNode* node = nullptr,
         const tcAttribute* attr = nullptr) {
  tcError e;
  e.sText = text;
  e.pNode = node;
  e.pAttribute = attr;
  out.push_back(e);
}

}  // namespace

void tGetEntryRefErrors(tcDocument* doc, tcNode* node, std::vector<tcError>& out) {
  tcDebugInfo scope("tGetEntryRefErrors");
  if (!doc || !node || doc->GetNumStyleSets() == 0) return;
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
    tcStyles* styles = doc->GetStyleSet(i);
    if (!styles) continue;
    tcFilterMaskedReferences filter(doc, styles);
    std::vector<tsHighlight> lights;
    if (!filter.Pass(node, &lights)) continue;
    // A node lit several times under one style set is reported once. The list starts afresh for
    // each style set, so a node masked by two of them gives two warnings, each with its own style
    // set's name.
    std::vector<const tcNode*> seen;
    for (const tsHighlight& h : lights) {
      if (!h.pNode || std::find(seen.begin(), seen.end(), h.pNode) != seen.end()) continue;
      seen.push_back(h.pNode);
      Add(out,
          tStrFormat(L"Warning: Cross-reference to entry that is excluded/hidden by a styleset mask (%ls)",
                     styles->GetName().c_str()),
          h.pNode);
    }
  }
}

void GetEntryErrors(tcDocument* doc, const tcEntry* entry, std::vector<tcError>& out) {
  tcDebugInfo scope("GetEntryErrors");
  if (!entry) return;
  tcEntry* e = const_cast<tcEntry*>(entry);
  // The entry's own document wins over the argument, which counts only for an entry that has none.
  if (tcDocument* own = tGetNodeDoc(e)) doc = own;
  tGetEntryRefErrors(doc, e, out);

  std::vector<SConstraintViolation> relations;
  std::vector<SOrderViolation> orders;
  std::vector<SRequiredAttribute> required;
  e->ForAllNodes(ErrCheck_BrokenConstraint, &relations);
  e->ForAllNodes(ErrCheck_BrokenOrder, &orders);
  e->ForAllNodes(ErrCheck_MissingRequired, &required);

  tcFilterMissingFile missing(doc);
  std::vector<tsHighlight> files;
  if (missing.Pass(e, &files))
    for (const tsHighlight& h : files) Add(out, missing.GetFilterString(), h.pNode, h.pAttr);

  for (const SConstraintViolation& v : relations) {
    std::wstring text = L"CHILD RELATION: " + Name(v.pParent) + L"->" + Name(v.pChild);
    // The mode is added in brackets only for a child that is allowed but breaks a rule; for
    // kChildNotAllowed the text ends after the pair, as in "parent->child".
    if (v.nRule != kChildNotAllowed) text += L" [" + tGetDTDChildModeName(v.nRule) + L"]";
    Add(out, text);
  }
  for (const SOrderViolation& v : orders)
    Add(out, L"ORDER: " + Name(v.pParent) + L":" + Name(v.pElement) + L"-" + Name(v.pNext));
  for (const SRequiredAttribute& r : required)
    Add(out, L"Missing 'required' attribute value: " + Name(r.pElement) + L":" +
                 (r.pAttribute ? r.pAttribute->GetName() : std::wstring()) + L"?");
  std::vector<tcNode*> errors;
  e->FindDescendantsOfClassType(NODE_ERROR, errors);
  // The text the parser could not read; an error node read back from a
  // database keeps only its kind, which then names the error ("PARSE:"
  // alone told the user nothing).
  for (const tcNode* n : errors) {
    const tcErrorNode* error = static_cast<const tcErrorNode*>(n);
    const std::wstring text = error->GetTextW();
    Add(out, L"PARSE: " + (text.empty() ? tGetErrorText(error->GetErrorType()) : text));
  }
}
