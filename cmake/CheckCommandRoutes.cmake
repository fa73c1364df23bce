# Checks that commands run through the command registry alone (cmake
# -DSOURCE_DIR=... -P).
#
# A command is declared once, in the registry (common/CommandRegistry.h), and
# menus, toolbars, keys, pages, scripts and the stress tester run it by its
# name or its declared id through the registry. The check fails, in a source
# file outside tests/, bench/ and the build folders, on:
#   - a menu event made in code (a wxCommandEvent of wxEVT_MENU): an id sent
#     around the registry; choosing an item of a menu the program shows goes
#     through tChooseMenuItem (app/ui/CommandMenus.cpp) and posting a
#     command through tcCommandRegistry::Post;
#   - a call of the old posting functions (PostFrameCommand);
#   - a registry call given a number written out (Run(26031 ...));
#   - a page link or a command list that names a command by number
#     ("UI_CMD:26112", ",PostUICommand,26031"): pages name the command
#     (tCommandLink);
#   - a string dispatcher beside the registry: a class of its own that
#     answers a command interface's methods (an ICallMethod, ICallMethodNew
#     or ICallMethod0 of its own); a script's or a page's call of an
#     interface goes through tcCommandInterface (common/CommandInterface.h),
#     whose methods are declared commands (.Method, .ObjectMethod);
#   - a page link's word dispatched beside the registry (a case of the
#     link words outside their table, section/LinkWords.cpp): each word is a
#     command's (tcCommandDeclarations::Link), the quick filters' words too
#     (their rows in section/LinkFilters.cpp);
#   - a link text made in code to call the program's own code (a link
#     handed to a link dispatcher, a wide link format "plov://...%d") or a
#     command list made for a page (tPlovCommandsHexLink): code calls its
#     functions, pages link to commands (tCommandLink, with arguments); the
#     stress tester, which clicks links as a user does, may make them;
#   - a command interface's method called by its name from the program's
#     own code (ICallMethodInNamedInterface, an ICallMethod... given the
#     method's name written out): the code calls the function, or runs the
#     method's command through the registry by its name;
#   - a command declared outside the one form: a command record made in
#     code (tsCommand c; a tsCommand taken by value or kept in a list) or
#     the old argument-command helper; a command is declared with
#     tcCommandDeclarations, beside its handler, by the part that owns it.
#   - a tool of the Tools menu run around its command: a plug-in invoked in
#     code (tcPluginRegistry::InvokePlugin) anywhere but the one place that
#     does it for the command (frame/AppServices.cpp) and the plug-in
#     registry itself; the command line's --tool, a script or a test runs
#     the menu's command (tRunToolPluginCommand, tRunToolPluginByName), so
#     that the tool is handed the context and its needs and rights hold;
#   - a window taken from the toolkit's idea of the active one
#     (wxGetActiveWindow()): a dialog stands over the window that chose its
#     command, which the command's context names, or the window handed in;
#     the active window may be another document's, a dialog, or none;
#   - a command's work handed on by a number: a document signal named in
#     code (DocSignal(doc, DOCSIGNAL_...)) or a command id passed to a window
#     to dispatch (SectionCommand(window, id)); the handler calls the
#     operation (tcController::OpenStylesDialog, a part's intent);
#   - a button, tool or timer that does a command's work beside the
#     registry: its handler (a bound method of the file, or a lambda on the
#     binding's line) calls the part's operation a command's handler calls
#     (Entry > Delete's "s->EntryEdit().EntryDeleteSelected()"): it runs the
#     command on its window instead, and its state is the command's rule;
#   - a button, tool, tick box or menu item that flips a program switch
#     beside its command: its handler (a bound method of the file, or a
#     lambda of the binding, over as many lines as it takes) writes one of
#     the switches (g_DebugSwitches.bShowIDs = ..., Switches().bX = ...) or
#     hands them to a setter (tSetX(on, tApp()->Switches())): the control
#     runs the switch's command by name and shows the switch after it;
#   - a script method that does a command's work beside the registry: a
#     method of a script class (a line of a .decl file) whose call is the
#     one call a command's handler makes (".Run(On(f, [](...) {
#     s->EntryEdit().EntryDuplicate(); })" and the method "self->EntryEdit()
#     .EntryDuplicate()"): the script skipped the command's needs, rights
#     and rule. The method runs the command on its window
#     (tlRunWindowCommand, lua/ui/LuaWindows.h). So too a method whose call
#     is the one call, whatever its arguments, of a handler that is a method
#     of its own taking the context ("void CDatabaseMenuPart::OnErrorCheck(
#     const tsCommandContext& context) { Host().ToolWindows().ErrorCheck(
#     context.document); }" and the main window's method "self->ToolWindows()
#     .ErrorCheck(tScriptDocument())"): it runs the command
#     (tlRunFrameCommand). So too a method whose call is the one call a
#     command makes on every window of the document (its handler, or the
#     operation the handler calls, hands each section window a lambda that
#     is that call: "ForEachSection([](CSection* w) { w->Tree()
#     .ToggleTreeView(); })" and the method "self->Tree().ToggleTreeView()"):
#     it runs the command, or, where it is truly this window's own action
#     and not the command, it is declared so (flag onewindow) and
#     docs/script-api.md names it (how it differs is said there).
#   - a control or a page link that runs its command not as the user's
#     choice: in a window's file (a ui/ folder's, but the scripts', which
#     run for them and tell a refusal themselves; the stress tester's
#     acts as a user and is one) a registry run by the name alone
#     (tCommands().Run("x"), a script's form), and in a control's handler (a bound method of the file, or a
#     lambda of the binding) or a link word's (tDeclareLinkCommand,
#     tDeclarePartLink) a run or a post marked not chosen (..., false):
#     the user chose it, and a refusal of his rights tells him so only on
#     the chosen route (Run(name, arguments, true), Run(id, true), a
#     dialog's tcDialogCommands::RunOn).
#   - a toolbar's tool with an id of its own (made by NewControlId): it
#     takes its command's id;
#   - a window that runs or posts a command marked not chosen anywhere else
#     in its file (a window's follow-up of a choice, what it does at
#     opening from the settings): a refusal on that route tells nobody. A
#     run that follows the user's choice is chosen; one the program makes
#     by itself is the program's own (tcCommandRegistry::RunAsProgram,
#     PostAsProgram), which tells a refusal through the reporter; the
#     stress tester's, which acts as a user, is the user's choice
#     (tcCommandRegistry::RunAsUser, PostAsUser), which tells one too.
# The registry's own files and the one helper that chooses a menu's item
# are where such ids belong. SOURCE_DIR may be a small tree of the same
# layout (the check's own test fixture).
cmake_minimum_required(VERSION 3.25)

set(allowed "common/CommandRegistry.cpp" "common/CommandRegistry.h" "app/ui/CommandMenus.cpp"
    "common/CommandInterface.cpp" "common/CommandInterface.h" "fendcore/registry/Interface.cpp"
    "fendcore/registry/Interface.h" "section/LinkWords.cpp" "common/TextUtils.cpp"
    "common/TextUtils.h")
# Each rule: the pattern, then what is wrong.
set(patterns
  "wxCommandEvent[^;]*wxEVT_MENU"
  "PostFrameCommand[ \t]*\\("
  "\\.(Run|Post|Find|Enabled)[ \t]*\\([ \t]*[0-9][0-9]+"
  "plov://UI_CMD:([0-9]|%d|\")"
  "PostUICommand,[0-9]"
  "ICallMethodInNamedInterface0?[ \t]*\\(|ICallMethod(New|New0|New1|0)?[ \t]*\\([ \t]*\""
  "(^|[^:*&A-Za-z_])tsCommand[ \t]+[A-Za-z_][A-Za-z0-9_]*[ \t]*[;=({,)]|<[ \t]*tsCommand[ \t]*>|tRegisterArgumentCommand"
  "::ICallMethod(New|0)?[ \t]*\\(|ICallMethod(New|0)?[ \t]*\\([^;]*\\)[ \t]*(const[ \t]*)?(override|final)"
  "case[ \t]+LINK_[A-Z_]+[ \t]*:"
  "(OnLinkClicked|DispatchLink|SectionLinkClicked|SectionLinkClick)[ \t]*\\([^;]*plov://|L\"plov://[^\"]*%|tPlovCommandsHexLink[ \t]*\\("
  "DocSignal[ \t]*\\([^;]*DOCSIGNAL_|(^|[^A-Za-z_])SectionCommand[ \t]*\\("
  "(->|[.])[ \t]*InvokePlugin[ \t]*\\("
  "(^|[^A-Za-z0-9_])wxGetActiveWindow[ \t]*\\(")
set(reasons
  "a menu event made in code: run the command through the registry"
  "a command posted by number: post it through the registry (tcCommandRegistry::Post)"
  "a command given by a number written out: name it"
  "a page link that names a command by number: link to its name (tCommandLink)"
  "a command list that posts a command by number: link to its name (tCommandLink)"
  "a method called by its name: call the function, or run its command by name (tCommands().Run)"
  "a command declared outside the one form: declare it with tcCommandDeclarations beside its handler"
  "a string dispatcher beside the registry: declare each method on its command (.Method, .ObjectMethod)"
  "a link word dispatched beside the registry: declare its command with .Link(word)"
  "a link text made to call the program's own code: call the function, or link to the command (tCommandLink)"
  "a command's work handed on by a number: call the operation"
  "a tool run around its command: run the Tools menu's command (tRunToolPluginCommand)"
  "a window taken from the active one: use the window the command's context names, or the one handed in")
list(LENGTH patterns ruleCount)
math(EXPR lastRule "${ruleCount} - 1")

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.cpp" "${SOURCE_DIR}/*.h")
set(problems "")
set(checked 0)
foreach(f IN LISTS sources)
  if(f MATCHES "^(tests|bench|build[^/]*|\\.[^/]*)/")
    continue()
  endif()
  list(FIND allowed "${f}" at)
  if(at GREATER_EQUAL 0)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  # Most files hold none of the patterns: one look at the whole text tells,
  # and only a file where one may stand is read line by line. On the whole
  # text a pattern matches wherever it matches a line (a line's start
  # follows a new line, which none of the patterns' leading classes
  # excludes), and comments are kept: the look finds at least what the lines
  # do.
  file(READ "${SOURCE_DIR}/${f}" whole)
  set(mayHold FALSE)
  foreach(pattern IN LISTS patterns)
    if(whole MATCHES "${pattern}")
      set(mayHold TRUE)
      break()
    endif()
  endforeach()
  if(NOT mayHold)
    continue()
  endif()
  file(STRINGS "${SOURCE_DIR}/${f}" lines)
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    # Comments say what the code does; only code counts.
    string(REGEX REPLACE "^[ \t]*//.*" "" code "${line}")
    foreach(r RANGE ${lastRule})
      list(GET patterns ${r} pattern)
      list(GET reasons ${r} why)
      if(code MATCHES "${pattern}")
        # The stress tester clicks links as a user does.
        if(why MATCHES "^a link text made" AND f MATCHES "^stresstest/")
          continue()
        endif()
        # The Tools menu's command invokes a plug-in that is no built-in
        # tool in one place, and the registry defines the call.
        if(why MATCHES "^a tool run around" AND f MATCHES "^(frame/AppServices[.]cpp|fendcore/misc/PluginRegistry[.](h|cpp))$")
          continue()
        endif()
        string(APPEND problems "${f}:${n}: ${why}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

# The script methods: the calls the commands' handlers are (a handler
# whose body is one call of a part's operation, without arguments, on the
# window it is handed), then each method of a .decl file that makes one.
# (The code lines have ";" as "," and "[", "]" as "(", ")".)
include(${CMAKE_CURRENT_LIST_DIR}/CodeLines.cmake)
# The code lines of a source file outside tests/, bench/ and the build
# folders whose text matches the pattern; none for any other file.
function(route_code_lines f pattern out)
  set(${out} "" PARENT_SCOPE)
  if(NOT f MATCHES "[.]cpp$" OR f MATCHES "^(tests|bench|build[^/]*|\\.[^/]*)/")
    return()
  endif()
  file(READ "${SOURCE_DIR}/${f}" whole)
  if(NOT whole MATCHES "${pattern}")
    return()
  endif()
  nomyra_code_lines("${SOURCE_DIR}/${f}" lines)
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
# A handler whose body is one call of a part's operation: the call
# ("EntryEdit().EntryDuplicate"), the operation and its arguments.
set(handlerCall "[.]Run(With)?[ ]*[(](On[(][A-Za-z_]+,[ ]*)?[(][^()]*[)][ ]*[(][^()]*[)][ ]*{[ ]*(return[ ]+)?[A-Za-z_]+(->|[.])([A-Z][A-Za-z0-9_]*[(][)][.]([A-Za-z_][A-Za-z0-9_]*))[(]([^()]*)[)],[ ]*}")
set(handlerCalls "")
set(handlerOperations "")
# The operations a script method may not call without arguments on any
# part of its window: those of a part's command whose handler is one call
# of the part's own method ("[this](...) { OnSectionsChanged(); }") or of
# the part it is declared on (tDeclarePartCommand, below).
set(ownHandlerCall "[.]Run[ ]*[(][(]this[)][ ]*[(][^()]*[)][ ]*{[ ]*([A-Z][A-Za-z0-9_]*)[(][)],[ ]*}")
set(scriptOperations "")
set(methodHandlerCalls "")
foreach(f IN LISTS sources)
  route_code_lines("${f}" "[.]Run(With)?[ \t]*[(]" codeLines)
  foreach(line IN LISTS codeLines)
    if(line MATCHES "${ownHandlerCall}")
      list(APPEND scriptOperations "${CMAKE_MATCH_1}")
    endif()
    if(line MATCHES "${handlerCall}")
      set(call "${CMAKE_MATCH_5}")
      list(APPEND handlerOperations "${CMAKE_MATCH_6}")
      if("${CMAKE_MATCH_7}" MATCHES "^[ ]*$")
        list(APPEND handlerCalls "${call}")
      endif()
    endif()
  endforeach()
endforeach()
# A section window part's command whose handler is one call of the part's
# operation ("tDeclarePartCommand<CTreePart>(d, "section.tree_menu", false,
# [](CTreePart& t, ...) { t.MiniConfig_TreeView(); })"): the operation,
# one word (Sort) or more.
set(partHandlerCall "tDeclarePartCommand<[A-Za-z_]+>[ ]*[(][ ]*d,[^{}]*{[ ]*[a-z]+[.]([A-Z][A-Za-z0-9_]*)[(][)],[ ]*}")
foreach(f IN LISTS sources)
  route_code_lines("${f}" "tDeclarePartCommand<" codeLines)
  foreach(line IN LISTS codeLines)
    if(line MATCHES "${partHandlerCall}")
      list(APPEND handlerOperations "${CMAKE_MATCH_1}")
      list(APPEND scriptOperations "${CMAKE_MATCH_1}")
    endif()
  endforeach()
endforeach()
# A handler that is a method of its own, handed the context first ("void
# CDatabaseMenuPart::OnErrorCheck(const tsCommandContext& context) {
# Host().ToolWindows().ErrorCheck(context.document); }"), whose body is one
# call of a part's operation: the call, whatever its arguments (a script
# method that makes it skips the command, whatever it hands in).
set(handlerMethod "^void [A-Za-z_]+::[A-Za-z_]+[(]const tsCommandContext&[^{}]*[)][ ]*{(.*)")
set(handlerMethodBody "^[ ]*(Host[(][)][.])?([A-Z][A-Za-z0-9_]*[(][)][.][A-Z][A-Za-z0-9_]*)[(][^()]*([(][^()]*[)][^()]*)*[)],[ ]*}?[ ]*$")
foreach(f IN LISTS sources)
  route_code_lines("${f}" "[(]const tsCommandContext&" codeLines)
  set(body "")
  set(wanted FALSE)
  set(closing FALSE)
  foreach(line IN LISTS codeLines)
    if(wanted)
      # The body's first line, and the next one closes the method.
      set(body "${line}")
      set(wanted FALSE)
      set(closing TRUE)
      continue()
    endif()
    if(closing)
      set(closing FALSE)
      if(line MATCHES "^}" AND body MATCHES "${handlerMethodBody}")
        list(APPEND methodHandlerCalls "${CMAKE_MATCH_2}")
      endif()
    endif()
    if(line MATCHES "${handlerMethod}")
      set(rest "${CMAKE_MATCH_1}")
      if(rest MATCHES "^[ ]*$")
        set(wanted TRUE)
      elseif(rest MATCHES "^(.*)}[ ]*$" AND CMAKE_MATCH_1 MATCHES "${handlerMethodBody}")
        list(APPEND methodHandlerCalls "${CMAKE_MATCH_2}")
      endif()
    endif()
  endforeach()
endforeach()
# The calls a command makes on every section window: a lambda handed to
# ForEachSection whose body is one call of a part's operation on the window
# ("ForEachSection([full](CSection* s) { s->Statistics().ShowStatistics(full),
# })" as the code lines read), whatever its arguments.
set(everyWindowCall "ForEachSection[ ]*[(][ ]*[(][^()]*[)][ ]*[(]CSection[*][ ]*[A-Za-z_]+[)][ ]*{[ ]*[A-Za-z_]+->([A-Z][A-Za-z0-9_]*[(][)][.][A-Z][A-Za-z0-9_]*)[(][^()]*[)],[ ]*}")
set(everyWindowCalls "")
foreach(f IN LISTS sources)
  route_code_lines("${f}" "ForEachSection" codeLines)
  string(REGEX MATCHALL "${everyWindowCall}" found "${codeLines}")
  foreach(call IN LISTS found)
    string(REGEX REPLACE "${everyWindowCall}" "\\1(" call "${call}")
    list(APPEND everyWindowCalls "${call}")
  endforeach()
endforeach()
if(everyWindowCalls)
  list(REMOVE_DUPLICATES everyWindowCalls)
endif()
# The script methods declared this window's own action, and where they are
# told apart from the command.
set(scriptApiText "")
if(EXISTS "${SOURCE_DIR}/docs/script-api.md")
  file(READ "${SOURCE_DIR}/docs/script-api.md" scriptApiText)
endif()
set(oneWindowFlag "[|]([ ]*[a-z][a-z0-9=:]*)*[ ]+onewindow([ ]+[a-z][a-z0-9=:]*)*[ ]*$")
list(REMOVE_DUPLICATES handlerCalls)
list(REMOVE_DUPLICATES handlerOperations)
# An operation named as one of the toolkit's own methods of a window, a
# control or a timer (a part's Refresh) is left out: a control's handler
# calls that on its own windows, which tells nothing of the command.
set(toolkitNames Refresh Update Show Hide Layout Fit Close Enable Disable Raise Lower Destroy Freeze Thaw
    Create Move Reparent Centre Center Navigate Clear Copy Cut Paste Undo Redo Remove Replace Expand
    Collapse Toggle Delete Unselect Start Stop Notify Skip)
list(REMOVE_ITEM handlerOperations ${toolkitNames})
if(scriptOperations)
  list(REMOVE_DUPLICATES scriptOperations)
  list(REMOVE_ITEM scriptOperations ${toolkitNames})
endif()
string(JOIN "|" scriptOperationNames ${scriptOperations})
if(methodHandlerCalls)
  list(REMOVE_DUPLICATES methodHandlerCalls)
endif()
string(JOIN "|" operationNames ${handlerOperations})

# The buttons, tools and timers of a window's file: a handler bound to one
# that calls a handler's operation. And its buttons, tools, tick boxes and
# menu items: a handler bound to one that flips a program switch itself
# (writes one of the switches, g_DebugSwitches or Switches(), or hands them
# to a setter): a switch is flipped by its command, which the control runs
# by name, so that scripts, the menu walk and the stress tester take the
# same route, under the same rule.
set(controlEvent "Bind[(][ ]*wxEVT_(BUTTON|TOOL|TIMER)[ ]*,")
set(switchEvent "Bind[(][ ]*wxEVT_(BUTTON|TOOL|CHECKBOX|CHECKLISTBOX|RADIOBUTTON|MENU|TEXT_ENTER|CHOICE)[ ]*,")
set(switchWrite "(g_DebugSwitches|Switches[ ]*[(][ ]*[)])[ ]*(->|[.])[ ]*b[A-Za-z0-9_]+[ ]*=[^=]|Switches[ ]*[(][ ]*[)][ ]*[)]")
set(switchFault "a control flipping a switch beside its command: run the switch's command by name")
# A registry run by the name alone (a script's form), and a run or post
# marked not chosen (up to two levels of parentheses in its arguments).
set(nameOnlyRun "(tCommands[(][)]|[Rr]egistry)[ ]*(->|[.])[ ]*Run[ ]*[(]([^(),]|[(][^()]*[)])*[)]")
set(notChosenRun "(tCommands[(][)]|[Rr]egistry)[ ]*(->|[.])[ ]*(Run|Post|PostStored)[ ]*[(]([^()]|[(]([^()]|[(][^()]*[)])*[)])*,[ ]*false[ ]*[,)]")
set(chosenFault "a control or link running its command not as the user's choice: run it as chosen")
set(windowRunFault "a window running a command neither as the user's choice nor as the program's own: run it as chosen (Run(name, arguments, true), Run(id, true), Post(..., true), a dialog's tcDialogCommands::RunOn), as the program's own (RunAsProgram, PostAsProgram, PostStoredAsProgram), or, for the stress tester, as the user's (RunAsUser, PostAsUser)")
# The faults of a binding's (or a link declaration's) whole text, told at
# the place: a switch flipped beside its command (not in a link's), a run
# not as chosen (the file's chosenRule).
function(route_statement_faults place statement isLink)
  if(NOT isLink AND statement MATCHES "${switchWrite}")
    string(APPEND problems "${place}: ${switchFault}\n")
  endif()
  if(statement MATCHES "${chosenRule}")
    string(APPEND problems "${place}: ${chosenFault}\n")
  endif()
  set(problems "${problems}" PARENT_SCOPE)
endfunction()
# A link word's command (its declaration, over as many lines as it takes)
# is read as a binding is, for a run not as chosen. In a window's file a
# run by the name alone is one on any line (and so not looked for again in
# its statement).
set(linkDeclaration "tDeclare(LinkCommand|PartLink)[^(]*[(]")
foreach(f IN LISTS sources)
  route_code_lines("${f}" "wxEVT_(BUTTON|TOOL|TIMER|CHECKBOX|CHECKLISTBOX|RADIOBUTTON|MENU|TEXT_ENTER|CHOICE)|tDeclare(LinkCommand|PartLink)|[.]Run[ \t]*[(]" codeLines)
  set(chosenRule "${notChosenRun}|${nameOnlyRun}")
  set(inUi FALSE)
  if(f MATCHES "(^|/)ui/" AND NOT f MATCHES "^lua/")
    set(inUi TRUE)
    set(chosenRule "${notChosenRun}")
  endif()
  set(linkStatement FALSE)
  set(bound "")
  set(switchBound "")
  # The lines of the bindings and link declarations read (their faults are
  # theirs), and the lines of a window's file that run a command not as
  # chosen.
  set(statementLines "")
  set(notChosenLines "")
  set(n 0)
  # The binding being read on (a handler written over several lines), its
  # parentheses still open.
  set(statement "")
  set(statementLine 0)
  set(depth 0)
  foreach(line IN LISTS codeLines)
    math(EXPR n "${n} + 1")
    if(inUi AND line MATCHES "${nameOnlyRun}")
      string(APPEND problems "${f}:${n}: ${chosenFault}\n")
    endif()
    if(inUi AND line MATCHES "${notChosenRun}")
      list(APPEND notChosenLines ${n})
    endif()
    if(statementLine GREATER 0)
      list(APPEND statementLines ${n})
      string(APPEND statement " ${line}")
      nomyra_depth_after("${line}" "[(]" "[)]" depth)
      if(depth GREATER 0)
        continue()
      endif()
      route_statement_faults("${f}:${statementLine}" "${statement}" ${linkStatement})
      set(statementLine 0)
      set(linkStatement FALSE)
      continue()
    endif()
    # A binding, or a link word's declaration, from its start on: the
    # handler's text up to the closing parenthesis.
    set(opening "")
    if(line MATCHES "${linkDeclaration}")
      set(opening "tDeclare")
      set(linkStatement TRUE)
    elseif(line MATCHES "${switchEvent}[ ]*&([A-Za-z_][A-Za-z0-9_]*::[A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND switchBound "${CMAKE_MATCH_2}")
    elseif(line MATCHES "${switchEvent}")
      set(opening "Bind(")
    endif()
    if(NOT opening STREQUAL "")
      list(APPEND statementLines ${n})
      string(FIND "${line}" "${opening}" at)
      string(SUBSTRING "${line}" ${at} -1 statement)
      set(depth 0)
      nomyra_depth_after("${statement}" "[(]" "[)]" depth)
      if(depth GREATER 0)
        set(statementLine ${n})
      else()
        route_statement_faults("${f}:${n}" "${statement}" ${linkStatement})
        set(linkStatement FALSE)
      endif()
    endif()
    if(operationNames STREQUAL "" OR NOT line MATCHES "${controlEvent}")
      continue()
    endif()
    if(line MATCHES "${controlEvent}[ ]*&([A-Za-z_][A-Za-z0-9_]*::[A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND bound "${CMAKE_MATCH_2}")
    elseif(line MATCHES "${controlEvent}.*{(.*)}" AND CMAKE_MATCH_2 MATCHES "(^|[^A-Za-z0-9_])(${operationNames})[ ]*[(]")
      string(APPEND problems "${f}:${n}: a control doing a command's work: run the command on its window\n")
    endif()
  endforeach()
  # The bound methods' bodies: from the definition to the line that closes it.
  set(methods ${bound} ${switchBound})
  list(REMOVE_DUPLICATES methods)
  foreach(method IN LISTS methods)
    list(FIND bound "${method}" isBound)
    list(FIND switchBound "${method}" isSwitchBound)
    set(n 0)
    set(inside FALSE)
    foreach(line IN LISTS codeLines)
      math(EXPR n "${n} + 1")
      if(NOT inside)
        string(FIND "${line}" "${method}(" at)
        if(at GREATER_EQUAL 0 AND line MATCHES "^[A-Za-z]")
          set(inside TRUE)
        endif()
        continue()
      endif()
      if(line MATCHES "^}")
        break()
      endif()
      if(isBound GREATER_EQUAL 0 AND NOT operationNames STREQUAL ""
         AND line MATCHES "(^|[^A-Za-z0-9_])(${operationNames})[ ]*[(]")
        string(APPEND problems "${f}:${n}: a control doing a command's work: run the command on its window\n")
      endif()
      if(isSwitchBound GREATER_EQUAL 0 AND line MATCHES "${switchWrite}")
        string(APPEND problems "${f}:${n}: ${switchFault}\n")
      endif()
      if(isSwitchBound GREATER_EQUAL 0 AND line MATCHES "${chosenRule}")
        string(APPEND problems "${f}:${n}: ${chosenFault}\n")
        list(APPEND statementLines ${n})
      endif()
    endforeach()
  endforeach()
  # The rest of a window's runs not as chosen: neither a control's nor a
  # link's, and not the program's own route either.
  foreach(at IN LISTS notChosenLines)
    list(FIND statementLines ${at} inStatement)
    if(inStatement LESS 0)
      string(APPEND problems "${f}:${at}: ${windowRunFault}\n")
    endif()
  endforeach()
endforeach()
# A toolbar's tool with an id of its own (one NewControlId made, given to
# the tool at once or through a variable of the file): a tool is its
# command and takes the command's id, so that the registry runs it by the
# chosen id and its state is the command's rule.
set(ownToolIdFault "a tool with an id of its own: give it its command's id")
foreach(f IN LISTS sources)
  route_code_lines("${f}" "Add(Check|Radio)?Tool[ \t]*[(]" codeLines)
  set(ownIds "")
  foreach(line IN LISTS codeLines)
    if(line MATCHES "([A-Za-z_][A-Za-z0-9_]*)[ ]*=[ ]*(wxWindow::)?NewControlId[ ]*[(]")
      list(APPEND ownIds "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  string(JOIN "|" ownIdNames ${ownIds})
  set(n 0)
  foreach(line IN LISTS codeLines)
    math(EXPR n "${n} + 1")
    if(line MATCHES "Add(Check|Radio)?Tool[ ]*[(][ ]*(wxWindow::)?NewControlId[ ]*[(]")
      string(APPEND problems "${f}:${n}: ${ownToolIdFault}\n")
    elseif(NOT ownIdNames STREQUAL "" AND line MATCHES "Add(Check|Radio)?Tool[ ]*[(][ ]*(${ownIdNames})[ ]*,")
      string(APPEND problems "${f}:${n}: ${ownToolIdFault}\n")
    endif()
  endforeach()
endforeach()

# The calls a script method may not make: a one-call handler's without
# arguments, a handler method's with any.
set(scriptCalls "")
foreach(call IN LISTS handlerCalls)
  list(APPEND scriptCalls "${call}()")
endforeach()
foreach(call IN LISTS methodHandlerCalls)
  list(APPEND scriptCalls "${call}(")
endforeach()
file(GLOB_RECURSE scriptClasses RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.decl")
foreach(f IN LISTS scriptClasses)
  if(f MATCHES "^(tests|bench|build[^/]*|\\.[^/]*)/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  nomyra_code_lines("${SOURCE_DIR}/${f}" declLines)
  set(n 0)
  foreach(line IN LISTS declLines)
    math(EXPR n "${n} + 1")
    if(line MATCHES "^[ \t]*#" OR NOT line MATCHES "self->")
      continue()
    endif()
    set(doesWork FALSE)
    foreach(call IN LISTS scriptCalls)
      string(FIND "${line}" "self->${call}" at)
      if(at GREATER_EQUAL 0)
        set(doesWork TRUE)
        break()
      endif()
    endforeach()
    if(NOT scriptOperationNames STREQUAL ""
       AND line MATCHES "self->([A-Z][A-Za-z0-9_]*[(][)][.])?(${scriptOperationNames})[(][)]")
      set(doesWork TRUE)
    endif()
    if(doesWork)
      string(APPEND problems "${f}:${n}: a script method doing a command's work: run the command on the window (tlRunWindowCommand, tlRunFrameCommand)\n")
    endif()
    if(NOT doesWork)
      foreach(call IN LISTS everyWindowCalls)
        string(FIND "${line}" "self->${call}" at)
        if(at LESS 0)
          continue()
        endif()
        string(REGEX MATCH "^[ ]*[A-Za-z_][A-Za-z0-9_]*" method "${line}")
        string(STRIP "${method}" method)
        if(NOT line MATCHES "${oneWindowFlag}")
          string(APPEND problems "${f}:${n}: a script method doing on its window what a command does on every window: run the command (tlRunWindowCommand, tlRunFrameCommand), or declare it the window's own action (flag onewindow) and say in docs/script-api.md how it differs\n")
        elseif(NOT scriptApiText MATCHES "`${method}`")
          string(APPEND problems "${f}:${n}: a script method declared the window's own action that docs/script-api.md does not name: say there how it differs from the command\n")
        endif()
        break()
      endforeach()
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "${problems}")
endif()
message(STATUS "Every one of the ${checked} source files runs commands through the registry.")
