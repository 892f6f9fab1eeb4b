# The Windows programs as a Windows user installs software: a ZIP to unpack
# anywhere, and an installer (NSIS) that puts them under Program Files with
# an entry to uninstall them. Both hold the two programs, the README, the
# licence and the example grid.
#
#   (cd build-windows && cpack -G ZIP && cpack -G NSIS)

install(TARGETS zel_analyzer zel_inspect RUNTIME DESTINATION .)
install(FILES README.md DESTINATION .)
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install(FILES examples/sample.zel examples/three_stresses.zel DESTINATION examples)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME zel-analyzer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the zel_analyzer developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "neighbours of stress states closer than a stress difference threshold")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "ZEL Analyzer")
set(CPACK_PACKAGE_FILE_NAME zel-analyzer-${PROJECT_VERSION}-windows-x64)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_NSIS_PACKAGE_NAME "ZEL Analyzer ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "ZEL Analyzer ${PROJECT_VERSION}")
# A 64-bit program belongs under the 64-bit Program Files, and the installer
# itself must be a 64-bit one for the Wine that tests it.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The console program in the Start menu.
set(CPACK_PACKAGE_EXECUTABLES zel_analyzer "ZEL Analyzer")
# CPack's own NSIS template with a 64-bit target (cmake/NSIS.template.in).
list(PREPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/cmake)
include(CPack)
