# Makes the installed documents from the sources, at build time:
#   tavelsetup.1.gz  the manual page, its header carrying VERSION and the date
#                    of the newest release in CHANGELOG.md;
#   copyright        LICENSE in the machine-readable Debian format;
#   changelog.gz     CHANGELOG.md as a Debian changelog.
# cmake -DSOURCE_DIR=... -DOUT_DIR=... -DVERSION=... -DMAINTAINER=... -P docs.cmake
# The gzip files are made with -9n (no name, no time stamp), so a rebuild
# gives the same bytes.

cmake_minimum_required(VERSION 3.20)
find_program(GZIP gzip REQUIRED)

function(gzip_to in out)
  execute_process(COMMAND ${GZIP} -9n -c ${in} OUTPUT_FILE ${out} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip ${in}: ${rc}")
  endif()
endfunction()

# The date of the newest release: the first "## VERSION (YYYY-MM-DD)" of
# CHANGELOG.md.
file(STRINGS ${SOURCE_DIR}/CHANGELOG.md release REGEX "^## [^ ]+ \\([0-9]+-[0-9]+-[0-9]+\\)$"
     LIMIT_COUNT 1)
string(REGEX REPLACE "^## [^ ]+ \\(([0-9-]+)\\)$" "\\1" release_date "${release}")
if(NOT release_date)
  message(FATAL_ERROR "CHANGELOG.md: no release '## VERSION (YYYY-MM-DD)'")
endif()

# The manual page: the source's .TH line gets the release's date as its third
# field and this build's version as its fourth ("tavelsetup VERSION");
# nothing else changes.
file(READ ${SOURCE_DIR}/docs/tavelsetup.1 man)
string(REGEX MATCH "(^|\n)\\.TH [^\n]*" th "${man}")
if(NOT th)
  message(FATAL_ERROR "docs/tavelsetup.1 has no .TH line")
endif()
string(REGEX REPLACE "^(\n?\\.TH +[^ ]+ +[^ ]+ +)\"[^\"]*\" +\"[^\"]*\""
       "\\1\"${release_date}\" \"tavelsetup ${VERSION}\"" new_th "${th}")
if(NOT new_th MATCHES "\"${release_date}\" \"tavelsetup ${VERSION}\"")
  message(FATAL_ERROR "docs/tavelsetup.1: no date and version fields in '${th}'")
endif()
string(REPLACE "${th}" "${new_th}" man "${man}")
file(WRITE ${OUT_DIR}/tavelsetup.1 "${man}")
gzip_to(${OUT_DIR}/tavelsetup.1 ${OUT_DIR}/tavelsetup.1.gz)

# copyright: the MIT (Expat) licence with its notice, in the format of
# https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
file(STRINGS ${SOURCE_DIR}/LICENSE licence)
set(notice "")
set(text "")
set(in_text FALSE)
foreach(line IN LISTS licence)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(notice "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Permission is hereby granted")
    set(in_text TRUE)
  endif()
  if(in_text)
    if(line STREQUAL "")
      string(APPEND text " .\n")
    else()
      string(APPEND text " ${line}\n")
    endif()
  endif()
endforeach()
if(notice STREQUAL "" OR text STREQUAL "")
  message(FATAL_ERROR "LICENSE: no copyright notice or licence text")
endif()
file(WRITE ${OUT_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tavelsetup

Files: *
Copyright: ${notice}
License: Expat
${text}")

# changelog: each "## VERSION (YYYY-MM-DD)" section of CHANGELOG.md, newest
# first, as a Debian changelog entry; "- " items become "  * " items and
# their continuation lines follow them. The newest entry must be this
# build's version.
file(STRINGS ${SOURCE_DIR}/CHANGELOG.md lines)
set(out "")
set(first "")
set(trailer "")
foreach(line IN LISTS lines)
  string(REPLACE "`" "" line "${line}")
  if(line MATCHES "^## ([^ ]+) \\(([0-9]+-[0-9]+-[0-9]+)\\)$")
    set(version "${CMAKE_MATCH_1}")
    execute_process(COMMAND date -u -R -d "${CMAKE_MATCH_2} 00:00:00 UTC"
                    OUTPUT_VARIABLE stamp OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "CHANGELOG.md: bad date in '${line}'")
    endif()
    if(first STREQUAL "")
      set(first "${version}")
    endif()
    string(APPEND out "${trailer}tavelsetup (${version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${stamp}\n\n")
  elseif(trailer AND line MATCHES "^- (.*)$")
    string(APPEND out "  * ${CMAKE_MATCH_1}\n")
  elseif(trailer AND line MATCHES "^  +(.*)$")
    string(APPEND out "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
if(NOT first STREQUAL VERSION)
  message(FATAL_ERROR "CHANGELOG.md: the newest release is '${first}', the build's ${VERSION}")
endif()
string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
file(WRITE ${OUT_DIR}/changelog "${out}${trailer}")
gzip_to(${OUT_DIR}/changelog ${OUT_DIR}/changelog.gz)
