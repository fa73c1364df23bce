#pragma once
// The split-field tool: cuts the values of a field at delimiters and
// spreads the pieces over several elements (tSplitField), entry by entry,
// honouring each section's current filter. Settings in "/SplitField".
#include <string>
#include <vector>

#include "tools/ToolCommon.h"

class tcDocument;

class tcAttribute;
class tcElement;

const std::vector<tsToolSetting>& tSplitFieldSettings();
// A flag typed as text: on unless it is exactly "0" or "false".
bool tSplitFieldFlag(const std::wstring& text);
// The source fields named by the attribute text ("A;B"; an empty name, or
// an empty text, stands for the element's own text: a null entry). False
// when a name is not an attribute of the element (missing receives it).
bool tSplitFieldSources(const tcElement* element, const std::wstring& text, std::vector<tcAttribute*>& fields,
                        std::wstring* missing = nullptr);

// The Tools-menu entry. False when it changed nothing: the form cancelled,
// a field it names not in the structure, or no entry split.
bool SplitField(tcDocument* doc);
