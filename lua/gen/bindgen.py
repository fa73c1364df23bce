#!/usr/bin/env python3
"""Writes the script binding's wrappers and registration from the
declaration files.

  bindgen.py [--entry=NAME] MANIFEST OUT.cpp DECL...

--entry names the registration function (tlRegisterDeclared by default), so
that a second library can register its own classes and functions.

The manifest lists, in registration order, the class tables (script name |
type name | C++ type | base | collector | names | fields) and the points
where groups of globals are registered (@constants G, @functions G,
@call F, @types a, b, ...). A declaration file names its includes and then,
per class (or "functions G" for global functions), one row per bound name:

  Name[ const][ static] | arguments | results | call | flags

Arguments: integer, unsigned, integer64, real, real32, boolean, text, bytes,
userdata, a class (tcNode, const tcNode; "T : CPP" for a declared type
whose C++ type is spelt otherwise), or "ref T" for an object that must not
be nil; "kind=default" makes one optional. Results: none, the same
kinds, "new T" for a copy the script owns, "own T" for an object the
call made for the script (its value frees it unless a call of the program
takes it over, once: tlMayAdopt), "+kind(n)" for the final value
of argument n. The call is a C++ expression over self and a1..an; "custom"
rows name a hand-written lua_CFunction instead. Flags: modify (asks for the
entry first and keeps up its headword and list rows after), modify=n (the
same for the entry of argument n, a node the call changes), native (refused in document scripts), adopt=n (the member
keeps argument n), child=n (argument n, 0 for self, goes under another
node: a document's root is refused, the tree must have a place for its
kind and type there, tlRequireChildPlace, and the field rights of the user
at work must let it go there, tlRequireNodeMayGo; the other node is self,
or argument 1 for child=0 and in a function), samedoc=d:n (the node of argument n, 0 for self,
or each node of a node list there, must be one of the document of
argument d, 0 for self, io for the document of self, an IO, or of none:
tlRequireSameDocument), structure=n (argument n, a document, or 0 for
self, is one whose structure the call changes: the user at work must have
the right to edit the structure and styles, tlRequireStructureRight),
field=n (argument n, an attribute or
its ID, names the field the call changes: the user at work must have the
right to edit it, tlRequireFieldRight), fieldat=n (the same for the
attribute at index argument n), shown=n (argument n, an attribute or its
ID, names the field the call reads: for a field the user at work may not
see the call gives the neutral value of its result, an empty text, 0 or
false, tlFieldShown), shownat=n (the same for the attribute at index
argument n), complete (the class's names are all here).
Rows of one name are overloads, in the order they are tried.
A call whose name says it stores (STORING: Set..., Add..., Insert...,
Append..., Create..., Ensure..., New..., Parse...), and every text field's
assignment, counts the texts it is handed against a document script's
memory limit before it runs (tlHoldTexts: the program keeps them outside
the script's state): four bytes a character, a parse what its nodes take.
Fields: "field NAME[ readonly] | kind | lvalue" or "field NAME | kind | get
expression | set statement over v"; "field NAME structure | ..." (a part of
a document's style set) takes the right to edit the structure and styles
before its assignment (tlRequireStructureRight on the object); kinds flag, int, id, real32, text,
bytes, a class (a pointer member), "member T" (a record or list held in
the object: reads give the member itself, assignments copy; "member T : CPP"
for a declared type without a class table), "value T" (a list held in the
object: each read gives the script its own copy, so the list's methods
never change the object's; assignments copy into it) or "copy T"
(read-only: each read gives the script a new T made from the expression).
Constants: a "constants G" group lists NAME (the core's constant of that
name) or NAME = CORE_NAME (the core's constant of another name); numbers are
refused, so a script's constant always has the core's value.
Constructors: "ctor | arguments | expression"; "delete" binds delete;
"@register EXPR" runs a registration call inside the class module.
"""
import re
import sys

SIMPLE = {
    'integer': ('int', 'tlIsNumber', 'tlToInt'),
    'unsigned': ('uint32_t', 'tlIsNumber', 'tlToUnsigned'),
    'integer64': ('int64_t', 'tlIsNumber', 'tlToInt64'),
    'real': ('double', 'tlIsNumber', 'tlToNumber'),
    'real32': ('float', 'tlIsNumber', 'tlToReal32'),
    'boolean': ('bool', 'tlIsBoolean', 'tlToBoolean'),
    'text': ('std::wstring', 'tlIsString', 'tlToWString'),
    'bytes': ('std::string', 'tlIsString', 'tlToBytes'),
    'userdata': ('void*', 'tlIsUserData', 'tlToUserType'),
}


# Calls that keep the texts they are handed, by their names; bytes the
# program takes for each character (a parse makes nodes of it).
STORING = re.compile(r'^(Set|Add|Insert|Append|Create|Ensure|New|Parse)')
HELD_PER_CHAR = {'Parse': 32}


def held_per_char(name):
    m = STORING.match(name)
    if not m:
        return 0
    return HELD_PER_CHAR.get(m.group(1), 4)


def fail(msg):
    sys.stderr.write('bindgen: %s\n' % msg)
    sys.exit(1)


def split_top(text, sep=','):
    out, cur, quote = [], '', False
    for ch in text:
        if ch == '"':
            quote = not quote
        if ch == sep and not quote:
            out.append(cur.strip())
            cur = ''
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


class Manifest:
    def __init__(self, path):
        self.order = []  # ('class', name) | ('constants', g) | ('functions', g) | ('call', f) | ('types', [..])
        self.classes = {}
        for ln, line in enumerate(open(path, encoding='utf-8'), 1):
            line = line.split('#', 1)[0].strip()
            if not line:
                continue
            if line.startswith('@'):
                word, _, rest = line[1:].partition(' ')
                rest = rest.strip()
                if word == 'types':
                    self.order.append(('types', [t.strip() for t in rest.split(',') if t.strip()]))
                else:
                    self.order.append((word, rest))
                continue
            cols = [c.strip() for c in line.split('|')]
            if len(cols) != 7:
                fail('%s:%d: seven columns expected' % (path, ln))
            name, tname, cpp, base, coll, names, fields = cols
            self.classes[name] = dict(type=name if tname == 'same' else tname, cpp=name if cpp == 'same' else cpp,
                                      base='' if base == '-' else base, collector=coll,
                                      names=int(names), fields=int(fields))
            self.order.append(('class', name))

    def type_of(self, cls):
        if cls in self.classes:
            c = self.classes[cls]
            return c['type'], cls if c['cpp'] == '-' else c['cpp']
        return cls, cls  # a declared type without a class table


class Row:
    pass


def parse_decls(paths):
    includes, blocks = [], {}
    for path in paths:
        cur = None
        for ln, raw in enumerate(open(path, encoding='utf-8'), 1):
            line = raw.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            s = line.strip()
            if s.startswith('include '):
                includes.append(s[8:].strip())
                continue
            if s.startswith('class ') or s.startswith('functions ') or s.startswith('constants '):
                kind, name = s.split(None, 1)
                cur = blocks.setdefault((kind, name.strip()), dict(rows=[], complete=False, kind=kind,
                                                                   where='%s:%d' % (path, ln)))
                continue
            if cur is None:
                fail('%s:%d: row outside a class' % (path, ln))
            if s == 'complete':
                cur['complete'] = True
                continue
            if s.startswith('@register '):
                r = Row()
                r.kind = 'register'
                r.call = s[10:].strip()
                cur['rows'].append(r)
                continue
            if cur['kind'] == 'constants':
                # NAME binds the core's constant of that name; NAME = EXPR
                # the core's value EXPR names. A bare number is refused: the
                # script's value must be the core's, not a copy of it.
                name, eq, value = s.partition('=')
                r = Row()
                r.kind = 'constant'
                r.name = name.strip()
                r.call = value.strip() if eq else r.name
                if not re.match(r'^[A-Za-z_]\w*$', r.name) or not r.call:
                    fail('%s:%d: constant row NAME or NAME = CORE_NAME expected' % (path, ln))
                if re.match(r'^[-+]?(0x[0-9A-Fa-f]+|\d+)$', r.call):
                    fail('%s:%d: constant %s: name the core\'s constant instead of the number %s'
                         % (path, ln, r.name, r.call))
                cur['rows'].append(r)
                continue
            cols = [c.strip() for c in s.split('|')]
            r = Row()
            r.where = '%s:%d' % (path, ln)
            if s.startswith('field '):
                head = cols[0].split()
                r.kind = 'field'
                r.name = head[1]
                r.readonly = 'readonly' in head[2:]
                r.structure = 'structure' in head[2:]
                if len(cols) < 3:
                    fail('%s: field: three columns expected' % r.where)
                r.fkind = cols[1]
                r.get = cols[2]
                r.set = cols[3] if len(cols) > 3 else None
                cur['rows'].append(r)
                continue
            head = cols[0].split()
            r.name = head[0]
            r.const = 'const' in head[1:]
            r.static = 'static' in head[1:]
            r.flags = cols[4].split() if len(cols) > 4 else []
            if r.name == 'ctor':
                r.kind = 'ctor'
                r.args = split_top(cols[1]) if len(cols) > 1 else []
                r.call = cols[2] if len(cols) > 2 else ''
                r.results = []
            elif r.name == 'delete':
                r.kind = 'delete'
                r.args, r.results, r.call = [], [], ''
            else:
                r.kind = 'method'
                if len(cols) < 4:
                    fail('%s: four columns expected' % r.where)
                r.args = split_top(cols[1])
                r.results = [x for x in split_top(cols[2]) if x != 'none']
                r.call = cols[3]
            cur['rows'].append(r)
    return includes, blocks


class Gen:
    def __init__(self, manifest):
        self.m = manifest
        self.out = []
        self.n = 0

    def obj_type(self, spec):
        """(type name for checks, C++ pointer type, is ref) of an object kind."""
        const = spec.startswith('const ')
        if const:
            spec = spec[6:].strip()
        ref = spec.startswith('ref ')
        if ref:
            spec = spec[4:].strip()
        if ' : ' in spec:  # a declared type without a class table, with its C++ type
            tname, _, cpp = spec.partition(' : ')
            tname, cpp = tname.strip(), cpp.strip()
            return ('const ' if const else '') + tname, ('const ' if const else '') + cpp + '*', ref
        tname, cpp = self.m.type_of(spec)
        return ('const ' if const else '') + tname, ('const ' if const else '') + cpp + '*', ref

    def wrapper(self, cls, r, fname, luaname, owned=False, method_self=True):
        """Emits one wrapper; returns its function name."""
        self.n += 1
        fn = 'w%d_%s' % (self.n, re.sub(r'\W', '_', luaname))
        o = self.out
        o.append('int %s(lua_State* L) {' % fn)
        o.append('  tsLuaError err;')
        checks, convs, refchecks, objs = [], [], [], []
        pos = 1
        errname = "#f%s" % fname
        if cls is not None:
            tname, cpp = self.m.type_of(cls)
            if r.static:
                # T:F(...) and T.F(...) both: without the class table in
                # front, a nil takes its place (an overload tried next sees
                # the nil and adds none).
                o.append('  if (!lua_isnil(L, 1) && !tlIsUserTable(L, 1, "%s", 0, nullptr)) {' % tname)
                o.append('    lua_pushnil(L);')
                o.append('    lua_insert(L, 1);')
                o.append('  }')
                checks.append('(lua_isnil(L, 1) || tlIsUserTable(L, 1, "%s", 0, &err))' % tname)
            elif r.kind == 'ctor':
                checks.append('tlIsUserTable(L, 1, "%s", 0, &err)' % tname)
            else:
                checks.append('tlIsUserType(L, 1, "%s%s", 0, &err)' % ('const ' if r.const else '', tname))
            pos = 2
        for i, a in enumerate(r.args, 1):
            kind, _, default = a.partition('=')
            kind, default = kind.strip(), default.strip()
            p = pos + i - 1
            hasdef = 1 if default else 0
            if kind in SIMPLE:
                ctype, check, conv = SIMPLE[kind]
                checks.append('%s(L, %d, %d, &err)' % (check, p, hasdef))
                if kind == 'text':
                    d = 'L' + default if default.startswith('"') else 'std::wstring()'
                    convs.append('[[maybe_unused]] std::wstring a%d = tlToWString(L, %d, %s);' % (i, p, d))
                elif kind == 'bytes':
                    d = default if default.startswith('"') else '""'
                    convs.append('std::string a%d = tlToBytes(L, %d, %s);' % (i, p, d))
                elif kind == 'userdata':
                    objs.append('[[maybe_unused]] void* a%d = tlToUserType(L, %d);' % (i, p))
                else:
                    d = default if default and default != 'nil' else ('false' if kind == 'boolean' else '0')
                    objs.append('[[maybe_unused]] %s a%d = %s(L, %d, %s);' % (ctype, i, conv, p, d))
            else:
                tname, cptr, ref = self.obj_type(kind)
                checks.append('tlIsUserType(L, %d, "%s", %d, &err)' % (p, tname, hasdef))
                objs.append('[[maybe_unused]] %s a%d = static_cast<%s>(tlToUserType(L, %d));' % (cptr, i, cptr, p))
                if ref:
                    refchecks.append('if (!a%d) { err.index = %d; err.type = "%s"; return tlError(L, "%s", &err); }'
                                     % (i, p, tname, errname))
        checks.append('tlIsNoObj(L, %d, &err)' % (pos + len(r.args)))
        o.append('  if (!(%s))' % ' &&\n        '.join(checks))
        o.append('    return tlFallThrough(L, "%s", &err);' % errname)
        selfexpr = None
        if cls is not None and r.kind == 'method' and not r.static:
            tname, cpp = self.m.type_of(cls)
            c = 'const ' if r.const else ''
            o.append('  %s%s* self = static_cast<%s%s*>(tlToUserType(L, 1));' % (c, cpp, c, cpp))
            o.append('  if (!self) return tlRaiseInvalidSelf(L, "%s");' % fname)
            selfexpr = 'self'
        for x in objs:
            o.append('  ' + x)
        for x in refchecks:
            o.append('  ' + x)
        if 'native' in r.flags:
            o.append('  tlRefuseInDocumentScript(L, "%s");' % fname)
        for fl in r.flags:
            if fl.startswith('child='):
                n = int(fl[6:])
                node = 'self' if n == 0 else 'a%d' % n
                o.append('  tlCheckChild(L, %s);' % node)
                # The node's parent: self, or argument 1 where self is the
                # node or there is no self.
                parent = 'a1' if n == 0 or not selfexpr else 'self'
                o.append('  tlRequireChildPlace(L, "%s", %s, %s);' % (fname, parent, node))
            elif fl.startswith('structure='):
                n = fl[10:]
                if n == '0' and not selfexpr:
                    fail('%s: %s needs a method' % (r.where, fl))
                o.append('  tlRequireStructureRight(L, "%s", %s);' % (fname, 'self' if n == '0' else 'a' + n))
            elif fl.startswith('samedoc='):
                d, _, n = fl[8:].partition(':')
                if (d in ('0', 'io') or n == '0') and not selfexpr:
                    fail('%s: %s needs a method' % (r.where, fl))
                doc = {'0': 'self', 'io': 'self->GetDoc()'}.get(d, 'a' + d)
                o.append('  tlRequireSameDocument(L, "%s", %s, %s);' % (fname, doc, 'self' if n == '0' else 'a' + n))
        # The nodes whose entries the call changes: self ("modify") and
        # arguments ("modify=n"); their marks end in the reverse order.
        modified = []
        for fl in r.flags:
            if fl == 'modify' and selfexpr:
                modified.append('self')
            elif fl.startswith('modify='):
                modified.append('a%d' % int(fl[7:]))
            elif fl.startswith('child=') and int(fl[6:]) > 0:
                # The entry the node leaves changes too (tlPlaceLeft).
                modified.append('tlPlaceLeft(a%d)' % int(fl[6:]))
        for k, node in enumerate(modified):
            o.append('  const int modifyMark%d = tlBeginModify(L, %s);' % (k, node))
        o.append('  int nres = 0;')
        o.append('  {')
        for x in convs:
            o.append('    ' + x)
        for fl in r.flags:
            if fl.startswith('field=') or fl.startswith('fieldat='):
                if not selfexpr:
                    fail('%s: %s needs a method' % (r.where, fl))
            if fl.startswith('field='):
                o.append('    tlRequireFieldRight(L, self, a%d);' % int(fl[6:]))
            elif fl.startswith('fieldat='):
                o.append('    tlRequireFieldRight(L, self, self->GetAttrDesc(a%d));' % int(fl[8:]))
            elif fl.startswith('child='):
                n = int(fl[6:])
                if n == 0:
                    o.append('    tlRequireNodeMayGo(L, "%s", a1, self);' % fname)
                elif selfexpr:
                    o.append('    tlRequireNodeMayGo(L, "%s", self, a%d);' % (fname, n))
        per_char = held_per_char(r.name) if r.kind == 'method' else 0
        texts = [i for i, a in enumerate(r.args, 1) if a.partition('=')[0].strip() in ('text', 'bytes')]
        if per_char and texts:
            o.append('    tlHoldTexts(L, "%s", %d * (%s));' % (fname, per_char,
                                                           ' + '.join('a%d.size()' % i for i in texts)))
        if r.kind == 'ctor':
            tname, cpp = self.m.type_of(cls)
            o.append('    %s* obj = %s;' % (cpp, r.call or 'new %s()' % cpp))
            o.append('    %s(L, obj, "%s");' % ('tlPushUserTypeOwned' if owned else 'tlPushUserType', tname))
            o.append('    tlSetMade(L, -1, true);')
            o.append('    nres = 1;')
        elif r.kind == 'delete':
            tname, cpp = self.m.type_of(cls)
            o.append('    %s* obj = static_cast<%s*>(tlToUserType(L, 1));' % (cpp, cpp))
            o.append('    tlPrepareDelete(L, 1, "%s", obj);' % cls)
            o.append('    tlDeleteOwned(obj);')
        else:
            results = r.results
            main = [x for x in results if not x.startswith('+')]
            if len(main) > 1:
                fail('%s: one result from the call' % r.where)
            shown = None
            for fl in r.flags:
                if fl.startswith('shown='):
                    shown = 'tlFieldShown(self, a%d)' % int(fl[6:])
                elif fl.startswith('shownat='):
                    shown = 'tlFieldShown(self, self->GetAttrDesc(static_cast<int>(a%d)))' % int(fl[8:])
            if shown and not (main and selfexpr):
                fail('%s: shown= needs a method with a result' % r.where)
            if main:
                if shown:
                    o.append('    auto&& res = %s ? %s : std::decay_t<decltype(%s)>{};' % (shown, r.call, r.call))
                else:
                    o.append('    auto&& res = %s;' % r.call)
                o.append('    ' + self.push(main[0], 'res') + ';')
                if main[0].startswith('own '):
                    # Made for the script: it may hand it over once.
                    o.append('    tlSetMade(L, -1, true);')
                o.append('    ++nres;')
            else:
                o.append('    %s;' % r.call)
            for x in results:
                mm = re.match(r'\+(\w+)\((\d+)\)', x)
                if mm:
                    o.append('    ' + self.push(mm.group(1), 'a' + mm.group(2)) + ';')
                    o.append('    ++nres;')
            for fl in r.flags:
                if fl.startswith('adopt='):
                    o.append('    tlAdopt(L, %d);' % (pos + int(fl[6:]) - 1))
        o.append('  }')
        for k in reversed(range(len(modified))):
            o.append('  tlEndModify(L, modifyMark%d);' % k)
        o.append('  return nres;')
        o.append('}')
        o.append('')
        return fn

    FIELD = {
        'flag': ('tlIsBoolean', 'tlToBoolean(L, 2)', 'tlPushBoolean(L, %s)'),
        'int': ('tlIsNumber', 'tlToInt(L, 2)', 'tlPushInteger(L, static_cast<int64_t>(%s))'),
        'id': ('tlIsNumber', 'tlToUnsigned(L, 2)', 'tlPushInteger(L, static_cast<int64_t>(%s))'),
        'real32': ('tlIsNumber', 'tlToReal32(L, 2)', 'tlPushNumber(L, static_cast<double>(%s))'),
        'text': ('tlIsString', 'tlToWString(L, 2)', 'tlPushText(L, %s)'),
        'bytes': ('tlIsString', 'tlToBytes(L, 2)', 'tlPushBytes(L, %s)'),
    }

    def field_type(self, spec):
        """(type name, C++ pointer type) of a field's object kind; "T : CPP"
        names the C++ type of a declared type without a class table."""
        if ' : ' in spec:
            tname, _, cpp = spec.partition(' : ')
            return tname.strip(), cpp.strip() + '*'
        otype, optr, _ = self.obj_type(spec)
        return otype, optr

    def field(self, cls, r):
        """Emits a field's getter and setter; returns the registration line."""
        self.n += 1
        tname, cpp = self.m.type_of(cls)
        base = 'f%d_%s' % (self.n, re.sub(r'\W', '_', r.name))
        o = self.out
        selfline = ('  %s* self = static_cast<%s*>(tlToUserType(L, 1));\n'
                    '  if (!self) return tlRaiseInvalidSelfOfVariable(L, "%s");'
                    % (cpp, cpp, r.name))
        k = r.fkind
        member = k.startswith('member ')
        # A list held in the object that is handed out as a copy: its
        # methods change the script's copy, never the object's own.
        value = k.startswith('value ')
        spec = k[7:].strip() if member else (k[6:].strip() if value else k)
        if k.startswith('copy '):
            # A list the getter makes from the object: the script's own copy.
            ctype, ccpp = self.m.type_of(k[5:].strip())
            check = None
            r.readonly = True
            pushline = 'tlPushUserTypeOwned(L, new %s(%s), "%s")' % (ccpp, r.get, ctype)
        elif value:
            otype, optr = self.field_type(spec)
            check = None
            pushline = 'tlPushUserTypeOwned(L, new %s(%s), "%s")' % (optr[:-1], r.get, otype)
        elif k in self.FIELD:
            check, conv, push = self.FIELD[k]
            pushline = push % r.get
        else:
            otype, optr = self.field_type(spec)
            check = None
            pushline = 'tlPushObject(L, %s%s, "%s")' % ('&' if member else '', r.get if member else r.get, otype)
        o.append('int %s_get(lua_State* L) {' % base)
        o.append(selfline)
        o.append('  %s;' % pushline)
        o.append('  return 1;')
        o.append('}')
        setter = 'nullptr'
        if not r.readonly:
            setter = base + '_set'
            o.append('int %s(lua_State* L) {' % setter)
            o.append(selfline)
            if getattr(r, 'structure', False):
                o.append('  tlRequireStructureRight(L, "%s", self);' % r.name)
            o.append('  tsLuaError err;')
            if check:
                o.append('  if (!%s(L, 2, 0, &err)) return tlError(L, "#v", &err);' % check)
                o.append('  {')
                o.append('    auto v = %s;' % conv)
                if k in ('text', 'bytes'):
                    o.append('    tlHoldTexts(L, "%s", 4 * v.size());' % r.name)
                if r.set:
                    o.append('    %s;' % r.set)
                else:
                    o.append('    %s = std::move(v);' % r.get)
                o.append('  }')
            else:
                otype, optr = self.field_type(spec)
                # A member copies from the given object (nil gives nothing to copy).
                cond = '!tlIsUserType(L, 2, "%s", 0, &err)' % otype
                if member or value:
                    cond += ' || lua_isnil(L, 2)'
                o.append('  if (%s) {' % cond)
                o.append('    err.index = 2;')
                o.append('    err.type = "%s";' % otype)
                o.append('    return tlError(L, "#v", &err);')
                o.append('  }')
                o.append('  auto v = static_cast<%s>(tlToUserType(L, 2));' % optr)
                if r.set:
                    o.append('  %s;' % r.set)
                elif member or value:
                    o.append('  if (v && v != &%s) %s = *v;' % (r.get, r.get))
                else:
                    o.append('  %s = v;' % r.get)
            o.append('  return 0;')
            o.append('}')
        o.append('')
        return 'tlBindVariable(L, "%s", %s_get, %s);' % (r.name, base, setter)

    def push(self, kind, expr):
        if kind in ('integer', 'unsigned', 'integer64'):
            return 'tlPushInteger(L, static_cast<int64_t>(%s))' % expr
        if kind in ('real', 'real32'):
            return 'tlPushNumber(L, static_cast<double>(%s))' % expr
        if kind == 'boolean':
            return 'tlPushBoolean(L, %s)' % expr
        if kind == 'text':
            return 'tlPushText(L, %s)' % expr
        if kind == 'bytes':
            return 'tlPushBytes(L, %s)' % expr
        if kind == 'userdata':
            return 'tlPushAddress(L, %s)' % expr
        if kind.startswith('own '):  # a new object the call made (null gives nil)
            tname, cptr, _ = self.obj_type(kind[4:].strip())
            return 'tlPushUserTypeOwned(L, const_cast<void*>(static_cast<const void*>(%s)), "%s")' % (expr, tname)
        if kind.startswith('new '):
            spec = kind[4:].strip()
            const = spec.startswith('const ')
            if ' : ' in spec:  # a type the manifest does not list, with its C++ type
                tname, _, cpp = (spec[6:] if const else spec).partition(' : ')
                tname, cpp = tname.strip(), cpp.strip()
            else:
                tname, cpp = self.m.type_of(spec[6:] if const else spec)
            return 'tlPushUserTypeOwned(L, new %s(%s), "%s%s")' % (cpp, expr, 'const ' if const else '', tname)
        tname, cptr, _ = self.obj_type(kind)
        return 'tlPushObject(L, %s, "%s")' % (expr, tname)

    def block(self, key, blk):
        """Registration lines of a class or function block."""
        kind, name = key
        cls = name if kind == 'class' else None
        reg = []
        seen = []
        ctors = [r for r in blk['rows'] if r.kind == 'ctor']
        dels = [r for r in blk['rows'] if r.kind == 'delete']
        for r in ctors:
            f1 = self.wrapper(cls, r, 'new', 'new')
            f2 = self.wrapper(cls, r, 'new', 'new_local', owned=True)
            reg += ['tlBindFunction(L, "new", %s);' % f1, 'tlBindFunction(L, "new_local", %s);' % f2,
                    'tlBindFunction(L, ".call", %s);' % f2]
            seen += ['new', 'new_local', '.call']
        for r in dels:
            reg.append('tlBindFunction(L, "delete", %s);' % self.wrapper(cls, r, 'delete', 'delete'))
            seen.append('delete')
        # Rows of one name stand in the order they are tried: the last one
        # registered is tried first, so each name's rows register in reverse.
        rows, order = [], {}
        for r in blk['rows']:
            if r.kind == 'method':
                order.setdefault(r.name, []).append(r)
        done = set()
        for r in blk['rows']:
            if r.kind == 'method':
                if r.name not in done:
                    done.add(r.name)
                    rows += reversed(order[r.name])
            else:
                rows.append(r)
        for r in rows:
            if r.kind == 'register':
                reg.append('%s;' % r.call)
            elif r.kind == 'method':
                if 'custom' in r.flags or r.args == ['custom']:
                    fn = r.call
                else:
                    fn = self.wrapper(cls, r, r.name, r.name)
                reg.append('tlBindFunction(L, "%s", %s);' % (r.name, fn))
                seen.append(r.name)
        fields = [r for r in blk['rows'] if r.kind == 'field']
        for r in fields:
            reg.append(self.field(cls, r))
        if cls and len(fields) > self.m.classes[cls]['fields']:
            fail('%s: class %s binds %d fields, at most %d expected' % (blk['where'], cls, len(fields), self.m.classes[cls]['fields']))
        if cls and blk['complete']:
            want = self.m.classes[cls]['names']
            got = len(set(seen))
            if got != want:
                fail('%s: class %s binds %d names, %d expected' % (blk['where'], cls, got, want))
        return reg


def main():
    entry = 'tlRegisterDeclared'
    if len(sys.argv) > 1 and sys.argv[1].startswith('--entry='):
        entry = sys.argv.pop(1)[8:]
    if len(sys.argv) < 3:
        fail('usage: bindgen.py MANIFEST OUT.cpp DECL...')
    m = Manifest(sys.argv[1])
    includes, blocks = parse_decls(sys.argv[3:])
    for key in blocks:
        if key[0] == 'class' and key[1] not in m.classes:
            fail('%s: class %s is not in the manifest' % (blocks[key]['where'], key[1]))
    g = Gen(m)
    reg = []
    collectors = []
    for what, arg in m.order:
        if what == 'types':
            for t in arg:
                opaque = t.startswith('!')
                t = t.lstrip('!')
                reg.append('%s(L, "%s");' % ('tlDeclareOpaqueType' if opaque else 'tlDeclareType', t))
        elif what == 'call':
            reg.append('%s(L);' % arg)
        elif what == 'constants':
            blk = blocks.pop(('constants', arg), None)
            if blk is None:
                fail('no constants group %s' % arg)
            for r in blk['rows']:
                reg.append('tlBindConstant(L, "%s", static_cast<double>(%s));' % (r.name, r.call))
        elif what == 'functions':
            blk = blocks.pop(('functions', arg), None)
            if blk is None:
                fail('no functions group %s' % arg)
            reg += g.block(('functions', arg), blk)
        elif what == 'class':
            c = m.classes[arg]
            coll = 'nullptr'
            if c['collector'] != 'no' and c['cpp'] != '-':
                coll = 'c_' + re.sub(r'\W', '_', arg)
                collectors.append('int %s(lua_State* L) {\n  tlDeleteOwned(static_cast<%s*>(tlToUserType(L, 1)));\n'
                                  '  return 0;\n}\n' % (coll, c['cpp']))
            outer, _, inner = arg.rpartition('.')
            if outer:  # a class nested in another class's table
                reg.append('tlBeginModule(L, "%s");' % outer)
            reg.append('tlBindClassAs(L, "%s", "%s", "%s", %s);' % (inner, c['type'], c['base'] and m.type_of(c['base'])[0], coll))
            blk = blocks.pop(('class', arg), None)
            if blk:
                body = g.block(('class', arg), blk)
                reg.append('tlBeginModule(L, "%s");' % inner)
                reg += body
                reg.append('tlEndModule(L);')
            if outer:
                reg.append('tlEndModule(L);')
    for key in blocks:
        fail('%s: %s %s is never registered (no manifest entry)' % (blocks[key]['where'], key[0], key[1]))
    out = ['// Generated by lua/gen/bindgen.py from lua/decl; do not edit.',
           '#include "lua/LuaRuntime.h"', '']
    out += ['#include %s' % i for i in includes]
    out += ['', 'namespace {', '']
    out += g.out
    out += collectors
    out += ['}  // namespace', '', 'void %s(lua_State* L) {' % entry]
    out += ['  ' + x for x in reg]
    out += ['}', '']
    text = '\n'.join(out)
    try:
        if open(sys.argv[2], encoding='utf-8').read() == text:
            return
    except OSError:
        pass
    open(sys.argv[2], 'w', encoding='utf-8').write(text)


if __name__ == '__main__':
    main()
