#pragma once
// Every Lua script a document carries, as text: style modifiers of every
// style set, Lua-script attributes of the structure and the document-event
// scripts of the document's properties.
#include <cstdio>

class tcDocument;

// Writes the scripts as UTF-8 at the stream's position (which stays open).
void tExportLuaStatistics_Text(const tcDocument* doc, FILE* f);
