# What an install puts where (cmake --install build --prefix P), and the
# Debian package of it (cpack -G DEB, see scripts/package).
include(GNUInstallDirs)

# Every program answers --version with the project's version (only their
# mains see it, so a new version rebuilds nothing else).
foreach(program vorn2ctl vorn2sim Vorn2a Vorn2Load Tavlo)
  if(TARGET ${program})
    target_compile_definitions(${program} PRIVATE VORN_VERSION="${PROJECT_VERSION}")
  endif()
endforeach()

install(TARGETS vorn2ctl vorn2sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/vorn2ctl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorn)

if(VORN_WITH_GUI)
  # Each windows program: the executable, its menu entry and its icon.
  foreach(program Vorn2a Vorn2Load Tavlo)
    if(TARGET ${program})
      string(TOLOWER ${program} id)
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
      install(FILES ${CMAKE_SOURCE_DIR}/packaging/${id}.desktop
              DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
      install(FILES ${CMAKE_SOURCE_DIR}/packaging/icons/${id}.svg
              DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
    endif()
  endforeach()
endif()

# The session bus starts the network monitor when Vorn2a asks for it; the
# user unit runs it headless as a service (systemctl --user). Both name the
# executable where this install puts it (--prefix, the package's /usr), so
# they are made at install time.
if(TARGET Tavlo)
  foreach(unit org.vorn.Tavlo.service tavlo.service)
    install(CODE "
      set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
      set(CMAKE_INSTALL_FULL_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}\")
      configure_file(\"${CMAKE_SOURCE_DIR}/packaging/${unit}.in\"
                     \"${CMAKE_BINARY_DIR}/packaging/${unit}\" @ONLY)")
  endforeach()
  install(FILES ${CMAKE_BINARY_DIR}/packaging/org.vorn.Tavlo.service
          DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/tavlo.service DESTINATION lib/systemd/user)
endif()

set(CPACK_PACKAGE_NAME vorn)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Vorn suite developers <vorn@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Read, store, report and watch Ворн-2 flow computers")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorn2a reads the settings and the hourly, daily, monthly and parameter-change archives of\
 Ворн-2 flow computers over a serial cable or a telephone modem, stores them in dBase tables\
 and shows them. Tavlo polls the devices of an RS-485 network and serves them to Vorn2a.\
 vorn2ctl does the same from the command line and runs polling lists unattended; vorn2sim\
 simulates a device or a network for trials and training.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
