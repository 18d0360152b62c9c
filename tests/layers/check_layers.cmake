# Fails when a folder of the desktop program includes a folder above it.
# Run as: cmake -DUI_DIR=<src/ui> -P check_layers.cmake
set(features "auth|departments|projects|dashboard|board|tasks|timeline|profile")
# folder : the folders it must not include
set(rules
  "constants:kit|shell|startup|controllers|services|${features}"
  "kit:shell|startup|${features}"
  "shell:startup|${features}")
set(failures "")
foreach(rule IN LISTS rules)
  string(REPLACE ":" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 forbidden)
  file(GLOB_RECURSE sources "${UI_DIR}/${folder}/*.h" "${UI_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"(${forbidden})/")
    foreach(line IN LISTS includes)
      file(RELATIVE_PATH shown "${UI_DIR}" "${source}")
      string(APPEND failures "  ${shown}: ${line}\n")
    endforeach()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "Includes that point up:\n${failures}")
endif()
