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

# The usage is set as is (.nf) and the page indents it 7 columns: lines longer than
# this are broken at a space so that the page fits 80 columns. Lengths are in bytes,
# which never undercounts the columns a line takes.
set(usage_width 73)

# Breaks the long lines of a help text; a continuation lines up under the text it
# continues: after "usage: hanko COMMAND ", after an option's name, or at the line's indent.
function(wrap_help out text)
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(result "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(usage: hanko [a-z-]+ )")
      string(LENGTH "${CMAKE_MATCH_1}" indent)
    elseif(line MATCHES "^( *[^ ]+( [^ ]+)*  +)[^ ]")
      string(LENGTH "${CMAKE_MATCH_1}" indent)
    elseif(line MATCHES "^( *)")
      string(LENGTH "${CMAKE_MATCH_1}" indent)
    endif()
    string(REPEAT " " ${indent} pad)
    string(LENGTH "${line}" length)
    while(length GREATER usage_width)
      math(EXPR reach "${usage_width} + 1")
      string(SUBSTRING "${line}" 0 ${reach} head)
      string(FIND "${head}" " " cut REVERSE)
      if(cut LESS_EQUAL indent)
        break() # one word longer than the line: left as it is
      endif()
      string(SUBSTRING "${line}" 0 ${cut} first)
      string(REGEX REPLACE " +$" "" first "${first}")
      math(EXPR after "${cut} + 1")
      string(SUBSTRING "${line}" ${after} -1 rest)
      string(REGEX REPLACE "^ +" "" rest "${rest}")
      string(APPEND result "${first}\n")
      set(line "${pad}${rest}")
      string(LENGTH "${line}" length)
    endwhile()
    string(APPEND result "${line}\n")
  endforeach()
  string(REGEX REPLACE "\n$" "" result "${result}")
  set(${out} "${result}" PARENT_SCOPE)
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
  wrap_help(usage "${usage}")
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
