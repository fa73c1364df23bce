#pragma once
// The section window's links (SectionLinks.cpp): the click route of every
// HTML view of the window (the section's click script, then the window's
// dispatcher), the commands of the link words, each declared by the part
// that carries it out (tDeclarePartLink), and the words that are the
// window's own routes (a script, a command by name or stored number, a
// document command, a stored command list, the preview area's commands).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "section/LinkWords.h"
#include "section/ui/SectionPart.h"

class CSection;
struct tsCommandContext;

// The link callback of every HTML view of the window: the section's click
// script (run for trusted documents only) may decline the link, else the
// window's DispatchLink decides. True when the link was handled and the
// view must not navigate.
bool tSectionLinkClick(CSection* window, const std::wstring& link);
// The same as a view's callback (owner: the window).
bool tSectionPreviewLinkCallback(void* owner, const wchar_t* link);

// The page name of the window's link commands (their words are no other
// page's).
constexpr const char* kSectionLinksPage = "section";

// The command name of a link word: "link." and the word in lower case,
// its "/" as "." ("link.filter_child", "link.command.layout").
std::string tLinkCommandName(teLinkWord word);
// Declares the command of a link word (named "link.<word>", reached by the
// word as a page link of the window's pages): it runs on the window whose page the link is on
// (tSectionCommandTarget), with the link's argument text. Its label is the
// catalogue's text of "COMMAND_" and its name in capitals, "." as "_"
// (COMMAND_LINK_FILTER_CHILD), its help that key with "2".
void tDeclareLinkCommand(tcCommandDeclarations& d, teLinkWord word,
                         std::function<void(CSection& window, const tsLink& link, const tsCommandContext& c)> run);
// The same, run by the part of type P of that window: fn(part, link, c).
template <typename P, typename F>
void tDeclarePartLink(tcCommandDeclarations& d, teLinkWord word, F fn) {
  tDeclareLinkCommand(d, word, [fn](CSection& window, const tsLink& link, const tsCommandContext& c) {
    if (P* part = tSectionPart<P>(&window)) fn(*part, link, c);
  });
}
// The ID a link's argument text names.
uint32_t tLinkID(const tsLink& link);
// The windows a quick filter or a filter's removal applies to
// (tGetTargetSectionWindows: in all-sections mode every section window of
// the main window the window is in).
std::vector<CSection*> tTargetSectionWindows(CSection* window);
// The parts of type P of those windows.
template <typename P>
std::vector<P*> tTargetSectionParts(CSection* window) {
  std::vector<P*> out;
  for (CSection* target : tTargetSectionWindows(window))
    if (P* p = tSectionPart<P>(target)) out.push_back(p);
  return out;
}
// Selects the entry in the open window of the section (when one shows it)
// and brings that window's tab to the front in the main window above from.
// False when no open window shows the section.
bool tSelectEntryInSectionWindow(CSection* from, const tcNode* section, uint32_t id);
// The window's own link words (Section.cpp declares them with the window).
void tDeclareWindowLinkCommands(tcCommandDeclarations& d);
