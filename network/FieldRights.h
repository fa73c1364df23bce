#pragma once
// The fields of the served document a user may not see or not edit, as the
// document server applies them: the rights the attributes pane applies to
// the user at work (a field is shown with the right to see it, and edited
// only when shown and with the right to edit it), asked of the
// tiDocServerServices service for the session's user.
//
// What the server sends leaves out the fields the user may not see (the
// node stream's neutral value stands in for them). A client's save keeps
// their stored values (a new node takes the field's default), and is
// refused when it changes a field the user sees but may not edit.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <optional>
#include <string>
#include <vector>

#include "fendcore/io/NodeStream.h"

class tcAttribute;
class tcDocument;
class tcEntry;
class tcNode;
struct tsSearchResult;
class tcUser;
class tcElement;

// A field as a refusal names it to the user: "Entry/Note".
std::wstring tRefusedFieldName(const tcElement* e, const tcAttribute* a);

class tcFieldLimits {
 public:
  // No limits.
  tcFieldLimits() = default;
  // The user's limits in the document (a null user: nobody, who may see
  // nothing where user management applies); under the document's lock.
  // Only fields a user types are limited: not the root's or a section's,
  // nor fixed or automatic ones.
  tcFieldLimits(const tcDocument* doc, const tcUser* user);
  // The user's limits (as above) with those of his rights as a store
  // holds them now (stored): a field stored hides from him that he is
  // shown here is read-only, as one stored read-only is; hidden only where
  // the user's own rights hide it, so that a change to a field he was
  // shown is refused and named, never dropped unsaid.
  tcFieldLimits(const tcDocument* doc, const tcUser* user, const tcUser* stored);
  // The limits of a caller without a session (a guest), under the
  // document's lock: a field any user who could log on (one not deleted)
  // may not see is hidden from him, every other one is shown, read-only.
  // Without user management nothing is limited, as for every user.
  static tcFieldLimits ForGuest(const tcDocument* doc);
  tcFieldLimits(const tcFieldLimits& o)
      : m_Hidden(o.m_Hidden), m_ReadOnly(o.m_ReadOnly), m_HiddenFields(o.m_HiddenFields) {}
  tcFieldLimits& operator=(const tcFieldLimits& o) {
    m_Hidden = o.m_Hidden;
    m_ReadOnly = o.m_ReadOnly;
    m_HiddenFields = o.m_HiddenFields;
    return *this;
  }

  bool None() const { return m_Hidden.empty() && m_ReadOnly.empty(); }
  bool Hidden(uint32_t element, uint32_t attribute) const { return m_Hidden.count(Key(element, attribute)) != 0; }
  // Shown but not to be edited.
  bool ReadOnly(uint32_t element, uint32_t attribute) const {
    return m_ReadOnly.count(Key(element, attribute)) != 0;
  }
  // Whether the user may not see the entry's headword (tHeadwordHiddenBy):
  // its field hidden, or a termbase concept's headword kept as a term he
  // may not see.
  bool HeadwordHidden(const tcEntry* entry) const;
  // Whether the user may not see a term field of the termbase, which its
  // entry labels show (tTermFieldHiddenBy).
  bool TermFieldHidden(const tcDocument* doc) const;
  // For the node writer: the fields to leave out; null when none is hidden.
  const tNodeFieldFilter* LeaveOut() const;
  // For a rendering: the fields to leave out.
  const std::vector<const tcAttribute*>& HiddenFields() const { return m_HiddenFields; }
  // Drops the search hits in fields the user may not see, and in a
  // headword he may not see (HeadwordHidden).
  void DropHiddenHits(std::vector<tsSearchResult>& hits) const;

 private:
  enum class teFieldLimit { None, ReadOnly, Hidden };
  // Adds each limitable field of the document's structure as limit tells
  // it (by element and attribute ID).
  void AddLimits(const tcDocument* doc, const std::function<teFieldLimit(uint32_t, uint32_t)>& limit);
  static uint64_t Key(uint32_t e, uint32_t a) { return (uint64_t)e << 32 | a; }
  std::set<uint64_t> m_Hidden, m_ReadOnly;
  std::vector<const tcAttribute*> m_HiddenFields;
  mutable tNodeFieldFilter m_Filter;
};

// A client's record of an entry checked against the user's limits, under
// the document's write lock: made from the entry as stored before the
// record is read into it (null for a new entry), applied after.
// readsErrorTexts: whether the client was handed the error nodes' texts
// at all (a client of the version before was not).
class tcLimitedFieldsKeeper {
 public:
  tcLimitedFieldsKeeper(const tcFieldLimits& limits, const tcNode* stored, bool readsErrorTexts = true);
  // Hidden fields take their stored values back (a node the entry did not
  // have, the field's default), each where it stood among the node's
  // values, and so does a stored entry's headword the user may not see
  // (tcFieldLimits::HeadwordHidden), whatever the client sends in its
  // place; false, naming the field in *changed, when
  // the record changed a field the user may not edit (the caller then
  // puts the entry back as it was).
  // The error nodes whose texts the client was not handed (all of them,
  // or those a hidden field hides: under it, or named in their markup,
  // tErrorTextHiddenBy) take their stored texts back: an error node is
  // known by its parent's ID, its code and how many of its parent's error
  // nodes of that code come before it (error nodes carry no IDs). So a
  // record that changes how many error nodes of a code stand under a node
  // where one of them holds a text a field the user may not see hides is
  // refused (false, naming the field): which of them it took away or put
  // in cannot be told.
  // A record that takes away a node holding a value of a field the user
  // may not see or edit, or an error node with a text a field he may not
  // see hides, is refused too (false, naming the field).
  bool Apply(tcNode* top, std::wstring* changed = nullptr) const;

 private:
  // Where an error node stands among its parent's children (see Apply).
  struct tsErrorPlace {
    uint32_t parent = 0;
    int code = 0, nth = 0;
    bool operator<(const tsErrorPlace& o) const {
      return std::tie(parent, code, nth) < std::tie(o.parent, o.code, o.nth);
    }
  };
  struct tsKeptText {
    std::wstring text;
    std::wstring field;  // the hidden field above it ("" for none)
  };
  // Each error child of n with its place (its parent holding an ID), where
  // any error node's text may be kept.
  void ForErrors(const tcNode* n, const std::function<void(const tsErrorPlace&, tcNode*)>& each) const;
  // Whether the client was not handed the error node's text: all of them,
  // or those a hidden field hides (tErrorTextHiddenBy); field gets the
  // field that hides it, named as a refusal names it ("" for none).
  bool TextKept(const tcNode* error, std::wstring& field) const;
  bool m_bAllErrorTexts = false;
  std::map<tsErrorPlace, tsKeptText> m_ErrorTexts;
  // (parent ID, code) -> a hidden field hiding the text of an error node of
  // that code there ("" for none), and how many error nodes of that code
  // the parent had.
  std::map<std::pair<uint32_t, int>, std::pair<std::wstring, int>> m_ErrorCounts;

  struct tsKept {
    uint32_t element = 0;
    // Attribute ID -> stored value (none: no value).
    std::unordered_map<uint32_t, std::optional<std::wstring>> values;
    std::vector<uint32_t> order;  // the ids of the node's values, in its order
    std::wstring holds;           // the first such field holding a value ("" for none)
    // An entry whose headword the client was handed as the user may see
    // it (tHeadwordForReader): it keeps its stored one.
    bool headwordWithheld = false;
  };
  // Whether the node's field is one the client was not handed.
  bool Withheld(const tcElement* e, const tcAttribute* a, const tsKept* kept) const;
  const tcFieldLimits& m_Limits;
  std::unordered_map<uint32_t, tsKept> m_Stored;  // by node ID
};
