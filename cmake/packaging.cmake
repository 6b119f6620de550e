# The install layout, included last from the top-level CMakeLists.txt, once
# the velquora target exists. Every destination is a GNUInstallDirs one, so
# a packager chooses them: Debian's games go in /usr/games with
# -DCMAKE_INSTALL_BINDIR=games (debian/rules). The Debian package itself is
# made by debian/ alone; documents such as the copyright file and the
# changelog are its business, not the plain install's.

# LICENSE is the one source of the copyright holder and its years:
# --version takes them from it.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT license MATCHES "\nCopyright [(]c[)] ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no 'Copyright (c) YEARS HOLDER' line")
endif()
set(VELQUORA_COPYRIGHT "${CMAKE_MATCH_1}")

# --version (the command line's target) takes the version from project() alone.
target_compile_definitions(
  velquora_platform_commands PRIVATE VELQUORA_VERSION="${PROJECT_VERSION}"
                                     VELQUORA_COPYRIGHT="${VELQUORA_COPYRIGHT}")

# The manual compressed as Debian wants it, gzip -9n: best compression and no
# name or time stamp, so that two builds of one source give the same bytes.
# gzip replaces the staged copy with its .gz, so no shell redirection is needed.
find_program(VELQUORA_GZIP gzip REQUIRED)
set(staged_manual ${PROJECT_BINARY_DIR}/packaging/man/velquora.6.gz)
add_custom_command(
  OUTPUT ${staged_manual}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging/man
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/doc/velquora.6
          ${PROJECT_BINARY_DIR}/packaging/man/velquora.6
  COMMAND ${VELQUORA_GZIP} -9nf ${PROJECT_BINARY_DIR}/packaging/man/velquora.6
  DEPENDS ${PROJECT_SOURCE_DIR}/doc/velquora.6
  VERBATIM)
add_custom_target(velquora_docs ALL DEPENDS ${staged_manual})

install(TARGETS velquora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${staged_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# Shell completions, each installed where its shell looks for a vendor's
# files; bash looks a command's completion up by the command's bare name.
set(completions ${PROJECT_SOURCE_DIR}/completions)
install(FILES ${completions}/velquora.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME velquora)
install(FILES ${completions}/_velquora DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${completions}/velquora.fish
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
