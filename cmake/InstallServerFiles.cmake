# Run when installing the server (cmake --install, cpack): its systemd unit and its
# settings go where the prefix given at that time wants them: /etc for the system's
# own prefix /usr (the packages), etc/ under any other prefix. The unit names the
# installed program and settings.
# Set before: VELMO_SERVER_UNIT_TEMPLATE, VELMO_SERVER_CONFIG_SOURCE,
# VELMO_SERVER_STAGING (a directory of the build tree), VELMO_BINDIR.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(_etc /etc)
else()
  set(_etc ${CMAKE_INSTALL_PREFIX}/etc)
endif()
set(VELMO_SERVER_PROGRAM ${CMAKE_INSTALL_PREFIX}/${VELMO_BINDIR}/velmo-server)
set(VELMO_SERVER_CONFIG_FILE ${_etc}/velmo/velmo-server.conf)
configure_file(${VELMO_SERVER_UNIT_TEMPLATE} ${VELMO_SERVER_STAGING}/velmo-server.service @ONLY)

file(INSTALL DESTINATION ${CMAKE_INSTALL_PREFIX}/lib/systemd/system TYPE FILE
     FILES ${VELMO_SERVER_STAGING}/velmo-server.service)
# It may hold the database password: root writes it, the service's group reads it.
file(INSTALL DESTINATION ${_etc}/velmo TYPE FILE RENAME velmo-server.conf
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
     FILES ${VELMO_SERVER_CONFIG_SOURCE})
