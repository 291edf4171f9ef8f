# Installs the build into a fresh temporary prefix and checks what a user gets from it: the program, the
# shipped data, a desktop entry that desktop-file-validate accepts (VALIDATE, when given), the icon it
# names, and an installed program that finds its shipped data below that prefix. The program runs a
# batch export with a temporary HOME: an FHWA study exported with the shipped AustRoads scheme shows
# that scheme's classes, which only the installed scheme folder can give. The change log is read from
# the same program-data folder as the shipped schemes.
string(RANDOM LENGTH 8 _tag)
set(_prefix "${BUILD_DIR}/install-check-${_tag}")
set(_home "${BUILD_DIR}/install-check-${_tag}-home")

function(fail message)
  file(REMOVE_RECURSE ${_prefix} ${_home})
  message(FATAL_ERROR "${message}")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_prefix}
                RESULT_VARIABLE _rc OUTPUT_QUIET)
if(NOT _rc EQUAL 0)
  fail("cmake --install failed (${_rc})")
endif()
foreach(_file bin/larkspur-workbook share/larkspur-workbook/change_log.txt
              share/larkspur-workbook/default/FHWA.lwq share/larkspur-workbook/default/AustRoads.lwq
              share/applications/larkspur-workbook.desktop
              share/icons/hicolor/scalable/apps/larkspur-workbook.svg)
  if(NOT EXISTS "${_prefix}/${_file}")
    fail("missing after install: ${_file}")
  endif()
endforeach()

if(VALIDATE)
  execute_process(COMMAND ${VALIDATE} ${_prefix}/share/applications/larkspur-workbook.desktop
                  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _out)
  if(NOT _rc EQUAL 0 OR NOT "${_out}" STREQUAL "")
    fail("desktop-file-validate: ${_out}")
  endif()
endif()

# The installed program, started from its own folder with nothing of the build tree around it.
file(MAKE_DIRECTORY ${_home})
set(_csv "${_home}/class.csv")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${_home} XDG_CONFIG_HOME=${_home}/config XDG_DATA_HOME=${_home}/data
          XDG_DOCUMENTS_DIR=${_home}/documents --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=LWB_SERIAL_PORTS
          ${_prefix}/bin/larkspur-workbook /O ${STUDY} /SCHEME AustRoads /E class /ET csv /L 1 /EF ${_csv}
  WORKING_DIRECTORY ${_home}
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  fail("the installed program's batch export ended with ${_rc}: ${_err}")
endif()
if(NOT "${_err}" STREQUAL "")
  fail("the installed program did not find its shipped schemes: ${_err}")
endif()
if(NOT EXISTS ${_csv})
  fail("the installed program wrote no class table")
endif()
file(READ ${_csv} _table)
if(NOT _table MATCHES "\"Scheme:\",\"AustRoads\"" OR NOT _table MATCHES "\"Class #12\",\"Total\"")
  fail("the class table does not show the shipped AustRoads classes:\n${_table}")
endif()
file(REMOVE_RECURSE ${_prefix} ${_home})
