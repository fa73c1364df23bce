#include "lua/LuaFunctions.h"

#include <algorithm>
#include <functional>

#include "common/DocumentHelpers.h"
#include "common/Reporters.h"
#include "common/Privileges.h"
#include "common/TextUtils.h"
#include "fendcore/base/Regex.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeTools.h"
#include "fendcore/script/Lua.h"
#include "fendcore/styles/StyleTools.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "lua/LuaRuntime.h"
#include "lua/ModelOps.h"
#include "lua/NodeOps.h"

std::wstring tlExpandEntities(const tcDTD* dtd, const std::wstring& text) {
  tcEntityMap entities;
  // Without a structure the map stays empty. If two entities share a name, the later one wins.
  if (dtd)
    for (int i = 0; i < dtd->GetNumEntities(); ++i)
      if (const tcEntity* e = dtd->GetEntity(i)) entities[e->GetName()] = e->GetValue();
  return tExpandEntities(text, entities);
}

std::wstring tlUnescapeXMLCharacters(const tcDocument* doc, const std::wstring& text) {
  return tlExpandEntities(doc ? doc->GetDTD() : nullptr, text);
}

tGUID tlGUIDFromText(const std::wstring& text) {
  tGUID g{};
  // The reset guarantees the null GUID even if the failed parse had already written part of g.
  if (!tStringToGUID(text, g)) g = tGUID{};
  return g;
}

namespace {
// A text of chars characters, held as wide text while the call runs and
// handed to the script as UTF-8 (at most four bytes a character).
size_t TextBytes(size_t chars) { return chars * (sizeof(wchar_t) + 4); }
}  // namespace

std::wstring tlReplaced(lua_State* L, std::wstring text, const std::wstring& find, const std::wstring& repl, bool all,
                        size_t* count) {
  // The result's length first, counting as the replacement does.
  size_t found = 0;
  // An empty find must be skipped, since the search would never move forward. Each search resumes
  // behind the last match, so overlaps count once: "aa" is found once in "aaa". With all false the
  // loop ends after the first match.
  if (!find.empty())
    for (size_t at = text.find(find); at != std::wstring::npos && (all || found == 0);
         at = text.find(find, at + find.size()))
      ++found;
  // The matches do not overlap, so the subtraction cannot fall below zero. Ten characters with two
  // matches of 3, replaced by 5 each, give 10 - 6 + 10 = 14.
  const size_t chars = text.size() - found * find.size() + found * repl.size();
  // Charged before the replacement runs, so that a refused call never builds the long result.
  tlChargeWork(L, "tStrReplace", text.size() + chars, TextBytes(chars));
  const size_t made = tStrReplace(text, find, repl, all);
  if (count) *count = made;
  return text;
}

int tlReplacedCount(lua_State* L, std::wstring& text, const std::wstring& find, const std::wstring& repl, bool all) {
  size_t count = 0;
  text = tlReplaced(L, std::move(text), find, repl, all, &count);
  return static_cast<int>(count);
}

namespace {
// Rows of the distance's table held at once.
unsigned Distance(lua_State* L, const std::wstring& a, const std::wstring& b, size_t rows,
                  const std::function<unsigned(const std::function<bool()>&)>& run) {
  // Widened to 64 bits before multiplying, so the product does not wrap where size_t has 32 bits.
  // Texts of 3 and 4 characters cost 4 * 5 = 20 steps, and two rows take 2 * 5 = 10 unsigned
  // values.
  tlChargeWork(L, "tLevenshteinDistance", static_cast<uint64_t>(a.size() + 1) * (b.size() + 1),
               rows * (b.size() + 1) * sizeof(unsigned));
  const unsigned d = run([L] { return tlMustStop(L); });
  // Both tests are needed: a result equal to the marker counts as a stop only if the run really
  // must stop.
  if (d == kLevenshteinStopped && tlMustStop(L)) tlRaiseStop(L, "tLevenshteinDistance");
  return d;
}
}  // namespace

unsigned tlLevenshteinDistance(lua_State* L, const std::wstring& a, const std::wstring& b, unsigned deleteCost,
                               unsigned insertCost, unsigned substituteCost) {
  // Insert, delete and substitute look only at the current and the previous row, hence two rows.
  return Distance(L, a, b, 2, [&](const std::function<bool()>& stopped) {
    return tLevenshteinDistance(a, b, deleteCost, insertCost, substituteCost, stopped);
  });
}

unsigned tlLevenshteinDistance(lua_State* L, const std::wstring& a, const std::wstring& b, unsigned deleteCost,
                               unsigned insertCost, unsigned substituteCost, unsigned transposeCost) {
  // A transposition also reaches back to the row before the previous one, hence three rows.
  return Distance(L, a, b, 3, [&](const std::function<bool()>& stopped) {
    return tLevenshteinDistance(a, b, deleteCost, insertCost, substituteCost, transposeCost, stopped);
  });
}

std::wstring tlExpandTilde(lua_State* L, tcDocument* doc, const std::wstring& text, const tcNode* node, bool flag) {
  const tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  // Without an entry there is no headword to insert, so nothing is charged, but the core call
  // below still runs.
  const size_t tildes = entry ? static_cast<size_t>(std::count(text.begin(), text.end(), L'~')) : 0;
  if (tildes) {
    const size_t headword = entry->GetLemmaSignL().size();
    // Each tilde gives up its one character for the headword: "a~b~" with a headword of 5 becomes
    // 4 - 2 + 10 = 12 characters.
    const size_t chars = text.size() - tildes + tildes * headword;
    tlChargeWork(L, "tExpandTilde", chars, TextBytes(chars));
  }
  return tExpandTilde(doc, text, node, flag);
}

namespace {
// The output of a regular expression's replacement, counted as it grows:
// past what the run affords, or once the run must stop, the replacement
// ends (an exception through the matcher, which lets it go).
struct tsOutputEnded {
  std::wstring why;
};
class tcCountedOutput {
 public:
  tcCountedOutput(lua_State* L, std::wstring& out) : m_pL(L), m_pOut(&out) {}
  tcCountedOutput& operator*() { return *this; }
  tcCountedOutput& operator++() { return *this; }
  tcCountedOutput& operator++(int) { return *this; }
  tcCountedOutput& operator=(wchar_t c) {
    m_pOut->push_back(c);
    if ((m_pOut->size() & 0xFFFF) == 0) {
      if (std::wstring why = tLuaChargeNativeWork(m_pL, 0x10000, TextBytes(m_pOut->size())); !why.empty())
        throw tsOutputEnded{std::move(why)};
    }
    return *this;
  }

 private:
  lua_State* m_pL;
  std::wstring* m_pOut;
};
}  // namespace

std::wstring tlRegReplace(lua_State* L, const std::wstring& text, const std::wstring& pattern,
                          const std::wstring& replacement, bool caseSensitive) {
  if (!tLuaIsSandboxed(L)) return tRegReplaceW(text, pattern, replacement, caseSensitive);
  const tcRegEx re(pattern, caseSensitive);
  if (!re.IsCompiled()) return text;
  std::wstring out;
  try {
    boost::regex_replace(tcCountedOutput(L, out), text.begin(), text.end(), static_cast<const boost::wregex&>(re),
                         replacement);
  } catch (const tsOutputEnded& e) {
    tlRefuse(L, "tRegReplace", e.why);
  } catch (const std::exception&) {
    // As tRegReplaceW: an expression too complex for its text leaves it.
    return text;
  }
  return out;
}

// Creates the list only if the name is not taken; an existing list comes back as it is.
tcAttrList* tlEnsureList(tcDTD* dtd, const std::wstring& name) {
  if (!dtd) return nullptr;
  if (tcAttrList* l = dtd->FindListByName(name)) return l;
  return dtd->AddAttrList(name);
}

tcAttribute* tlAddElementListAttribute(tcDocument* doc, tcElement* e, const std::wstring& name,
                                       const std::wstring& list, int type, int defType, const std::wstring& def,
                                       uint32_t id, int flags) {
  if (!doc || !e) return nullptr;
  // The list is found or made before the attribute, so that it is ready to be attached below.
  tcAttrList* l = tlEnsureList(doc->GetDTD(), list);
  tcAttribute* a = AddElementAttribute(doc, e, name, type, defType, def.c_str(), id, flags, true, true);
  if (a) a->SetList(l);
  return a;
}

tcAttribute* tlCreateAttribute(tcDocument* doc, tcElement* e, const std::wstring& name, int defType, int type) {
  if (!e) return nullptr;
  // An attribute that already has this name is returned untouched, and defType and type are then
  // ignored.
  if (tcAttribute* a = e->FindAttributeByName(name)) return a;
  tcAttribute* a = tCreateAttribute(doc, e, name, type);
  if (a) a->SetDefType(defType);
  return a;
}

bool tlEnsureElementChanges(const tcDocument* doc, const std::wstring& name, const tcElement* parent, bool allowText) {
  if (!doc) return false;
  const tcElement* e = doc->GetDTD()->FindElementByName(name);
  return !e || (allowText && !e->AllowsPCDATA()) || (parent && !parent->HasChild(e));
}

tcElement* tlEnsureElement(tcDocument* doc, const std::wstring& name, tcElement* parent, bool allowText,
                           int constraint) {
  tcElement* e = tEnsureElementExists(doc, name);
  if (!e) return nullptr;
  // Permission for text is only ever added: allowText false does not take it from an existing
  // element. The change mark is set only when something really changed.
  if (allowText && !e->AllowsPCDATA()) {
    e->SetAllowPCDATA(true);
    doc->m_cStructureChanged = 1;
  }
  // An existing parent link is left alone, so constraint matters only when the link is new.
  if (parent && !parent->HasChild(e)) AddElementChild(doc, parent, e, constraint, 0);
  return e;
}

tcAttribute* tlFindAttributeByName(const tcDTD* dtd, const std::wstring& element, const std::wstring& attribute) {
  const tcElement* e = dtd ? dtd->FindElementByName(element) : nullptr;
  return e ? e->FindAttributeByName(attribute) : nullptr;
}

tcAttribute* tlCheckAttribute(const tcElement* e, uint32_t id, int type) {
  tcAttribute* a = e ? e->FindAttributeByID(id) : nullptr;
  // A type below zero accepts whatever type the attribute has; tlDeleteAttributeByID relies on
  // this by passing -1.
  return a && (type < 0 || a->GetType() == type) ? a : nullptr;
}

void tlDeleteAttributeByID(tcDocument* doc, uint32_t elementID, uint32_t attributeID) {
  tcElement* e = doc ? doc->GetDTD()->GetElementByID(elementID) : nullptr;
  if (tcAttribute* a = tlCheckAttribute(e, attributeID, -1)) DeleteAttributeHelper(doc, e, a);
}

void tlDeleteElementByID(lua_State* L, tcDocument* doc, uint32_t elementID) {
  if (tcElement* e = doc ? doc->GetDTD()->GetElementByID(elementID) : nullptr) tlDeleteElementOf(L, doc, e);
}

bool tlChangeAttributeType(tcDocument* doc, tcElement* e, tcAttribute* a, int type, const std::wstring& list) {
  // An empty list name keeps the attribute's current list. Any other name replaces it, and the
  // list is created if needed.
  tcAttrList* l = a ? a->GetList() : nullptr;
  if (!list.empty() && doc) l = tlEnsureList(doc->GetDTD(), list);
  return tChangeAttributeType(doc, e, a, type, l);
}

tsStyleValues tlStyleValues(const std::wstring& font, float size, int b, int i, int u, int sup, int sub,
                            const std::wstring& t1, const std::wstring& t2, const std::wstring& t3,
                            const std::wstring& t4, const std::wstring& t5, const std::wstring& t6,
                            const std::wstring& t7, const std::wstring& t8, const std::wstring& t9) {
  // The texts are matched by position: the two colours sit between the O pair and the G pair, and
  // the text between comes last. Reordering them would silently shift the values scripts pass.
  tsStyleValues v;
  v.sFont = font;
  v.fSize = size;
  v.nB = b;
  v.nI = i;
  v.nU = u;
  v.nSup = sup;
  v.nSub = sub;
  v.sBeforeI = t1;
  v.sAfterI = t2;
  v.sBeforeO = t3;
  v.sAfterO = t4;
  v.sColourF = t5;
  v.sColourB = t6;
  v.sBeforeG = t7;
  v.sAfterG = t8;
  v.sBetween = t9;
  return v;
}

wxDateTime tlChangedTimestamp(const tcNode* node) {
  const tcEntry* entry = node ? tGetNodeEntry(node) : nullptr;
  const int64_t t = entry ? tGetChangedTimestamp(entry) : 0;
  // Zero means no recorded time and gives an invalid date, not 1 January 1970.
  return t ? wxDateTime(static_cast<time_t>(t)) : wxDateTime();
}

void tlAddStyleAttributeCopy(tcDocument* doc, const tcElement* e, const tcAttribute* a, const tcStyle& style) {
  if (!doc || !e || !a) return;
  tAddStyleAttribute(doc, e, a, tsStyleValues());
  for (int i = 0; i < doc->GetNumStyleSets(); ++i) {
    tcStyleAttribute* s = doc->GetStyleSet(i)->FindAttributeStyle(static_cast<int32_t>(e->GetID()),
                                                                   static_cast<int32_t>(a->GetID()));
    if (!s) continue;
    // The copy keeps what makes it this attribute's style: its set and its
    // target (a style's assignment leaves both).
    if (style.GetType() == STYLE_ATTRIBUTE)
      s->SetFormattingOf(static_cast<const tcStyleAttribute&>(style));
    else
      static_cast<tcStyle&>(*s) = style;
  }
}

int64_t tlSeconds(const wxDateTime& t) { return t.IsValid() ? static_cast<int64_t>(t.GetTicks()) : 0; }

wxDateTime tlDateTime(int64_t seconds) {
  // Negative values also give an invalid date, so a time before 1970 does not survive the way
  // there and back.
  return seconds > 0 ? wxDateTime(static_cast<time_t>(seconds)) : wxDateTime();
}

bool tlCombineHomonyms(lua_State* L, tcLanguage* section, tcDocument* doc) {
  if (!section) return false;
  // Only entries of homonym groups change: the first of each takes the
  // content of the others, which are deleted, as the combination does.
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    tcEntry* first = section->GetEntry(i);
    if (!tFoundByHeadwordShownToUser(first)) continue;  // not combined
    std::vector<tcEntry*> group;
    section->FindAllExactHomonyms(first, group);
    if (group.size() < 2 || group.front() != first) continue;
    tlRequestModifyOf(L, first);
    for (size_t g = 1; g < group.size(); ++g) {
      tlRequireDeleteRight(L, group[g]);
      for (const tcNode* child : group[g]->GetChildren()) tlRequireNodeMayGo(L, "tCombineHomonyms", first, child);
    }
  }
  return tCombineHomonyms(section, doc);
}

namespace {
void RequireSplitRight(lua_State* L, const tcNode* node, const tcElement* element, const tcAttribute* const* first,
                       const tcAttribute* const* last, const tcElement* replaceElement,
                       const tcAttribute* replaceAttr) {
  const tcDocument* doc = node ? tGetNodeDoc(node) : nullptr;
  if (!doc || !tGetNodeSection(node)) return;
  for (const tcAttribute* const* a = first; a != last; ++a) tlRequireFieldRightOf(L, doc, element, *a);
  if (replaceElement && replaceAttr) tlRequireFieldRightOf(L, doc, replaceElement, replaceAttr);
}
}  // namespace

void tlRequireSplitRight(lua_State* L, const tcNode* node, const tcElement* element,
                         const std::vector<tcAttribute*>& attributes, const tcElement* replaceElement,
                         const tcAttribute* replaceAttr) {
  RequireSplitRight(L, node, element, attributes.data(), attributes.data() + attributes.size(), replaceElement,
                    replaceAttr);
}

void tlRequireSplitRight(lua_State* L, const tcNode* node, const tcElement* element, const tcAttribute* attribute,
                         const tcElement* replaceElement, const tcAttribute* replaceAttr) {
  RequireSplitRight(L, node, element, &attribute, &attribute + 1, replaceElement, replaceAttr);
}

void tlCloneAttribute(lua_State* L, const tcNode* from, const tcAttribute* fromAttr, tcNode* to,
                      const tcAttribute* toAttr, bool overwrite) {
  tlRequestModifyOf(L, to);
  tlRequireFieldRight(L, to, toAttr);
  if (from && fromAttr && !tlFieldShown(from, fromAttr))
    tlRefuse(L, "tCloneAttribute", loc::Tr("SCRIPT_REFUSED_CLONE_HIDDEN"));
  tCloneAttribute(from, fromAttr, to, toAttr, overwrite);
}

namespace {

// Whether the node is in its document's tree (not one the script holds
// apart, which is its own to reshape).
bool InDocumentTree(const tcNode* node) {
  const tcDocument* doc = node ? tGetNodeDoc(node) : nullptr;
  if (!doc || !doc->GetDocumentRoot()) return false;
  const tcNode* top = node;
  while (top->GetParent()) top = top->GetParent();
  return top == doc->GetDocumentRoot();
}

// What a pull rug takes, as its refusal says.
std::wstring PullRugTakes() { return loc::Tr("SCRIPT_PULL_RUG_TAKES"); }

// The rule of the tree's "Delete node only (pull rug)" for a node of the
// document: one inside an entry, holding no field of its own the user at
// work may not see or edit; then its entry is asked for as a change.
void RequirePullRug(lua_State* L, const char* function, const tcNode* node) {
  if (!InDocumentTree(node)) return;
  const tcEntry* entry = tGetNodeEntry(node);
  if (!entry || entry == node)
    tlRefuse(L, function, PullRugTakes());
  std::wstring field;
  bool locked = false;
  const tcDocument* doc = tGetNodeDoc(node);
  tlWithFieldRightsAsStored(doc, [&] { locked = tNodeHoldsLockedField(doc, node, false, &field); });
  if (locked) tlRefuseField(L, field);
  tlRequestModifyOf(L, node);
}

}  // namespace

void tlPullRug(lua_State* L, tcNode* node) {
  if (!node) return;
  RequirePullRug(L, "tPullRug", node);
  tPullRug(node);
  tlTreeChanged();
}

namespace {

// The nodes a prune from node removes: every empty one, below it first.
void CollectPruned(const tcNode* node, std::vector<const tcNode*>& going) {
  for (const tcNode* c : node->GetChildren()) CollectPruned(c, going);
  if (NodeIsEmpty(node)) going.push_back(node);
}

}  // namespace

void tlPruneEmptyNodeBranches(lua_State* L, tcDocument* doc, tcNode* node) {
  if (!doc || !node) return;
  tlRequestModifyOf(L, node);
  std::vector<const tcNode*> going;
  CollectPruned(node, going);
  // Every node that would go is judged before any goes: a section or the
  // root is the document's record (the structure right), an entry goes as
  // a deletion, a node inside one as a change of it.
  for (const tcNode* n : going) {
    if (!InDocumentTree(n)) continue;
    if (n->IsKindOfClass(NODE_SECTION) || n == tGetNodeDoc(n)->GetDocumentRoot())
      tlRequireStructureRight(L, "tPruneEmptyNodeBranches", tGetNodeDoc(n));
    else
      tlRequireNodeMayLeave(L, n);
  }
  // What the deletions tell (homonyms that keep their numbers) reaches the
  // user as a script's export refusals do: through the document's IO.
  tPruneEmptyNodeBranches(doc, node, tReporterOf(tDocumentIO(doc)));
  tlTreeChanged();
}

void tlPullRugAllOfElementType(lua_State* L, tcDocument* doc, tcNode* node, const tcElement* element) {
  tcNode* root = node ? node : doc ? doc->GetDocumentRoot() : nullptr;
  if (!root || !element) return;
  // The nodes of an entry's, a section's or the root's type are never
  // inside an entry: their children would land where the tree has no place
  // for them (a section holding senses).
  if (InDocumentTree(root) && (tIsSpecialElementID(element->GetID()) || element->GetClass() == NODE_ENTRY))
    tlRefuse(L, "tPullRugAllOfElementType", PullRugTakes());
  std::vector<tcNode*> nodes;
  root->FindDescendantsOfElementType(element->GetID(), nodes);
  // Every node is judged before any goes.
  for (tcNode* n : nodes)
    if (n != root && n->GetElement() == element) RequirePullRug(L, "tPullRugAllOfElementType", n);
  tPullRugAllOfElementType(doc, node, element);
  tlTreeChanged();
}

void tlFixAutoNumbering(lua_State* L, tcDictionary* dictionary) {
  if (!dictionary) return;
  for (int s = 0; s < dictionary->GetNumSections(); ++s)
    for (int i = 0; i < dictionary->GetSection(s)->GetNumEntries(); ++i)
      tlRequestModifyOf(L, dictionary->GetSection(s)->GetEntry(i));
  tFixAutoNumbering(dictionary);
}
