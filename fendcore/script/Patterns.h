#pragma once
// Lua's string patterns (string.find, string.match, string.gmatch and
// string.gsub, with the semantics of Lua 5.4) in a form that asks a check
// between its steps: a pattern that backtracks for a long time over a long
// subject (("a*"):rep(12) .. "b") can then be stopped inside the call,
// where the engine's instruction hook never runs.
//
// The functions keep no C++ objects with destructors across calls that
// can raise a script error (errors unwind with longjmp).
struct lua_State;

// Asked every few thousand matching steps; answers the error text that
// stops the call, or null to go on.
typedef const char* (*tlPatternCheck)(lua_State* L);

// Replaces find, match, gmatch and gsub in the table at index tableIndex
// (a string library table) by the checked forms.
void tlInstallCheckedPatterns(lua_State* L, int tableIndex, tlPatternCheck check);
