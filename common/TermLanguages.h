#pragma once
// The language elements of a termbase: element types whose "xml:lang"
// (else "lang") attribute is fixed to a language code.
#include <string>
#include <vector>

class tcDocument;
class tcElement;

// How a language code found its element.
enum class teLanguageMatch {
  None,     // no element has the code
  Exact,    // the same code, ignoring case ("en-US" for "en-us")
  Primary,  // only the primary subtag matched ("en" for "en-US", "zh-CN" for "zh")
};

// The language element for a code: one whose code equals it (ignoring case),
// else the first whose primary subtag (before "-") equals the code's. With
// termLanguagesOnly, only the elements the document names as its term
// languages count (where it names none, as a termbase an earlier version
// read from TBX, its term lines: the elements holding its terms); else every element with a
// fixed language code does.
tcElement* tFindTermLanguage(const tcDocument* doc, const std::wstring& code, bool termLanguagesOnly,
                             teLanguageMatch* how = nullptr);
// The fixed language code of an element ("" when it has none).
std::wstring tTermLanguageCode(const tcElement* element);
// The fixed language codes of the document's elements, each once, in the
// structure's order.
std::vector<std::wstring> tLanguageCodes(const tcDocument* doc);
