# Installs the build into a fresh temporary prefix and checks what a desktop needs of it: the program,
# the shipped data, a desktop entry that desktop-file-validate accepts, and the icon it names.
string(RANDOM LENGTH 8 _tag)
set(_prefix "${BUILD_DIR}/install-check-${_tag}")
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_prefix}
                RESULT_VARIABLE _rc OUTPUT_QUIET)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${_rc})")
endif()
foreach(_file bin/larkspur-workbook share/larkspur-workbook/change_log.txt
              share/applications/larkspur-workbook.desktop
              share/icons/hicolor/scalable/apps/larkspur-workbook.svg)
  if(NOT EXISTS "${_prefix}/${_file}")
    file(REMOVE_RECURSE ${_prefix})
    message(FATAL_ERROR "missing after install: ${_file}")
  endif()
endforeach()
execute_process(COMMAND ${VALIDATE} ${_prefix}/share/applications/larkspur-workbook.desktop
                RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
file(REMOVE_RECURSE ${_prefix})
if(NOT _rc EQUAL 0 OR NOT "${_out}" STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${_out}")
endif()
