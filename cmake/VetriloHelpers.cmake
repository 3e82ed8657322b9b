# vetrilo_add_library(<name> SOURCES ... LINKS ...)
function(vetrilo_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# vetrilo_add_test(<name> SOURCES ... LINKS ...)
# One Qt Test executable per area, run on the offscreen platform with its own trace folder.
function(vetrilo_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test testsupport ${ARG_LINKS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;VETRILO_TRACE_DIR=${CMAKE_CURRENT_BINARY_DIR}/trace-${name};QT_LOGGING_RULES=qt.qpa.*=false")
endfunction()

# vetrilo_sql_expressions(<target> SCRIPT <file> HEADER <include path> NAMES <name>...)
# Takes each block of lines between a line "--{<name>" (words may follow the name) and the next
# line "--}" out of the SQL script, and makes it the constant k<name> of namespace sqlexpr in a
# header that <target> includes as <include path>. The script stays the one place where the
# expressions are written; the build reads it again whenever it changes.
function(vetrilo_sql_expressions target)
    cmake_parse_arguments(ARG "" "SCRIPT;HEADER" "NAMES" ${ARGN})
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_SCRIPT})
    file(READ ${ARG_SCRIPT} script)
    string(REPLACE "\r\n" "\n" script "\n${script}")
    set(constants "")
    foreach(name ${ARG_NAMES})
        set(marker "\n--{${name}")
        string(FIND "${script}" "${marker}" begin)
        if(begin EQUAL -1)
            message(FATAL_ERROR "${ARG_SCRIPT}: no line starts with --{${name}")
        endif()
        string(LENGTH "${marker}" length)
        math(EXPR begin "${begin} + ${length}")
        string(SUBSTRING "${script}" ${begin} -1 rest)
        string(FIND "${rest}" "\n" lineEnd)
        string(SUBSTRING "${rest}" 0 1 after)
        if(lineEnd EQUAL -1 OR NOT (after STREQUAL " " OR after STREQUAL "\n"))
            message(FATAL_ERROR "${ARG_SCRIPT}: no line --{${name} with the block under it")
        endif()
        math(EXPR lineEnd "${lineEnd} + 1")
        string(SUBSTRING "${rest}" ${lineEnd} -1 rest)
        string(FIND "${rest}" "\n--}" end)
        if(end LESS 1)
            message(FATAL_ERROR "${ARG_SCRIPT}: the block --{${name} is empty or has no line --}")
        endif()
        string(SUBSTRING "${rest}" 0 ${end} block)
        string(APPEND constants "inline constexpr char k${name}[] = R\"sql(${block})sql\";\n")
    endforeach()
    file(RELATIVE_PATH source ${CMAKE_SOURCE_DIR} ${ARG_SCRIPT})
    set(VETRILO_SQL_HEADER "// Made by the build from ${source}: the blocks between its lines \"--{Name\" and \"--}\".
#pragma once

namespace sqlexpr {

${constants}
} // namespace sqlexpr
")
    file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/${ARG_HEADER}
         CONTENT "@VETRILO_SQL_HEADER@" @ONLY)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
endfunction()
