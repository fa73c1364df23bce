#pragma once
// The section toolbar of the preview panel as data: its tools (each a
// command of the preview's command interface, "preview_area.<command>",
// whose label and help the tool shows) and the folder its icons come from.
#include <string>
#include <vector>

struct tsSectionTool {
  const wchar_t* command;  // the preview command ("print" ...)
  const wchar_t* icon;     // file name in the icon folder
  const wchar_t* theme;    // the desktop theme's icon when the file is missing
  bool check;
  bool separatorAfter;
};

// The nine tools, in order.
const std::vector<tsSectionTool>& tSectionTools();
// The size folder: the preference 16 or 32 as given; otherwise "32" at
// scale level 1, "48" at level 2, else "16".
std::wstring tSectionToolbarSizeFolder(int preference, int scaleLevel);
