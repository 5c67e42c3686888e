# What `cmake --install` puts on a system, and the Debian package that
# `cpack -G DEB` makes of the same files. Each kind of file has a block of its
# own; a new part of the project (a library, a Python module, a plugin) adds
# its block beside these and the package takes it along.
include(GNUInstallDirs)

# The programs.
install(TARGETS kelvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET kelprep)
  install(TARGETS kelprep RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The manual pages: every doc/<program>.1.
file(GLOB KELVANE_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/*.1)
if(KELVANE_MAN_PAGES)
  install(FILES ${KELVANE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Bash completions: completion/<program>, where bash-completion loads it the
# first time the program's name is completed.
file(GLOB KELVANE_COMPLETIONS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/completion/*)
if(KELVANE_COMPLETIONS)
  install(FILES ${KELVANE_COMPLETIONS}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
endif()

# The Debian package: `cpack -G DEB` in the build directory. Its dependencies
# come from the shared libraries the installed programs link (dpkg-shlibdeps,
# from dpkg-dev), and SDL2, which kelvane opens itself when a display is
# reachable instead of linking it.
set(KELVANE_PACKAGE_CONTACT "kelvane maintainers <maintainers@kelvane.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KELVANE_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "contour lines to a regular latitude/longitude elevation grid")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "kelvane fits splines through the crossings of digitised contour lines\n"
       "with the meridians and parallels of a grid and writes a float32\n"
       "elevation grid with its label and a GDAL virtual raster. kelprep brings\n"
       "contour lines in from the vector formats GDAL reads.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0")
include(CPack)

# The tests of the installed files and of the package.
if(BUILD_TESTING)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(KELVANE_INSTALL_TEST ${CMAKE_SOURCE_DIR}/tests/install/install_test.py)
  set(KELVANE_INSTALL_TEST_ARGS
      --build-dir ${CMAKE_BINARY_DIR} --source-dir ${CMAKE_SOURCE_DIR}
      --version ${PROJECT_VERSION} --cmake ${CMAKE_COMMAND} --cpack ${CMAKE_CPACK_COMMAND})
  add_test(NAME install_prefix
           COMMAND ${Python3_EXECUTABLE} ${KELVANE_INSTALL_TEST} prefix ${KELVANE_INSTALL_TEST_ARGS})
  add_test(NAME debian_package
           COMMAND ${Python3_EXECUTABLE} ${KELVANE_INSTALL_TEST} deb ${KELVANE_INSTALL_TEST_ARGS})
  set_tests_properties(install_prefix debian_package PROPERTIES TIMEOUT 300)
endif()
