#pragma once
// What the document's structure and look events leave stale in a section
// window: each part of the window follows these events itself and asks here
// what they mean for what it shows.
#include <vector>

class tcEvent;

// The structure and look events (element types, attributes, lists, label
// sets, reference types, entities, styles, masks, the output order and the
// preview options).
const std::vector<tcEvent*>& tStructureEvents();
// The views (teSectionView bits, section/SectionModel.h) the event leaves
// stale; 0 for an event of no such effect.
int tViewsStaleAfter(const tcEvent* evt);
// The attribute panes' configuration points into the structure: these
// events have it read again before the panes are rebuilt.
bool tPaneSettingsStaleAfter(const tcEvent* evt);
// The filter conditions name element types, attributes and lists: these
// events have them made anew (an applied filter is removed).
bool tFilterConditionsStaleAfter(const tcEvent* evt);
// What the format pane shows again after the event.
enum class teFormatPaneUpdate { None, Everything, LabelSets, ReferenceLabels };
teFormatPaneUpdate tFormatPaneUpdateAfter(const tcEvent* evt);
