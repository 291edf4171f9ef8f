# lwb_library(NAME DEPS...): one static library per src/ folder, from every .cpp in it.
# Sources are globbed so that new files need no edit here.
function(lwb_library name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE _hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(lwb_${name} STATIC ${_srcs} ${_hdrs})
  target_include_directories(lwb_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(lwb_${name} PUBLIC ${ARGN})
endfunction()

# lwb_test(NAME DEPS...): one GoogleTest binary from every .cpp in the current tests/ folder.
function(lwb_test name)
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${_srcs})
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests find the source and build trees through these, also when run outside ctest.
  target_compile_definitions(test_${name} PRIVATE
    LWB_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LWB_TEST_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LWB_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
