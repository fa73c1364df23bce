#pragma once
// The script engine: Lua 5.4 states used on the GUI thread only, one for
// the user's scripts (g_pLua) and one for the scripts that documents carry.
//
// Runners load a script (text chunks only), run it, then call its entry
// function with typed arguments and give back the result as text. Every
// script error is caught and comes back as text with the script position.
//
// Arguments after the count are (type name, value) pairs:
//   "string"  -> const wchar_t* (null gives nil)
//   "number"  -> double
//   "boolean" -> int
//   "userdata" -> void*, pushed as a plain address (light userdata)
//   any other type name (e.g. "CSection", "tcDocument") -> a pointer, pushed
//   as an object value of that type (null gives nil).
//
// When the script does not define the entry function, the chunk's own return
// value is the result (the chunk also receives the arguments as "...").
//
// Scripts carried by documents run through tLuaExecuteDocumentScript (or
// inside a tcLuaDocumentScriptScope): only for trusted documents (see
// Trust.h), and then sandboxed in the document scripts' own state, without
// io, os, package, require, load, loadfile, dofile and debug. Each run gets
// a fresh environment; class tables and modules are read-only there,
// objects show no metatable, and what a run sets on objects goes with the
// run. Limits per outermost run: instructions, wall-clock time (also
// inside the pattern functions of the string library) and memory (through
// the state's allocator). Nothing a document script does reaches g_pLua.
// Finalizers are not theirs to make (Lua runs them with the limits' hook
// off, whenever the collector gets to them): setmetatable refuses a
// metatable with a "__gc" field, and collectgarbage answers "count" only.
// The state is used (and collected) only inside a sandboxed scope: a run,
// or closing it. A text argument of more than kLuaDocumentTextLimit bytes
// to a bound function is refused (the binding's string check), since the
// work of one native call is beyond the limits.
#include <cstddef>
#include <cstdint>
#include <string>

struct lua_State;
struct tsTrustSubject;

extern lua_State* g_pLua;

// Creates g_pLua with the full library, the binding frame, output capture and
// the globals gCurrentEntry and gCurrentNode (read from the script context,
// app/ScriptContext.h on every read; assignments store into it), then calls
// the state opener. Idempotent; false on failure. The document scripts'
// state is made the same way (with the sandbox's library) on their first run.
bool tLuaInit();
// Closes both states.
void tLuaDone();

// Called for each state the engine makes, after the frame: registers the
// script API (lua/). Setting it makes the document scripts' state anew on
// its next run.
typedef void (*tPROC_LUASTATEOPEN)(lua_State* L);
void tLuaSetStateOpener(tPROC_LUASTATEOPEN open);

class tcLua {
 public:
  // Number of values on the states' stacks (0 without a state); it stays
  // level across script runs.
  static int GetStackSize();
  // A full collection of the user scripts' state. The document scripts'
  // state is left to its own collector, which steps only inside a
  // sandboxed scope.
  static void CollectGarbage();
  // Text printed by scripts since the last clear (UTF-8 decoded).
  static std::wstring GetCapturedOutput();
  static void ClearCapturedOutput();
  // Limits of an outermost sandboxed run: instructions it may execute,
  // milliseconds it may take (5000 by default), and bytes the document
  // scripts' state may hold beyond what it held when it was made (256 MiB by
  // default; an allocation past it fails with "not enough memory"; what bound
// calls made the program keep during the run counts too, tLuaHoldMemory).
  static void SetInstructionLimit(uint64_t n);
  static uint64_t GetInstructionLimit();
  static void SetTimeLimit(uint32_t milliseconds);
  static uint32_t GetTimeLimit();
  static void SetMemoryLimit(size_t bytes);
  static size_t GetMemoryLimit();
};

int tLuaExecuteScriptFromString(const std::wstring& script, std::wstring& result,
                                const char* function, int nArgs, ...);
// Runs a script file (UTF-8 text). 0 means success.
int tLuaExecuteScriptFromFile(const std::wstring& path, std::wstring& result,
                              const char* function, int nArgs, ...);
// Runs a script that came with a document, whose trust subject (its data
// source and what of it can run or act, fendcore/io/DocumentTrust.h) is
// given: refused with a non-zero result unless the document is trusted as
// it is now; sandboxed when it runs.
int tLuaExecuteDocumentScript(const tsTrustSubject& subject, const std::wstring& script,
                              std::wstring& result, const char* function, int nArgs, ...);

// Calls the global script function of that name (a handler a script
// registered by name) with typed arguments; its first result as text. Non-zero
// with the error text when it fails or no such function exists.
int tLuaCallFunction(const char* function, std::wstring& result, int nArgs, ...);

// While one of these exists, every script run is treated as carried by the
// document of the subject (kept by reference: it outlives the scope).
// Scopes nest; the innermost wins.
class tcLuaDocumentScriptScope {
 public:
  explicit tcLuaDocumentScriptScope(const tsTrustSubject& subject);
  ~tcLuaDocumentScriptScope();
  tcLuaDocumentScriptScope(const tcLuaDocumentScriptScope&) = delete;
  tcLuaDocumentScriptScope& operator=(const tcLuaDocumentScriptScope&) = delete;

 private:
  const tsTrustSubject* m_previous;
};

// True while a sandboxed scope is open (a document script runs, or the
// document scripts' state is being closed).
bool tLuaIsSandboxed();
// Whether a bound function called from L must treat the caller as a
// document script: L is the document scripts' state or one of its
// coroutines, or a sandboxed scope is open (a user's handler a document
// script set off). Bound functions that reach files, processes or raw
// memory refuse then; so do the program-wide switches' setters.
bool tLuaIsSandboxed(lua_State* L);

// The largest text, in bytes, a document script may hand to a bound
// function.
constexpr size_t kLuaDocumentTextLimit = size_t(1) << 20;

// The work of bound native calls in a document script's run, which the
// count hook does not see: each of these allows everything outside a
// sandboxed scope (tLuaIsSandboxed(L) false).
//
// A call whose cost is known before it starts: `units` of work counted
// against the run's instruction limit (a unit costs about what an
// instruction does) and `bytes` it will hold while it runs, beside what the
// state holds; empty when the run affords both (the units are then
// counted), else the reason the call must not start, in the user's
// language.
std::wstring tLuaChargeNativeWork(lua_State* L, uint64_t units, size_t bytes);
// For the loops of long native calls: whether the run must stop now (its
// instruction or time limit reached), and the reason why (empty when it
// need not), in the user's language.
bool tLuaMustStop(lua_State* L);
std::wstring tLuaNativeStopReason(lua_State* L);
// Memory a call makes the program keep for the run outside the state (a
// text it stored): counted against the state's memory limit until the
// outermost run ends; empty when it fits, else the reason (the call must
// keep nothing).
std::wstring tLuaHoldMemory(lua_State* L, size_t bytes);

// Called when the outermost script run begins and when it ends (also after
// an error, then failed is true); one pair of hooks, null to remove.
typedef void (*tPROC_LUARUNBEGIN)();
typedef void (*tPROC_LUARUNEND)(bool failed);
void tLuaSetRunHooks(tPROC_LUARUNBEGIN begin, tPROC_LUARUNEND end);

// Writes the log line "LUA: <text>".
void tLuaLog(const wchar_t* text);
