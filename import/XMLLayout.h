#pragma once
// The layout of an interchange file inside its units: the white space
// alone between the tags of the elements that hold no text (a TMX tu and
// tuv, an XLIFF file, header, body, group, trans-unit or unit, a TBX
// concept, language set and term group), as the file wrote it.
//
// A file is mostly laid out alike: each run is known by its place (how deep
// the element stands below its entry, its parent's element type, the
// element type before it among its parent's children, and its own type, or
// the end of the parent) and kept once per place, as the file had it the
// first time ("ElementLayout" in the format's group of the document's
// properties). A run that differs from its place's (a blank line between
// groups of units, a unit written on one line among indented ones) is kept
// on its node with the comments and instructions there
// (kXMLMarkupBeforeAttribute, kXMLMarkupEndAttribute), as written; where a
// place's run stands and the file had none, the node keeps
// kXMLNoLayoutMark. The writers put each run back: a node's own, else its
// place's; an element added since gets the run of its place, else of a
// sibling's (indented like them), else none.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>

#include "common/KeptLayout.h"

class tcDocument;
class tcElement;
class tcNode;
class tcProperties;

// The document property of the runs by place ("ElementLayout").
extern const wchar_t* const kXMLElementLayoutProperty;
// What a node keeps where its file had no white space at all:
// kXMLNoLayoutMark (common/KeptLayout.h).

class tcXMLLayout {
 public:
  // A run's place: under parent, after prev (null: the first child), before
  // an element of the type name (null: before the parent's end tag); depth
  // is parent's below the entry (the entry 0).
  struct tsPlace {
    const tcElement* parent = nullptr;
    const tcElement* prev = nullptr;
    const tcElement* name = nullptr;
    uint32_t depth = 0;
    bool operator==(const tsPlace& o) const {
      return parent == o.parent && prev == o.prev && name == o.name && depth == o.depth;
    }
  };

  // While a file is read: the run met at a place. True when it is the
  // place's (the first met there is); false when the node must keep it.
  // unlikeType, where given, tells whether the place was met the first
  // time while the first place met of its parent type, depth and element
  // type (or end) has another run.
  bool Meet(const tsPlace& place, const std::wstring& run, bool* unlikeType = nullptr);
  bool Empty() const { return m_Runs.empty(); }
  // While a file is read: the nodes that keep a run of white space alone
  // other than their place's (so that the reader asks only of those
  // whether an element after them is laid out like them).
  void NoteOtherRun(const tcNode* n) { m_OtherRuns.insert(n); }
  bool AnyOtherRun() const { return !m_OtherRuns.empty(); }
  bool KeepsOtherRun(const tcNode* n) const { return AnyOtherRun() && m_OtherRuns.count(n) != 0; }
  // Kept in the document's properties under group / read from there (the
  // element types by their names in doc's structure). Keep ends the
  // reading: the layout is empty after it (what was kept is read back with
  // Read). Read gives false where the document keeps none.
  void Keep(tcProperties& props, const wchar_t* group);
  bool Read(const tcDocument& doc, const wchar_t* group);

  // While a file is written: the run of a place, else of a sibling's place
  // (the same parent type and depth, before an element of the same type,
  // else before any element; an end only from an end); "" where the file
  // had none there. It stays valid until a place is met with a run not met
  // before.
  const std::wstring& RunAt(const tsPlace& place) const;
  // Whether the file had that place (RunAt gives its own run, not a
  // sibling's).
  bool Had(const tsPlace& place) const { return Find(place) != nullptr; }

  // Whether s is white space alone (a run, or nothing). Asked at every tag
  // of a laid-out file: a loop, where find_first_not_of looked each
  // character up in the set with a call of its own.
  static bool IsRun(const std::wstring& s) {
    for (const wchar_t c : s)
      if (c != L' ' && c != L'\t' && c != L'\r' && c != L'\n') return false;
    return true;
  }
  // The run kept on a node for before it or at its end (a markup
  // attribute's value as written): "" for kXMLNoLayoutMark.
  static bool IsNoLayout(const std::wstring& kept) { return kept == kXMLNoLayoutMark; }

  // How deep n stands below its entry (the entry 0).
  static uint32_t DepthOf(const tcNode* n);
  // The element node before child among parent's children (null: none).
  static const tcNode* ElementBefore(const tcNode* parent, const tcNode* child);
  // The last element node among parent's children (null: none).
  static const tcNode* LastElement(const tcNode* parent);

  // An element written without a run of its own (added since, as a run of
  // its place's was not kept) in a parent whose elements keep their own
  // (a unit indented with tabs among units indented with blanks) is laid
  // out like the element before it of its type there, else the element
  // before it, where that keeps a run of white space alone other than its
  // place's: its run, and, inside it, each element as the one of its type
  // at the same rank in that element (Counterpart), its end as that
  // element's. The reader keeps the run of an element of the file laid out
  // as its place though the element before it keeps another, so that only
  // an element added since is laid out like another.
  // The child at index and that sibling's index are given (at is -1:
  // none).
  static int SiblingBefore(const tcNode* parent, int index);
  // In like, the element of child's type at child's rank among those of
  // its type in parent, else the last of that type (null: none).
  static const tcNode* Counterpart(const tcNode* like, const tcNode* parent, const tcNode* child);
  // The place of parent's child at index.
  static tsPlace PlaceOf(const tcNode* parent, int index);

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  // A place as met, in the order met (the property's order): its run's
  // index among m_RunTexts, and the place met after it the last time it
  // was met (kNone: none yet). A file laid out alike meets its places in
  // the same order concept after concept, and a language set's places
  // follow its start in every concept: most tags find their place as the
  // one after the place before, in an entry met just after that one's, so
  // most often beside it in memory, without a hash or a probe.
  struct tsMet : tsPlace {
    uint32_t run = kNone;
    uint32_t next = kNone;
  };
  // A place with the index of what it keeps (its entry among m_Met, or
  // for m_FirstOfType a run's among m_RunTexts): a table entry of 32
  // bytes (the index in the place's padding). A many-language termbase
  // meets thousands of places (a term line's type is its language's), most
  // of them a few times a concept, so the lookups that miss the chain
  // above are the table's: the smaller its entries, the fewer of them miss
  // the caches.
  struct tsEntry : tsPlace {
    uint32_t at = kNone;
  };
  static size_t HashOf(const void* parent, const void* prev, const void* name, uint32_t depth) {
    size_t h = std::hash<const void*>()(parent);
    h = h * 31 + std::hash<const void*>()(prev);
    h = h * 31 + std::hash<const void*>()(name);
    return h * 31 + depth;
  }
  struct tsHash {
    using is_transparent = void;
    size_t operator()(const tsPlace& p) const { return HashOf(p.parent, p.prev, p.name, p.depth); }
  };
  struct tsSamePlace {
    using is_transparent = void;
    bool operator()(const tsPlace& a, const tsPlace& b) const { return a == b; }
  };
  // The entry of place among m_Met, or null.
  const tsMet* Find(const tsPlace& place) const {
    const auto found = m_Runs.find(place);
    return found != m_Runs.end() ? &m_Met[found->at] : nullptr;
  }
  // The index of run among m_RunTexts, added where it is not there yet.
  uint32_t RunIndex(const std::wstring& run);
  // Looked up at the tags of a file read whose place is not the one after
  // the place before: a flat table. The runs themselves are few (a file
  // indents alike throughout), each kept once.
  boost::unordered_flat_set<tsEntry, tsHash, tsSamePlace> m_Runs;
  std::vector<tsMet> m_Met;  // as met (the property's order)
  uint32_t m_nLastMet = kNone;  // the place met last
  std::vector<std::wstring> m_RunTexts;
  boost::unordered_flat_map<std::wstring, uint32_t> m_RunIndex;
  // The places met lately, each with its entry's index among m_Met: a tag
  // whose place is not the one after the place before often finds it
  // here without the table's hash and probe. A slot may hold any place (a
  // look-up compares it whole); an index stays valid as the table grows,
  // and a copy of the layout copies the entries it points into.
  // A slot is an entry of 32 bytes, aligned so that none spans two cache
  // lines.
  static constexpr unsigned kRecentBits = 7;
  static constexpr size_t kRecentSlots = size_t(1) << kRecentBits;
  struct tsRecentPlaces {
    alignas(64) tsEntry slot[kRecentSlots];
    void Forget() {
      for (tsEntry& r : slot) r.at = kNone;
    }
    tsEntry& Of(const tsPlace& p) {
      // The element types lie apart by their size and the place's
      // previous and own type are often one: each part mixed by a
      // multiplier of its own, the slot from the high bits.
      const uint64_t h = (uint64_t)(uintptr_t)p.parent * 0x9E3779B97F4A7C15ull ^
                         (uint64_t)(uintptr_t)p.prev * 0xC2B2AE3D27D4EB4Full ^
                         (uint64_t)(uintptr_t)p.name * 0x165667B19E3779F9ull ^ (uint64_t)p.depth * 0xD6E8FEB86659FD93ull;
      return slot[h >> (64 - kRecentBits)];
    }
  };
  tsRecentPlaces m_Recent;
  // The run (its index) of the first place of each parent, depth and type
  // (prev null).
  boost::unordered_flat_set<tsEntry, tsHash, tsSamePlace> m_FirstOfType;
  boost::unordered_flat_set<const tcNode*> m_OtherRuns;
};
