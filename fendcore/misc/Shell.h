#pragma once
// Opening documents and addresses with the desktop's handler, and running
// external programs. Everything goes through an argument vector; no text is
// ever handed to a shell.
#include <string>
#include <vector>

// Opens target with the desktop's default handler (xdg-open). Accepted:
// http://, https:// and mailto: addresses (by prefix, any letter case) and
// existing local files and folders. With parameters, target must be an
// existing executable file: it is run with the parameters split at white
// space as its arguments. Anything else is refused (false) and logged.
// Without user interaction (tSetShellNoUserInteraction) or when the
// environment variable NOMYRA_NO_SHELL is set, nothing is started: the
// request is only logged and the result is true.
bool tShellExecute(const std::wstring& target, const std::wstring& params = std::wstring());
bool tShellExecuteW(const std::wstring& target, const std::wstring& params = std::wstring());

// Set by the application context when the program runs without a user.
void tSetShellNoUserInteraction(bool noUserInteraction);
bool tGetShellNoUserInteraction();

// Whether target is a web or mail address: http://, https:// or mailto:
// (any letter case) without control characters.
bool tIsWebOrMailAddress(const std::wstring& target);

// Whether tShellExecute would hand target (without parameters) to the
// desktop's handler.
bool tIsShellTargetAllowed(const std::wstring& target);

// Runs argv[0] (looked up in PATH when it has no "/") with the arguments
// argv[1..], standard input empty, standard output collected into out (at
// most maxOutputBytes; the rest is discarded) and standard error discarded.
// A program still running after timeoutMs milliseconds (0: no limit) is
// killed. exitCode gets the exit status, or -1 when the program could not be
// started, was killed or timed out. True when it ran and exited with 0.
// With err, standard error is collected there (same limit) instead.
bool tRunProcess(const std::vector<std::string>& argv, std::string& out, int timeoutMs, int* exitCode = nullptr,
                 size_t maxOutputBytes = 64 * 1024 * 1024, std::string* err = nullptr);
