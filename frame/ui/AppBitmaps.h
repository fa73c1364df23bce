#pragma once
// The program-wide bitmap list (bitmaps are referred to by their 1-based
// number, 0 meaning none) and scrolling a list control to an item.
#include <string>

#include <wx/bitmap.h>

class wxListCtrl;

// Loads a ".png" file (case-sensitive) and appends it, also when loading
// fails; any other name appends nothing (soft assertion). Returns the list's
// former size + 1 in both cases.
int tLoadBitmap(const std::wstring& path);
// 0: the null bitmap; 1..size: that bitmap; anything else asserts and gives
// the null bitmap.
wxBitmap tGetBitmap(int number);
int tGetNumBitmaps();

// Scrolls so that the item is visible with up to two items of context above
// it; nothing when it is visible already or out of range.
void tListCtrlEnsureVisible(wxListCtrl* list, long item);
