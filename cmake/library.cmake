# The library: libkelvane with the public header include/kelvane/kelvane.h,
# built on the computing core alone (no display, no PNG), and the Python
# module `kelvane` on it when Debian's interpreter and pybind11 are found.
#   kelvane_library  static, for the program, the tests and the Python module
#                    (cmake/kelvane_libraries.cmake)
#   kelvane_shared   libkelvane.so, installed, exported as kelvane::kelvane
# The library goes in the multiarch directory (lib/x86_64-linux-gnu) where the
# toolchain has one, as Debian's packages put theirs, whatever the prefix;
# -DCMAKE_INSTALL_LIBDIR=lib chooses otherwise.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{CMAKE_INSTALL_LIBDIR})
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}
      CACHE PATH "Object code libraries (lib/${CMAKE_LIBRARY_ARCHITECTURE})")
endif()
include(GNUInstallDirs)
add_library(kelvane_shared SHARED $<TARGET_OBJECTS:kelvane_library_objects>)
target_link_libraries(kelvane_shared PRIVATE kelvane_core)
target_include_directories(kelvane_shared PUBLIC
  $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
# Only the library's own symbols are exported, not those of the core inside it.
target_link_options(kelvane_shared PRIVATE -Wl,--exclude-libs,ALL)
set_target_properties(kelvane_shared PROPERTIES
  OUTPUT_NAME kelvane EXPORT_NAME kelvane
  VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
add_library(kelvane::kelvane ALIAS kelvane_shared)

# The Python module: the extension _kelvane beside the package's Python files
# in <build>/python/kelvane, importable with PYTHONPATH=<build>/python. Debian's
# interpreter is the one with Debian's numpy and GDAL bindings; a build under
# the sanitizers makes no module (the interpreter is not instrumented).
if(EXISTS /usr/bin/python3)
  set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python interpreter")
endif()
set(KELVANE_PYTHON_MODULE OFF)
if(NOT KELVANE_SANITIZE)
  find_package(Python3 COMPONENTS Interpreter Development.Module)
  if(Python3_Development.Module_FOUND)
    find_package(pybind11 CONFIG QUIET)
  endif()
  if(pybind11_FOUND)
    set(KELVANE_PYTHON_MODULE ON)
  else()
    message(STATUS "kelvane: no pybind11 or Python headers; the Python module is not built")
  endif()
endif()

if(KELVANE_PYTHON_MODULE)
  set(KELVANE_PYTHON_DIR ${CMAKE_BINARY_DIR}/python/kelvane)
  pybind11_add_module(kelvane_python MODULE NO_EXTRAS ${CMAKE_SOURCE_DIR}/src/python/kelvane_module.cpp
                    ${CMAKE_SOURCE_DIR}/src/python/rules_module.cpp
                    ${CMAKE_SOURCE_DIR}/src/python/run_files_module.cpp
                    ${CMAKE_SOURCE_DIR}/src/python/error_types.cpp
                    ${CMAKE_SOURCE_DIR}/src/python/file_names.cpp)
  target_link_libraries(kelvane_python PRIVATE kelvane_library)
  set_target_properties(kelvane_python PROPERTIES
    OUTPUT_NAME _kelvane LIBRARY_OUTPUT_DIRECTORY ${KELVANE_PYTHON_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # The package's Python files, by their paths under python/kelvane (the
  # subpackage kelvane.distributed among them).
  file(GLOB_RECURSE KELVANE_PYTHON_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/python/kelvane
       ${CMAKE_SOURCE_DIR}/python/kelvane/*.py)
  list(FILTER KELVANE_PYTHON_FILES EXCLUDE REGEX "__pycache__")
  set(KELVANE_PYTHON_COPIES)
  foreach(name ${KELVANE_PYTHON_FILES})
    set(f ${CMAKE_SOURCE_DIR}/python/kelvane/${name})
    add_custom_command(OUTPUT ${KELVANE_PYTHON_DIR}/${name}
                       COMMAND ${CMAKE_COMMAND} -E copy ${f} ${KELVANE_PYTHON_DIR}/${name}
                       DEPENDS ${f})
    list(APPEND KELVANE_PYTHON_COPIES ${KELVANE_PYTHON_DIR}/${name})
  endforeach()
  add_custom_target(kelvane_python_files ALL DEPENDS ${KELVANE_PYTHON_COPIES})
  add_dependencies(kelvane_python kelvane_python_files)
endif()
