/*
 * Works out which term lines of a concept form one language set and keeps the set's shared fields
 * on its first line while lines are moved or deleted. The grouping is read afresh from the
 * concept's children on each call, so a keeper has to be made before the tree changes. In a move,
 * the sets are recorded, the lines moved, the fields handed to the lines left behind, and then the
 * moved lines fitted into the set they joined.
 */
#include "common/LanguageSets.h"

#include <algorithm>
#include <map>
#include <string>

#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Node.h"

const wchar_t* const kTBXLangSetIDAttribute = L"langSetId";
const wchar_t* const kTBXLangSetStartAttribute = L"langSetStart";
const wchar_t* const kTBXLangSetAttributesAttribute = L"langSetAttributes";
const wchar_t* const kTBXLangSetSpellingAttribute = L"langSetSpelling";
const wchar_t* const kTBXLangSetPrefixAttribute = L"nomyra-langset-prefix";
const wchar_t* const kTBXLangSetOrderAttribute = L"nomyra-langset-order";
const wchar_t* const kTBXTermLangAttribute = L"termLang";

namespace {

// The fields that Keep hands on and tJoinLanguageSet drops. kTBXTermLangAttribute is not among
// them, as it belongs to the term and has to stay with its line.
const wchar_t* const kSetAttributes[] = {kTBXLangSetIDAttribute, kTBXLangSetStartAttribute,
                                         kTBXLangSetAttributesAttribute, kTBXLangSetSpellingAttribute,
                                         kTBXLangSetPrefixAttribute, kTBXLangSetOrderAttribute};

std::wstring LanguageOf(const tcNode* line) {
  const tcAttribute* lang = line->GetElement()->FindAttributeByName(L"xml:lang");
  std::wstring code = lang ? line->GetAttributeDisplayAsString(lang) : std::wstring();
  // A line without a language code is grouped by its element name.
  return code.empty() ? line->GetElementName() : code;
}

bool StartsSet(const tcNode* line) {
  const tcAttribute* start = line->GetElement()->FindAttributeByName(kTBXLangSetStartAttribute);
  return start && !line->GetAttributeDisplayAsString(start).empty();
}

bool HasTermGroup(const tcNode* line) {
  for (const tcNode* c : line->GetChildren())
    if (tIsTermGroup(c)) return true;
  return false;
}

// The element children of a line that are the set's, not its term's.
std::vector<tcNode*> SetChildren(const tcNode* line) {
  std::vector<tcNode*> out;
  if (!HasTermGroup(line)) return out;
  for (tcNode* c : line->GetChildren())
    if (c->GetElement() && !tIsTermGroup(c)) out.push_back(c);
  return out;
}

bool HoldsSetFields(const tcNode* line) {
  for (const wchar_t* name : kSetAttributes)
    if (line->HasAttribute(line->GetElement()->FindAttributeByName(name))) return true;
  return !SetChildren(line).empty();
}

bool NamedAny(const tcNode* n, std::initializer_list<const wchar_t*> names) {
  if (!n->GetElement()) return false;
  const std::wstring& name = n->GetElement()->GetName();
  for (const wchar_t* s : names)
    if (name == s) return true;
  return false;
}

}  // namespace

bool tIsTermLine(const tcNode* n) {
  static const std::wstring kTerm = L"Term";  // looked up on every node a writer walks
  return n && n->GetElement() && n->GetElement()->FindAttributeByName(kTerm);
}

bool tIsTermGroup(const tcNode* n) { return n && NamedAny(n, {L"tig", L"ntig", L"termSec"}); }

std::vector<tcNode*> tLanguageSetLines(const tcNode* line) {
  const tcNode* concept = line ? line->GetParent() : nullptr;
  if (!tIsTermLine(line) || !concept || !concept->IsClass(NODE_ENTRY)) return {};
  // As the writer groups them: a language's lines join its current set, a
  // start mark begins another.
  std::vector<std::vector<tcNode*>> sets;
  std::map<std::wstring, size_t> current;
  size_t mine = 0;
  for (tcNode* c : concept->GetChildren()) {
    if (!tIsTermLine(c)) continue;
    const std::wstring code = LanguageOf(c);
    auto it = current.find(code);
    // Lines en, de, en, en with a start mark, en give the sets {1, 3}, {2} and {4, 5}: at the
    // fourth line the index for en goes from 0 to 2, so the fifth joins the later set.
    if (it == current.end() || StartsSet(c)) {
      it = current.insert_or_assign(code, sets.size()).first;
      sets.emplace_back();
    }
    sets[it->second].push_back(c);
    if (c == line) mine = it->second;
  }
  return sets[mine];
}

tcLanguageSetKeeper::tcLanguageSetKeeper(const tcNode* line) {
  m_Lines = tLanguageSetLines(line);
  // A set of one line has no other line to take its fields; with no owner set, Keep does nothing
  // and the fields travel with the line.
  if (m_Lines.size() < 2) {
    m_Lines.clear();
    return;
  }
  m_pConcept = line->GetParent();
  for (tcNode* l : m_Lines)
    if (HoldsSetFields(l)) {
      m_pOwner = l;
      break;
    }
}

// m_Lines is only compared with the concept's present children, but the owner is read and changed,
// so a line about to be deleted has to be passed as leaving while it still exists.
tcNode* tcLanguageSetKeeper::Keep(const tcNode* leaving) {
  if (!m_pOwner) return nullptr;
  tcNode* heir = nullptr;
  for (tcNode* c : m_pConcept->GetChildren())
    if (c != leaving && std::find(m_Lines.begin(), m_Lines.end(), c) != m_Lines.end()) {
      heir = c;
      break;
    }
  if (!heir || heir == m_pOwner) return nullptr;
  tcNode* owner = m_pOwner;
  m_pOwner = heir;
  for (const wchar_t* name : kSetAttributes) {
    const tcAttribute* from = owner->GetElement()->FindAttributeByName(name);
    const tcAttribute* to = heir->GetElement()->FindAttributeByName(name);
    if (!from || !to || !owner->HasAttribute(from)) continue;
    heir->SetAttributeRaw(to, owner->GetAttributeRaw(from));
    owner->RemoveAttribute(from->GetID());
  }
  int at = 0;
  // SetChildren gives a list of its own, so moving the children doesn't upset the loop; counting
  // up from 0 keeps their order.
  for (tcNode* c : SetChildren(owner)) c->MoveNode(heir, at++);
  return heir;
}

void tJoinLanguageSet(tcNode* line, const std::vector<tcNode*>& before) {
  const std::vector<tcNode*> now = tLanguageSetLines(line);
  if (now.size() < 2) return;
  // Another line of the old set still beside this one means it never left that set, so its fields
  // are the set's and must not be dropped.
  for (const tcNode* l : now)
    if (l != line && std::find(before.begin(), before.end(), l) != before.end()) return;
  for (const wchar_t* name : kSetAttributes)
    if (const tcAttribute* a = line->GetElement()->FindAttributeByName(name))
      if (line->HasAttribute(a)) line->RemoveAttribute(a->GetID());
  // The children its old set kept on it go after the joined set's own, on the
  // line that holds them; the keeper then moves them all to the first line.
  for (tcNode* l : now)
    if (l != line && HoldsSetFields(l)) {
      for (tcNode* c : SetChildren(line)) c->MoveNode(l);
      break;
    }
  // The keeper groups the lines again, since a start mark dropped above can change which set the
  // line is in.
  tcLanguageSetKeeper(line).Keep();
}

void tMoveKeepingLanguageSets(const std::vector<tcNode*>& nodes, const std::function<void()>& move) {
  std::vector<tcLanguageSetKeeper> sets;
  std::vector<std::vector<tcNode*>> before;
  for (tcNode* n : nodes) {
    sets.emplace_back(n);
    before.push_back(tLanguageSetLines(n));
  }
  move();
  // The keepers all run before the first join: tJoinLanguageSet strips the moved line, and an id
  // its old set still needs would go with it.
  for (tcLanguageSetKeeper& set : sets) set.Keep();
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i]) tJoinLanguageSet(nodes[i], before[i]);
}
