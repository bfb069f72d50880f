# Build helpers shared by every layer.
#
# corvan_layer(NAME DIR <dir> [DEPS <targets>...])
#   One static library per layer directory, built from every .cpp in it
#   (a new module file needs no edit here). Our own code builds with -Werror.
#
# corvan_test(NAME <name> SOURCES <files>... LABEL unit|peer|gui
#             [DEPS <targets>...] [FIXTURES <names>...] [LOCKS <names>...])
#   One GoogleTest executable; every test in it gets the label, the
#   fixtures it requires and the resource locks.

set(CORVAN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror)

function(corvan_layer name)
  cmake_parse_arguments(L "" "DIR" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${L_DIR}/*.cpp)
  if(NOT srcs)
    # A layer with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${CORVAN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

function(corvan_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;DEPS;FIXTURES;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${CORVAN_WARNINGS} -Wno-conversion)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(props LABELS ${T_LABEL})
  if(T_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  if(T_LOCKS)
    list(APPEND props RESOURCE_LOCK "${T_LOCKS}")
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${props} ENVIRONMENT "CORVAN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()
