#pragma once
// A one-call popup menu: shows the labels at the mouse position and returns
// the index chosen, or -1 when the menu was dismissed.
#include <cstdint>
#include <string>
#include <vector>

class wxWindow;

// checks: null for plain items; else every item is a check item whose state
// is bit i % 32 of word i / 32.
int tPopupMenu(wxWindow* window, const std::vector<std::wstring>& labels, const std::vector<uint32_t>* checks = nullptr);
