# The Debian package, built by CPack (scripts/package): one package "it4416" with the tool,
# its command-line companion it4416-cli and the simulator. The simulator is small, needs nothing the tool does not, and is what an
# engineer uses to try or show the tool without a transducer, so it goes with it.

set(IT4416_MAINTAINER "it4416 maintainers <maintainers@users.noreply.c-seed-a0309c0c.example>"
    CACHE STRING "Maintainer of the Debian package (name <address>)")

# What Debian wants in /usr/share/doc/<package>: the copyright and, this being a package
# without a Debian revision, changelog.gz (gzip -9n, no name or time stamp in it).
find_program(GZIP gzip REQUIRED)
find_program(DATE date REQUIRED)
execute_process(COMMAND ${DATE} -u -R -d "${IT4416_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE IT4416_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${PROJECT_SOURCE_DIR}/data/changelog.in ${PROJECT_BINARY_DIR}/doc/changelog @ONLY)
execute_process(COMMAND ${GZIP} -9nf changelog WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/doc
                COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_SOURCE_DIR}/data/copyright ${PROJECT_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME it4416)
set(CPACK_PACKAGE_VENDOR "The it4416 developers")
set(CPACK_PACKAGE_CONTACT "${IT4416_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "setup, poll and calibration tool for the IT4416 transducer")
set(CPACK_PACKAGE_DESCRIPTION [=[
Desktop tool (Qt 6) with which service and commissioning engineers set up,
poll and calibrate the IT4416 three-phase network transducer over one RS-485
line. The PC is the Modbus RTU master.

It shows the 29 measured values and the information stream, edits the main
parameters, the display rows, the clock and the pulse output, calibrates the
measuring channels and the current outputs, reads the energy counters and the
power profiles (saved as CSV) and lists every frame on the line.

The package also contains it4416-cli, which reads the measured values, the
identity, the clock, the energy counters and the power profiles and searches
the line from the command line (for scripts, cron jobs and test stands), and
it4416-sim, a simulated transducer on a pseudo-terminal, to try the tools
without hardware.]=])
set(CPACK_STRIP_FILES ON)
# Directories in the package are 0755 whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the Qt libraries; the platform plugin is loaded at run time, so it
# has to be named: without it the window cannot open on X11. Qt's own translations (the
# buttons of message boxes, the file dialogs in Russian) are data files read at run time too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
