#pragma once
// The form dialog of the tools: one text field or check box per field of
// the form (tGetTextInputFromUser). Without user interaction nothing is
// shown and the values stay as they are (confirmed).
#include "tools/ToolHost.h"

bool tAskToolFormDialog(tsToolForm& form);
