#pragma once
// The ordinary edits a user makes to a TBX, TMX or XLIFF file another tool
// wrote, made on its document as the windows make them: a term's text
// changed in the attribute pane, or a target segment's text as a script
// changes it (the windows show those read only), to one holding "<&>\""
// and a character outside the BMP; a note added from the tree's add menu
// where the format has one; a unit deleted (the entry list's delete of a
// concept, the tree's delete of a unit); a unit added (a concept typed
// into New entry; a unit from the tree's add menu, its content typed in
// the XML editor as another unit's). What each did is kept for the checks
// of the file saved back, by the unit's place among the file's units.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/FieldList.h"
#include "common/KeptLayout.h"
#include "compare/CompareUnits.h"
#include "editing/F1Rows.h"
#include "editing/NodeEdits.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "import/InterchangeSave.h"
#include "section/EntryCommands.h"
#include "section/SectionCommands.h"

namespace fixtureedits {

enum class tKind { TBX, TMX, XLIFF };

// The markup of a file (its tags with their attributes, comments,
// instructions, the DOCTYPE) in order, and the texts between.
inline void SplitMarkup(const std::string& file, std::vector<std::string>& tags, std::vector<std::string>& texts) {
  size_t at = 0;
  while (at < file.size()) {
    const size_t open = file.find('<', at);
    texts.push_back(file.substr(at, open == std::string::npos ? std::string::npos : open - at));
    if (open == std::string::npos) break;
    const size_t close = file.find('>', open);
    tags.push_back(file.substr(open, close == std::string::npos ? std::string::npos : close + 1 - open));
    if (close == std::string::npos) break;
    at = close + 1;
  }
}

// What is appended to the text edited, and the note's text.
inline const std::wstring kAppended = L" <&>\"\U0001D11E";
inline const std::wstring kNote = L"Checked <&> \"\U0001D11E\"";

inline std::wstring LocalName(const std::wstring& name) {
  const size_t colon = name.rfind(L':');
  return colon == std::wstring::npos ? name : name.substr(colon + 1);
}

inline bool IsNamed(const tcNode* n, const wchar_t* local) {
  return n && n->GetElement() && LocalName(n->GetElementName()) == local;
}

inline bool IsUnit(const tcNode* n) {
  static const std::set<std::wstring> kUnits = {L"termEntry", L"conceptEntry", L"tu", L"trans-unit", L"unit"};
  return n && n->GetElement() && kUnits.count(LocalName(n->GetElementName())) > 0;
}

// The unit elements below n in document order.
inline void UnitsBelow(tcNode* n, std::vector<tcNode*>& out) {
  for (tcNode* c : n->GetChildren()) {
    if (IsUnit(c))
      out.push_back(c);
    else if (c->GetElement() || c->IsKindOfClass(NODE_ENTRY))
      UnitsBelow(c, out);
  }
}

// A termbase's concepts are its entries, in the order of the file (a
// section lists them by term).
inline std::vector<tcNode*> Units(tcDocument& doc, tKind kind) {
  std::vector<tcNode*> out;
  if (kind == tKind::TBX) {
    for (const tcEntry* e : tEntriesInTheOrderMade(doc)) out.push_back(const_cast<tcEntry*>(e));
  } else {
    UnitsBelow(doc.GetDocumentRoot(), out);
  }
  return out;
}

// The first element below n (n not counted) whose local name is one of names.
inline tcNode* FirstOf(tcNode* n, std::initializer_list<const wchar_t*> names) {
  for (tcNode* c : n->GetChildren()) {
    if (c->GetElement())
      for (const wchar_t* name : names)
        if (IsNamed(c, name)) return c;
    if (tcNode* d = FirstOf(c, names)) return d;
  }
  return nullptr;
}

// The index of the tree's add item for a child element of n whose local
// name is child; -1 where the menu offers none.
inline int AddItem(tcDocument& doc, tcNode* n, const wchar_t* child) {
  const std::vector<tcFieldsList> fields = tAddElementFields(&doc, n->GetElement());
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].aFields.size() == 2 && !fields[i].aFields[1].pAttribute && fields[i].aFields[1].pElement &&
        LocalName(fields[i].aFields[1].pElement->GetName()) == child)
      return static_cast<int>(i);
  return -1;
}

// How often part stands in s.
inline int Occurrences(const std::string& s, const std::string& part) {
  int n = 0;
  for (size_t at = s.find(part); !part.empty() && at != std::string::npos; at = s.find(part, at + 1)) ++n;
  return n;
}

// Where the first start tag of an element of that local name stands in a
// canonical text from from on; npos where none does.
// The xml:ids of the copy that differ from the source's, node for node.
inline void CollectRenamedXMLIDs(const tcNode& source, const tcNode& copy,
                                 std::vector<std::pair<std::wstring, std::wstring>>& out) {
  const std::wstring a = source.GetAttributeSByName(L"xml:id"), b = copy.GetAttributeSByName(L"xml:id");
  if (a != b) out.emplace_back(tPercentMarkupToText(a), tPercentMarkupToText(b));
  for (int i = 0; i < source.GetNumChildren() && i < copy.GetNumChildren(); ++i)
    CollectRenamedXMLIDs(*source.GetChild(i), *copy.GetChild(i), out);
}

inline size_t StartTagOf(const std::string& c, const std::string& local, size_t from) {
  for (size_t at = from == std::string::npos ? from : c.find("<{", from); at != std::string::npos; at = c.find("<{", at + 1)) {
    const size_t name = c.find('}', at) + 1;
    const size_t end = c.find_first_of(" >", name);
    std::string qname = c.substr(name, end - name);
    if (qname.find(':') != std::string::npos) qname = qname.substr(qname.find(':') + 1);
    if (qname == local) return at;
  }
  return std::string::npos;
}

struct tsEdits {
  int edited = -1;          // the unit whose text changed: its text before, as the file's reader reads it
  std::string before, after;  // the text in the unit's canonical form, before and after
  size_t at = 0;            // where it stands there
  std::string textBefore;   // the text changed, as it was
  int noted = -1;           // the unit that took the note
  bool notesMade = false;   // an XLIFF 2 unit without notes took a <notes> for it
  int deleted = -1;
  int copied = -1;          // the unit whose content the added TMX or XLIFF unit holds
  std::wstring addedID;     // its id (TMX: tuid), right after that unit
  std::wstring copiedID;    // the id of the unit copied
  std::vector<std::pair<std::wstring, std::wstring>> renamedXMLIDs;  // the copy's xml:ids the file had, as given
  std::wstring addedTerm;   // the term of the concept typed into New entry
  std::vector<std::string> notMade;  // the edits this file offers no place for, and why
};

// Which of the edits are made: all, or a text changed and the unit after
// it deleted alone (no note, no unit added: the units before and after the
// deleted one are the file's neighbours of it).
struct tsPlan {
  bool note = true, add = true;
};

// The edits made to doc, read from a file whose units' canonical forms
// (tcReferenceReader) are units.
inline tsEdits MakeEdits(tcDocument& doc, tKind kind, const std::vector<std::string>& units, tsPlan plan = {}) {
  tsEdits out;
  std::vector<tcNode*> nodes = Units(doc, kind);
  if (nodes.size() != units.size()) {
    ADD_FAILURE() << "the document holds " << nodes.size() << " units, the file " << units.size();
    return out;
  }
  // A term the unit's canonical form holds once as the whole text of a
  // <term>: that element's canonical form (its start tag and text), else
  // empty.
  auto termOnce = [&](size_t unit, const std::wstring& text) {
    const std::string find = ">[" + tToUTF8(text) + "]</>";
    std::string found;
    int n = 0;
    for (size_t at = units[unit].find(find); !text.empty() && at != std::string::npos;
         at = units[unit].find(find, at + 1)) {
      const size_t from = units[unit].rfind("<{", at);
      const size_t name = units[unit].find('}', from) + 1;
      const std::string tag = units[unit].substr(name, units[unit].find_first_of(" >", name) - name);
      if (tToUTF8(LocalName(tFromUTF8(tag))) != "term") continue;
      found = units[unit].substr(from, at + find.size() - from);
      ++n;
    }
    return n == 1 ? found : std::string();
  };
  // Where the unit's canonical form holds a text of its target segment
  // (its first after the target's start tag: XLIFF 2's in a segment,
  // TMX's in the second variant), with no comment or instruction right
  // after it (which would stay before the words appended); npos where it
  // holds none.
  auto inTarget = [&](size_t unit, const std::wstring& text) {
    const std::string& c = units[unit];
    const std::string t = tToUTF8(text);
    size_t anchor = 0;
    if (kind == tKind::TMX) {
      anchor = StartTagOf(c, "tuv", StartTagOf(c, "tuv", 0) + 1);
    } else {
      const size_t segment = StartTagOf(c, "segment", 0);
      anchor = StartTagOf(c, "target", segment == std::string::npos ? 0 : segment);
    }
    const size_t at = anchor == std::string::npos || t.size() < 2 ? std::string::npos : c.find(t, anchor);
    if (at == std::string::npos || c.compare(at + t.size(), 3, "]<!") == 0 || c.compare(at + t.size(), 3, "]<?") == 0)
      return std::string::npos;
    return at;
  };

  // 1. A text changed.
  bool targets = kind == tKind::TBX;  // whether a unit holds a target (a memory of one language holds none)
  for (size_t u = 0; u < nodes.size() && out.edited < 0; ++u) {
    if (kind == tKind::TBX) {
      std::function<tcNode*(tcNode*)> line = [&](tcNode* n) -> tcNode* {
        for (tcNode* c : n->GetChildren()) {
          if (!c->GetElement()) continue;
          const tcAttribute* term = c->GetElement()->FindAttributeByName(L"Term");
          if (term && !termOnce(u, tPercentMarkupToText(c->GetAttributeSByName(L"Term"))).empty()) return c;
          if (tcNode* d = line(c)) return d;
        }
        return nullptr;
      };
      if (tcNode* l = line(nodes[u])) {
        const tcAttribute* term = l->GetElement()->FindAttributeByName(L"Term");
        const std::wstring old = tPercentMarkupToText(l->GetAttributeSByName(L"Term"));
        l->SetAttributeS(term, tF1StoredText(l, term, old + kAppended));
        tNodeModified(&doc, l, true, true);
        out.edited = static_cast<int>(u);
        out.before = termOnce(u, old);
        out.at = units[u].find(out.before);
        out.textBefore = tToUTF8(old);
        out.after = out.before.substr(0, out.before.size() - tToUTF8(old).size() - 4) + tToUTF8(old + kAppended) + "]</>";
      }
      continue;
    }
    // The target's text: XLIFF's target, the segment of a TMX unit's
    // second variant.
    tcNode* target = nullptr;
    if (kind == tKind::XLIFF) {
      // The unit's own target (XLIFF 2: its first segment's), not an
      // alternative translation's or a match's.
      for (tcNode* c : nodes[u]->GetChildren()) {
        if (!target && IsNamed(c, L"target")) target = c;
        if (!target && IsNamed(c, L"segment"))
          for (tcNode* t : c->GetChildren())
            if (!target && IsNamed(t, L"target")) target = t;
      }
    } else {
      int variants = 0;
      for (tcNode* c : nodes[u]->GetChildren())
        if (IsNamed(c, L"tuv") && ++variants == 2) target = FirstOf(c, {L"seg"});
    }
    if (!target) continue;
    targets = true;
    std::function<tcText*(tcNode*)> text = [&](tcNode* n) -> tcText* {
      for (tcNode* c : n->GetChildren()) {
        if (c->IsClass(NODE_TEXTNODE)) {
          tcText* t = static_cast<tcText*>(c);
          if (t->GetTextW().find_first_not_of(L" \t\r\n") != std::wstring::npos &&
              inTarget(u, tPercentMarkupToText(t->GetTextW())) != std::string::npos)
            return t;
        } else if (IsNamed(c, L"g") || IsNamed(c, L"mrk") || IsNamed(c, L"pc") || IsNamed(c, L"hi")) {
          if (tcText* d = text(c)) return d;
        }
      }
      return nullptr;
    };
    if (tcText* t = text(target)) {
      const std::wstring old = tPercentMarkupToText(t->GetTextW());
      t->SetText(t->GetTextW() + kAppended);
      tNodeModified(&doc, t, true, true);
      out.edited = static_cast<int>(u);
      out.at = inTarget(u, old);
      out.textBefore = tToUTF8(old);
      out.before = tToUTF8(old);
      out.after = tToUTF8(old + kAppended);
    }
  }
  if (out.edited < 0) out.notMade.push_back(targets ? "no text to change" : "no target to change");

  // 2. A note, in another unit where the file has more than one.
  // (In a file of two units the unit edited, so that the other can go.)
  const size_t noted = nodes.size() > 2 && out.edited == 0 ? 1 : std::max(out.edited, 0);
  if (!nodes.empty() && plan.note) {
    tcNode* to = nodes[noted];
    const wchar_t* noteName = L"note";
    if (kind == tKind::TBX) {
      // A note of the term group, else of the concept; in a termbase whose
      // file holds no note, a description of the concept.
      tcNode* group = FirstOf(to, {L"termSec", L"tig", L"ntig"});
      if (group && AddItem(doc, group, L"note") >= 0) to = group;
      else if (AddItem(doc, to, L"note") < 0 && AddItem(doc, to, L"descrip") >= 0) noteName = L"descrip";
    } else if (kind == tKind::XLIFF && IsNamed(to, L"unit")) {
      tcNode* notes = nullptr;
      for (tcNode* c : to->GetChildren())
        if (IsNamed(c, L"notes")) notes = c;
      if (!notes && AddItem(doc, to, L"notes") >= 0) {
        notes = tNodeCmdAddElement(nullptr, &doc, to, AddItem(doc, to, L"notes"));
        out.notesMade = notes != nullptr;
      }
      to = notes;
    }
    const int item = to ? AddItem(doc, to, noteName) : -1;
    if (item >= 0) {
      if (tcNode* note = tNodeCmdAddElement(nullptr, &doc, to, item)) {
        if (note->GetElement()->FindAttributeByName(L"type") && note->GetAttributeSByName(L"type").empty())
          note->SetAttributeSByName(L"type", L"definition");
        note->AddChildLast(doc.AllocateTextNodeWithValue(tTextToPercentMarkup(kNote)));
        tNodeModified(&doc, note, true, true);
        out.noted = static_cast<int>(noted);
      }
    }
    if (out.noted < 0) {
      std::string offered;
      if (to)
        for (const tcFieldsList& f : tAddElementFields(&doc, to->GetElement()))
          if (f.aFields.size() >= 2 && f.aFields[1].pElement) offered += " " + tToUTF8(f.aFields[1].pElement->GetName());
      out.notMade.push_back("the add menu offers no note: " + (to ? tToUTF8(to->GetElementName()) : std::string("-")) + ":" + offered);
    }
  }

  // 3. A unit added.
  if (plan.add && kind == tKind::TBX) {
    tcNode* line = nullptr;
    for (tcNode* n : nodes)
      if (!line)
        for (tcNode* c : n->GetChildren())
          if (!line && c->GetElement() && c->GetElement()->FindAttributeByName(L"Term")) line = c;
    if (line) {
      tsNewEntriesRequest request;
      request.doc = &doc;
      request.section = doc.GetSection(0);
      out.addedTerm = L"new <&>\"\U0001D11E term";
      request.text = tTextToPercentMarkup(out.addedTerm);
      request.termField = line->GetElement()->FindAttributeByName(L"Term");
      request.noUserInteraction = true;
      if (tCreateNewEntries(request, [](tcEntry*) {}) != 1) ADD_FAILURE() << "no new concept";
    } else {
      out.notMade.push_back("no term line to type a concept for");
    }
  } else if (plan.add && out.edited >= 0) {
    // The compare window's add of a unit the other side has, after the
    // unit it follows there: here a copy of a unit of this file, the one
    // edited, which gets ids of its own (the file has its ids already) and
    // none of the comments before it.
    const int copied = out.edited;
    tcNode* source = nodes[copied];
    tcNode* container = source->GetParent();
    int index = 0;
    while (index < container->GetNumChildren() && container->GetChild(index) != source) ++index;
    tcCloneContext ctx;
    ctx.pTargetDoc = &doc;
    ctx.pSourceDoc = &doc;
    ctx.bOverwriteAttributes = true;
    ctx.bAsTheSourceHolds = true;
    if (tcNode* added = tAddUnitCopy(&doc, container, index + 1, source, ctx)) {
      const wchar_t* idField = IsNamed(source, L"tu") ? L"tuid" : L"id";
      out.addedID = tPercentMarkupToText(added->GetAttributeSByName(idField));
      out.copiedID = tPercentMarkupToText(source->GetAttributeSByName(idField));
      CollectRenamedXMLIDs(*source, *added, out.renamedXMLIDs);
      if (tcEntry* entry = tGetNodeEntry(added)) entry->SetChanged(true, false);
      out.copied = copied;
    } else {
      out.notMade.push_back("the unit was not copied");
    }
  }
  // 4. A unit deleted: one neither edited, noted nor copied, where the
  // file has one, and one beside others in its container.
  const auto alone = [&](size_t u) {
    int beside = 0;
    for (const tcNode* c : nodes[u]->GetParent()->GetChildren()) beside += IsUnit(c) && c != nodes[u];
    return kind != tKind::TBX && beside == 0;
  };
  for (size_t u = 0; u < nodes.size() && out.deleted < 0; ++u) {
    if (static_cast<int>(u) == out.edited || static_cast<int>(u) == out.noted || static_cast<int>(u) == out.copied ||
        alone(u))
      continue;
    bool deleted = false;
    if (kind == tKind::TBX && nodes[u]->IsKindOfClass(NODE_ENTRY)) {
      tsEntryDeleteRequest request;
      request.doc = &doc;
      request.section = tGetNodeSection(nodes[u]);
      request.entry = static_cast<tcEntry*>(nodes[u]);
      request.noUserInteraction = true;
      tiEntryDeleteView view;
      deleted = tEntryDeleteInternal(request, view);
    } else if (kind != tKind::TBX) {
      // The compare window's delete (the windows show a memory's and an
      // XLIFF file's units read only).
      tcEntry* entry = tGetNodeEntry(nodes[u]);
      tDeleteUnit(&doc, nodes[u]);
      if (entry) entry->SetChanged(true, false);
      deleted = true;
    }
    if (deleted) out.deleted = static_cast<int>(u);
    else ADD_FAILURE() << "unit " << u << " not deleted";
  }
  if (out.deleted < 0) out.notMade.push_back("no third unit to delete");

  doc.SetDirty();
  return out;
}

}  // namespace fixtureedits
