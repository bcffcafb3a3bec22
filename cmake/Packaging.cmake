# The Debian package of the program (scripts/package): what `cmake --install`
# puts under /usr, with dependencies read from the libraries the program links.
# Packing takes what is built; scripts/package builds the program first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "trackvane")
set(CPACK_PACKAGE_VENDOR "Trackvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Publishes what a radio station plays now")
set(CPACK_PACKAGE_DESCRIPTION
    "Trackvane watches the playout system's played log and publishes the song on air to streaming servers, web pages, album-art pages and services.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Trackvane developers <trackvane@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_STRIP_FILES ON)
include(CPack)
