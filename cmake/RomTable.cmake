# Generates the built-in file table: an assembler file that links every asset in with
# .incbin (fast even for a music file of several MB) and a C++ file with the table in its
# stored order. Every file of the list must be in the tree; only those named in
# QUENORA_ROM_OPTIONAL may be missing (and are then left out), so that a lost level, picture or
# sound fails the configure step instead of turning into a skipped test.

set(QUENORA_ROM_FILES
  resources/blocks.png resources/balls.png resources/zip.png
  sound/applause.mp3 sound/balldrop.mp3 sound/beep11.mp3 sound/boing1.mp3 sound/zip.mp3
  sound/sonarbeep.mp3 sound/explosion.mp3
  resources/helmet.png resources/explosion.png resources/beastwars.png
  sound/drift2005.mp3
  levels/empty
  levels/level0 levels/level1
  levels/level10 levels/level11 levels/level12 levels/level13 levels/level14
  levels/level15 levels/level16 levels/level17 levels/level18 levels/level19
  levels/level2
  levels/level20 levels/level21 levels/level22 levels/level23 levels/level24
  levels/level25 levels/level26 levels/level27 levels/level28 levels/level29
  levels/level3
  levels/level30 levels/level31 levels/level32 levels/level33
  levels/level4 levels/level5 levels/level6 levels/level7 levels/level8 levels/level9
  resources/blocks-marked.png)
# The levels' routes, which the player can watch from the help card: the replays the tests play.
foreach(n RANGE 0 33)
  list(APPEND QUENORA_ROM_FILES tests/replays/level${n}.txt)
endforeach()

# Files the table may lack: none at present.
set(QUENORA_ROM_OPTIONAL "")

# The web page's large sounds, which it fetches while the title shows instead of making the
# first picture wait for them: listed with their sizes but not linked in, and copied beside the
# page under the same names. The page hands each to rom_deliver as it arrives.
set(QUENORA_ROM_LATER "")
if(EMSCRIPTEN)
  set(QUENORA_ROM_LATER sound/drift2005.mp3 sound/applause.mp3)
endif()

function(quenora_rom_table out_asm out_cpp out_deps)
  # Re-run configure when an asset appears or goes.
  file(GLOB _seen CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/resources/*.png ${PROJECT_SOURCE_DIR}/sound/*.mp3
    ${PROJECT_SOURCE_DIR}/levels/* ${PROJECT_SOURCE_DIR}/tests/replays/*.txt)
  set(asm "/* generated from the asset folders; do not edit */\n")
  if(NOT EMSCRIPTEN)
    string(APPEND asm ".section .rodata\n")
  endif()
  set(decl "")
  set(rows "")
  set(fill "")
  set(deps "")
  set(n 0)
  foreach(f IN LISTS QUENORA_ROM_FILES)
    set(path ${PROJECT_SOURCE_DIR}/${f})
    if(NOT EXISTS ${path})
      if(f IN_LIST QUENORA_ROM_OPTIONAL)
        continue()
      endif()
      message(FATAL_ERROR "built-in file ${f} is missing (see cmake/RomTable.cmake)")
    endif()
    if(f IN_LIST QUENORA_ROM_LATER)
      file(SIZE ${path} bytes)
      string(APPEND rows "    {\"${f}\", nullptr, ${bytes}},\n")
      configure_file(${path} ${CMAKE_BINARY_DIR}/${f} COPYONLY)
      math(EXPR n "${n} + 1")
      continue()
    endif()
    get_filename_component(base ${f} NAME)
    # blocks-marked.png gives blocks_marked_png: every character a symbol cannot hold is a "_".
    string(MAKE_C_IDENTIFIER ${base} sym)
    if(EMSCRIPTEN)
      # WebAssembly objects want a section and a stated size for every data symbol; the size
      # is the file's, so a changed file makes CMake write this again (CMAKE_CONFIGURE_DEPENDS).
      file(SIZE ${path} bytes)
      string(APPEND asm ".section .rodata.${sym},\"\",@\n.globl ${sym}\n.p2align 5\n${sym}:\n"
        ".incbin \"${path}\"\n.size ${sym}, ${bytes}\n"
        ".section .rodata.${sym}_size,\"\",@\n.globl ${sym}_size\n.p2align 2\n${sym}_size:\n"
        ".int32 ${bytes}\n.size ${sym}_size, 4\n")
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    else()
      string(APPEND asm ".global ${sym}\n.balign 32\n${sym}:\n.incbin \"${path}\"\n${sym}_end:\n"
        ".global ${sym}_size\n.balign 4\n${sym}_size:\n.int ${sym}_end - ${sym}\n")
    endif()
    string(APPEND decl "extern const unsigned char ${sym}[];\nextern const int ${sym}_size;\n")
    string(APPEND rows "    {\"${f}\", nullptr, 0},\n")
    string(APPEND fill "    rom_files[${n}].start = ${sym};\n    rom_files[${n}].size = ${sym}_size;\n")
    list(APPEND deps ${path})
    math(EXPR n "${n} + 1")
  endforeach()
  if(NOT EMSCRIPTEN)
    string(APPEND asm ".section .note.GNU-stack,\"\",@progbits\n")
  endif()
  set(cpp "// generated from the asset folders; do not edit\n#include \"res/rom.h\"\n\nextern \"C\" {\n${decl}}\n\n"
    "rom_entry_t rom_files[${n} + 1] = {\n${rows}    {\"\", nullptr, 0},\n};\n\n"
    "const int rom_file_count = ${n};\n\nvoid rom_fill_table(void) {\n${fill}}\n")
  file(CONFIGURE OUTPUT ${out_asm} CONTENT "${asm}")
  file(CONFIGURE OUTPUT ${out_cpp} CONTENT "${cpp}")
  set(${out_deps} ${deps} PARENT_SCOPE)
endfunction()
