#pragma once
// The core library's services (fendcore): what the core asks of the user and
// the windows, installed once by the composition root.

// Installs the check-out question, the own XML export's file, the progress
// windows and the question whether a document's scripts may run.
void tInstallCoreServices();
// The question asked about the scripts of the document at source.
#include <string>
std::wstring tScriptTrustQuestion(const std::wstring& source);
// The question asked before the entry with this headword is checked out.
std::wstring tCheckoutQuestion(const std::wstring& headword);
