#pragma once
// The two terminology layouts of the formatted exporters (registry indexes 1
// and 2; 0 is the plain tcExportFormatted). See docs/rendering.md.
#include <string>

#include "fendcore/render/Render.h"

// Index 1, multiple columns: in an HTML output each entry is a table with
// one column per language. In a termbase the columns are the entry's term
// lines grouped by language (in the structure's order of the languages,
// each with the language's name as its heading, synonyms under each other),
// and the entry's other fields follow below the table. In a dictionary the
// first column holds the entry without its translation equivalents and the
// second the equivalents, one under the other. An entry without such lines,
// and the RTF and text outputs, are written as the default exporter writes
// them.
class tcTermExport : public tcExportFormatted {
 public:
  bool WriteEntry(const tcEntry* entry) override;
};

// Index 2, termbase: entries are written as the default exporter writes
// them, except that an entry reached through a later synonym (a term line
// that is not the first of its language in the entry) is written, when
// synonyms show as cross-references, as a generated cross-reference: the
// synonym, the arrow text and the first term of that language (an entry
// link when hyperlinks are on).
class tcTermbaseExport : public tcExportFormatted {
 public:
  tcTermbaseExport(bool synonymsAsXRefs, const std::wstring& arrow)
      : m_bSynonymsAsXRefs(synonymsAsXRefs), m_sArrow(arrow) {}
  bool WriteEntrySorted(const tcEntry* entry, int row, const tcNode* valueNode) override;

  bool GetSynonymsAsXRefs() const { return m_bSynonymsAsXRefs; }
  const std::wstring& GetArrow() const { return m_sArrow; }

 private:
  bool m_bSynonymsAsXRefs;
  std::wstring m_sArrow;
};

// The arrow text the termbase exporter starts with: a blank, U+2192, a blank.
extern const wchar_t* const kDefaultReferenceArrow;
