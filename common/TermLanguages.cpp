/*
 * Finds language elements through the fixed default of their language attribute. Both the search
 * and the code list read codes through the same function, and both pass over elements for which it
 * returns an empty string.
 */
#include "common/TermLanguages.h"

#include "fendcore/base/StrUtil.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"

#include <algorithm>
#include <vector>

namespace {
std::wstring Primary(const std::wstring& lowerCode) { return tStrBeforeFirst(lowerCode, L'-'); }
}  // namespace

std::wstring tTermLanguageCode(const tcElement* element) {
  if (!element) return std::wstring();
  const tcAttribute* a = element->FindAttributeByName(L"xml:lang");
  // "lang" counts only when "xml:lang" is absent. An "xml:lang" that is not fixed still hides it,
  // and the result is empty.
  if (!a) a = element->FindAttributeByName(L"lang");
  return a && a->GetDefaultType() == ATTRDEF_FIXED ? a->GetDefault() : std::wstring();
}

tcElement* tFindTermLanguage(const tcDocument* doc, const std::wstring& code, bool termLanguagesOnly,
                             teLanguageMatch* how) {
  if (how) *how = teLanguageMatch::None;
  if (!doc || !doc->GetDTD() || code.empty()) return nullptr;
  std::vector<tcElement*> candidates;
  if (termLanguagesOnly) {
    candidates = tTermLanguageElements(doc->GetDTD());
  } else {
    for (int i = 0; i < doc->GetDTD()->GetNumElements(); ++i)
      if (tcElement* e = doc->GetDTD()->GetElement(i)) candidates.push_back(e);
  }
  const std::wstring wanted = tStrToLower(code);
  // Exact matches get a full pass first, so for "en-US" an element "en-US" wins over an earlier
  // "en-GB". The second pass cuts both sides to the primary subtag.
  for (int pass = 0; pass < 2; ++pass)
    for (tcElement* e : candidates) {
      const std::wstring value = tStrToLower(tTermLanguageCode(e));
      if (value.empty()) continue;
      if (pass == 0 ? value == wanted : Primary(value) == Primary(wanted)) {
        if (how) *how = pass == 0 ? teLanguageMatch::Exact : teLanguageMatch::Primary;
        return e;
      }
    }
  return nullptr;
}

std::vector<std::wstring> tLanguageCodes(const tcDocument* doc) {
  std::vector<std::wstring> codes;
  if (!doc || !doc->GetDTD()) return codes;
  for (int i = 0; i < doc->GetDTD()->GetNumElements(); ++i) {
    const std::wstring code = tTermLanguageCode(doc->GetDTD()->GetElement(i));
    // Codes are compared with case, so "en-US" and "en-us" would both be listed.
    if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  }
  return codes;
}
