#pragma once
// The filter visualisation page: the filter that the ticked conditions
// build, drawn as a tree (root on the left) by the page's own script, with
// the same tree as nested lists for a view without scripts.
#include <string>

class tcFilter;

std::wstring tFilterVisualisationPage(tcFilter* filter);
