# Install layout and the Debian package. Included last from the top-level
# CMakeLists.txt, once the velquora target exists.
include(GNUInstallDirs)

set(VELQUORA_MAINTAINER "velquora developers <dev@velquora.invalid>")
set(VELQUORA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/velquora)

# LICENSE is the one source of the copyright holder, its years and the
# licence text: --version and the package's copyright file take them from it.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
if(NOT license MATCHES "\nCopyright [(]c[)] ([^\n]+)\n")
  message(FATAL_ERROR "LICENSE has no 'Copyright (c) YEARS HOLDER' line")
endif()
set(VELQUORA_COPYRIGHT "${CMAKE_MATCH_1}")
# The licence's own paragraphs, in the copyright file's form: each line
# indented by one blank, an empty line written as " .".
string(FIND "${license}" "Permission" start)
string(SUBSTRING "${license}" ${start} -1 license_text)
string(STRIP "${license_text}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
set(VELQUORA_LICENSE_TEXT " ${license_text}")

# --version (the command line's target) and the package take the version
# from project() alone.
target_compile_definitions(
  velquora_platform_commands
  PRIVATE VELQUORA_VERSION="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}"
          VELQUORA_COPYRIGHT="${VELQUORA_COPYRIGHT}")

# Debian wants manuals and changelogs compressed with gzip -9n: best
# compression and no name or time stamp, so the package builds reproducibly.
# gzip replaces the staged copy with its .gz, so no shell redirection is needed.
find_program(VELQUORA_GZIP gzip REQUIRED)
function(velquora_gzip source output)
  get_filename_component(name ${output} NAME_WLE)
  get_filename_component(folder ${output} DIRECTORY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${folder}/${name}
    COMMAND ${VELQUORA_GZIP} -9nf ${folder}/${name}
    DEPENDS ${source}
    VERBATIM)
endfunction()

set(staged ${PROJECT_BINARY_DIR}/packaging)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${staged}/changelog.plain @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${staged}/doc/copyright @ONLY)
velquora_gzip(${PROJECT_SOURCE_DIR}/doc/velquora.6 ${staged}/man/velquora.6.gz)
velquora_gzip(${staged}/changelog.plain ${staged}/doc/changelog.gz)
add_custom_target(velquora_docs ALL DEPENDS ${staged}/man/velquora.6.gz ${staged}/doc/changelog.gz)

install(FILES ${staged}/man/velquora.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT docs)
install(FILES ${staged}/doc/changelog.gz ${staged}/doc/copyright DESTINATION ${VELQUORA_DOC_DIR}
        COMPONENT docs)

# Debian keeps the binaries of section games in /usr/games, so the package
# takes the program from this rule instead of the plain install's bin/.
install(TARGETS velquora RUNTIME DESTINATION games COMPONENT debian_games EXCLUDE_FROM_ALL)
# A stripped install (cpack strips, see CPACK_STRIP_FILES) drops the debug
# information, which stays in the build tree's binary. Plain strip keeps the
# compilers' .comment and the .note section; Debian's packages drop both.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/games/velquora\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT debian_games EXCLUDE_FROM_ALL)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL debian_games docs)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velquora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELQUORA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "biorhythm compatibility of two people")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "velquora asks for the names and birth dates of two people on an 80x25\n"
    "terminal screen, counts the days between the two dates and reports how\n"
    "well the two match in the physical (23-day), emotional (28-day) and\n"
    "intellectual (33-day) biorhythm cycles, with the average of the three.\n"
    "The report can be echoed to a line printer, a file or a print spooler.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELQUORA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C and C++ runtime dependencies are read from the binary itself
# (dpkg-shlibdeps, from dpkg-dev), so they always match what it links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/")
include(CPack)
