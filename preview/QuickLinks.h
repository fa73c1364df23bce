#pragma once
// The alphabet quick links of a section: "label=target" pairs separated by
// "|", shown as a bar of links above the preview that select the first
// entry matching the target.
#include <string>
#include <vector>

// Fills labels and targets (always of one length) from the section's
// quick-link text. An empty item ends the list; an item without a label or
// a target is logged and skipped; only the last "=" of an item separates
// label and target.
void tParseAlphabetQuicklinks(const std::wstring& text, std::vector<std::wstring>& labels,
                              std::vector<std::wstring>& targets);

// The spacer framing each label in a bar of the given width (UTF-8).
std::string tQuicklinkSpacer(int width, bool sideBySide);

// Appends the quick-link bar (UTF-8); nothing when there are no links.
void tAppendAlphabetQuicklinksHTML(std::string& out, int width, bool sideBySide, const std::vector<std::wstring>& labels,
                                   const std::vector<std::wstring>& targets);
