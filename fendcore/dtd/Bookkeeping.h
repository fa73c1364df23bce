#pragma once
// Attributes the program keeps for itself.
class tcAttribute;

// Kept by the program, not typed by the user: an entry's homonym number and
// incomplete flag, and the user and date stamps. Outputs show such a value
// only where a style asks for it.
bool tIsBookkeepingAttribute(const tcAttribute* a);
