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

class tcCommandDeclarations;

class CLinksPart : public CSectionPart {
 public:
  // Declares the link words' commands with the first window.
  explicit CLinksPart(CSection& host);
  ~CLinksPart() override;

  // The link callback of every HTML view of the window: the section's click
  // script (run for trusted documents only) may decline the link, else
  // DispatchLink decides. True when the link was handled and the view must
  // not navigate.
  static bool SectionLinkClick(CSection* window, const std::wstring& link);
  // The same as a view's callback (owner: the window).
  static bool PreviewLinkCallback(void* owner, const wchar_t* link);
  // Follows a link: the statistics view's and the common ones, else the
  // command of its word (tcCommandDeclarations::Link), run on this window
  // with the link's argument text; a media file, a web or mail address.
  // A command script of a link runs as the caller's own, except for a page
  // click or a document's script (a trusted document's script only,
  // sandboxed).
  bool DispatchLink(const std::wstring& link, bool fromPage);
  // Asks for a file and writes the statistics text file of every section.
  void SaveStatistics();
  // The quick filter a filter word and its arguments build (a ready one of
  // the window's list, or a new one), in every target window.
  void QuickFilter(const tsLink& link) { LinkQuickFilter(link); }
  // Selects the entry of that ID, in the window of its section where the
  // document lets references reach every section.
  void SelectEntry(uint32_t id) { LinkSelectEntry(id); }

 private:
  // The commands of the link words, one for each (named "link.<word>").
  static void DeclareCommands(tcCommandDeclarations& d);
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
