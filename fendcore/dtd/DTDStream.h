#pragma once
// The stream form of a structure definition (used by the native document
// file and the ".zvdtd" file). Reading is strict: every count, ID and
// cross-link is checked, and on any fault the target is left unchanged and
// false is returned. Reading replaces the whole structure, so it is meant
// for documents whose nodes do not yet point into it.
class wxInputStream;
class wxOutputStream;
class tcDTD;

bool tWriteDTD(wxOutputStream& out, const tcDTD& dtd);
bool tReadDTD(wxInputStream& in, tcDTD& dtd);
