# Writes the Debian package's documents into OUT:
#   copyright     in Debian's machine-readable format, from COPYING.md's table (what, where,
#                 licence) and the sound font's notice in sound/SOUNDFONT-LICENSE;
#   changelog.gz  from the AppStream file's releases, newest first, compressed as Debian asks.
#   SOURCE_DIR  the source tree
#   OUT         where to write
#   MAINTAINER  who signs the changelog's entries
cmake_minimum_required(VERSION 3.18)
include(${CMAKE_CURRENT_LIST_DIR}/WrapText.cmake)

# COPYING.md's licences in SPDX, as Debian's copyright format names them.
set(debian_GPL-3.0-or-later GPL-3+)
set(debian_CC0-1.0 CC0-1.0)

file(READ ${SOURCE_DIR}/dist/io.github.quenora.Quenora.metainfo.xml xml)
string(REGEX MATCHALL "<release [^>]*version=\"[^\"]*\"[^>]*date=\"[0-9-]*\"" releases "${xml}")
if(NOT releases)
  message(FATAL_ERROR "the AppStream file names no release")
endif()
# The copyright's years: from the first release to the last.
set(years "")
foreach(r IN LISTS releases)
  string(REGEX MATCH "date=\"([0-9]+)" _ "${r}")
  list(APPEND years ${CMAKE_MATCH_1})
endforeach()
list(SORT years COMPARE NATURAL)
list(GET years 0 first)
list(GET years -1 last)
set(holder "${first} The Quenora developers")
if(NOT first STREQUAL last)
  set(holder "${first}-${last} The Quenora developers")
endif()

# --- copyright
file(READ ${SOURCE_DIR}/sound/SOUNDFONT-LICENSE font)
string(REGEX MATCHALL "Copyright © [^\n]*" font_holders "${font}")
string(REGEX MATCH "Permission is hereby granted.*SOFTWARE\\." expat "${font}")
if(NOT font_holders OR NOT expat)
  message(FATAL_ERROR "sound/SOUNDFONT-LICENSE has no copyright lines or MIT licence text")
endif()

set(out "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
string(APPEND out "Upstream-Name: Quenora\n")
string(APPEND out "Comment: The libraries the program links come in Debian packages of their own.\n"
  " Their notices, which the web page's build carries as it links them into itself,\n"
  " are in /usr/share/doc/quenora/THIRD-PARTY-NOTICES.txt.\n")

file(STRINGS ${SOURCE_DIR}/COPYING.md rows REGEX "^\\| [^|]+ \\| `")
set(licences "")
set(first_row TRUE)
foreach(row IN LISTS rows)
  string(REGEX MATCH "^\\| ([^|]+) \\| ([^|]+) \\| ([^ |;,]+)([^|]*)\\|$" _ "${row}")
  set(what "${CMAKE_MATCH_1}")
  set(where "${CMAKE_MATCH_2}")
  set(spdx "${CMAKE_MATCH_3}")
  set(rest "${CMAKE_MATCH_4}")
  if(NOT DEFINED debian_${spdx})
    message(FATAL_ERROR "COPYING.md names a licence this script does not know: '${spdx}'")
  endif()
  set(licence ${debian_${spdx}})
  list(APPEND licences ${licence})
  # `src/`, `levels/`: every file under them; a file stands for itself.
  string(REGEX MATCHALL "`[^`]+`" paths "${where}")
  set(files "")
  foreach(p IN LISTS paths)
    string(REPLACE "`" "" p "${p}")
    if(p MATCHES "/$")
      string(APPEND p "*")
    endif()
    string(APPEND files " ${p}")
  endforeach()
  # The first row, the program, is what holds for every file not named after it.
  if(first_row)
    set(files " *")
    set(first_row FALSE)
  endif()
  set(copyright "${holder}")
  if(rest MATCHES "sound font")
    foreach(h IN LISTS font_holders)
      string(REGEX REPLACE "^Copyright © " "" h "${h}")
      string(APPEND copyright "\n ${h}")
    endforeach()
    set(licence "${licence} and Expat")
    list(APPEND licences Expat)
  endif()
  string(APPEND out "\nFiles:${files}\nCopyright: ${copyright}\nLicense: ${licence}\n")
  string(APPEND out "Comment: ${what}\n")
  if(rest MATCHES "sound font")
    string(APPEND out " (made from the FluidR3_GM sound font, Debian's fluid-soundfont-gm)\n")
  endif()
endforeach()

list(REMOVE_DUPLICATES licences)
foreach(licence IN LISTS licences)
  string(APPEND out "\nLicense: ${licence}\n")
  if(licence STREQUAL "GPL-3+")
    string(APPEND out
      " This program is free software: you can redistribute it and/or modify it under\n"
      " the terms of the GNU General Public License as published by the Free Software\n"
      " Foundation, either version 3 of the License, or (at your option) any later\n"
      " version.\n"
      " .\n"
      " This program is distributed in the hope that it will be useful, but WITHOUT ANY\n"
      " WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A\n"
      " PARTICULAR PURPOSE. See the GNU General Public License for more details.\n"
      " .\n"
      " On Debian systems, the complete text of the GNU General Public License version 3\n"
      " can be found in \"/usr/share/common-licenses/GPL-3\".\n")
  elseif(licence STREQUAL "CC0-1.0")
    string(APPEND out
      " To the extent possible under law, the authors have waived all copyright and\n"
      " related or neighboring rights to this work.\n"
      " .\n"
      " On Debian systems, the complete text of the CC0 1.0 Universal licence can be\n"
      " found in \"/usr/share/common-licenses/CC0-1.0\".\n")
  elseif(licence STREQUAL "Expat")
    # The notice's own text, one space in, blank lines as " .".
    string(REGEX REPLACE "\n[ ]*" "\n" expat "${expat}")
    string(REPLACE "\n\n" "\n.\n" expat "${expat}")
    string(REPLACE "\n" "\n " expat "${expat}")
    string(APPEND out " ${expat}\n")
  endif()
endforeach()
file(WRITE ${OUT}/copyright "${out}")

# --- changelog: one entry per release, its description's items (or paragraphs) as changes.
string(REGEX MATCH "<releases>(.*)</releases>" _ "${xml}")
set(rest "${CMAKE_MATCH_1}")
set(out "")
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
while(rest MATCHES "<release ([^>]*[^/])?(/?)>(.*)$")
  set(attrs "${CMAKE_MATCH_1}")
  set(closed "${CMAKE_MATCH_2}")
  set(rest "${CMAKE_MATCH_3}")
  set(body "")
  if(NOT closed)
    string(FIND "${rest}" "</release>" end)
    string(SUBSTRING "${rest}" 0 ${end} body)
    math(EXPR end "${end} + 10")
    string(SUBSTRING "${rest}" ${end} -1 rest)
  endif()
  string(REGEX MATCH "version=\"([^\"]+)\"" _ "${attrs}")
  set(version "${CMAKE_MATCH_1}")
  string(REGEX MATCH "date=\"([0-9]+)-([0-9]+)-([0-9]+)\"" _ "${attrs}")
  set(year ${CMAKE_MATCH_1})
  math(EXPR month "${CMAKE_MATCH_2} - 1")
  math(EXPR day "${CMAKE_MATCH_3}")
  list(GET months ${month} month)
  # The weekday, as the changelog's date must have it.
  execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}" "+%a"
    OUTPUT_VARIABLE weekday OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the release ${version} has a date that is no day")
  endif()
  # A semicolon would split the list of items: it stays an XML reference until written.
  string(REPLACE ";" "&#59;" body "${body}")
  string(REGEX MATCHALL "<(li|p)>[^<]*</(li|p)>" items "${body}")
  if(NOT items)
    set(items "<p>Release ${version}.</p>")
  endif()
  string(APPEND out "quenora (${version}) unstable; urgency=medium\n\n")
  foreach(item IN LISTS items)
    string(REGEX REPLACE "</?(li|p)>" "" item "${item}")
    wrap_text(item "${item}" 78 "  * " "    ")
    string(APPEND out "${item}\n")
  endforeach()
  string(APPEND out "\n -- ${MAINTAINER}  ${weekday}, ${day} ${month} ${year} 00:00:00 +0000\n\n")
endwhile()
string(STRIP "${out}" out)
# The XML's character references, as text.
string(REPLACE "&lt;" "<" out "${out}")
string(REPLACE "&gt;" ">" out "${out}")
string(REPLACE "&quot;" "\"" out "${out}")
string(REPLACE "&apos;" "'" out "${out}")
string(REPLACE "&#59;" ";" out "${out}")
string(REPLACE "&amp;" "&" out "${out}")
file(WRITE ${OUT}/changelog "${out}\n")
# gzip -9n: the most compression, and no name or time stamp in the header.
file(REMOVE ${OUT}/changelog.gz)
execute_process(COMMAND gzip -9n ${OUT}/changelog RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${OUT}/changelog")
endif()
