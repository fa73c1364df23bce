/*
 * Builds the settings that decide which fields, new boxes and empty text boxes an attribute pane
 * offers for a document. tLoadF1Settings drives it: InitF1Config wipes the config and reads the
 * user's options, then presets registered under the document's title and the document's own
 * property lines add to it, and last comes a pass over the DTD's elements.
 * Helper_AddAutoNewControls turns one line of text into a new-box definition. The preset and
 * row-group lists are shared by the whole program, while the rest lives in the config passed in.
 */
#include "editing/F1Config.h"

#include <algorithm>

#include "common/PreferenceStore.h"
#include "editing/EditingWindows.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/props/Properties.h"
#include "import/InterchangeSave.h"

namespace {

const wchar_t* const kGroup = L"/AttrWindow";

std::wstring Trim(std::wstring s) { return tStrTrim(s); }

std::vector<std::wstring> Split(const std::wstring& s, wchar_t sep) {
  std::vector<std::wstring> out;
  size_t start = 0;
  while (true) {
    const size_t p = s.find(sep, start);
    // Empty parts are kept: "a::b" gives three parts, and an empty string gives one empty part, so
    // the result is never empty.
    out.push_back(s.substr(start, p == std::wstring::npos ? std::wstring::npos : p - start));
    if (p == std::wstring::npos) break;
    start = p + 1;
  }
  return out;
}

}  // namespace

void tcF1Config::GetAttrWindowOptions(tcProperties* store) {
  if (!store) return;
  options.bShowNewBoxes = store->GetBool(kGroup, L"ShowNewBoxes", true);
  options.bGroupFields = store->GetBool(kGroup, L"GroupFields", true);
  options.bBoldHeadings = store->GetBool(kGroup, L"BoldHeadings", true);
  options.bBoldLabels = store->GetBool(kGroup, L"BoldLabels", false);
  options.bShowFixedAttributes = store->GetBool(kGroup, L"ShowFixedAttributes", false);
  options.bShowFixedScriptAttributes = store->GetBool(kGroup, L"ShowFixedScriptAttributes", false);
  options.bEditNumberingAsLetters = store->GetBool(kGroup, L"EditNumberingAsLetters", false);
  options.bShowHeadingHierarchy = store->GetBool(kGroup, L"ShowHeadingHierarchy", false);
  const uint32_t width = store->GetInt(kGroup, L"TextLabelWidth", 90);
  // Keeps the width within 30 to 500: a stored 10 becomes 30, and 900 becomes 500.
  options.nTextLabelWidth = static_cast<int>(std::min<uint32_t>(500, std::max<uint32_t>(30, width)));
}

// Clears everything first, so a config can be loaded again for another document without keeping
// element pointers of the last one. With a null doc it stays at the defaults.
void tcF1Config::InitF1Config(tcDocument* doc) {
  hidden.clear();
  wholeContent.clear();
  newBoxes.clear();
  emptyText.clear();
  headingItems.clear();
  fieldGroups.clear();
  pFriendlyNames = nullptr;
  options = tsF1Options();
  if (!doc) return;
  GetAttrWindowOptions(tPreferenceStore());
  pFriendlyNames = tService<tiEditingWindows>().FriendlyNames(doc);
}

// Takes "child", "child:attribute" or either with "parent/" in front: "a/b:c" asks for a box for
// attribute c of child b under a. A parent named in the text wins over parentName, which serves
// only when that name is unknown. Text that doesn't resolve adds nothing.
void Helper_AddAutoNewControls(tcF1Config& config, tcDocument* doc, const std::wstring& parentName,
                               const std::wstring& text) {
  tcDebugInfo scope("Helper_AddAutoNewControls");
  if (!doc || text.empty()) return;
  const tcDTD* dtd = doc->GetDTD();
  tcElement* parent = parentName.empty() ? nullptr : dtd->FindElementByName(parentName);
  std::wstring child = text;
  const size_t slash = text.find(L'/');
  if (slash != std::wstring::npos) {
    tcElement* named = dtd->FindElementByName(Trim(text.substr(0, slash)));
    parent = named ? named : (parentName.empty() ? nullptr : dtd->FindElementByName(parentName));
    child = Trim(text.substr(slash + 1));
  }
  if (!parent) return;
  std::wstring childName = child, attrName;
  if (child.find(L':') != std::wstring::npos) {
    const std::vector<std::wstring> parts = Split(child, L':');
    if (parts.size() != 2) return;
    childName = parts[0];
    attrName = parts[1];
  }
  tcElement* element = dtd->FindElementByName(childName);
  // The DTD must allow the element as a child of this parent, or no box is defined.
  if (!element || parent->FindChildByID(element->GetID()) < 0) return;
  tcAttribute* attr = attrName.empty() ? nullptr : element->FindAttributeByName(attrName);
  std::vector<tsNewBoxDef>& list = config.newBoxes[parent];
  const tsNewBoxDef def{element, attr};
  // A preset and the document may ask for the same box, which is then listed once, at its first
  // position.
  if (std::find(list.begin(), list.end(), def) == list.end()) list.push_back(def);
}

void Helper_AddNewBoxesFor(tcF1Config& config, tcDocument* doc, const std::wstring& parentName,
                           const std::vector<std::wstring>& childNames) {
  tcDebugInfo scope("Helper_AddNewBoxesFor");
  for (const std::wstring& name : childNames) Helper_AddAutoNewControls(config, doc, parentName, name);
}

void tLoadF1Settings(tcF1Config& config, tcDocument* doc) {
  tcDebugInfo scope("CAttributes1::LoadF1Settings");
  config.InitF1Config(doc);
  if (!doc) return;
  const tcNode* root = doc->GetDictionary();
  const std::wstring title = root ? root->GetAttributeSByID(1) : std::wstring();
  // A preset's apply must not add to tF1Presets(), since growing the vector would invalidate this
  // loop.
  for (const tsF1Preset& p : tF1Presets())
    if (!p.bAfterDocumentDefinitions && p.sTitle == title && p.apply) p.apply(config, doc);
  std::wstring lines =
      doc->GetProperties() ? doc->GetProperties()->GetValue(L"UserInterface", L"AutoNewEditControls", L"") : L"";
  // Replaced before the lone "\n", so that a "\r\n" becomes one break and not two.
  tStrReplaceW(lines, L"\r\n", L"\r");
  tStrReplaceW(lines, L"\n", L"\r");
  for (const std::wstring& line : Split(lines, L'\r')) {
    const std::wstring trimmed = Trim(line);
    // The parent name is empty here, so a line without "parent/" in front adds no box.
    if (!trimmed.empty()) Helper_AddAutoNewControls(config, doc, std::wstring(), trimmed);
  }
  for (const tsF1Preset& p : tF1Presets())
    if (p.bAfterDocumentDefinitions && p.sTitle == title && p.apply) p.apply(config, doc);
  // Every field that takes text has a box for it while it is empty (one
  // just added from the tree, one a file had empty): the user types into
  // it at once, with no "Add text" first. The entry is no field, nor is a
  // TBX file's term line (its text would have no place in the file).
  const tcDTD* dtd = doc->GetDTD();
  for (int i = 0; dtd && i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    if (e && e->GetClass() != NODE_ENTRY && tElementTakesText(doc, e)) config.emptyText.insert(e);
  }
}

std::vector<tsF1Preset>& tF1Presets() {
  static std::vector<tsF1Preset> presets;
  return presets;
}

std::vector<tsF1RowGroup>& tF1RowGroups() {
  static std::vector<tsF1RowGroup> groups;
  return groups;
}

// Zero and anything over 60000 give 60000. A negative value wraps to a large unsigned one and ends
// there too: -1 gives 60000, while 250 stays 250.
int tF1MaxRebuildTime(int value) {
  const uint32_t u = static_cast<uint32_t>(value);
  return (u == 0 || u > 60000) ? 60000 : static_cast<int>(u);
}
