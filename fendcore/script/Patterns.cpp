/*
 * A backtracking matcher for Lua string patterns, and the find, match, gmatch and gsub functions
 * built on it. A function fills a tsMatch with Prepare, calls Reset before each attempt, and runs
 * Match from one start position after another; the result is the end of the match in the subject,
 * or null. Match counts depth and steps around DoMatch, which walks the pattern and comes back to
 * Match through the capture and repetition helpers wherever it may have to backtrack. Captures
 * stay in the tsMatch until they are pushed as Lua values. Script errors, the check's stop
 * included, leave through luaL_error and do not return.
 */
#include "fendcore/script/Patterns.h"

#include <lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstring>

namespace {

const int kMaxCaptures = 32;
const int kMaxDepth = 200;  // nested calls of Match
// Both marks are negative, so they can't be mistaken for the length of a closed capture, which is
// zero or more.
const ptrdiff_t kUnfinished = -1;
const ptrdiff_t kPosition = -2;
const char kEsc = '%';
const char kSpecials[] = "^$*+?.([%-";
const unsigned kCheckEvery = 4096;  // steps between two checks

// Goes through unsigned char because the ctype functions take 0 to 255 and a plain char may be
// negative; byte 0xE9 gives 233, not -23. Ranges in sets compare in the same order.
inline int ByteValue(char c) { return static_cast<unsigned char>(c); }

// The state of one search. Its pointers lead into strings owned by Lua, so subject and pattern
// must stay on the stack or in upvalues as long as it is used.
struct tsMatch {
  const char* srcInit;
  const char* srcEnd;
  const char* patEnd;
  lua_State* L;
  tlPatternCheck check;
  // Counted since the last check. Reset leaves it alone, so many short attempts at successive
  // start positions add up to a check too.
  unsigned steps;
  int depth;  // calls of Match still allowed
  int level;  // captures, finished or not
  struct {
    const char* init;
    // A length in bytes, or kUnfinished while the capture is open, or kPosition for "()".
    ptrdiff_t len;
  } capture[kMaxCaptures];
};

// Leaves level and depth unset: Reset must run before the first Match.
void Prepare(tsMatch* ms, lua_State* L, tlPatternCheck check, const char* s, size_t ls, const char* p,
             size_t lp) {
  ms->L = L;
  ms->check = check;
  ms->steps = 0;
  ms->srcInit = s;
  ms->srcEnd = s + ls;
  ms->patEnd = p + lp;
}

// Needed before each attempt: a successful match leaves its captures behind, and an error that
// unwinds out of Match leaves depth lowered in a gmatch state, which lives on.
void Reset(tsMatch* ms) {
  ms->level = 0;
  ms->depth = kMaxDepth;
}

// Counts n steps; every kCheckEvery steps the check may stop the call.
void Step(tsMatch* ms, size_t n) {
  // The cap keeps the cast from losing high bits and the sum from overflowing: at most 4095 +
  // 4096. A long scan thus costs one check, however long it was.
  ms->steps += static_cast<unsigned>(n > kCheckEvery ? kCheckEvery : n);
  if (ms->steps < kCheckEvery) return;
  ms->steps = 0;
  const char* stop = ms->check ? ms->check(ms->L) : nullptr;
  // The text goes through "%s" so that a percent sign in it is not read as a format.
  if (stop) luaL_error(ms->L, "%s", stop);
}

// Takes the digit character and gives the index from zero: '3' gives 2 and needs three captures
// begun, the third of them closed. '0' gives -1 and raises the error.
int CheckCapture(tsMatch* ms, int l) {
  l -= '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == kUnfinished)
    return luaL_error(ms->L, "invalid capture index %%%d", l + 1);
  return l;
}

// Searches from the newest capture down, so that ')' closes the innermost open one: in "((a)b)"
// the first ')' closes the second capture, the last ')' the first.
int CaptureToClose(tsMatch* ms) {
  int level = ms->level;
  for (level--; level >= 0; level--)
    if (ms->capture[level].len == kUnfinished) return level;
  return luaL_error(ms->L, "invalid pattern capture");
}

// The end of the single-character class that starts at p.
const char* ClassEnd(tsMatch* ms, const char* p) {
  switch (*p++) {
    case kEsc:
      if (p == ms->patEnd) luaL_error(ms->L, "malformed pattern (ends with '%%')");
      return p + 1;
    case '[':
      if (*p == '^') p++;
      do {  // the first character after '[' or '[^' is never the end
        if (p == ms->patEnd) luaL_error(ms->L, "malformed pattern (missing ']')");
        // An escaped character is stepped over together with its '%', so the ']' in "[%]a]"
        // belongs to the set and the next one ends it.
        if (*(p++) == kEsc && p < ms->patEnd) p++;
      } while (*p != ']');
      return p + 1;
    default:
      return p;
  }
}

// The lower-case letter picks the class and an upper-case one inverts it: for %D and '7', isdigit
// holds and the answer is false. Anything that is no class letter stands for itself, as in "%.".
bool MatchClass(int c, int cl) {
  bool res;
  switch (std::tolower(cl)) {
    case 'a': res = std::isalpha(c) != 0; break;
    case 'c': res = std::iscntrl(c) != 0; break;
    case 'd': res = std::isdigit(c) != 0; break;
    case 'g': res = std::isgraph(c) != 0; break;
    case 'l': res = std::islower(c) != 0; break;
    case 'p': res = std::ispunct(c) != 0; break;
    case 's': res = std::isspace(c) != 0; break;
    case 'u': res = std::isupper(c) != 0; break;
    case 'w': res = std::isalnum(c) != 0; break;
    case 'x': res = std::isxdigit(c) != 0; break;
    default: return cl == c;
  }
  return std::isupper(cl) ? !res : res;
}

// p points at '[', ec at the closing ']'.
bool MatchBracketClass(int c, const char* p, const char* ec) {
  // What a hit returns: false for a set that begins with '^', whose misses then count as matches.
  bool sig = true;
  if (*(p + 1) == '^') {
    sig = false;
    p++;
  }
  while (++p < ec) {
    if (*p == kEsc) {
      p++;
      if (MatchClass(c, ByteValue(*p))) return sig;
    } else if (*(p + 1) == '-' && p + 2 < ec) {
      // Now p is at the upper end and p - 2 at the lower. A '-' just before the closing ']' fails
      // the p + 2 < ec test and is an ordinary character, so "[a-]" holds 'a' and '-'.
      p += 2;
      if (ByteValue(*(p - 2)) <= c && c <= ByteValue(*p)) return sig;
    } else if (ByteValue(*p) == c) {
      return sig;
    }
  }
  return !sig;
}

// The end of the subject matches no class, not even '.', which is also what ends the repetition
// loops.
bool SingleMatch(tsMatch* ms, const char* s, const char* p, const char* ep) {
  if (s >= ms->srcEnd) return false;
  int c = ByteValue(*s);
  switch (*p) {
    case '.': return true;
    case kEsc: return MatchClass(c, ByteValue(*(p + 1)));
    case '[': return MatchBracketClass(c, p, ep - 1);
    default: return ByteValue(*p) == c;
  }
}

const char* Match(tsMatch* ms, const char* s, const char* p);

// Here p is at the two delimiters. For "%b()" on "(a(b)c)d" the count goes 1, 2, 1, 0, and the
// result points at 'd'.
const char* MatchBalance(tsMatch* ms, const char* s, const char* p) {
  if (p >= ms->patEnd - 1) luaL_error(ms->L, "malformed pattern (missing arguments to '%%b')");
  if (s >= ms->srcEnd || *s != *p) return nullptr;
  const char* start = s;
  int b = *p, e = *(p + 1), cont = 1;
  const char* found = nullptr;
  while (++s < ms->srcEnd) {
    // The closing delimiter is tested first, so that with two equal ones, as in "%b||", the second
    // occurrence closes instead of nesting.
    if (*s == e) {
      if (--cont == 0) {
        found = s + 1;
        break;
      }
    } else if (*s == b) {
      cont++;
    }
  }
  // The scan makes no calls of Match, so its length is counted here, for a failed scan as well.
  Step(ms, static_cast<size_t>(s - start));
  return found;
}

// Takes all it can, then gives back one character at a time until the rest of the pattern fits.
// "a*ab" on "aaab" takes three, fails on "b", then succeeds with two.
const char* MaxExpand(tsMatch* ms, const char* s, const char* p, const char* ep) {
  ptrdiff_t i = 0;
  while (SingleMatch(ms, s + i, p, ep)) i++;
  Step(ms, static_cast<size_t>(i));
  while (i >= 0) {  // the most repetitions first
    const char* res = Match(ms, s + i, ep + 1);
    if (res) return res;
    i--;
  }
  return nullptr;
}

// Tries the rest of the pattern before taking another character. The steps need no counting here,
// since each round goes through Match.
const char* MinExpand(tsMatch* ms, const char* s, const char* p, const char* ep) {
  for (;;) {
    const char* res = Match(ms, s, ep + 1);
    if (res) return res;
    if (!SingleMatch(ms, s, p, ep)) return nullptr;
    s++;  // one repetition more
  }
}

const char* StartCapture(tsMatch* ms, const char* s, const char* p, ptrdiff_t what) {
  int level = ms->level;
  if (level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
  // Filled in before the rest is matched, because the rest closes this capture or refers to it.
  ms->capture[level].init = s;
  ms->capture[level].len = what;
  ms->level = level + 1;
  const char* res = Match(ms, s, p);
  if (!res) ms->level--;  // undone
  return res;
}

const char* EndCapture(tsMatch* ms, const char* s, const char* p) {
  int l = CaptureToClose(ms);
  // The length must stand before the rest runs, which may refer back to it with %1. When the rest
  // fails the capture is opened again, so that another way through the pattern can close it
  // elsewhere.
  ms->capture[l].len = s - ms->capture[l].init;
  const char* res = Match(ms, s, p);
  if (!res) ms->capture[l].len = kUnfinished;
  return res;
}

const char* MatchCapture(tsMatch* ms, const char* s, int l) {
  l = CheckCapture(ms, l);
  // A position capture's length of -2 becomes a huge size_t here, so the comparison below fails
  // and a reference to it matches nothing.
  size_t len = static_cast<size_t>(ms->capture[l].len);
  if (static_cast<size_t>(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
  return nullptr;
}

// Items with a single way to go on advance s and p in this loop and use no depth, so a long plain
// pattern stays within kMaxDepth. Captures and repetitions that may need to backtrack call Match
// instead.
const char* DoMatch(tsMatch* ms, const char* s, const char* p) {
  for (;;) {
    if (p == ms->patEnd) return s;
    switch (*p) {
      case '(':
        if (*(p + 1) == ')') return StartCapture(ms, s, p + 2, kPosition);
        return StartCapture(ms, s, p + 1, kUnfinished);
      case ')':
        return EndCapture(ms, s, p + 1);
      case '$':
        // An anchor only as the last character of the pattern; in "a$b" it stands for itself.
        if (p + 1 == ms->patEnd) return s == ms->srcEnd ? s : nullptr;
        break;  // an ordinary character
      case kEsc:
        if (*(p + 1) == 'b') {
          s = MatchBalance(ms, s, p + 2);
          if (!s) return nullptr;
          // Past '%', 'b' and the two delimiters.
          p += 4;
          continue;
        }
        if (*(p + 1) == 'f') {
          p += 2;
          if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
          const char* ep = ClassEnd(ms, p);
          // Both edges of the subject count as a zero byte, so "%f[%a]" matches before the first
          // letter of "ab". The frontier consumes nothing: s stays where it is.
          int previous = s == ms->srcInit ? '\0' : ByteValue(*(s - 1));
          int current = s < ms->srcEnd ? ByteValue(*s) : '\0';
          if (!MatchBracketClass(previous, p, ep - 1) && MatchBracketClass(current, p, ep - 1)) {
            p = ep;
            continue;
          }
          return nullptr;
        }
        if (std::isdigit(ByteValue(*(p + 1)))) {
          s = MatchCapture(ms, s, ByteValue(*(p + 1)));
          if (!s) return nullptr;
          p += 2;
          continue;
        }
        break;  // a class such as %a
      default:
        break;
    }
    // A single-character class, maybe with a repetition.
    const char* ep = ClassEnd(ms, p);
    if (!SingleMatch(ms, s, p, ep)) {
      // ep may be at patEnd. Lua keeps a zero after the last byte of its strings, so the read is
      // valid and finds no repetition mark.
      if (*ep == '*' || *ep == '?' || *ep == '-') {  // may match none
        p = ep + 1;
        continue;
      }
      return nullptr;
    }
    switch (*ep) {
      case '?': {
        // First with the character taken, then, if the rest fails, the loop goes on from the same
        // s without it.
        const char* res = Match(ms, s + 1, ep + 1);
        if (res) return res;
        p = ep + 1;
        continue;
      }
      case '+':
        // One repetition was matched above, so the expansion starts behind it and may add none.
        return MaxExpand(ms, s + 1, p, ep);
      case '*':
        return MaxExpand(ms, s, p, ep);
      case '-':
        return MinExpand(ms, s, p, ep);
      default:
        s++;
        p = ep;
        continue;
    }
  }
}

const char* Match(tsMatch* ms, const char* s, const char* p) {
  // Bounds the use of the C stack: with 200 to start from, the 201st nested call raises the error.
  if (ms->depth-- == 0) luaL_error(ms->L, "pattern too complex");
  Step(ms, 1);
  const char* res = DoMatch(ms, s, p);
  ms->depth++;
  return res;
}

// Pushes capture i (the whole match s..e when there are no captures).
void PushOneCapture(tsMatch* ms, int i, const char* s, const char* e) {
  // Index 0 without captures means the whole match, so "%1" in a replacement works for a pattern
  // that has none.
  if (i >= ms->level) {
    if (i != 0) luaL_error(ms->L, "invalid capture index %%%d", i + 1);
    lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
    return;
  }
  ptrdiff_t l = ms->capture[i].len;
  const char* init = ms->capture[i].init;
  // The pattern ended with a '(' still open, as in "(a".
  if (l == kUnfinished) luaL_error(ms->L, "unfinished capture");
  if (l == kPosition)
    lua_pushinteger(ms->L, static_cast<lua_Integer>(init - ms->srcInit) + 1);
  else
    lua_pushlstring(ms->L, init, static_cast<size_t>(l));
}

// s null: only the captures (find).
int PushCaptures(tsMatch* ms, const char* s, const char* e) {
  int n = (ms->level == 0 && s) ? 1 : ms->level;
  // Up to 32 captures may be more than the stack slots Lua guarantees a C function.
  luaL_checkstack(ms->L, n, "too many captures");
  for (int i = 0; i < n; i++) PushOneCapture(ms, i, s, e);
  return n;
}

// strpbrk stops at a zero byte, so the search goes on behind each one: for "a\0b" upto goes 0, 2,
// 4 and ends past the length 3.
bool NoSpecials(const char* p, size_t l) {
  size_t upto = 0;
  do {  // the pattern may hold zeros
    if (std::strpbrk(p + upto, kSpecials)) return false;
    upto += std::strlen(p + upto) + 1;
  } while (upto <= l);
  return true;
}

// A start position as Lua 5.4 reads it: negative counts from the end.
size_t StartPosition(lua_Integer pos, size_t len) {
  // Positions count from 1 and a large one is not cut here; the callers compare it with the
  // length. With length 5, -2 gives 4 (the unsigned sum wraps around to it) and -9 gives 1.
  if (pos > 0) return static_cast<size_t>(pos);
  if (pos == 0) return 1;
  if (pos < -static_cast<lua_Integer>(len)) return 1;
  return len + static_cast<size_t>(pos) + 1;
}

// The check travels as a light userdata upvalue that tlInstallCheckedPatterns put into the
// closure.
tlPatternCheck CheckOf(lua_State* L, int upvalue) {
  return reinterpret_cast<tlPatternCheck>(lua_touserdata(L, lua_upvalueindex(upvalue)));
}

int FindAux(lua_State* L, bool find) {
  size_t ls, lp;
  const char* s = luaL_checklstring(L, 1, &ls);
  const char* p = luaL_checklstring(L, 2, &lp);
  size_t init = StartPosition(luaL_optinteger(L, 3, 1), ls) - 1;
  // A start just behind the last character is still valid, since an empty pattern matches there.
  if (init > ls) {
    luaL_pushfail(L);
    return 1;
  }
  if (find && (lua_toboolean(L, 4) || NoSpecials(p, lp))) {
    // A plain search in linear time.
    const void* at = lp == 0 ? s + init : memmem(s + init, ls - init, p, lp);
    if (at) {
      const char* s2 = static_cast<const char*>(at);
      // First and last position, both from 1: "ll" in "hello" is at offset 2 and gives 3 and 4. An
      // empty pattern gives an end one below its start.
      lua_pushinteger(L, static_cast<lua_Integer>(s2 - s) + 1);
      lua_pushinteger(L, static_cast<lua_Integer>(s2 - s + lp));
      return 2;
    }
  } else {
    tsMatch ms;
    const char* s1 = s + init;
    bool anchor = *p == '^';
    if (anchor) {
      p++;
      lp--;
    }
    Prepare(&ms, L, CheckOf(L, 1), s, ls, p, lp);
    // The position at srcEnd is tried as well, so a pattern that can match nothing succeeds there.
    // An anchored pattern gets one attempt.
    do {
      Reset(&ms);
      const char* res = Match(&ms, s1, p);
      if (res) {
        if (find) {
          lua_pushinteger(L, static_cast<lua_Integer>(s1 - s) + 1);
          lua_pushinteger(L, static_cast<lua_Integer>(res - s));
          return PushCaptures(&ms, nullptr, nullptr) + 2;
        }
        return PushCaptures(&ms, s1, res);
      }
    } while (s1++ < ms.srcEnd && !anchor);
  }
  luaL_pushfail(L);
  return 1;
}

int Find(lua_State* L) { return FindAux(L, true); }
int MatchFn(lua_State* L) { return FindAux(L, false); }

// Plain data inside a Lua userdata, so the collector can free it without a finalizer. It carries
// the search from one iterator call to the next.
struct tsGmatch {
  const char* src;
  const char* p;
  const char* lastMatch;
  tsMatch ms;
};

int GmatchNext(lua_State* L) {
  tsGmatch* gm = static_cast<tsGmatch*>(lua_touserdata(L, lua_upvalueindex(3)));
  // The iterator may be called from another coroutine than the one that made it; results and
  // errors belong on the caller's stack.
  gm->ms.L = L;
  for (const char* src = gm->src; src <= gm->ms.srcEnd; src++) {
    Reset(&gm->ms);
    const char* e = Match(&gm->ms, src, gm->p);
    // For "%a*" on "ab" the first call gives "ab"; the second finds the empty match at the same
    // end, skips it and finishes.
    if (e && e != gm->lastMatch) {  // an empty match right after the last one does not count
      gm->src = gm->lastMatch = e;
      return PushCaptures(&gm->ms, src, e);
    }
  }
  return 0;
}

int Gmatch(lua_State* L) {
  size_t ls, lp;
  const char* s = luaL_checklstring(L, 1, &ls);
  const char* p = luaL_checklstring(L, 2, &lp);
  size_t init = StartPosition(luaL_optinteger(L, 3, 1), ls) - 1;
  if (init > ls) init = ls + 1;  // matches nothing
  tlPatternCheck check = CheckOf(L, 1);
  lua_settop(L, 2);  // subject and pattern stay alive as upvalues
  tsGmatch* gm = static_cast<tsGmatch*>(lua_newuserdatauv(L, sizeof(tsGmatch), 0));
  Prepare(&gm->ms, L, check, s, ls, p, lp);
  gm->src = s + init;
  gm->p = p;
  gm->lastMatch = nullptr;
  // The upvalues are, in order, subject, pattern, state and check; GmatchNext fetches the state as
  // number 3.
  lua_pushvalue(L, lua_upvalueindex(1));
  lua_pushcclosure(L, GmatchNext, 4);
  return 1;
}

void AddReplacementString(tsMatch* ms, luaL_Buffer* b, const char* s, const char* e) {
  lua_State* L = ms->L;
  size_t l;
  const char* news = lua_tolstring(L, 3, &l);
  const char* p;
  while ((p = static_cast<const char*>(std::memchr(news, kEsc, l))) != nullptr) {
    luaL_addlstring(b, news, static_cast<size_t>(p - news));
    // For a '%' at the very end this is the terminating zero, which falls through to the error
    // below.
    p++;  // the character after '%'
    if (*p == kEsc) {
      luaL_addchar(b, *p);
    } else if (*p == '0') {
      luaL_addlstring(b, s, static_cast<size_t>(e - s));
    } else if (std::isdigit(ByteValue(*p))) {
      PushOneCapture(ms, *p - '1', s, e);
      // Leaves one string on top in place of the capture, which is what luaL_addvalue takes and
      // removes.
      luaL_tolstring(L, -1, nullptr);  // a position capture is a number
      lua_remove(L, -2);
      luaL_addvalue(b);
    } else {
      luaL_error(L, "invalid use of '%c' in replacement string", kEsc);
    }
    // Drops the text up to and including the character after '%': for "%1x" the length goes from 3
    // to 1 and "x" remains.
    l -= static_cast<size_t>(p + 1 - news);
    news = p + 1;
  }
  luaL_addlstring(b, news, l);
}

// Adds the replacement of s..e; false when the match stays as it was.
bool AddValue(tsMatch* ms, luaL_Buffer* b, const char* s, const char* e, int tr) {
  lua_State* L = ms->L;
  switch (tr) {
    case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      int n = PushCaptures(ms, s, e);
      lua_call(L, n, 1);
      break;
    }
    case LUA_TTABLE:
      // The key is the first capture, or the whole match when the pattern has no captures.
      PushOneCapture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
    default:
      AddReplacementString(ms, b, s, e);
      return true;
  }
  if (!lua_toboolean(L, -1)) {  // nil or false: the original text
    // Popped before the buffer is used again: a luaL_Buffer may keep its storage on the stack and
    // expects the top where it left it.
    lua_pop(L, 1);
    luaL_addlstring(b, s, static_cast<size_t>(e - s));
    return false;
  }
  if (!lua_isstring(L, -1)) luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  luaL_addvalue(b);
  return true;
}

int Gsub(lua_State* L) {
  size_t srcl, lp;
  const char* src = luaL_checklstring(L, 1, &srcl);
  const char* p = luaL_checklstring(L, 2, &lp);
  const char* lastMatch = nullptr;
  int tr = lua_type(L, 3);
  // The most matches there can be, one before each character and one at the end: an empty pattern
  // on "abc" matches 4 times.
  lua_Integer maxS = luaL_optinteger(L, 4, static_cast<lua_Integer>(srcl) + 1);
  bool anchor = *p == '^';
  lua_Integer n = 0;
  bool changed = false;
  luaL_argexpected(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                   "string/function/table");
  tsMatch ms;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  if (anchor) {
    p++;
    lp--;
  }
  Prepare(&ms, L, CheckOf(L, 1), src, srcl, p, lp);
  while (n < maxS) {
    Reset(&ms);
    const char* e = Match(&ms, src, p);
    if (e && e != lastMatch) {
      n++;
      // AddValue stands left of the || so that it runs for each match, also once changed is true.
      changed = AddValue(&ms, &b, src, e, tr) || changed;
      src = lastMatch = e;
    } else if (src < ms.srcEnd) {
      // No new match here: one character is copied and the next position tried. At the end of the
      // subject the loop stops instead.
      luaL_addchar(&b, *src++);
    } else {
      break;
    }
    if (anchor) break;
  }
  // When each replacement kept its text, or nothing matched, the buffer is dropped and the
  // original string returned; n still counts the matches.
  if (!changed) {
    lua_pushvalue(L, 1);  // the subject itself
  } else {
    luaL_addlstring(&b, src, static_cast<size_t>(ms.srcEnd - src));
    luaL_pushresult(&b);
  }
  lua_pushinteger(L, n);
  return 2;
}

}  // namespace

void tlInstallCheckedPatterns(lua_State* L, int tableIndex, tlPatternCheck check) {
  // Made absolute because the pushes below would shift what a negative index refers to.
  tableIndex = lua_absindex(L, tableIndex);
  const struct {
    const char* name;
    lua_CFunction fn;
  } kFunctions[] = {{"find", Find}, {"match", MatchFn}, {"gmatch", Gmatch}, {"gsub", Gsub}};
  for (const auto& f : kFunctions) {
    lua_pushlightuserdata(L, reinterpret_cast<void*>(check));
    lua_pushcclosure(L, f.fn, 1);
    lua_setfield(L, tableIndex, f.name);
  }
}
