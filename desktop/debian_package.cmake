# make package: a Debian package that installs the program system-wide under /usr,
# built by CPack from the "app" install component (the same files make install puts
# in place) and the "debian" component (the files only a package carries). Each user's
# KivoFiles then lies in that user's data folder, since /usr is not theirs to write.

set(KIVO_PACKAGE_MAINTAINER "Velmora <kivo-serialmonitor@velmora.invalid>"
    CACHE STRING "The package's Maintainer field: name <address> of whoever answers for the package")
set(KIVO_PACKAGE_HOMEPAGE ""
    CACHE STRING "The package's Homepage field, where the project is published (left out while empty)")
set(KIVO_PACKAGE_LICENSE "not published"
    CACHE STRING "The licence named in the package's copyright file")

set(KIVO_PACKAGE_NAME kivo-serialmonitor)
set(KIVO_DOC_DIR share/doc/${KIVO_PACKAGE_NAME})
set(KIVO_DEBIAN_SOURCE ${CMAKE_CURRENT_LIST_DIR}/debian)
set(KIVO_DEBIAN_BINARY ${CMAKE_BINARY_DIR}/debian)

# Debian wants the changelog and the manual page compressed, without a time stamp.
find_program(GZIP_COMMAND gzip REQUIRED)
function(kivo_gzip source output)
    execute_process(COMMAND ${GZIP_COMMAND} -9 -n -c ${source} OUTPUT_FILE ${output}
                    RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip failed on ${source}")
    endif()
endfunction()
configure_file(${KIVO_DEBIAN_SOURCE}/changelog.in ${KIVO_DEBIAN_BINARY}/changelog @ONLY)
configure_file(${KIVO_DEBIAN_SOURCE}/copyright.in ${KIVO_DEBIAN_BINARY}/copyright @ONLY)
configure_file(${KIVO_DEBIAN_SOURCE}/kivo-serialmonitor.1.in ${KIVO_DEBIAN_BINARY}/kivo-serialmonitor.1 @ONLY)
kivo_gzip(${KIVO_DEBIAN_BINARY}/changelog ${KIVO_DEBIAN_BINARY}/changelog.gz)
kivo_gzip(${KIVO_DEBIAN_BINARY}/kivo-serialmonitor.1 ${KIVO_DEBIAN_BINARY}/kivo-serialmonitor.1.gz)

# Not part of make install (no component named): only the package asks for them.
install(FILES ${KIVO_DEBIAN_BINARY}/changelog.gz ${KIVO_DEBIAN_BINARY}/copyright
        DESTINATION ${KIVO_DOC_DIR} COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${KIVO_DEBIAN_BINARY}/kivo-serialmonitor.1.gz
        DESTINATION share/man/man1 COMPONENT debian EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${KIVO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};app;/"
                                 "${CMAKE_BINARY_DIR};${PROJECT_NAME};debian;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${KIVO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KIVO_PACKAGE_MAINTAINER}")
if(KIVO_PACKAGE_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KIVO_PACKAGE_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The buttons' pictographs look as meant only with a colour emoji font.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-color-emoji)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "watch, record and talk to a device on a serial port
A desktop serial-port monitor for the bench. Pick a port and a baud rate,
connect, and watch what the device sends: as text (ASCII mode) or as hex
lines grouped by pauses in the data (HEX mode). Send typed text with a
chosen line ending, or loosely typed hex bytes. Pause reading, record
everything received into dated text files, and export the monitor as TXT,
CSV, JSON or HTML.
.
Each user's recordings go to ~/.local/share/kivo-serialmonitor/KivoFiles.")
include(CPack)
