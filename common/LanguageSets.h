#pragma once
// The language sets of a concept read from TBX. A set is a run of term
// lines of one language under the concept (a line marked as a set's start
// begins a further set of its language); the set's own fields stay on its
// first line: its id, its other attributes as XML text, the start mark,
// the file's spelling of its language where it differs from the language's
// code only in letter case (language tags ignore case: "EN-gb" is the
// language "en-GB"), the prefix of its own the file wrote it under where
// that is not the root's, the order of its attributes where the file did
// not write xml:lang first and the id next, and, when the line holds a term group (tig, ntig, termSec), the line's
// other element children (the set's descrips, notes, admins). The TBX
// writer writes them so, the importer reads them so.
#include <functional>
#include <vector>

class tcNode;

extern const wchar_t* const kTBXLangSetIDAttribute;          // "langSetId"
extern const wchar_t* const kTBXLangSetStartAttribute;       // "langSetStart"
extern const wchar_t* const kTBXLangSetAttributesAttribute;  // "langSetAttributes"
extern const wchar_t* const kTBXLangSetSpellingAttribute;    // "langSetSpelling"
extern const wchar_t* const kTBXLangSetPrefixAttribute;      // "nomyra-langset-prefix"
// The set's attributes in the file's order, one letter each: l for
// xml:lang, i for the id, o for each of the others (langSetAttributes).
// Kept only where it is not the order saving writes without it.
extern const wchar_t* const kTBXLangSetOrderAttribute;       // "nomyra-langset-order"
// A term's own xml:lang, kept beside its line's language.
extern const wchar_t* const kTBXTermLangAttribute;           // "termLang"

// A line of a language: an element with a "Term" attribute.
bool tIsTermLine(const tcNode* n);
// A term's own group under its line: tig, ntig or termSec.
bool tIsTermGroup(const tcNode* n);

// The term lines of the set the line is in, in their order; empty for a
// node that is no term line of a concept.
std::vector<tcNode*> tLanguageSetLines(const tcNode* line);

// Keeps a set's own fields on its first line while a line of it is
// deleted, moved or cut away: made before the change from the line that
// changes, Keep puts the fields on the set's first line that is still in
// the concept (leaving: a line that is about to go). A set whose last line
// goes keeps its fields on that line.
class tcLanguageSetKeeper {
 public:
  explicit tcLanguageSetKeeper(const tcNode* line);
  // The line that took the fields, or null when none moved.
  tcNode* Keep(const tcNode* leaving = nullptr);

 private:
  tcNode* m_pConcept = nullptr;
  std::vector<tcNode*> m_Lines;
  tcNode* m_pOwner = nullptr;  // the line holding the set's fields
};

// A line moved in among the lines of another set of its language (dragged
// from a set of its own in another concept) becomes one of that set's
// lines: the fields it kept of the set it came from (its spelling, id,
// attributes, start mark) go, and the set's own stay the set's, on its
// first line. before: the lines of the set the line was in before the
// move. Nothing changes where the line stays in that set or is alone.
void tJoinLanguageSet(tcNode* line, const std::vector<tcNode*>& before);
// Moves nodes (move does it) as the tree's drop moves a line: each set a
// term line among them leaves, or whose first line changes, keeps its fields
// on its first line after the move (tcLanguageSetKeeper), and a line that
// joins another set of its language takes that set's fields and keeps none
// of its old set's (tJoinLanguageSet). A node that is no term line moves as
// it is.
void tMoveKeepingLanguageSets(const std::vector<tcNode*>& nodes, const std::function<void()>& move);
