# Writes the manual page: the template with a COMMANDS section made of each command's
# summary (from `hanko --help`) and its usage (from `hanko COMMAND --help`).
# cmake -DHANKO=path/to/hanko -DTEMPLATE=hanko.1.in -DOUTPUT=hanko.1 -DVERSION=x.y.z -DDATE=yyyy-mm-dd -P manpage.cmake

cmake_minimum_required(VERSION 3.20)

# A sanitizer build reports Qt's one-time allocations at exit; they would fail the build.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")

function(run_help out)
  execute_process(COMMAND ${HANKO} ${ARGN} --help
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR text STREQUAL "")
    message(FATAL_ERROR "hanko ${ARGN} --help failed (${rc}): ${errors}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Help text as roff: backslashes and leading dots or quotes would be read as requests,
# and an option's dash must stay a minus sign for copying.
function(to_roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "(^|[ \n[|(])-" "\\1\\\\-" text "${text}")
  string(REPLACE "\\--" "\\-\\-" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_help(overview)
string(REGEX REPLACE ".*\ncommands:\n" "" list "${overview}")
string(REGEX REPLACE "\n\n.*" "" list "${list}")
string(REPLACE "\n" ";" lines "${list}")
set(commands "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^  ([a-z][a-z-]*) +(.+)$")
    message(FATAL_ERROR "unexpected line in hanko --help: '${line}'")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(summary "${CMAKE_MATCH_2}")
  run_help(usage ${name})
  to_roff(summary "${summary}")
  to_roff(usage "${usage}")
  string(SUBSTRING "${summary}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(SUBSTRING "${summary}" 1 -1 rest)
  string(APPEND commands ".SS ${name}\n${first}${rest}.\n.PP\n.nf\n${usage}.fi\n")
endforeach()
if(commands STREQUAL "")
  message(FATAL_ERROR "hanko --help lists no commands")
endif()
string(REGEX REPLACE "\n$" "" commands "${commands}")

file(READ ${TEMPLATE} page)
string(REPLACE "@COMMANDS@" "${commands}" page "${page}")
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@DATE@" "${DATE}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
