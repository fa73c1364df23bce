#pragma once
// Shared steps of the structure edits (docconfig's own; not for callers).
#include <string>
#include <vector>

#include "docconfig/StructureEdit.h"
#include "fendcore/loc/Localisation.h"

class tcNode;

namespace docconfig {
using loc::Tr;
// The structure notice every edit ends with.
void Announce(tcDocument* doc);
// Marks the entry of the node changed (no check-out, no entry event).
void MarkEntryChanged(tcNode* node);
// The nodes of the element type in document order.
std::vector<tcNode*> NodesOfType(tcDocument* doc, const tcElement* e);
// A Yes/No question with No as the default; true for Yes. Asked also
// without a user (the unattended answer is No).
bool AskYes(const std::wstring& text, const std::wstring& caption, int icon, wxWindow* parent);
// Logs the handler's name as the structure editor's handlers do.
void LogCommand(const char* name, bool usage);
// Whether the user at work may change what the document stores beside its
// entries (tCanEditDTD: the structure, its style sets, entities, lists and
// masks). When not, he is told the rights sentence as a warning and the
// edit that asked changes nothing, whichever route reached it (a control
// the page greyed too late, a handler run around its command's rule).
bool MayChangeStored(const tcDocument* doc);
}  // namespace docconfig
