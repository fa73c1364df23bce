#pragma once
// Structure edits by name, for scripts and command lists: element types and
// attributes created, renamed and deleted, child relations set and removed.
// Each marks the structure changed and sends no notice: the caller ends its
// changes with tDTDStructureHasChanged.
#include <cstdint>
#include <string>

class tcDocument;

// The ID of the element type of that name, created (node class NODE_NODE,
// text content allowed when allowText) when missing; 0 for an invalid
// name or no document.
uint32_t tCreateElementType(tcDocument* doc, const std::wstring& name, bool allowText);
// The ID of the element type's attribute of that name, created (CDATA,
// implied) when missing; 0 for an unknown element type or invalid name.
uint32_t tCreateAttribute2(tcDocument* doc, const std::wstring& element, const std::wstring& attribute);
// Results of the edits below: 0 done, -1 refused (no document, unknown
// name, invalid or clashing new name, nothing to do); nothing changes when
// refused.
int tRenameElementType(tcDocument* doc, const std::wstring& from, const std::wstring& to);
// Removes the attribute's values from every node, its styles and the attribute.
int tDeleteAttribute(tcDocument* doc, const std::wstring& element, const std::wstring& attribute);
// Lets parent hold child with the constraint written as in a DTD content
// model: "" or "1" one, "?" zero or one, "*" zero or more, "+" one or more
// (or a CHILD_ number). An existing relation gets the new constraint.
int tSetChildRelation(tcDocument* doc, const std::wstring& parent, const std::wstring& child,
                      const std::wstring& constraint);
int tRemoveChildRelation(tcDocument* doc, const std::wstring& parent, const std::wstring& child);
