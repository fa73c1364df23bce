#pragma once
// The core library's services (fendcore): what the core asks of the user and
// the windows, installed once by the composition root.

// Installs the check-out question, the own XML export's file, the progress
// windows and the question whether a document's scripts may run.
void tInstallCoreServices();
// Makes and installs the state of this run that parts own and logic reaches
// through the service registry: the options record, the edit queue, the
// multi-document search's documents, the search indexes and the matches of
// the last Find. Called once, first thing at start-up.
void tInstallProgramState();
#include <string>
// The question asked before the entry with this headword is checked out.
std::wstring tCheckoutQuestion(const std::wstring& headword);
