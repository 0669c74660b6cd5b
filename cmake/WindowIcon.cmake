# Writes the 64 px application icon as a C++ array into a header for the kit's window icon
# (src/desktop/windowicon.cpp). Configure runs again when the icon changes.
function(quenora_window_icon out_header)
  set(icon ${PROJECT_SOURCE_DIR}/dist/icons/quenora-64.png)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${icon})
  file(READ ${icon} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # Sixteen bytes to a line.
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  file(CONFIGURE OUTPUT ${out_header} CONTENT
    "// generated from dist/icons/quenora-64.png by cmake/WindowIcon.cmake; do not edit\n#pragma once\n\nstatic const unsigned char kWindowIconPng[] = {\n    ${bytes}\n};\n")
endfunction()
