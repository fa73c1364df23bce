#pragma once
// The rows of a termbase's entry list as the document server labels them:
// an entry's term fields, each field's terms joined by ", " and the fields
// by "|" ("-" for none).
#include <string>

// The headword of a termbase entry not read yet, from its label: its first
// term, as the importers store it. A first term that holds ", " or "|"
// comes out cut; the server sends those whole besides the label where
// asked ("Headwords").
std::wstring tHeadwordOfTermLabel(const std::wstring& label);
