#pragma once
// The script API: registers the program's classes, functions, constants and
// variables into the script engine's state (fendcore/script/Lua.h) once at
// start-up. Nothing is ever unregistered.
struct lua_State;

// Initialises the engine's state and registers the API into it; returns 1.
int tInitLuaAPI();
// Registers the API into L; returns 1.
int tolua_LuaAPI_open(lua_State* L);

// A further registration run right after the API's own, in every state
// tolua_LuaAPI_open fills: the window part (lua/ui) is one. The program adds
// it before tInitLuaAPI; headless programs register the API alone. Adding
// the same function again changes nothing.
typedef void (*tLuaAPIExtension)(lua_State* L);
void tAddLuaAPIExtension(tLuaAPIExtension fn);
