#pragma once
// Small shared pieces of the structure editor's windows.
#include <wx/font.h>

#include <functional>

class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxWindow;

// The font of the editor's lists: the default interface font, or the
// desktop's sans-serif face in its size when that face is not installed.
wxFont tStructureListFont();

// A choice of "Inherit", "Left-to-right", "Right-to-left", the first chosen.
wxChoice* tStructureDirectionChoice(wxWindow* parent, int id);

// Selects, focuses and shows a row of a list (nothing for a row outside it).
// The list reports no selection the program makes, so selected, the list's
// selection handler, runs here with the list's event when the row differs
// from the current one.
void tSelectStructureListRow(wxListCtrl* list, int row, int current,
                             const std::function<void(wxListEvent&)>& selected);
