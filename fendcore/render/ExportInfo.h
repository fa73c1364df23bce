#pragma once
// The export information: named properties that an export publishes while
// it runs (the XML exporters' "type" and "AllowXMLTransforms"), and whether
// what is being rendered is a preview rather than a file. Scripts read it
// (a style's Lua modifier can render differently for the preview).
#include <map>
#include <string>

class tcExportInfo {
 public:
  void SetProperty(const std::wstring& name, const std::wstring& value) { m_Props[name] = value; }
  std::wstring GetProperty(const std::wstring& name) const {
    auto it = m_Props.find(name);
    return it == m_Props.end() ? std::wstring() : it->second;
  }
  // Set while an export renders a preview rather than a file.
  void SetPreviewExport(bool preview) { m_bPreview = preview; }
  bool IsPreviewExport() const { return m_bPreview; }

 private:
  std::map<std::wstring, std::wstring> m_Props;
  bool m_bPreview = false;
};
// The process-wide export information.
tcExportInfo* tGetExportInfo();

// Preview-export mode for the length of a scope, put back as it was.
class tcPreviewExportScope {
 public:
  tcPreviewExportScope() : m_bWas(tGetExportInfo()->IsPreviewExport()) { tGetExportInfo()->SetPreviewExport(true); }
  ~tcPreviewExportScope() { tGetExportInfo()->SetPreviewExport(m_bWas); }
  tcPreviewExportScope(const tcPreviewExportScope&) = delete;
  tcPreviewExportScope& operator=(const tcPreviewExportScope&) = delete;

 private:
  bool m_bWas;
};
