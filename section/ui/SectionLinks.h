#pragma once
// The links part of a section window: the internal links of its HTML views
// (preview, search results, statistics) and what each link word does in
// this window, in every section window or through the document's
// controller (SectionLinks.cpp).
#include <cstdint>
#include <string>

#include "section/ui/SectionPart.h"

class tcEntry;
struct tsLink;

class CLinksPart : public CSectionPart {
 public:
  explicit CLinksPart(CSection& host) : CSectionPart(host) {}

  // The link callback of every HTML view of the window: the section's click
  // script (run for trusted documents only) may decline the link, else
  // DispatchLink decides. True when the link was handled and the view must
  // not navigate.
  static bool SectionLinkClick(CSection* window, const std::wstring& link);
  // The same as a view's callback (owner: the window).
  static bool PreviewLinkCallback(void* owner, const wchar_t* link);
  // Carries out a link word. A command script of a link runs as the
  // caller's own, except for a page click or a document's script (a trusted
  // document's script only, sandboxed).
  bool DispatchLink(const std::wstring& link, bool fromPage);
  // Asks for a file and writes the statistics text file of every section.
  void SaveStatistics();

 private:
  void RunLinkScript(const std::wstring& script, bool fromPage);
  void LinkDocCommand(const std::wstring& args);
  void LinkSelectNode(const tsLink& link);
  void LinkSelectEntry(uint32_t id);
  void LinkQuickFilter(const tsLink& link);
  void LinkFixChildRelation(const std::wstring& args);
  void LinkFixElementOrder(const std::wstring& args);
  void LinkOpenMedia(const std::wstring& text);
  void LinkToggleTag(uint32_t id);
  // "FIX_REDUNDANTWHITESPACE:<entry ID>" or ":ALL".
  void LinkFixRedundantWhitespace(const std::wstring& args);
  tcEntry* LinkEntry(uint32_t id) const;
};
