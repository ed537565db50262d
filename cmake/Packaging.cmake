# The Debian package (tools/package.sh): vintor and vintor-cli, the manual, the man pages, a
# desktop entry with its icon, and the launcher that gives each desktop user a working
# directory. Built with CPack from a tree that is already built: "install" and CPack build
# nothing themselves (tools/package.sh builds the targets the package holds).
include(GNUInstallDirs)

set(VINTOR_PKG_DIR ${CMAKE_BINARY_DIR}/packaging)
set(VINTOR_PKG_SRC ${CMAKE_SOURCE_DIR}/packaging)
set(VINTOR_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/vintor)
set(VINTOR_LIBEXEC_DIR ${CMAKE_INSTALL_LIBEXECDIR}/vintor)
set(VINTOR_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/vintor)
set(VINTOR_PREFIX /usr)

# The launcher as installed, and a copy for its test that starts a stand-in program.
function(vintor_configure_launcher out program manual)
  set(VINTOR_PROGRAM ${program})
  set(VINTOR_MANUAL_PATH ${manual})
  configure_file(${VINTOR_PKG_SRC}/vintor-desktop.in ${out} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
endfunction()
vintor_configure_launcher(${VINTOR_PKG_DIR}/vintor-desktop ${VINTOR_PREFIX}/bin/vintor
                          ${VINTOR_PREFIX}/${VINTOR_SHARE_DIR}/Kavero_manual.pdf)
vintor_configure_launcher(${VINTOR_PKG_DIR}/test/vintor-desktop
                          ${VINTOR_PKG_DIR}/test/stand-in ${VINTOR_PKG_DIR}/test/manual.pdf)

# Debian wants its changelog and man pages compressed the reproducible way (gzip -9n).
set(VINTOR_PKG_OUTPUTS)
foreach(name changelog vintor.1 vintor-cli.1)
  configure_file(${VINTOR_PKG_SRC}/${name}.in ${VINTOR_PKG_DIR}/${name} @ONLY)
  add_custom_command(OUTPUT ${VINTOR_PKG_DIR}/${name}.gz
    COMMAND gzip -9nkf ${VINTOR_PKG_DIR}/${name}
    DEPENDS ${VINTOR_PKG_DIR}/${name} VERBATIM)
  list(APPEND VINTOR_PKG_OUTPUTS ${VINTOR_PKG_DIR}/${name}.gz)
endforeach()
set(VINTOR_ICON_SIZES 48 128 256)
foreach(size ${VINTOR_ICON_SIZES})
  add_custom_command(OUTPUT ${VINTOR_PKG_DIR}/vintor-${size}.png
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            $<TARGET_FILE:drawicon> ${VINTOR_PKG_DIR}/vintor-${size}.png ${size}
    DEPENDS drawicon VERBATIM)
  list(APPEND VINTOR_PKG_OUTPUTS ${VINTOR_PKG_DIR}/vintor-${size}.png)
endforeach()
# Made with every build that renders the manual, which the package needs too.
if(VINTOR_MANUAL)
  set(VINTOR_PKG_ALL ALL)
endif()
add_custom_target(packagefiles ${VINTOR_PKG_ALL} DEPENDS ${VINTOR_PKG_OUTPUTS})

install(TARGETS vintor vintor-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(PROGRAMS ${VINTOR_PKG_DIR}/vintor-desktop DESTINATION ${VINTOR_LIBEXEC_DIR})
if(VINTOR_MANUAL)
  install(FILES ${CMAKE_BINARY_DIR}/docs/Kavero_manual.pdf DESTINATION ${VINTOR_SHARE_DIR})
endif()
install(FILES ${VINTOR_PKG_SRC}/vintor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${VINTOR_ICON_SIZES})
  install(FILES ${VINTOR_PKG_DIR}/vintor-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME vintor.png)
endforeach()
install(FILES ${VINTOR_PKG_SRC}/copyright ${VINTOR_PKG_DIR}/changelog.gz
        DESTINATION ${VINTOR_DOC_DIR})
install(FILES ${VINTOR_PKG_SRC}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME vintor)
install(FILES ${VINTOR_PKG_DIR}/vintor.1.gz ${VINTOR_PKG_DIR}/vintor-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vintor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${VINTOR_PREFIX})
set(CPACK_PACKAGE_CONTACT "Vintor field instruments <support@vintor.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "dynamic balancer and two-channel vibration analyser\n"
    "Vintor-1 measures the speed and the vibration of rotating machines with\n"
    "one or two vibration sensors and a tachometer on an ADC module, balances\n"
    "rotors in one or two correction planes in the field, shows signals,\n"
    "harmonics and spectra, and keeps archives and reports.\n"
    "vintor-cli does the same work from the command line and prints JSON.")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.vintor.example)
# The libraries it links are found by dpkg-shlibdeps; these it loads or runs at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
