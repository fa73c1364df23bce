# Runs cmake/CheckCommandRoutes.cmake over this small tree and checks that it
# fails with exactly the faults the tree holds (cmake -DSOURCE_DIR=<repo> -P).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../CheckFixtures.cmake)
nomyra_check_fixture(
  CHECK ${SOURCE_DIR}/cmake/CheckCommandRoutes.cmake
  TREE ${CMAKE_CURRENT_LIST_DIR}
  EXPECTED
    "section/Links.cpp:4: a link word dispatched beside the registry"
    "section/Links.cpp:8: a link text made to call the program's own code"
    "section/Links.cpp:9: a link text made to call the program's own code"
    "section/Links.cpp:10: a link text made to call the program's own code"
    "app/Dispatch.cpp:4: a string dispatcher beside the registry"
    "app/Dispatch.cpp:5: a string dispatcher beside the registry"
    "app/Dispatch.cpp:7: a string dispatcher beside the registry"
    "app/Dispatch.cpp:10: a method called by its name"
    "section/LinkFilters.cpp:4: a link word dispatched beside the registry"
    "frame/Posts.cpp:2: a command posted by number"
    "preview/Page.cpp:2: a page link that names a command by number"
    "preview/Page.cpp:3: a command list that posts a command by number"
    "preview/Page.cpp:4: a page link that names a command by number"
    "section/Declare.cpp:3: a command declared outside the one form"
    "section/Declare.cpp:6: a command declared outside the one form"
    "section/Declare.cpp:7: a command declared outside the one form"
    "section/Declare.cpp:8: a command declared outside the one form"
    "section/Menu.cpp:3: a menu event made in code"
    "stresstest/Monkey.cpp:2: a command given by a number written out"
    "lua/ui/decl/section.decl:3: a script method doing a command's work"
    "lua/ui/decl/frame.decl:3: a script method doing a command's work"
    "lua/ui/decl/frame.decl:4: a script method doing a command's work"
    "app/Signals.cpp:2: a command's work handed on by a number"
    "app/Signals.cpp:3: a command's work handed on by a number"
    "section/Buttons.cpp:4: a control doing a command's work"
    "section/Buttons.cpp:9: a control doing a command's work"
    "section/Buttons.cpp:21: a control doing a command's work"
    "section/Buttons.cpp:29: a control doing a command's work"
    "frame/Switches.cpp:4: a control flipping a switch beside its command"
    "frame/Switches.cpp:7: a control flipping a switch beside its command"
    "frame/Switches.cpp:16: a control flipping a switch beside its command"
    "export/ui/Chosen.cpp:3: a control or link running its command not as the user's choice"
    "export/ui/Chosen.cpp:4: a control or link running its command not as the user's choice"
    "export/ui/Chosen.cpp:11: a control or link running its command not as the user's choice"
    "export/ui/Chosen.cpp:18: a control or link running its command not as the user's choice"
    "export/ui/Chosen.cpp:20: a control or link running its command not as the user's choice"
  FINE
    "frame/Posts.cpp:3" "preview/Page.cpp:6" "section/Menu.cpp:7" "stresstest/Monkey.cpp:4"
    "section/Declare.cpp:1:" "section/Declare.cpp:11" "section/Declare.cpp:12" "section/Declare.cpp:13"
    "app/Dispatch.cpp:1:" "app/Dispatch.cpp:9" "app/Dispatch.cpp:11" "app/Stored.cpp" "section/LinkFilters.cpp:8"
    "section/Links.cpp:5" "section/Links.cpp:12" "section/Links.cpp:13" "stresstest/Clicks.cpp"
    "common/CommandRegistry.cpp" "app/Clean.cpp" "tests/Fake.cpp"
    "section.decl:1:" "section.decl:4" "section.decl:5" "section.decl:6" "frame/Handlers.cpp"
    "app/Signals.cpp:1:" "app/Signals.cpp:4" "app/Signals.cpp:5" "app/Signals.cpp:6" "app/Signals.cpp:7"
    "section/Buttons.cpp:3" "section/Buttons.cpp:5" "section/Buttons.cpp:6" "section/Buttons.cpp:12"
    "frame/Switches.cpp:3:" "frame/Switches.cpp:8" "frame/Switches.cpp:19" "frame/Switches.cpp:25" "section/Buttons.cpp:22" "section/Buttons.cpp:26" "frame.decl:1:" "frame.decl:2:" "frame.decl:5" "frame.decl:6"
    "export/ui/Chosen.cpp:1:" "export/ui/Chosen.cpp:17" "export/ui/Chosen.cpp:7" "export/ui/Chosen.cpp:8" "export/ui/Chosen.cpp:14"
    "export/ui/Chosen.cpp:23" "export/ui/Chosen.cpp:24" "stresstest/ui/Runs.cpp"
  FAULTS "(: a command|: a page link|: a menu event|: a string dispatcher|: a link|: a method|: a script method|: a control)" 36)
message(STATUS "The command-route check fails on each fault of the fixture and on nothing else.")
