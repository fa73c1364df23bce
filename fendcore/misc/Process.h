#pragma once
// Running external programs by argument vector (never through a shell), and
// finding them on the PATH.
#include <string>
#include <vector>

// Runs argv[0] (searched on the PATH when it has no "/") with argv, stdin from
// /dev/null and stderr discarded. Standard output goes to out (when not
// null, at most maxOut bytes are kept). A program still running after
// timeoutSeconds is killed. Returns its exit code, or -1 when it could not be
// started, was killed or died from a signal.
int tRunProgram(const std::vector<std::string>& argv, std::string* out, int timeoutSeconds,
                size_t maxOut = 64u << 20);

// The full path of an executable program on the PATH, or "" when there is none.
std::wstring tFindProgramOnPath(const std::wstring& name);
