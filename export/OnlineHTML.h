#pragma once
// The HTML of one published entry: the core's formatted exporter and HTML
// generator, with links between entries pointing to the site's entry page
// by published ID, media files in the site's markup, optional class names
// on every styled span, and configured links around fields.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "export/OnlineExportOptions.h"
#include "fendcore/render/Render.h"

class tcStyles;

class tcOnlineGenerator : public tcHTMLGenerator {
 public:
  explicit tcOnlineGenerator(const SOnlineExportOptions& settings);

  // Published IDs by entry node ID (not owned; may be null: links then use
  // the node ID).
  void SetEntryIDMap(const std::map<uint32_t, uint32_t>* map) { m_pEntryIDMap = map; }
  void SetCSSClassMode(bool on) { m_bCSSClasses = on; }
  void AddLinkRule(const SLinkRule& rule) { m_LinkRules.push_back(rule); }
  // The media folder of the document, put before image names.
  void SetMediaFolder(const std::wstring& folder) { m_sMediaFolder = folder; }
  // The class name of the next styled span (consumed by it).
  void SetPendingClass(const std::string& name) { m_sPendingClass = name; }

  void BeginStyle(const tcStyle& style) override;
  void BeginHyperlinkAttr(const tcNode* node, const tcAttribute* attribute);
  void EndHyperlinkAttr(const tcNode* node, const tcAttribute* attribute);
  // The target's published ID; false when it has none.
  bool PublishedID(const tcEntry* target, uint32_t& id) const;
  // False (and nothing written) when the target has no published ID.
  bool BeginHyperlink(const tcEntry* target);
  void EndHyperlink();
  void WriteImageFile(const std::wstring& file);
  void WriteSoundFile(const std::wstring& file);
  void WriteVideoFile(const std::wstring& file);

  // The style sheet of the style set: one rule per styled element and
  // attribute, named by their class names.
  std::string StyleSheet(const tcDocument* doc, const tcStyles* styles) const;
  // "Element" or "Element_Attribute", with characters other than ASCII
  // letters, digits, "-" and "_" as "_".
  static std::string ClassName(const tcElement* e, const tcAttribute* a);

 private:
  SOnlineExportOptions m_Settings;
  const std::map<uint32_t, uint32_t>* m_pEntryIDMap = nullptr;
  std::vector<SLinkRule> m_LinkRules;
  std::wstring m_sLinkFormat = L"index.php?qi=%u";
  std::wstring m_sMediaFolder;
  std::string m_sPendingClass;
  bool m_bCSSClasses = false;
  bool m_bClassNames = false;
};

class tcOnlineExport : public tcExportFormatted {
 public:
  tcOnlineExport() = default;
  void BeginElement(const tcNode* node, const tcStyle* style) override;
  void EndElement(const tcNode* node, const tcStyle* style) override;
  void BeginAttribute(const tcNode* node, const tcAttribute* a, const tcStyle* style) override;
  void EndAttribute(const tcNode* node, const tcAttribute* a, const tcStyle* style) override;
  // Media fields become pictures, sounds and videos.
  void WriteAttributeValue(const tcNode* node, const tcAttribute* a, const std::wstring& value) override;
  // Each referenced entry as a link to its page.
  void WriteReferencesBegin(const tcNode* node) override;

 private:
  tcOnlineGenerator* Gen() const { return static_cast<tcOnlineGenerator*>(m_pGen); }
};
