#pragma once
// Dialog sizes from the screen size (see tCalcDialogHeightFor and
// tCalcDialogWidthFor for the rules).
unsigned tCalcDialogHeight(double fraction, unsigned minimum);
unsigned tCalcDialogWidth(double fraction, unsigned minimumHeight, double aspect);
