# The program's three libraries, defined once for the program, the tests, the
# benchmarks and the fuzz targets:
#   <core>     the computing core (src/core, src/input, src/interp, src/index,
#              src/pipeline): reads, searches, fits, grids and writes; never
#              prints, never touches the console or the display; threads are
#              its one dependency;
#   <library>  the library's face on the core (src/library, the public
#              headers include/kelvane): static, from the objects
#              <library>_objects, of which the shared library is made too;
#   <app>      the application on it (src/app, src/display, src/platform):
#              command line, run sequence, console, progress display (libpng;
#              SDL2's headers only: the window opens the library itself when
#              a display is reachable, so it is not linked).
# Extra arguments are compile options for all three (the fuzz build's
# instrumentation).
function(kelvane_add_libraries core library app root)
  file(GLOB_RECURSE core_sources CONFIGURE_DEPENDS
       ${root}/src/core/*.cpp ${root}/src/input/*.cpp ${root}/src/interp/*.cpp ${root}/src/index/*.cpp
       ${root}/src/pipeline/*.cpp)
  add_library(${core} STATIC ${core_sources})
  target_include_directories(${core} PUBLIC ${root}/src ${root}/include ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(${core} PUBLIC Threads::Threads)
  set_target_properties(${core} PROPERTIES POSITION_INDEPENDENT_CODE ON)

  file(GLOB KELVANE_LIBRARY_SOURCES CONFIGURE_DEPENDS ${root}/src/library/*.cpp)
  add_library(${library}_objects OBJECT ${KELVANE_LIBRARY_SOURCES})
  target_link_libraries(${library}_objects PUBLIC ${core})
  set_target_properties(${library}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  add_library(${library} STATIC $<TARGET_OBJECTS:${library}_objects>)
  # Its users see the public headers only (include/kelvane), as users of the
  # installed library do; the core inside it is linked, not included.
  target_link_libraries(${library} PRIVATE ${core})
  target_include_directories(${library} PUBLIC ${root}/include)

  file(GLOB_RECURSE app_sources CONFIGURE_DEPENDS
       ${root}/src/app/*.cpp ${root}/src/display/*.cpp ${root}/src/platform/*.cpp)
  add_library(${app} STATIC ${app_sources})
  target_link_libraries(${app} PUBLIC ${library} ${core} PNG::PNG ${CMAKE_DL_LIBS})
  target_include_directories(${app} PRIVATE
                             $<TARGET_PROPERTY:PkgConfig::SDL2,INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${app} PRIVATE
                         $<TARGET_PROPERTY:PkgConfig::SDL2,INTERFACE_COMPILE_OPTIONS>)

  if(ARGN)
    target_compile_options(${core} PRIVATE ${ARGN})
    target_compile_options(${library}_objects PRIVATE ${ARGN})
    target_compile_options(${app} PRIVATE ${ARGN})
  endif()
endfunction()
