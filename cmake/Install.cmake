# Installation (cmake --install) and the Debian packages (cpack): `velmo`, the
# desktop program, and `velmo-server`, the team server, once that target exists.
include(GNUInstallDirs)

# Reverse-DNS id of the desktop program: names its desktop entry, icon and AppStream component.
set(VELMO_APP_ID com.velmo.velmo)
# The project's website; it serves the AppStream screenshots under screenshots/
# (packaging/screenshots/ holds them).
set(VELMO_WEBSITE https://velmo.com)
set(VELMO_PACKAGE_MAINTAINER "Velmo developers <packages@velmo.com>")
# The day the version in project() was released.
set(VELMO_RELEASE_DATE 2026-12-15)

# The program reports the version its packages carry and names its desktop entry.
target_compile_definitions(velmo PRIVATE VELMO_VERSION="${PROJECT_VERSION}" VELMO_APP_ID="${VELMO_APP_ID}")

set(_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(_generated ${PROJECT_BINARY_DIR}/packaging)

# The desktop program. Fonts and pictures are compiled into it: the binary, its
# menu entry, icons and metadata are all it needs.
install(TARGETS velmo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT desktop)
configure_file(${_packaging}/velmo.desktop.in ${_generated}/${VELMO_APP_ID}.desktop @ONLY)
configure_file(${_packaging}/velmo.metainfo.xml.in ${_generated}/${VELMO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${_generated}/${VELMO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT desktop)
install(FILES ${_generated}/${VELMO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT desktop)
set(_icons ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
install(FILES ${_packaging}/icons/velmo.svg DESTINATION ${_icons}/scalable/apps RENAME ${VELMO_APP_ID}.svg
        COMPONENT desktop)
foreach(size 16 24 32 48 64 128 256 512)
  install(FILES ${_packaging}/icons/velmo-${size}.png DESTINATION ${_icons}/${size}x${size}/apps
          RENAME ${VELMO_APP_ID}.png COMPONENT desktop)
endforeach()

set(CPACK_COMPONENTS_ALL desktop)

# The team server: its program, a systemd unit running it as its own system user,
# and its settings, placed by cmake/InstallServerFiles.cmake when installing.
if(TARGET velmo-server)
  install(TARGETS velmo-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  # The server's own example settings, where the server's sources provide them.
  set(_server_config ${PROJECT_SOURCE_DIR}/docs/velmo-server.conf.example)
  if(NOT EXISTS ${_server_config})
    set(_server_config ${_packaging}/server/velmo-server.conf)
  endif()
  install(CODE "set(VELMO_SERVER_UNIT_TEMPLATE \"${_packaging}/server/velmo-server.service.in\")
set(VELMO_SERVER_CONFIG_SOURCE \"${_server_config}\")
set(VELMO_SERVER_STAGING \"${_generated}\")
set(VELMO_BINDIR \"${CMAKE_INSTALL_BINDIR}\")" COMPONENT server)
  install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallServerFiles.cmake COMPONENT server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()

# Debian packages, one per component, their library dependencies computed from
# the binaries by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VENDOR Velmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VELMO_PACKAGE_MAINTAINER})
# Installed as into / with the prefix /usr, whatever this tree's own prefix, so
# that the server's settings land in /etc.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VELMO_WEBSITE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_DESKTOP_PACKAGE_NAME velmo)
set(CPACK_DEBIAN_DESKTOP_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_DESKTOP_DESCRIPTION
    "Team projects on a Kanban board and a timeline
Velmo keeps a team's projects in order: departments hold projects by
category, each project has a Kanban board of tasks with pilots, phases,
priorities, dates and deliverable files, and a Gantt timeline whose bars
are dragged to reschedule tasks. It works on its own on one machine or with
the Velmo team server (package velmo-server).")
# Opening stored files with the system's handler; running in Wayland sessions.
set(CPACK_DEBIAN_DESKTOP_PACKAGE_RECOMMENDS "xdg-utils, qt6-wayland")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME velmo-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_DESCRIPTION
    "Team server for the Velmo desktop program
velmo-server serves Velmo's documents, files and accounts to the desktops of
a team over HTTPS and keeps them in PostgreSQL. It runs as a systemd service
under its own system user; the database may live on another machine.")
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS postgresql)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${_packaging}/server/postinst;${_packaging}/server/prerm;${_packaging}/server/postrm;${_packaging}/server/conffiles")

include(CPack)
