#pragma once
// Formatted XML export: each section with entries into its own XML file,
// following the formatted traversal (output order, visibility, punctuation,
// masks). Elements and attributes become tags named after the structure
// definition; the document's inline formatting codes become tags of their
// own.
#include <map>
#include <string>
#include <vector>

#include "fendcore/render/Render.h"

class tiReporter;

enum { XMLF_ITALIC, XMLF_ALWAYSITALIC, XMLF_BOLD, XMLF_ALWAYSBOLD, XMLF_UNDERLINE, XMLF_SUPERSCRIPT,
       XMLF_SUBSCRIPT, XMLF_STRIKEOUT, XMLF_NUMTAGS };

// The markup tag names of the inline codes, renamed where they clash with
// element names of the structure definition.
std::vector<std::wstring> tXMLFTagNames(const tcDocument* doc);

class tcXMLFGenerator : public tcOutputGenerator {
 public:
  explicit tcXMLFGenerator(const std::vector<std::wstring>& tags) : m_asTags(tags) {}
  void Header(const std::wstring&, bool) override { m_sOut += "<root>\n"; }
  void Footer() override { m_sOut += "</root>\n"; }
  void ArticleBegin(const tcNode*) override {}
  void ArticleEnd() override { m_bAfterArticle = true; }
  void ParagraphBegin(const tcStyle&) override;
  void ParagraphEnd() override { m_sOut += "\n"; }
  void BeginStyle(const tcStyle&) override {}
  void EndStyle(const tcStyle&) override {}
  void HighlightBegin(const tsHighlight&) override {}
  void HighlightEnd() override {}
  // Document text: escaped, inline codes turned into tags (each piece
  // closes the tags it opened).
  void Text(const std::wstring& s) override;

 private:
  std::vector<std::wstring> m_asTags;
  bool m_bAfterArticle = true;
};

class tcXMLF : public tcExportFormatted {
 public:
  tcXMLF(const std::wstring& entryIDAttribute, const std::wstring& refTargetAttribute)
      : m_sEntryIDAttribute(entryIDAttribute), m_sRefTargetAttribute(refTargetAttribute) {}
  void BeginElement(const tcNode* node, const tcStyle* style) override;
  void EndElement(const tcNode* node, const tcStyle* style) override;
  void BeginAttribute(const tcNode* node, const tcAttribute* a, const tcStyle* style) override;
  void EndAttribute(const tcNode* node, const tcAttribute* a, const tcStyle* style) override;
  bool IncludeArticle(const tcEntry* entry) override;

 private:
  std::wstring ElementTag(const tcNode* node, const tcStyle* style);
  std::wstring AttributeTag(const tcNode* node, const tcAttribute* a, const tcStyle* style);
  // name, or name + "__" + the number of the style's variant when a script
  // modifier made it differ from the configured style.
  std::wstring Variant(const std::wstring& name, const tcStyle* style, const tcStyle* configured);
  void Raw(const std::wstring& markup);

  std::wstring m_sEntryIDAttribute;
  std::wstring m_sRefTargetAttribute;
  std::map<std::wstring, std::vector<std::wstring>> m_StyleVariants;
};

// Writes one section into a file; false when the file cannot be made, with
// why in error. linksLeft: the notice of other names (hard links) the file
// replaced had, which keep its old contents (empty: none).
bool tExportXMLFSection(tcDocument* doc, int section, const std::wstring& path, const SExportOptions& options,
                        std::wstring* error = nullptr, std::wstring* linksLeft = nullptr);

// The registered export function of "exportxmlf": 1 done (or nothing to
// do, told through reporter, as the XSLT transforms' warnings are), 0 a file
// choice was cancelled, -1 a file could not be made (told through
// reporter with why).
int Export_XMLF(tcDocument* doc, const SExportOptions& options, void* context, tiReporter& reporter);
