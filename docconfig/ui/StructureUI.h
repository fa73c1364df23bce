#pragma once
// Small shared pieces of the structure editor's windows.
#include <wx/font.h>

// The font of the editor's lists: the default interface font, or the
// desktop's sans-serif face in its size when that face is not installed.
wxFont tStructureListFont();
