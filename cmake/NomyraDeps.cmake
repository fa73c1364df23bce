# Third-party dependencies, all from Debian packages.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

# wxWidgets: two interface targets from wx-config, one headless (wxBase only)
# and one for windows. Logic libraries link wx::base and never wx::gui.
find_program(WX_CONFIG NAMES wx-config REQUIRED)
function(nomyra_wx_target name libs)
  execute_process(COMMAND ${WX_CONFIG} --cxxflags ${libs}
    OUTPUT_VARIABLE _cflags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${WX_CONFIG} --libs ${libs}
    OUTPUT_VARIABLE _libs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(_cflags UNIX_COMMAND "${_cflags}")
  separate_arguments(_libs UNIX_COMMAND "${_libs}")
  set(_defs "")
  set(_incs "")
  set(_opts "")
  foreach(f IN LISTS _cflags)
    if(f MATCHES "^-D(.*)")
      list(APPEND _defs ${CMAKE_MATCH_1})
    elseif(f MATCHES "^-I(.*)")
      list(APPEND _incs ${CMAKE_MATCH_1})
    else()
      list(APPEND _opts ${f})
    endif()
  endforeach()
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  target_compile_definitions(${name} INTERFACE ${_defs})
  target_include_directories(${name} SYSTEM INTERFACE ${_incs})
  target_compile_options(${name} INTERFACE ${_opts})
  target_link_libraries(${name} INTERFACE ${_libs})
endfunction()
nomyra_wx_target(wx_base "base,net,xml")
nomyra_wx_target(wx_gui "std,html,webview,aui,stc,propgrid,richtext,xrc,base,net,xml")
add_library(wx::base ALIAS wx_base)
add_library(wx::gui ALIAS wx_gui)

find_package(Boost 1.81 REQUIRED COMPONENTS regex thread system filesystem)
pkg_check_modules(LUA REQUIRED IMPORTED_TARGET lua5.4)
pkg_check_modules(XERCES REQUIRED IMPORTED_TARGET xerces-c)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(ODBC REQUIRED IMPORTED_TARGET odbc)
# Data sources' own settings in odbc.ini.
pkg_check_modules(ODBCINST REQUIRED IMPORTED_TARGET odbcinst)
# A SQLite document's tree table read without the ODBC driver.
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
# A PostgreSQL or MariaDB document's tree table read through the server's
# own client library.
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET libpq)
pkg_check_modules(MARIADB REQUIRED IMPORTED_TARGET libmariadb)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
# The toolkit's main loop, whose wait the window's thread lets the document
# server's requests run in.
pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
# The local cache file of database documents (C interface).
pkg_check_modules(HDF5 REQUIRED IMPORTED_TARGET hdf5)
find_package(CURL REQUIRED)
# Password hashes (SHA-256 with the processor's SHA instructions).
find_package(OpenSSL 3.0 REQUIRED COMPONENTS Crypto)
# The document server's HTTP frame.
find_package(Poco REQUIRED COMPONENTS Net Foundation)
# Poco's definitions, given to every library and test program so that all of
# them compile with the same macros and share precompiled headers
# (nomyra_shared_pch).
set(NOMYRA_SHARED_DEFINITIONS "")
foreach(_t Poco::Foundation Poco::Net)
  get_target_property(_d ${_t} INTERFACE_COMPILE_DEFINITIONS)
  if(_d)
    list(APPEND NOMYRA_SHARED_DEFINITIONS ${_d})
  endif()
endforeach()
list(REMOVE_DUPLICATES NOMYRA_SHARED_DEFINITIONS)
find_package(GTest)
find_package(benchmark)
