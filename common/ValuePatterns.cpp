/*
 * Gathers attribute values and child patterns from the elements below a node, and finds other
 * entries of a section that share values with it. The two pattern counters come in pairs: one form
 * collects the descendants and passes them on, the Of form does the counting, and both add to the
 * map they are given without clearing it. FindFanouts collects the node's own values, then
 * CollectFanouts runs the same collection on the other entries and compares. Term documents take
 * those values from the fan-out attributes through GetAttrValues, other documents from FindAllTEs.
 */
#include "common/ValuePatterns.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "fendcore/io/IO.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Query.h"

void GetAttrValues(const tcNode* node, const tcElement* element, const tcAttribute* attribute,
                   std::vector<std::wstring>& out) {
  if (!node || !element || !attribute) return;
  std::vector<tcNode*> nodes;
  node->FindDescendantsOfElementType(element->GetID(), nodes);
  // The starting node is left out, should the search return it, so that only values from below it
  // are listed.
  for (tcNode* n : nodes)
    if (n != node) out.push_back(n->GetAttributeDisplayAsString(attribute));
}

namespace {

std::vector<tcNode*> Descendants(const tcNode* node, const tcElement* element) {
  std::vector<tcNode*> nodes;
  if (node && element) node->FindDescendantsOfElementType(element->GetID(), nodes);
  nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
  return nodes;
}

}  // namespace

void GetAttrPatternCounts(tcDocument* doc, const tcNode* node, const tcElement* element, tAttrPatternCounts& counts) {
  tcDebugInfo scope("GetAttrPatternCounts");
  (void)doc;
  GetAttrPatternCountsOf(Descendants(node, element), element, counts);
}

void GetAttrPatternCountsOf(const std::vector<tcNode*>& instances, const tcElement* element, tAttrPatternCounts& counts) {
  if (!element) return;
  // The element's attributes by ID, so that each instance's stored values
  // are read once instead of searched once per attribute.
  const int count = element->GetNumAttributes();
  std::unordered_map<uint32_t, int> place;
  for (int i = 0; i < count; ++i) place.emplace(element->GetAttribute(i)->GetID(), i);
  std::vector<char> has(static_cast<size_t>(count));
  std::vector<const tcAttribute*> key, last;
  // end() marks that no pattern has been counted yet. Inserting into a std::map invalidates no
  // iterator, so lastAt can be kept from one instance to the next.
  tAttrPatternCounts::iterator lastAt = counts.end();
  for (const tcNode* n : instances) {
    std::fill(has.begin(), has.end(), 0);
    for (const tsAttrValue& v : n->GetAttributeValues()) {
      // An attribute stored with an empty value counts as not filled.
      if (v.packed.empty()) continue;
      const auto at = place.find(v.id);
      if (at != place.end()) has[static_cast<size_t>(at->second)] = 1;
    }
    key.clear();
    // Walking the definition order, not the stored order, gives equal sets equal keys: for
    // attributes a, b, c, an instance storing c and then a yields [a, c], as does one storing a
    // and then c.
    for (int i = 0; i < count; ++i)
      if (has[static_cast<size_t>(i)]) key.push_back(element->GetAttribute(i));
    // Neighbouring instances mostly share their pattern.
    if (lastAt == counts.end() || key != last) {
      // emplace leaves an existing count alone and returns its position, so counts already in the
      // map go on growing.
      lastAt = counts.emplace(key, 0).first;
      last = key;
    }
    ++lastAt->second;
  }
}

void GetChildPatternCounts(tcDocument* doc, const tcNode* node, const tcElement* element, tChildPatternCounts& counts,
                           bool includeText) {
  tcDebugInfo scope("GetChildPatternCounts");
  (void)doc;
  GetChildPatternCountsOf(Descendants(node, element), counts, includeText);
}

void GetChildPatternCountsOf(const std::vector<tcNode*>& instances, tChildPatternCounts& counts, bool includeText) {
  std::vector<const tcElement*> seq, last;
  tChildPatternCounts::iterator lastAt = counts.end();
  for (const tcNode* n : instances) {
    seq.clear();
    const tcElement* prev = nullptr;
    for (const tcNode* c : n->GetChildren()) {
      // Skipped before prev changes, so with text left out the children p, text, p collapse to
      // [p]; with includeText they give [p, null, p].
      if (!includeText && c->GetClassType() == NODE_TEXTNODE) continue;
      const tcElement* t = c->GetElement();
      // The empty test is needed because prev starts as null, which is also the type of a text
      // child: without it a leading text child would be lost. An instance that adds nothing is
      // counted under the empty sequence.
      if (seq.empty() || t != prev) seq.push_back(t);
      prev = t;
    }
    // Neighbouring instances mostly share their pattern.
    if (lastAt == counts.end() || seq != last) {
      lastAt = counts.emplace(seq, 0).first;
      last = seq;
    }
    ++lastAt->second;
  }
}

void FindAllTEs(tcDocument* doc, const tcLanguage* section, const tcNode* node, std::vector<std::wstring>& out) {
  tcDebugInfo scope("FindAllTEs");
  if (!doc || !section || !node) return;
  for (const tcAttributeDesc& d : section->m_aTEDesc) {
    const tcElement* e = doc->GetDTD()->GetElementByID(d.element_id);
    if (!e) continue;
    // A zero attribute ID selects the text of the element itself, read only where the element
    // allows character data.
    if (d.attr_id != 0) {
      const tcAttribute* a = e->FindAttributeByID(d.attr_id);
      if (a && !tFieldHiddenFromUser(doc, e, a)) GetAttrValues(node, e, a, out);
    } else if (e->AllowsPCDATA()) {
      for (tcNode* n : Descendants(node, e)) out.push_back(tQuery(n, L"text()"));
    }
  }
}

namespace {

// Loads the entry when an IO is given. 1 loaded, 0 skip, -1 error.
int LoadForFanout(tcIO* io, tcEntry* entry) {
  if (!io) return 1;
  bool invalidated = false;
  const int before = io->GetNumLoadErrors();
  const bool ok = io->LoadEntry(entry, invalidated, true);
  // The error counter decides before the result does: a false result without a new error means
  // only that this entry is to be skipped.
  if (io->GetNumLoadErrors() > before) return -1;
  return ok ? 1 : 0;
}

// Adds every other entry of the section that holds one of the node's
// non-empty values, as produced by values(entry).
template <class F>
bool CollectFanouts(tcIO* io, tcLanguage* section, tcNode* node, const std::vector<std::wstring>& mine, F values,
                    std::vector<tcEntry*>& out) {
  std::unordered_set<std::wstring> keys;
  for (const std::wstring& v : mine)
    if (!v.empty()) keys.insert(v);
  // Seeded from out, because FindFanouts calls this once for each fan-out field with the same
  // list: an entry found by one field is not added again by the next.
  std::unordered_set<const tcEntry*> have(out.begin(), out.end());
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    tcEntry* entry = section->GetEntry(i);
    // Loading comes before the other tests, so a load error ends the search even when the node has
    // no values to match. Entries found until then stay in out.
    const int loaded = LoadForFanout(io, entry);
    if (loaded < 0) return false;
    if (loaded == 0 || entry == node) continue;
    if (keys.empty() || have.count(entry)) continue;
    for (const std::wstring& v : values(entry))
      if (keys.count(v)) {
        out.push_back(entry);
        have.insert(entry);
        break;
      }
  }
  return true;
}

}  // namespace

bool FindFanouts(tcDocument* doc, tcIO* io, tcNode* node, std::vector<tcEntry*>& out) {
  tcDebugInfo scope("FindFanouts");
  if (!doc || !node) return false;
  tcLanguage* section = tGetNodeSection(node);
  if (!section) return false;
  if (tIsTermDocument(doc)) {
    tcDebugInfo inner("FindFanouts_Nomyra");
    const tcSpecialType* special = doc->GetDTD()->FindSpecial(SPECIAL_TERM_TERM);
    if (!special || special->aDesc.empty()) return false;
    for (const tcAttributeDesc& d : special->aDesc) {
      const tcElement* e = doc->GetDTD()->GetElementByID(d.element_id);
      const tcAttribute* a = e ? e->FindAttributeByID(d.attr_id) : nullptr;
      // A field that can't be resolved or is hidden from the user is passed over before any value
      // of it is read.
      if (!a || tFieldHiddenFromUser(doc, e, a)) continue;
      std::vector<std::wstring> mine;
      GetAttrValues(node, e, a, mine);
      // Captures e and a of this round by reference; CollectFanouts uses the function only during
      // the call, so they outlive it. Values are compared within one field, never across two
      // fields.
      auto values = [&](tcEntry* entry) {
        std::vector<std::wstring> v;
        GetAttrValues(entry, e, a, v);
        return v;
      };
      if (!CollectFanouts(io, section, node, mine, values, out)) return false;
    }
    return true;
  }
  tcDebugInfo inner("FindFanouts_Plov");
  std::vector<std::wstring> mine;
  FindAllTEs(doc, section, node, mine);
  // The node and the other entries go through the same function, so a value matches whichever
  // field of the section it came from.
  auto values = [&](tcEntry* entry) {
    std::vector<std::wstring> v;
    FindAllTEs(doc, section, entry, v);
    return v;
  };
  return CollectFanouts(io, section, node, mine, values, out);
}
