# lwb_library(NAME DEPS...): one static library per src/ folder, from every .cpp in it.
# Sources are globbed so that new files need no edit here.
function(lwb_library name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE _hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(lwb_${name} STATIC ${_srcs} ${_hdrs})
  target_include_directories(lwb_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(lwb_${name} PUBLIC ${ARGN})
endfunction()

# lwb_test(NAME DEPS... [SUITES_AS_ONE suite...]): one GoogleTest binary from every .cpp in the current
# tests/ folder. ctest runs each of its tests in a process of its own, except the suites named after
# SUITES_AS_ONE: each of those is one ctest entry that runs the whole suite in one process (for a suite
# whose tests share one costly fixture, such as the desktop walk); gtest still reports each of its tests.
function(lwb_test name)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "" "SUITES_AS_ONE")
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${_srcs})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${_arg_UNPARSED_ARGUMENTS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests find the source and build trees through these, also when run outside ctest.
  target_compile_definitions(test_${name} PRIVATE
    LWB_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LWB_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(_alone "")
  foreach(_suite IN LISTS _arg_SUITES_AS_ONE)
    list(APPEND _alone "${_suite}.*")
    add_test(NAME ${_suite} COMMAND test_${name} --gtest_filter=${_suite}.*)
    # A filter that selects nothing passes in gtest; here it means the suite was renamed or lost.
    set_tests_properties(${_suite} PROPERTIES ENVIRONMENT "LWB_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      FAIL_REGULAR_EXPRESSION "\\[==========\\] 0 tests from")
  endforeach()
  set(_filter "*")
  if(_alone)
    list(JOIN _alone ":" _alone)
    set(_filter "-${_alone}")
  endif()
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60 TEST_FILTER "${_filter}"
    PROPERTIES ENVIRONMENT "LWB_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
