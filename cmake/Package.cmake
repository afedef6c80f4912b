# The Debian package (scripts/package.sh): the deliverables and their libraries under
# /opt/wardbank, the two programs on the PATH, a desktop entry, the icon, the manual page of
# wardbank-cli and the PPP link's peers file as a configuration file. Only the programs of
# wb_programs are installed; the sandbox peers and tools stay out of it.

set(WB_OPT opt/wardbank)
set(WB_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

set(WB_PACKAGED_TARGETS wardbank wardbank-cli patchapply wardbank-reg keelbox patchline numcheck
    crunchlib)
foreach(target ${WB_PACKAGED_TARGETS})
  if(NOT TARGET ${target})
    return()  # a developer's partial build (WB_SKIP_DIRS) makes no package
  endif()
endforeach()
install(TARGETS ${WB_PACKAGED_TARGETS} RUNTIME DESTINATION ${WB_OPT} LIBRARY DESTINATION ${WB_OPT})
install(FILES ${WB_PROGRAM_DIR}/Data/Wardbank.db DESTINATION ${WB_OPT}/Data
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/tools/demo/scripts/ DESTINATION ${WB_OPT}/Script
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The marker that sends each user's office to the user's data folder (client/settings).
file(WRITE ${CMAKE_BINARY_DIR}/packaging/packaged "")
install(FILES ${CMAKE_BINARY_DIR}/packaging/packaged DESTINATION ${WB_OPT})

# wardbank and wardbank-cli on the PATH: links into /opt/wardbank, where they find their
# libraries beside themselves.
foreach(program wardbank wardbank-cli)
  file(CREATE_LINK /${WB_OPT}/${program} ${CMAKE_BINARY_DIR}/packaging/${program} SYMBOLIC)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${program} DESTINATION usr/bin)
endforeach()

install(FILES ${WB_PACKAGING}/wardbank.desktop DESTINATION usr/share/applications)
install(FILES ${WB_PACKAGING}/wardbank.svg DESTINATION usr/share/icons/hicolor/scalable/apps)
find_program(WB_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/wardbank-cli.1.gz
  COMMAND ${WB_GZIP} -9n -c ${WB_PACKAGING}/wardbank-cli.1 > ${CMAKE_BINARY_DIR}/packaging/wardbank-cli.1.gz
  DEPENDS ${WB_PACKAGING}/wardbank-cli.1
  VERBATIM)
add_custom_target(wb_manual ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/wardbank-cli.1.gz)
add_dependencies(wb_programs wb_manual)
install(FILES ${CMAKE_BINARY_DIR}/packaging/wardbank-cli.1.gz DESTINATION usr/share/man/man1)
install(FILES ${WB_PACKAGING}/ppp-peers-wardbank DESTINATION etc/ppp/peers RENAME wardbank
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE WB_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT WB_DEB_ARCH)
  set(WB_DEB_ARCH amd64)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wardbank)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Wardbank developers <wardbank@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Apartment-banking client: monthly charges by bank transfer")
set(CPACK_PACKAGE_DESCRIPTION
    "The management office of an apartment complex keeps one transfer batch per collection
run, sends the ready batches to its bank as EDI documents over TCP, modem or PPP and applies
the bank's answers row by row. Includes wardbank-cli for scheduled, windowless runs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME wardbank_${PROJECT_VERSION}_${WB_DEB_ARCH}.deb)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${WB_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries' packages come from the programs themselves; these are loaded at run
# time or run as programs, so no library dependency names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${WB_PROGRAM_DIR})
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6sql6-sqlite, libqt6sql6-psql, lrzsz, gkermit, ppp, fonts-nanum")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${WB_PACKAGING}/debian/conffiles ${WB_PACKAGING}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
