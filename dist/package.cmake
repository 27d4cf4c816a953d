# The Debian package: cpack -G DEB in a build directory, or scripts/package from a clean tree.
# Library dependencies are worked out from the binaries (dpkg-shlibdeps); only what they load at
# run time without linking it is named here.
set(TAVELIN_PACKAGE_MAINTAINER "Tavelin maintainers <tavelin@example.org>"
    CACHE STRING "The Maintainer: of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavelin)
set(CPACK_PACKAGE_VENDOR Tavelin)
set(CPACK_PACKAGE_CONTACT ${TAVELIN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "download an Asian bitmap font into a label printer")
set(CPACK_PACKAGE_DESCRIPTION
    "Tavelin turns a scalable font into a dot-matrix bitmap font for an Asian
double-byte character set (Big5, GB2312, Shift-JIS or KS X 1001) at 16x16
or 24x24 dots and downloads it into a label printer's memory over a serial,
parallel or USB printer port, CUPS, a network socket or a file. It also
clears the fonts downloaded into a printer.
.
The package holds the desktop program tavelin and the command line
tavelin-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
if(TAVELIN_BUILD_GUI)
  # Qt loads its display plugins at run time; without them the window cannot open.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
endif()
# A font that covers the character sets, and the completion the package adds to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-arphic-uming | fonts-wqy-zenhei | fonts-unifont, bash-completion")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "fonts-arphic-ukai, fonts-ipafont-mincho, fonts-ipafont-gothic, fonts-unfonts-core, cups-client")

# Debian wants the package's change log beside its copyright file. Its date honours
# SOURCE_DATE_EPOCH, for a build that gives the same bytes twice.
string(TIMESTAMP TAVELIN_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(changelog.Debian.in changelog.Debian @ONLY)
execute_process(COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian
                OUTPUT_FILE ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz DESTINATION ${TAVELIN_DOCDIR})

include(CPack)
