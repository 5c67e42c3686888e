# Run by cpack on the files it has installed for the Debian package, before
# it packs them: what only the package holds, as Debian's packages have it.
# The manual pages compressed, and the Debian changelog beside the copyright
# file in /usr/share/doc/kelvane.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# gzip -9n: the most compressed, with no name or time stamp in the header.
function(kelvane_gzip file)
  execute_process(COMMAND gzip -9nf "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "could not compress ${file}")
  endif()
endfunction()

file(GLOB pages "${root}/share/man/man*/*.[0-9]")
foreach(page IN LISTS pages)
  kelvane_gzip("${page}")
endforeach()

set(doc "${root}/share/doc/kelvane")
file(COPY_FILE "${CPACK_KELVANE_DEBIAN_CHANGELOG}" "${doc}/changelog.Debian")
kelvane_gzip("${doc}/changelog.Debian")
