#pragma once
// The helpers the entry tree's menus share (NodeMenu.cpp): menu items with
// the tree's images, command items of registered commands, handles of live
// objects for the command items' parameters.
#include <string>
#include <vector>

#include "app/NodeCommandItems.h"

class tcInterface;
class tcNode;
class wxMenu;
class wxMenuItem;

// A handle scripts and command items use for obj (registered as kind).
std::wstring tTreeLiveHandle(const void* obj, int kind);
// Appends an item with an image of the data folder's menu images; disabled
// unless enabled.
wxMenuItem* tTreeMenuItem(wxMenu* menu, int id, const std::wstring& label, const wchar_t* image = nullptr,
                          bool enabled = true);
// A command item that runs the registered command with its arguments.
tcCommandItem tTreeCommand(const char* name, const std::wstring& label, const std::vector<std::wstring>& arguments,
                           const wchar_t* icon = nullptr);
// A text or CDATA node.
bool tIsTreeTextKind(const tcNode* n);
