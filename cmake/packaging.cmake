# Installation of both programs; on Linux with their manual pages and as a
# Debian package, on Windows as a ZIP and an installer.

if(WIN32)
  include(cmake/packaging-windows.cmake)
  return()
endif()

# ---- Installation ------------------------------------------------------------

include(GNUInstallDirs)

# The inspector never prompts: without --as-needed it would record a need for
# libedit that it does not have.
target_link_options(zel_inspect PRIVATE LINKER:--as-needed)

install(TARGETS zel_analyzer zel_inspect RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages carry the project's version: configured from man/*.1.in
# into the build's man/ folder.
set(ZEL_MAN_PAGES zel_analyzer.1 zel_inspect.1)
set(zel_configured_pages "")
foreach(page IN LISTS ZEL_MAN_PAGES)
  configure_file(man/${page}.in ${CMAKE_CURRENT_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND zel_configured_pages ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
endforeach()

# They go in compressed, as Debian's policy wants them, where gzip is at
# hand; as they are otherwise.
find_program(ZEL_GZIP gzip)
if(ZEL_GZIP)
  set(zel_compressed_pages "")
  foreach(page IN LISTS zel_configured_pages)
    set(compressed ${page}.gz)
    get_filename_component(name ${page} NAME)
    add_custom_command(
      OUTPUT ${compressed}
      # -n: no name or time stamp inside, so that the same page gives the same bytes.
      COMMAND ${ZEL_GZIP} -9 -n -c ${page} > ${compressed}
      DEPENDS ${page}
      COMMENT "Compressing the manual page ${name}"
      VERBATIM)
    list(APPEND zel_compressed_pages ${compressed})
  endforeach()
  add_custom_target(zel_man_pages ALL DEPENDS ${zel_compressed_pages})
  install(FILES ${zel_compressed_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  install(FILES ${zel_configured_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The package's documentation folder, named after the package.
set(ZEL_PACKAGE_NAME zel-analyzer)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZEL_PACKAGE_NAME}
        RENAME copyright)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ZEL_PACKAGE_NAME})

# ---- Debian package (cpack -G DEB) ----------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZEL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the zel_analyzer developers")
set(CPACK_PACKAGE_CONTACT "the zel_analyzer developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "neighbours of stress states closer than a stress difference threshold")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "the zel_analyzer developers")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "zel_analyzer reads a ZEL file of stress states (trend and plunge of the
sigma-1 and sigma-3 axes, stress ratio), asks for a stress difference
threshold and writes, for every grid point, the others closer than it, in
two binary result files. zel_inspect checks, shows, exports and summarises
those files.")
# dpkg-shlibdeps (from dpkg-dev) derives the dependencies from the programs'
# shared libraries: the C and C++ runtimes, and libedit when the prompts were
# built with it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
