# The files `cmake --install` puts under the prefix, relative to it: what the install test and
# the Debian package's test both expect. BINDIR is where the program goes (bin unless set; the
# package puts it in games, where Debian keeps games).
if(NOT BINDIR)
  set(BINDIR bin)
endif()
set(metainfo share/metainfo/io.github.quenora.Quenora.metainfo.xml)
set(expected ${BINDIR}/quenora share/applications/quenora.desktop ${metainfo}
  share/man/man6/quenora.6 share/doc/quenora/LICENSE share/doc/quenora/COPYING.md
  share/doc/quenora/THIRD-PARTY-NOTICES.txt)
foreach(size 16 32 48 64 128 192 256 512)
  list(APPEND expected share/icons/hicolor/${size}x${size}/apps/quenora.png)
endforeach()
