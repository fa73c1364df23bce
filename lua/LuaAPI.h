#pragma once
// The script API: registers the program's classes, functions, constants and
// variables into each of the script engine's states (fendcore/script/Lua.h)
// as it is made. Nothing is ever unregistered.
struct lua_State;

// Has the API registered into every state the engine makes, and the run and
// event hooks installed. The program calls it at start-up: the user scripts'
// state (about half a MiB of heap, and the registration's run of the
// binding code) is made by the first script that runs, not by a window that
// runs none.
void tInstallLuaAPI();
// tInstallLuaAPI, and makes the user scripts' state now; returns 1. For
// callers that reach g_pLua themselves.
int tInitLuaAPI();
// Registers the API into L; returns 1.
int tolua_LuaAPI_open(lua_State* L);

// A further registration run right after the API's own, in every state
// tolua_LuaAPI_open fills: the window part (lua/ui) is one. The program adds
// it before tInstallLuaAPI; headless programs register the API alone. Adding
// the same function again changes nothing.
typedef void (*tLuaAPIExtension)(lua_State* L);
void tAddLuaAPIExtension(tLuaAPIExtension fn);
