#pragma once
// Moves the value of one attribute of one element type into the element's
// text: each element of the type with a value gets it as its last text
// child and the attribute is emptied. Filter-aware. Settings in
// "/ConvertAttributeToPCData".
#include <vector>

#include "tools/ToolCommon.h"

class tcAttribute;
class tcDocument;
class tcElement;
class tcEntry;

const std::vector<tsToolSetting>& tConvertAttributeSettings();
// Converts the elements of the type below each entry; entries whose
// modification is refused are skipped, and the user told which, once. Returns the number of entries changed.
int tConvertAttributeInEntries(tcDocument* doc, const std::vector<tcEntry*>& entries, const tcElement* element,
                               const tcAttribute* attr);

// The Tools-menu entry. False when it changed nothing: the form cancelled,
// the field it names not in the structure, the entries' load cancelled,
// the question to let the element hold text declined, or no value moved.
bool tConvertAttributeToPCDATA(tcDocument* doc);
