# Writes the menu entry and the manual page at install time, for the prefix
# given then (cmake --install --prefix): both name installed paths. Run by
# install(SCRIPT) after menu_entry_settings.cmake has set the build's values.

# Each install writes them in a directory of its own: installs may run at once.
string(RANDOM LENGTH 16 tag)
set(out "${SORUK_DIST_BINARY_DIR}/installing-${tag}")
set(prefix "${CMAKE_INSTALL_PREFIX}")

# The names the templates use.
set(GAME "${prefix}/${SORUK_DIST_BINDIR}/soruk")
set(GAME_EXEC "${GAME}")
if(GAME MATCHES "[ \"]")
  # The entry's Exec quotes a path with a space or a quote in it.
  string(REPLACE "\"" "\\\"" GAME_EXEC "${GAME}")
  set(GAME_EXEC "\"${GAME_EXEC}\"")
endif()
set(SORUK_DATADIR_SHOWN "${prefix}/${SORUK_DIST_GAME_DATADIR}")
set(SORUK_MODULEDIR_SHOWN "${prefix}/${SORUK_DIST_GAME_MODULEDIR}")
set(PROJECT_VERSION "${SORUK_DIST_VERSION}")
set(SORUK_RELEASE_DATE "${SORUK_DIST_RELEASE_DATE}")

configure_file("${SORUK_DIST_SOURCE_DIR}/soruk.desktop.in" "${out}/${SORUK_DIST_APP_ID}.desktop" @ONLY)
configure_file("${SORUK_DIST_SOURCE_DIR}/soruk.6.in" "${out}/soruk.6" @ONLY)
file(INSTALL "${out}/${SORUK_DIST_APP_ID}.desktop" DESTINATION "${prefix}/${SORUK_DIST_DATADIR}/applications")
file(INSTALL "${out}/soruk.6" DESTINATION "${prefix}/${SORUK_DIST_MANDIR}/man6")
file(REMOVE_RECURSE "${out}")
