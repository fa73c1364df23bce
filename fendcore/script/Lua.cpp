#include "fendcore/script/Lua.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <vector>

#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/CheckedLoops.h"
#include "fendcore/script/Patterns.h"
#include "fendcore/script/Trust.h"
#include "fendcore/base/Threads.h"

#if defined(__SANITIZE_THREAD__)
#define NOMYRA_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NOMYRA_THREAD_SANITIZER 1
#endif
#endif

#ifdef NOMYRA_THREAD_SANITIZER
#include <csetjmp>

// Built with ThreadSanitizer only. The system's Lua raises an error with
// the C library's checked jump (__longjmp_chk), which the sanitizer's
// runtime does not intercept, as it does longjmp: every error a bound
// function raised then left the program's frames between the error and the
// protected call in the sanitizer's record of the calls. The record grew
// with each error (some 65,000 overran it and the program died) and every
// stack the sanitizer kept grew with it, to gigabytes in a test of many
// refused calls. Defined here, the checked jump is the intercepted longjmp,
// which puts the record back to the protected call. The check it leaves
// out (that the jump goes up the stack, to a frame still running) guards
// against a stale jump buffer; Lua jumps only to the buffer of a protected
// call that is still running.
// Bound by its symbol's name: where the C library's headers check jumps
// (_FORTIFY_SOURCE), a call of longjmp by its name in the source would be
// made a call of __longjmp_chk, this very function.
extern "C" [[noreturn]] void tPlainLongjmp(jmp_buf env, int value) __asm__("longjmp");
extern "C" [[noreturn]] void __longjmp_chk(jmp_buf env, int value) { tPlainLongjmp(env, value); }
#endif

// The one script engine.
lua_State* g_pLua = nullptr;

namespace {

using tClock = std::chrono::steady_clock;

const size_t kMaxCapture = 1 << 20;
std::string s_capture;

// Document scripts run in a state of their own: nothing a document script
// leaves behind (a function put into a class table, a peer, a changed
// library) reaches the user's scripts in g_pLua. Its limits: instructions
// and wall-clock time per outermost run (checked by the count hook and by
// the pattern functions, whose calls can run long), memory through the
// state's allocator.
lua_State* s_pSandbox = nullptr;
tPROC_LUASTATEOPEN s_pfnOpen = nullptr;
uint64_t s_instructionLimit = 50000000;
uint64_t s_instructions = 0;
uint32_t s_timeLimitMs = 5000;
tClock::time_point s_deadline;
const int kHookStep = 1000;
// Sandboxed scopes open (tcSandboxScope): every use of the document
// scripts' state happens inside one.
int s_sandboxDepth = 0;
// The registry key that marks the document scripts' state (its coroutines
// share the registry).
const char kSandboxMark = 0;

// The sandbox state's allocator: growth beyond the memory the state held
// when it was opened (the API's tables) is refused past the limit.
// `held`: what the program keeps for the run outside the state (texts a
// bound call stored, tLuaHoldMemory), counted against the same limit
// until the run ends.
struct tsAllocator {
  size_t used = 0;
  size_t base = 0;
  size_t held = 0;
  size_t limit = size_t(256) << 20;
  // Whether `more` bytes beside what is used and held stay within the limit.
  bool Fits(size_t more) const { return more <= limit && used + held + more <= base + limit; }
};
tsAllocator s_alloc;

void* SandboxAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
  tsAllocator* a = static_cast<tsAllocator*>(ud);
  const size_t old = ptr ? osize : 0;
  if (nsize == 0) {
    free(ptr);
    a->used -= old;
    return nullptr;
  }
  if (nsize > old && !a->Fits(nsize - old)) return nullptr;
  void* p = realloc(ptr, nsize);
  if (p) a->used = a->used - old + nsize;
  return p;
}

// Why a run stops (or a call must not start), as the catalogue says it in
// the user's language; none: nothing stops it.
enum teReason { eNone, eNotInRun, eInstructionLimit, eTimeLimit, eNoMemory, eReasons };
std::wstring ReasonText(teReason reason) {
  static const char* const kKeys[eReasons] = {nullptr, "SCRIPT_STOPPED_NOT_IN_RUN", "SCRIPT_STOPPED_INSTRUCTION_LIMIT",
                                              "SCRIPT_STOPPED_TIME_LIMIT", "SCRIPT_NOT_ENOUGH_MEMORY"};
  return reason == eNone ? std::wstring() : loc::Tr(kKeys[reason]);
}

// Why a sandboxed script must stop now, or none.
teReason StopReason() {
  if (s_sandboxDepth == 0) return eNotInRun;
  if (s_instructions > s_instructionLimit) return eInstructionLimit;
  if (tClock::now() >= s_deadline) return eTimeLimit;
  return eNone;
}

// The reason as Lua's own error takes it, in UTF-8, for the count hook and
// the string library's pattern functions and checked loops, which raise it
// themselves at once; the text stays valid until the thread asks again.
const char* ReasonForLua(teReason reason) {
  thread_local std::string text;
  text = tToUTF8(ReasonText(reason));
  return text.c_str();
}

const char* PatternCheck(lua_State*) {
  const teReason stop = StopReason();
  return stop == eNone ? nullptr : ReasonForLua(stop);
}

// A stretch of work in the document scripts' state: a run, or closing the
// state. The outermost scope starts the limits of a run.
class tcSandboxScope {
 public:
  explicit tcSandboxScope(bool active) : m_active(active) {
    if (!m_active) return;
    if (s_sandboxDepth++ == 0) {
      m_outermost = true;
      m_oldInstructions = s_instructions;
      s_instructions = 0;
      s_alloc.held = 0;
      s_deadline = tClock::now() + std::chrono::milliseconds(s_timeLimitMs);
    }
  }
  ~tcSandboxScope() {
    if (!m_active) return;
    --s_sandboxDepth;
    if (m_outermost) {
      s_instructions = m_oldInstructions;
      s_alloc.held = 0;
    }
  }
  tcSandboxScope(const tcSandboxScope&) = delete;
  tcSandboxScope& operator=(const tcSandboxScope&) = delete;
  bool Outermost() const { return m_outermost; }

 private:
  bool m_active;
  bool m_outermost = false;
  uint64_t m_oldInstructions = 0;
};

void CloseSandbox() {
  if (!s_pSandbox) return;
  // Closing runs the collectors of what the state still holds.
  tcSandboxScope scope(true);
  lua_close(s_pSandbox);
  s_pSandbox = nullptr;
}

bool IsSandboxState(lua_State* L) {
  if (!L || !lua_checkstack(L, 1)) return false;
  const bool marked = lua_rawgetp(L, LUA_REGISTRYINDEX, &kSandboxMark) == LUA_TBOOLEAN;
  lua_pop(L, 1);
  return marked;
}

// setmetatable in the document scripts' state: a metatable with a "__gc"
// field (whatever its value; Lua marks a table for finalizing only when its
// metatable has the field at this moment) is refused. Finalizers run with
// the count hook off, so the limits could not stop one, and they run
// whenever the collector gets to them. Upvalue 1: Lua's own function.
int SandboxSetMetatable(lua_State* L) {
  if (lua_type(L, 2) == LUA_TTABLE) {
    lua_pushliteral(L, "__gc");
    const bool gc = lua_rawget(L, 2) != LUA_TNIL;
    lua_pop(L, 1);
    if (gc) return luaL_error(L, "setmetatable: '__gc' is not available to document scripts");
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

// collectgarbage in the document scripts' state: only "count"; a script
// neither runs the collector (and the collectors of objects) at a time of
// its choosing nor stops or tunes it. Upvalue 1: Lua's own function.
int SandboxCollectGarbage(lua_State* L) {
  const char* option = luaL_optstring(L, 1, "collect");
  if (strcmp(option, "count") != 0)
    return luaL_error(L, "collectgarbage: only \"count\" is available to document scripts");
  lua_settop(L, 1);
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_insert(L, 1);
  lua_call(L, 1, LUA_MULTRET);
  return lua_gettop(L);
}

// Replaces the global function name by fn over the original.
void WrapGlobal(lua_State* L, const char* name, lua_CFunction fn) {
  lua_getglobal(L, name);
  lua_pushcclosure(L, fn, 1);
  lua_setglobal(L, name);
}
const tsTrustSubject* s_documentSubject = nullptr;  // innermost document scope
int s_runDepth = 0;
tPROC_LUARUNBEGIN s_pfnRunBegin = nullptr;
tPROC_LUARUNEND s_pfnRunEnd = nullptr;

// Marks one script run; the outermost one calls the run hooks.
class tcRunScope {
 public:
  // The thread is marked as running a script, so that its sleeps are cut
  // to the script cap.
  tcRunScope() : m_sleepMark(tcSleep::SetCalledFromScript(true)) {
    if (s_runDepth++ == 0 && s_pfnRunBegin) s_pfnRunBegin();
  }
  ~tcRunScope() {
    if (--s_runDepth == 0 && s_pfnRunEnd) s_pfnRunEnd(m_failed);
    tcSleep::SetCalledFromScript(m_sleepMark);
  }
  void SetFailed(bool f) { m_failed = m_failed || f; }

 private:
  bool m_sleepMark;
  bool m_failed = false;
};

// Names a sandboxed script can't see.
const char* const kBlocked[] = {"io",      "os",       "package", "require", "dofile",
                                "loadfile", "load",    "loadstring", "debug", "module"};

struct tsArg {
  std::string type;
  void* p = nullptr;
  std::wstring text;
  bool nil = false;
  double num = 0;
};

std::vector<tsArg> ReadArgs(int n, va_list ap) {
  std::vector<tsArg> args;
  for (int i = 0; i < n; ++i) {
    tsArg a;
    const char* type = va_arg(ap, const char*);
    a.type = type ? type : "";
    if (a.type == "string") {
      const wchar_t* s = va_arg(ap, const wchar_t*);
      a.nil = !s;
      if (s) a.text = s;
    } else if (a.type == "number") {
      a.num = va_arg(ap, double);
    } else if (a.type == "boolean") {
      a.num = va_arg(ap, int) ? 1 : 0;
    } else {  // "userdata" and object types

      a.p = va_arg(ap, void*);
    }
    args.push_back(std::move(a));
  }
  return args;
}

void PushArgs(lua_State* L, const std::vector<tsArg>& args) {
  for (const tsArg& a : args) {
    if (a.type == "string") {
      if (a.nil)
        lua_pushnil(L);
      else
        tlPushString(L, a.text);
    } else if (a.type == "number") {
      lua_pushnumber(L, a.num);
    } else if (a.type == "boolean") {
      lua_pushboolean(L, a.num != 0);
    } else if (a.type == "userdata") {
      if (a.p)
        lua_pushlightuserdata(L, a.p);
      else
        lua_pushnil(L);
    } else {
      tlPushUserType(L, a.p, a.type.c_str());
    }
  }
}

int PrintCapture(lua_State* L) {
  int n = lua_gettop(L);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  for (int i = 1; i <= n; ++i) {
    if (i > 1) luaL_addchar(&b, '\t');
    luaL_tolstring(L, i, nullptr);
    luaL_addvalue(&b);
  }
  luaL_pushresult(&b);
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  if (s_capture.size() < kMaxCapture) {
    s_capture.append(s, len);
    s_capture.push_back('\n');
  }
  tcLog::LogStr((std::string("LUA print: ") + s).c_str());
  return 0;
}

int Panic(lua_State* L) {
  const char* msg = lua_tostring(L, -1);
  tcLog::LogStr((std::string("Lua panic: ") + (msg ? msg : "?")).c_str());
  return 0;
}

int MessageHandler(lua_State* L) {
  if (!lua_isstring(L, 1)) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
    lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  return 1;
}

// Installed for good in the sandbox state (coroutines inherit it). Outside
// a sandboxed scope Lua code stops at once.
void SandboxHook(lua_State* L, lua_Debug*) {
  const int step = lua_gethookcount(L);
  s_instructions += static_cast<uint64_t>(step);
  if (const teReason stop = StopReason(); stop != eNone) {
    // From now on every instruction stops the script, so a pcall in the
    // script can't swallow the stop and carry on.
    lua_sethook(L, SandboxHook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", ReasonForLua(stop));
  }
  if (step != kHookStep) lua_sethook(L, SandboxHook, LUA_MASKCOUNT, kHookStep);
}

int GetCurrentEntry(lua_State* L) {
  tlPushUserType(L, gCurrentEntry, "tcEntry");
  return 1;
}

int GetCurrentNode(lua_State* L) {
  tlPushUserType(L, gCurrentNode, "tcNode");
  return 1;
}

// Setters get the assigned value as argument 2: an object of the class (or
// of a class derived from it) or nil.
int SetCurrentEntry(lua_State* L) {
  tsLuaError err;
  if (!tlIsUserType(L, 2, "tcEntry", 0, &err)) return tlError(L, "#v", &err);
  gCurrentEntry = static_cast<tcEntry*>(tlToUserType(L, 2));
  return 0;
}

int SetCurrentNode(lua_State* L) {
  tsLuaError err;
  if (!tlIsUserType(L, 2, "tcNode", 0, &err)) return tlError(L, "#v", &err);
  gCurrentNode = static_cast<tcNode*>(tlToUserType(L, 2));
  return 0;
}

// Sandbox environment: reads go to the global table except for the blocked
// names; "_G" is the environment itself; tables found there (class tables,
// modules) are read through read-only views; writes stay in the
// environment unless the name is a bound global variable.
bool IsBlocked(lua_State* L, int k) {
  if (lua_type(L, k) != LUA_TSTRING) return false;
  const char* s = lua_tostring(L, k);
  for (const char* b : kBlocked)
    if (strcmp(s, b) == 0) return true;
  return false;
}

// Upvalues: 1 the restricted helper table, 2 the run's table of views.
int SandboxIndex(lua_State* L) {
  if (IsBlocked(L, 2)) return 0;
  if (lua_type(L, 2) == LUA_TSTRING) {
    const char* k = lua_tostring(L, 2);
    if (strcmp(k, "_G") == 0) {
      lua_pushvalue(L, 1);
      return 1;
    }
    if (strcmp(k, "tolua") == 0) {
      lua_pushvalue(L, lua_upvalueindex(1));
      return 1;
    }
  }
  lua_pushglobaltable(L);
  lua_pushvalue(L, 2);
  if (lua_gettable(L, -2) == LUA_TTABLE) tlToReadOnlyView(L, lua_upvalueindex(2));
  return 1;
}

int SandboxNewIndex(lua_State* L) {
  lua_pushglobaltable(L);
  bool bound = false;
  if (lua_getmetatable(L, -1)) {
    if (lua_getfield(L, -1, ".set") == LUA_TTABLE) {
      lua_pushvalue(L, 2);
      bound = lua_rawget(L, -2) == LUA_TFUNCTION;
      lua_pop(L, 1);
    }
    lua_pop(L, 2);
  }
  if (bound) {
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_settable(L, -3);
  } else {
    lua_settop(L, 3);
    lua_rawset(L, 1);
  }
  return 0;
}

// The standard library tables every script shares; a sandbox reads its own
// copies, so that what a sandboxed script changes in them stays there.
const char* const kLibraryTables[] = {"string", "table", "math", "utf8", "coroutine"};

// getmetatable inside a sandbox: strings and objects have none to show (a
// string's leads to the shared string table, an object's to its class);
// anything else as the standard function (its upvalue) says.
int SandboxGetMetatable(lua_State* L) {
  luaL_checkany(L, 1);
  if (lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TUSERDATA) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushvalue(L, 1);
  lua_call(L, 1, 1);
  return 1;
}

// Fills the environment at env with copies of the library tables and the
// sandbox's getmetatable.
void CopyLibraries(lua_State* L, int env) {
  env = lua_absindex(L, env);
  for (const char* lib : kLibraryTables) {
    if (lua_getglobal(L, lib) != LUA_TTABLE) {
      lua_pop(L, 1);
      continue;
    }
    lua_newtable(L);
    lua_pushnil(L);
    while (lua_next(L, -3)) {
      lua_pushvalue(L, -2);
      lua_insert(L, -2);
      lua_rawset(L, -4);
    }
    lua_setfield(L, env, lib);
    lua_pop(L, 1);
  }
  if (lua_getglobal(L, "getmetatable") == LUA_TFUNCTION) {
    lua_pushcclosure(L, SandboxGetMetatable, 1);
    lua_setfield(L, env, "getmetatable");
  } else {
    lua_pop(L, 1);
  }
}

// Pushes a fresh sandbox environment.
void PushSandbox(lua_State* L) {
  lua_newtable(L);
  CopyLibraries(L, -1);
  lua_newtable(L);
  // A restricted copy of the helper table: no retyping, no ownership
  // changes, no peers set by hand.
  lua_newtable(L);
  if (lua_getglobal(L, "tolua") == LUA_TTABLE) {
    for (const char* k : {"type", "inherit", "getpeer"}) {
      lua_getfield(L, -1, k);
      lua_setfield(L, -3, k);
    }
  }
  lua_pop(L, 1);
  lua_newtable(L);  // the run's read-only views, one per table
  lua_pushcclosure(L, SandboxIndex, 2);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, SandboxNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pushboolean(L, 0);
  lua_setfield(L, -2, "__metatable");
  lua_setmetatable(L, -2);
}

// The value's text (luaL_tolstring) inside a protected call: a __tostring
// that fails or is stopped gives the error's text instead of ending the
// program.
int ToTextProtected(lua_State* L) {
  luaL_tolstring(L, 1, nullptr);
  return 1;
}

std::wstring ToResultText(lua_State* L, int idx) {
  switch (lua_type(L, idx)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return std::wstring();
    case LUA_TBOOLEAN:
      return lua_toboolean(L, idx) ? L"true" : L"false";
    case LUA_TSTRING: {
      size_t n = 0;
      const char* s = lua_tolstring(L, idx, &n);
      std::wstring out;
      tFromUTF8Append(out, s, n);
      return out;
    }
    default: {
      idx = lua_absindex(L, idx);
      lua_pushcfunction(L, ToTextProtected);
      lua_pushvalue(L, idx);
      const bool ok = lua_pcall(L, 1, 1, 0) == LUA_OK;
      size_t n = 0;
      const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
      std::wstring out;
      if (s) tFromUTF8Append(out, s, n);
      lua_pop(L, 1);
      return ok ? out : loc::TrFill("SCRIPT_VALUE_NOT_SHOWN", {out});
    }
  }
}

// The error a load or call that ended with status left on the stack. Lua's
// own text of an allocation it could not make is its English; the user
// reads the catalogue's.
std::wstring PopError(lua_State* L, int status) {
  std::wstring msg = ToResultText(L, -1);
  lua_pop(L, 1);
  if (status == LUA_ERRMEM) return ReasonText(eNoMemory);
  return msg.empty() ? loc::Tr("SCRIPT_ERROR") : msg;
}

lua_State* NewState(bool sandbox) {
  lua_State* L = sandbox ? lua_newstate(SandboxAlloc, &s_alloc) : luaL_newstate();
  if (!L) return nullptr;
  lua_atpanic(L, Panic);
  luaL_openlibs(L);
  if (sandbox) {
    // What a document script can't see isn't there at all.
    for (const char* name : kBlocked) {
      lua_pushnil(L);
      lua_setglobal(L, name);
    }
    lua_getglobal(L, "string");
    tlInstallCheckedPatterns(L, -1, PatternCheck);
    lua_getglobal(L, "table");
    tlInstallCheckedLoops(L, -2, -1, PatternCheck);
    lua_pop(L, 2);
    WrapGlobal(L, "setmetatable", SandboxSetMetatable);
    WrapGlobal(L, "collectgarbage", SandboxCollectGarbage);
    lua_pushboolean(L, 1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kSandboxMark);
  }
  tlOpen(L);
  lua_pushcfunction(L, PrintCapture);
  lua_setglobal(L, "print");
  // The node classes exist from the start so that the current entry and
  // node reach scripts typed; the binding adds their members.
  tlBeginModule(L, nullptr);
  tlBindClass(L, "tcNode", "", nullptr);
  tlBindClass(L, "tcElementNode", "tcNode", nullptr);
  tlBindClass(L, "tcEntry", "tcElementNode", nullptr);
  tlBindVariable(L, "gCurrentEntry", GetCurrentEntry, SetCurrentEntry);
  tlBindVariable(L, "gCurrentNode", GetCurrentNode, SetCurrentNode);
  tlEndModule(L);
  if (s_pfnOpen) s_pfnOpen(L);
  if (sandbox) {
    tlSetPeersPerRun(L);
    lua_sethook(L, SandboxHook, LUA_MASKCOUNT, kHookStep);
    s_alloc.base = s_alloc.used;
  }
  return L;
}

lua_State* SandboxState() {
  if (!s_pSandbox) s_pSandbox = NewState(true);
  return s_pSandbox;
}

// Runs code (UTF-8) as a chunk named chunkName, then its entry function.
int Run(const std::string& code, const std::string& chunkName, std::wstring& result,
        const char* function, const std::vector<tsArg>& args, bool sandbox) {
  result.clear();
  sandbox = sandbox || s_sandboxDepth > 0;  // nothing escapes a sandbox
  // From loading to the last clean-up: whatever runs in the state meanwhile
  // (the collector's steps included) runs under the limits.
  tcSandboxScope scope(sandbox);
  lua_State* L = sandbox ? SandboxState() : (tLuaInit() ? g_pLua : nullptr);
  if (!L) {
    result = loc::Tr("SCRIPT_ENGINE_NOT_AVAILABLE");
    return 1;
  }
  tcRunScope run;
  int top = lua_gettop(L);
  lua_pushcfunction(L, MessageHandler);
  int msgh = lua_gettop(L);
  if (const int status = luaL_loadbufferx(L, code.data(), code.size(), chunkName.c_str(), "t")) {
    result = PopError(L, status);
    kwLog(L"Script error: %ls", result.c_str());
    lua_settop(L, top);
    return 1;
  }
  int chunk = lua_gettop(L);
  int env = 0;
  if (sandbox) {
    PushSandbox(L);
    env = lua_gettop(L);
    lua_pushvalue(L, env);
    lua_setupvalue(L, chunk, 1);
  }
  // The entry function that exists before the run (another script's, or a
  // bound function) is not this script's.
  const char* fn = function && *function ? function : nullptr;
  if (fn && !sandbox)
    lua_getglobal(L, fn);
  else
    lua_pushnil(L);
  int before = lua_gettop(L);

  int rc = 0;
  lua_pushvalue(L, chunk);
  PushArgs(L, args);
  if (const int status = lua_pcall(L, static_cast<int>(args.size()), 1, msgh)) {
    result = PopError(L, status);
    rc = 1;
  } else {
    int chunkResult = lua_gettop(L);
    if (fn && sandbox) {
      // Only the sandboxed script's own definitions: a global function of
      // the same name would run outside the sandbox.
      lua_pushstring(L, fn);
      lua_rawget(L, env);
    } else if (fn) {
      lua_getglobal(L, fn);
    } else {
      lua_pushnil(L);
    }
    bool own = lua_isfunction(L, -1) && !lua_rawequal(L, -1, before);
    if (own) {
      PushArgs(L, args);
      if (const int status = lua_pcall(L, static_cast<int>(args.size()), 1, msgh)) {
        result = PopError(L, status);
        rc = 1;
      } else {
        result = ToResultText(L, -1);
      }
    } else {
      result = ToResultText(L, chunkResult);
    }
  }

  if (rc) kwLog(L"Script error: %ls", result.c_str());
  run.SetFailed(rc != 0);
  if (scope.Outermost()) {
    // What the run set on objects goes with it.
    tlDropPeers(L);
  }
  lua_settop(L, top);
  return rc;
}

int RunMaybeDocument(const std::string& code, const std::string& chunkName, std::wstring& result,
                     const char* function, const std::vector<tsArg>& args) {
  if (s_documentSubject) {
    const tsTrustSubject& subject = *s_documentSubject;
    if (!tcLuaTrust::IsTrusted(subject)) {
      result = loc::Tr("SCRIPT_NOT_RUN_UNTRUSTED");
      kwLog(L"Script of untrusted document %ls not run", subject.source.c_str());
      return 2;
    }
    return Run(code, chunkName, result, function, args, true);
  }
  return Run(code, chunkName, result, function, args, false);
}

std::string ChunkName(const char* function) {
  return std::string("=") + (function && *function ? function : "script");
}

}  // namespace

bool tLuaInit() {
  if (g_pLua) return true;
  g_pLua = NewState(false);
  return g_pLua != nullptr;
}

void tLuaDone() {
  CloseSandbox();
  if (g_pLua) lua_close(g_pLua);
  g_pLua = nullptr;
  s_capture.clear();
}

void tLuaSetStateOpener(tPROC_LUASTATEOPEN open) {
  s_pfnOpen = open;
  // The document scripts' state is opened again, with what open registers.
  if (s_sandboxDepth == 0) CloseSandbox();
}

int tcLua::GetStackSize() {
  return (g_pLua ? lua_gettop(g_pLua) : 0) + (s_pSandbox ? lua_gettop(s_pSandbox) : 0);
}

void tcLua::CollectGarbage() {
  // The document scripts' state is left to its own collector, which steps
  // only while document scripts run.
  if (g_pLua) lua_gc(g_pLua, LUA_GCCOLLECT);
}

std::wstring tcLua::GetCapturedOutput() { return tFromUTF8(s_capture); }
void tcLua::ClearCapturedOutput() { s_capture.clear(); }
void tcLua::SetInstructionLimit(uint64_t n) { s_instructionLimit = n; }
uint64_t tcLua::GetInstructionLimit() { return s_instructionLimit; }
void tcLua::SetTimeLimit(uint32_t milliseconds) { s_timeLimitMs = milliseconds; }
uint32_t tcLua::GetTimeLimit() { return s_timeLimitMs; }
void tcLua::SetMemoryLimit(size_t bytes) { s_alloc.limit = bytes; }
size_t tcLua::GetMemoryLimit() { return s_alloc.limit; }

int tLuaExecuteScriptFromString(const std::wstring& script, std::wstring& result,
                                const char* function, int nArgs, ...) {
  va_list ap;
  va_start(ap, nArgs);
  std::vector<tsArg> args = ReadArgs(nArgs, ap);
  va_end(ap);
  return RunMaybeDocument(tToUTF8(script), ChunkName(function), result, function, args);
}

int tLuaExecuteScriptFromFile(const std::wstring& path, std::wstring& result,
                              const char* function, int nArgs, ...) {
  va_list ap;
  va_start(ap, nArgs);
  std::vector<tsArg> args = ReadArgs(nArgs, ap);
  va_end(ap);
  std::string code;
  // A folder opens and reads as nothing: an empty script that would "run".
  std::wstring why;
  FILE* f = tFileOpensForReading(path, why) ? fopen(tToUTF8(path).c_str(), "rb") : nullptr;
  if (!f) {
    result = loc::TrFill("SCRIPT_FILE_NOT_OPENED", {path, why.empty() ? tFromUTF8(strerror(errno)) : why});
    return 1;
  }
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) code.append(buf, n);
  const bool readWhole = !ferror(f);
  fclose(f);
  if (!readWhole) {
    result = loc::TrFill("SCRIPT_FILE_NOT_READ", {path});
    return 1;
  }
  // A leading "#!" line is skipped, as the stand-alone interpreter does.
  if (code.compare(0, 1, "#") == 0) code.replace(0, code.find('\n'), "--");
  std::string name = tToUTF8(path);
  size_t slash = name.rfind('/');
  const std::string shortName = slash == std::string::npos ? name : name.substr(slash + 1);
  const int failed = RunMaybeDocument(code, "@" + shortName, result, function, args);
  // Errors of the script's lines name it already; the loader's own (a
  // compiled chunk refused) do not.
  if (failed && result.find(tFromUTF8(shortName)) == std::wstring::npos) result = path + L": " + result;
  return failed;
}

int tLuaExecuteDocumentScript(const tsTrustSubject& subject, const std::wstring& script,
                              std::wstring& result, const char* function, int nArgs, ...) {
  va_list ap;
  va_start(ap, nArgs);
  std::vector<tsArg> args = ReadArgs(nArgs, ap);
  va_end(ap);
  tcLuaDocumentScriptScope scope(subject);
  return RunMaybeDocument(tToUTF8(script), ChunkName(function), result, function, args);
}

int tLuaCallFunction(const char* function, std::wstring& result, int nArgs, ...) {
  va_list ap;
  va_start(ap, nArgs);
  std::vector<tsArg> args = ReadArgs(nArgs, ap);
  va_end(ap);
  result.clear();
  if (!function || !*function || !tLuaInit()) {
    result = loc::Tr("SCRIPT_NO_FUNCTION");
    return 1;
  }
  lua_State* L = g_pLua;
  tcRunScope run;
  int top = lua_gettop(L);
  lua_pushcfunction(L, MessageHandler);
  int msgh = lua_gettop(L);
  int rc = 0;
  if (lua_getglobal(L, function) != LUA_TFUNCTION) {
    result = loc::TrFill("SCRIPT_FUNCTION_NOT_FOUND", {tFromUTF8(function)});
    rc = 1;
  } else {
    PushArgs(L, args);
    if (const int status = lua_pcall(L, static_cast<int>(args.size()), 1, msgh)) {
      result = PopError(L, status);
      rc = 1;
    } else {
      result = ToResultText(L, -1);
    }
  }
  run.SetFailed(rc != 0);
  lua_settop(L, top);
  return rc;
}

std::wstring tLuaChargeNativeWork(lua_State* L, uint64_t units, size_t bytes) {
  if (!tLuaIsSandboxed(L)) return {};
  if (const teReason stop = StopReason(); stop != eNone) return ReasonText(stop);
  if (!s_alloc.Fits(bytes)) return ReasonText(eNoMemory);
  if (units > s_instructionLimit - std::min(s_instructions, s_instructionLimit)) return ReasonText(eInstructionLimit);
  s_instructions += units;
  return {};
}

bool tLuaMustStop(lua_State* L) { return tLuaIsSandboxed(L) && StopReason() != eNone; }

std::wstring tLuaNativeStopReason(lua_State* L) { return tLuaIsSandboxed(L) ? ReasonText(StopReason()) : std::wstring(); }

std::wstring tLuaHoldMemory(lua_State* L, size_t bytes) {
  if (!tLuaIsSandboxed(L)) return {};
  if (!s_alloc.Fits(bytes)) return ReasonText(eNoMemory);
  s_alloc.held += bytes;
  return {};
}

bool tLuaIsSandboxed() { return s_sandboxDepth > 0; }

bool tLuaIsSandboxed(lua_State* L) { return IsSandboxState(L) || s_sandboxDepth > 0; }

void tLuaSetRunHooks(tPROC_LUARUNBEGIN begin, tPROC_LUARUNEND end) {
  s_pfnRunBegin = begin;
  s_pfnRunEnd = end;
}

tcLuaDocumentScriptScope::tcLuaDocumentScriptScope(const tsTrustSubject& subject) : m_previous(s_documentSubject) {
  s_documentSubject = &subject;
}

tcLuaDocumentScriptScope::~tcLuaDocumentScriptScope() { s_documentSubject = m_previous; }

void tLuaLog(const wchar_t* text) { kwLog(L"LUA: %ls", text ? text : L""); }
