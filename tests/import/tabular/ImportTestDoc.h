/*
 * Builds an in-memory dictionary for a test and answers questions in the user's place.
 * MakeDictionary hands its caller sole ownership of a document, which AddEntry then fills through
 * a plain pointer. The remaining helpers stand apart from that document: one loads the English
 * texts, one turns wide text into bytes, one sets a fixed answer.
 */
#pragma once
// A small dictionary document (the default structure, one section) with an
// importer attached, for the importer tests.
#include <memory>
#include <string>

#include "common/DocumentHelpers.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "support/TestSupport.h"
#include "support/ServiceDoubles.h"

namespace importtest {

inline void LoadEnglishCatalog() {
  // Widened byte by byte below, so the path must be plain ASCII.
  std::string p = std::string(NOMYRA_SOURCE_DIR) + "/Data/Nomyra/Languages/English.lang";
  g_LocEngine.LoadLocStrings(std::wstring(p.begin(), p.end()), true, true);
}

inline std::unique_ptr<tcDocument> MakeDictionary(const std::wstring& section = L"English") {
  std::unique_ptr<tcDocument> doc(new tcDocument);
  doc->CreateDefaultPlovDTD();
  doc->CreateDoc(L"Test");
  doc->GetDictionary()->AddLanguage(section);
  return doc;
}

inline tcEntry* AddEntry(tcDocument* doc, const std::wstring& headword, int section = 0) {
  tcEntry* e = static_cast<tcEntry*>(doc->AllocateElementByID(4));
  e->SetLemmaSign(headword);
  // The section must already exist; MakeDictionary's single one is index 0.
  doc->GetSection(section)->InsertEntry(e);
  return e;
}

// Takes each wchar_t as one whole code point; empty text gives an empty string.
inline std::string ToUtf8(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) {
    uint32_t u = (uint32_t)c;
    if (u < 0x80) {
      s += (char)u;
    } else if (u < 0x800) {
      // For example, U+00E9 becomes C3 A9.
      s += (char)(0xC0 | (u >> 6));
      s += (char)(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
      s += (char)(0xE0 | (u >> 12));
      s += (char)(0x80 | ((u >> 6) & 0x3F));
      s += (char)(0x80 | (u & 0x3F));
    } else {
      s += (char)(0xF0 | (u >> 18));
      s += (char)(0x80 | ((u >> 12) & 0x3F));
      s += (char)(0x80 | ((u >> 6) & 0x3F));
      s += (char)(0x80 | (u & 0x3F));
    }
  }
  return s;
}

// Answers every Yes/No question with the given answer and keeps the last
// question asked.
struct ScopedConfirm {
  // Members are constructed before this body runs, so services is ready here.
  explicit ScopedConfirm(bool answer) { services.messages->answer = answer ? wxYES : wxNO; }
  std::wstring Last() const {
    // back() on an empty list is undefined, hence the check.
    return services.messages->asked.empty() ? std::wstring() : services.messages->asked.back().text;
  }
  tcServiceDoubles services;
};

}  // namespace importtest
