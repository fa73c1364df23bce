#pragma once
// Special-type roles as the Special types page assigns them: per section
// the translation equivalents, frequency (one field), senses, display term
// and notes; per document the termbase language element, the termbase term
// attribute and the lemma-sign attribute.
//
// Logic only (wxBase); the page is docconfig/ui/RolesPage.h.
#include <string>
#include <vector>

class tcAttribute;
class tcDocument;
class tcElement;

struct tsSpecialRole {
  int role;            // SPECIAL_TE .. SPECIAL_NOTES, SPECIAL_TERM_LANGUAGE, SPECIAL_TERM_TERM, SPECIAL_LEX_LEMMASIGN
  std::wstring label;  // as the role list shows it
};
// The roles the page offers the document, in list order: the five section
// roles; the two termbase roles for a termbase; the lemma-sign role when
// the document has that special type.
std::vector<tsSpecialRole> tSpecialRoles(tcDocument* doc);

// A field of the check list: an element type (attribute null) or one of its
// attributes.
struct tsSpecialField {
  tcElement* element = nullptr;
  tcAttribute* attribute = nullptr;
};
// The fields a role offers, from the third element type on, in structure
// order (each type before its attributes); none for an unknown role.
std::vector<tsSpecialField> tSpecialFields(tcDocument* doc, int role);
// "Type" or "Type::Attribute", every "&" doubled for the check list.
std::wstring tSpecialFieldText(const tsSpecialField& field);
// Whether the field fills the role in the section (index) or document.
bool tIsSpecialFieldAssigned(tcDocument* doc, int section, int role, const tsSpecialField& field);
// Stores (ticked) or removes the field for the role, then brings the stored
// special types up to date, sends the structure notice and triggers
// Evt_SpecialTypesChanged (sender, null). A missing section stores nothing
// and announces nothing (false); without the user's right to change the
// structure (tCanEditDTD) he is told why and nothing changes (false).
bool tSetSpecialField(tcDocument* doc, int section, int role, const tsSpecialField& field, bool ticked,
                      void* sender);
// "%d. %s" per section (position from 1; "-" for a missing name).
std::vector<std::wstring> tSpecialSectionChoices(tcDocument* doc);
