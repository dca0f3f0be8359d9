# Installed documents and the Debian package (`make package`, CPack's DEB
# generator). The package takes the release version from project().

set(TAVEL_MAINTAINER "the tavelsetup authors <tavelsetup@example.org>"
    CACHE STRING "Maintainer of the package and of its changelog entries")

# The manual page with this version in its header, the copyright file and the
# Debian changelog, remade whenever their sources change.
set(TAVEL_DOCS ${CMAKE_BINARY_DIR}/docs)
add_custom_command(
  OUTPUT ${TAVEL_DOCS}/tavelsetup.1.gz ${TAVEL_DOCS}/copyright ${TAVEL_DOCS}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVEL_DOCS}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT_DIR=${TAVEL_DOCS}
          -DVERSION=${PROJECT_VERSION} -DMAINTAINER=${TAVEL_MAINTAINER}
          -P ${CMAKE_SOURCE_DIR}/cmake/docs.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/tavelsetup.1 ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/docs.cmake
  COMMENT "Manual page, copyright and changelog for ${PROJECT_VERSION}"
  VERBATIM)
add_custom_target(docs ALL DEPENDS ${TAVEL_DOCS}/tavelsetup.1.gz ${TAVEL_DOCS}/copyright
                                   ${TAVEL_DOCS}/changelog.gz)

install(FILES ${TAVEL_DOCS}/tavelsetup.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${TAVEL_DOCS}/copyright ${TAVEL_DOCS}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavelsetup)
set(CPACK_PACKAGE_VENDOR "the tavelsetup authors")
set(CPACK_PACKAGE_CONTACT "${TAVEL_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_STRIP_PROGRAM ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/strip-deb.cmake)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set-up program of the Tavel FidoNet message editor")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Full-screen, DOS-style editor of TAVEL.PRM and AREAS.PRM, the global settings\n\
and message areas of Tavel; keeps both files byte-compatible with the original.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies come from the binary's shared libraries (dpkg-shlibdeps);
# --edit falls back on sensible-editor when neither VISUAL nor EDITOR is set.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "sensible-utils")
find_program(DPKG dpkg)
if(DPKG)
  execute_process(COMMAND ${DPKG} --print-architecture OUTPUT_VARIABLE TAVEL_DEB_ARCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${TAVEL_DEB_ARCH})
  set(CPACK_DEBIAN_FILE_NAME "tavelsetup_${PROJECT_VERSION}_${TAVEL_DEB_ARCH}.deb")
endif()
include(CPack)
