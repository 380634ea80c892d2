# Holds host::kModuleInterface (host/modules.h) to the code a module is built
# against: host/modules.h and every host header it includes, followed through
# their own includes. Their code is hashed here, at configure time, and each
# edit of one of them configures again; modules.h compares the hash with the
# one recorded beside kModuleInterface and fails the build while they differ.
# Comments, blank lines, line ends and the two recorded values themselves are
# left out, so only a change of code asks for a raise.
#   cmake -P cmake/module_interface.cmake   prints the hash without a build

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
  get_filename_component(PROJECT_SOURCE_DIR ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
endif()

set(SORUK_MODULE_HEADERS)
set(pending host/modules.h)
while(pending)
  list(POP_FRONT pending header)
  # The hash's own header, made below, is no part of what is hashed.
  if(header IN_LIST SORUK_MODULE_HEADERS OR header STREQUAL "host/module_headers_hash.h")
    continue()
  endif()
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${header})
    message(FATAL_ERROR "${header}, included by the module interface's headers, does not exist")
  endif()
  list(APPEND SORUK_MODULE_HEADERS ${header})
  file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"host/[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[^\"]*\"(host/[^\"]+)\".*$" "\\1" included "${line}")
    list(APPEND pending ${included})
  endforeach()
endwhile()
list(SORT SORUK_MODULE_HEADERS)

set(code "")
foreach(header IN LISTS SORUK_MODULE_HEADERS)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${header})
  endif()
  file(READ ${PROJECT_SOURCE_DIR}/${header} text)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX REPLACE "kModuleInterface = [0-9]+" "kModuleInterface = N" text "${text}")
  string(REGEX REPLACE "kModuleHeadersHash = \"[^\"]*\"" "kModuleHeadersHash = H" text "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  string(APPEND code "${header}:${text}\n")
endforeach()
string(SHA256 hash "${code}")
string(SUBSTRING "${hash}" 0 16 SORUK_MODULE_HEADERS_HASH)
file(STRINGS ${PROJECT_SOURCE_DIR}/host/modules.h recorded REGEX "kModuleHeadersHash = \"[^\"]*\"")
string(REGEX REPLACE "^.*kModuleHeadersHash = \"([^\"]*)\".*$" "\\1" recorded "${recorded}")
if(CMAKE_SCRIPT_MODE_FILE)
  message("${SORUK_MODULE_HEADERS_HASH} (host/modules.h records ${recorded})")
  return()
endif()

set(SORUK_MODULE_INTERFACE_DIR ${CMAKE_BINARY_DIR}/module-interface)
string(REPLACE ";" ", " listed "${SORUK_MODULE_HEADERS}")
set(change "the module interface changed (${listed}): raise kModuleInterface and set kModuleHeadersHash to \\\"${SORUK_MODULE_HEADERS_HASH}\\\" in host/modules.h")
# Written only when it changes, so that only the files including modules.h build again.
file(CONFIGURE OUTPUT ${SORUK_MODULE_INTERFACE_DIR}/host/module_headers_hash.h CONTENT
"// Made by cmake/module_interface.cmake: the hash of the module interface's code.
#pragma once
#define SORUK_MODULE_HEADERS_HASH \"${SORUK_MODULE_HEADERS_HASH}\"
#define SORUK_MODULE_HEADERS_CHANGED \"${change}\"
" @ONLY)

if(NOT recorded STREQUAL SORUK_MODULE_HEADERS_HASH)
  message(WARNING "The module interface changed (${listed}): raise kModuleInterface and set "
                  "kModuleHeadersHash to \"${SORUK_MODULE_HEADERS_HASH}\" in host/modules.h; "
                  "the build fails until then.")
endif()
