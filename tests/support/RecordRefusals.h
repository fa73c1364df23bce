#pragma once
// The tables of a script's changes of a shared termbase's sections and
// root (the document's record and the entries it holds) by users who lack
// a right: the users of a row, and the start of what each is told.
#include <string>

namespace recordrefusals {

// The users of each row, in this order: a reader, a user without the right
// to edit the structure, one who may not delete entries, one who may not
// add them (neither of the last two may edit the structure).
enum { kReader, kNoStructure, kNoDelete, kNoAdd, kUsers };

// One call, and what each user is told ("" where it goes through).
struct tsCase {
  const char* script;
  std::string expected[kUsers];
};

inline const std::string kRecord =
    "modification of the document's record refused: Your user account may not edit the structure";
inline const std::string kDelete = "deletion refused: your user account may not delete entries";
inline const std::string kAdd = "inserting an entry refused: your user account may not add entries";
inline const std::string kText = "'ParseXML' refused: a section has no place for text";

}  // namespace recordrefusals
