# The library's tests beside the unit tests (which link kelvane_library):
# the installed library with a consumer project and pkg-config, and the
# Python module's pytest suite, run with the build's module on PYTHONPATH.
set(KELVANE_LIBRARY_TEST_ARGS
    --build-dir ${CMAKE_BINARY_DIR} --source-dir ${CMAKE_SOURCE_DIR} --version ${PROJECT_VERSION}
    --cmake ${CMAKE_COMMAND} --cxx ${CMAKE_CXX_COMPILER})
if(KELVANE_SANITIZE)
  # The consumer links the instrumented library, so it is instrumented too.
  list(APPEND KELVANE_LIBRARY_TEST_ARGS --sanitize=-fsanitize=address,undefined)
endif()
if(KELVANE_PYTHON_MODULE)
  list(APPEND KELVANE_LIBRARY_TEST_ARGS --python ${Python3_EXECUTABLE})
endif()
add_test(NAME install_library
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/install/library_test.py
                 ${KELVANE_LIBRARY_TEST_ARGS})
set_tests_properties(install_library PROPERTIES TIMEOUT 300 LABELS install)

# kelvane.distributed's tests, on a local Dask cluster of their own, run
# beside the others.
if(KELVANE_PYTHON_MODULE)
  set(KELVANE_PYTEST ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider)
  set(KELVANE_PYTEST_ENVIRONMENT
    "PYTHONPATH=${CMAKE_BINARY_DIR}/python;KELVANE_BINARY=$<TARGET_FILE:kelvane>;KELVANE_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  add_test(NAME python_module
           COMMAND ${KELVANE_PYTEST} --ignore=${CMAKE_SOURCE_DIR}/tests/python/test_distributed.py
                   ${CMAKE_SOURCE_DIR}/tests/python)
  add_test(NAME python_distributed
           COMMAND ${KELVANE_PYTEST} ${CMAKE_SOURCE_DIR}/tests/python/test_distributed.py)
  set_tests_properties(python_module python_distributed PROPERTIES TIMEOUT 600 ENVIRONMENT
    "${KELVANE_PYTEST_ENVIRONMENT}")
  set_tests_properties(python_module PROPERTIES LABELS python)
  set_tests_properties(python_distributed PROPERTIES LABELS dask)
endif()
