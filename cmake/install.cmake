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

# The library: libkelvane, its header, a CMake package (find_package(kelvane)
# and the target kelvane::kelvane) and a pkg-config file, all relocatable, so
# `cmake --install --prefix` may put them anywhere.
include(CMakePackageConfigHelpers)
install(TARGETS kelvane_shared EXPORT kelvaneTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
file(GLOB KELVANE_PUBLIC_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/kelvane/*.h)
install(FILES ${KELVANE_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/kelvane)
set(KELVANE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/kelvane)
install(EXPORT kelvaneTargets NAMESPACE kelvane:: DESTINATION ${KELVANE_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/package/kelvaneConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/package/kelvaneConfig.cmake
                              INSTALL_DESTINATION ${KELVANE_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/kelvaneConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/kelvaneConfig.cmake
              ${CMAKE_BINARY_DIR}/package/kelvaneConfigVersion.cmake
        DESTINATION ${KELVANE_CMAKE_DIR})
file(RELATIVE_PATH KELVANE_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/kelvane.pc.in ${CMAKE_BINARY_DIR}/package/kelvane.pc
               @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/kelvane.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The Python package kelvane, into the interpreter's site directory for the
# prefix of the installation (chosen when installing, as the prefix may be
# given then): lib/python3/dist-packages for /usr, for example.
if(KELVANE_PYTHON_MODULE)
  # The module imports numpy; the package recommends what it needs, and
  # suggests Dask for kelvane.distributed, which alone imports it.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-numpy")
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
  install(CODE "
    execute_process(
      COMMAND \"${Python3_EXECUTABLE}\" \"${CMAKE_SOURCE_DIR}/cmake/package/python_site_dir.py\"
              \"\${CMAKE_INSTALL_PREFIX}\"
      OUTPUT_VARIABLE KELVANE_PYTHON_SITE OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL DESTINATION \"\${KELVANE_PYTHON_SITE}\" TYPE DIRECTORY
         FILES \"${CMAKE_SOURCE_DIR}/python/kelvane\" FILES_MATCHING PATTERN \"*.py\"
         PATTERN __pycache__ EXCLUDE)
    file(INSTALL DESTINATION \"\${KELVANE_PYTHON_SITE}/kelvane\" TYPE MODULE
         FILES \"$<TARGET_FILE:kelvane_python>\")
    # Stripped along with the programs (cpack, cmake --install --strip).
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(
        COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
                \"\$ENV{DESTDIR}\${KELVANE_PYTHON_SITE}/kelvane/$<TARGET_FILE_NAME:kelvane_python>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()
  ")
endif()

# /usr/share/doc/kelvane: the machine-readable copyright file and the example
# data, so that the examples run from there (kelprep -a elev ...
# /usr/share/doc/kelvane/examples/luxembourg_contours.gpkg lux).
set(KELVANE_PACKAGE_CONTACT "kelvane maintainers <maintainers@kelvane.invalid>"
    CACHE STRING "Maintainer named in the Debian package")
string(TIMESTAMP KELVANE_COPYRIGHT_YEAR "%Y" UTC)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/debian/copyright.in
               ${CMAKE_BINARY_DIR}/package/copyright @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/package/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The QGIS plugin, as the build put it together: in QGIS's system plugin
# directory under the prefix (/usr/share/qgis/python/plugins for /usr, where
# Debian's QGIS looks); for another prefix, QGIS finds it through
# QGIS_PLUGINPATH, or the destination can name a profile's plugin directory.
set(KELVANE_QGIS_PLUGIN_DESTINATION ${CMAKE_INSTALL_DATADIR}/qgis/python/plugins
    CACHE STRING "Where the QGIS plugin kelvane_processing is installed")
install(DIRECTORY ${KELVANE_QGIS_PLUGIN_BUILD_DIR} DESTINATION ${KELVANE_QGIS_PLUGIN_DESTINATION}
        COMPONENT qgis_plugin PATTERN __pycache__ EXCLUDE)

# The Debian package: `cpack -G DEB` in the build directory. Its dependencies
# come from the shared libraries the installed programs link (dpkg-shlibdeps,
# from dpkg-dev), and SDL2, which kelvane opens itself when a display is
# reachable instead of linking it.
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
# Stripped: the debug symbols are left out of the package.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0")
# The maintainer scripts: the Python files byte-compiled at installation and
# their caches removed before removal (py3compile, py3clean), the library's
# links renewed by dpkg's ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/cmake/package/debian/postinst ${CMAKE_SOURCE_DIR}/cmake/package/debian/prerm
    ${CMAKE_SOURCE_DIR}/cmake/package/debian/postrm ${CMAKE_SOURCE_DIR}/cmake/package/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What only the package holds (compressed manual pages, changelog.Debian.gz)
# is made in cpack's tree of installed files.
set(KELVANE_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
string(TIMESTAMP KELVANE_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(CPACK_KELVANE_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/package/changelog.Debian)
configure_file(${CMAKE_SOURCE_DIR}/cmake/package/debian/changelog.Debian.in
               ${CPACK_KELVANE_DEBIAN_CHANGELOG} @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/package/debian/package_tree.cmake)
include(CPack)

# The tests of the installed files and of the package.
if(BUILD_TESTING)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  set(KELVANE_INSTALL_TEST ${CMAKE_SOURCE_DIR}/tests/install/install_test.py)
  set(KELVANE_INSTALL_TEST_ARGS
      --build-dir ${CMAKE_BINARY_DIR} --source-dir ${CMAKE_SOURCE_DIR}
      --version ${PROJECT_VERSION} --debian-version ${KELVANE_DEBIAN_VERSION}
      --cmake ${CMAKE_COMMAND} --cpack ${CMAKE_CPACK_COMMAND})
  add_test(NAME install_prefix
           COMMAND ${Python3_EXECUTABLE} ${KELVANE_INSTALL_TEST} prefix ${KELVANE_INSTALL_TEST_ARGS})
  add_test(NAME debian_package
           COMMAND ${Python3_EXECUTABLE} ${KELVANE_INSTALL_TEST} deb ${KELVANE_INSTALL_TEST_ARGS})
  add_test(NAME debian_package_install
           COMMAND ${Python3_EXECUTABLE} ${KELVANE_INSTALL_TEST} deb-install
                   ${KELVANE_INSTALL_TEST_ARGS})
  set_tests_properties(install_prefix debian_package debian_package_install PROPERTIES
                       TIMEOUT 300 LABELS install)
  set_tests_properties(debian_package_install PROPERTIES SKIP_RETURN_CODE 77)
  # One at a time: each installs from the same build directory.
  set_tests_properties(install_prefix debian_package debian_package_install PROPERTIES
                       RESOURCE_LOCK kelvane_install_tree)
endif()
