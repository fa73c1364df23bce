#pragma once
// A new termbase from its description: the structure (one entry element
// "Concept" with one language element per termbase language, each with its
// "Term" attribute and the per-term fields), the two termbase special types
// and the root with one section.
#include <string>
#include <utility>
#include <vector>

class tcDocument;

struct tsTermbaseProperties {
  std::wstring sName = L"Termbase";
  std::wstring sDescription;
  std::wstring sCopyright;
  std::wstring sURL;
  std::wstring sSoundPath;
  std::vector<std::pair<std::wstring, std::wstring>> aLanguages;  // (code, name)
  std::vector<std::wstring> aFields;  // per-term fields
};

// Builds the termbase structure on the document's (empty) structure. The
// language elements carry "xml:lang" fixed to their code.
void CreateDefaultTermDTD(tcDocument* doc, const tsTermbaseProperties& props);

// The whole new termbase: special types, structure, default entities and
// sorting, a "Default" style set, and a root with one section named after
// the termbase. creator is
// stored as the root's creator. The document's type becomes "Terminology".
void tBuildNewTermbase(tcDocument* doc, const tsTermbaseProperties& props, const std::wstring& creator);
