#pragma once
// The descriptive properties of a document as its properties dialog edits
// them: loaded from the document's root node, written back after OK.
//
// Logic only (wxBase); the dialog is frame/ui/DocumentProperties.h.
#include <string>

class tcDictionary;

// The values of one of the first two sections (a missing section: empty
// texts and 0, the default quick links).
struct tsSectionProperties {
  bool exists = false;
  std::wstring name;
  int options = 0;
  std::wstring quickLinks;
  std::wstring searchScript;
  std::wstring clickScript;
  std::wstring xmlLang;
};

struct tsDocumentProperties {
  std::wstring name, description, copyright, url, soundPath;
  int bilingual = 0;  // 1 when the document has a second section
  tsSectionProperties sections[2];
};
// Whether every value is the same (what an OK on the dialog without an
// edit hands back).
bool operator==(const tsSectionProperties& a, const tsSectionProperties& b);
bool operator==(const tsDocumentProperties& a, const tsDocumentProperties& b);

// "A=a|B=b|...|Z=z".
const std::wstring& tDefaultQuickLinks();
tsDocumentProperties tLoadDocumentProperties(const tcDictionary* root);
// Writes the five texts back, and for sections 0 and 1 that exist their
// name, options, quick links, scripts and (when the section type has an
// xml:lang attribute and the value differs) xml:lang.
void tApplyDocumentProperties(tcDictionary* root, const tsDocumentProperties& values);
