# Build helpers shared by every layer.
#
# corvan_layer(NAME DIR <dir> [ONLY <modules>...] [EXCEPT <modules>...] [DEPS <targets>...])
#   One static library per layer directory, built from every .cpp in it
#   (a new module file needs no edit here). ONLY and EXCEPT name modules
#   (file names without .cpp) where one directory holds two libraries.
#   Our own code builds with the warnings of CORVAN_WARNINGS; with
#   CORVAN_WERROR=ON (off by default, so that another compiler's new warning
#   does not stop a user's build; scripts/test.sh turns it on) they are
#   errors.
#
# corvan_test(NAME <name> SOURCES <files>... LABEL unit|peer|gui
#             [DEPS <targets>...] [FIXTURES <names>...] [LOCKS <names>...]
#             [TIMEOUT <seconds>])
#   One GoogleTest executable; every test in it gets the label, the
#   fixtures it requires (and their environment, see corvan_fixture), the
#   resource locks and a time limit: CORVAN_TEST_TIMEOUT seconds, or TIMEOUT
#   where the call says why its tests need longer. With CORVAN_WHOLE_RUNS=ON
#   the executable also runs whole, all its tests in one process, as the
#   test <name>.whole (label whole, the same fixtures and locks, a limit of
#   CORVAN_WHOLE_TIMEOUT seconds): state that one test leaves behind for the
#   next shows there, and only there.
#
# corvan_fixture(<name> SETUP <command>... CLEANUP <command>...
#                [LOCKS <names>...] [ENV <VAR=value>...] [LABEL <label>])
#   A CTest fixture: a setup test that starts something (a peer) and a
#   cleanup test that stops it, both holding the locks. Tests that name the
#   fixture in corvan_test(... FIXTURES) get ENV in their environment. Define
#   a fixture before the tests that require it (tests/peers comes first).
#   Its setup and cleanup have the time limit of a test.

option(CORVAN_WERROR "Treat the warnings of our own code as errors" OFF)
# Shared layer libraries: each test executable then carries only its own code
# instead of a copy of every layer it uses, which matters in a sanitizer
# build (about 16 GB of executables with static layers). The programs are
# the same either way; off by default.
option(CORVAN_SHARED_LAYERS "Build the layer libraries as shared libraries" OFF)
if(CORVAN_SHARED_LAYERS)
  # Installed programs find the installed layers (cmake/install.cmake).
  file(RELATIVE_PATH corvan_lib_from_bin /p/${CMAKE_INSTALL_BINDIR} /p/${CMAKE_INSTALL_LIBDIR}/corvan)
  set(CMAKE_INSTALL_RPATH "$ORIGIN/${corvan_lib_from_bin}")
endif()
set(CORVAN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)
if(CORVAN_WERROR)
  list(APPEND CORVAN_WARNINGS -Werror)
endif()
# Every test is stopped after this many seconds (a hung test fails and is
# named in the log instead of stalling the run); corvan_test(... TIMEOUT)
# gives more where a test needs it.
set(CORVAN_TEST_TIMEOUT 120 CACHE STRING "Seconds a test may run before CTest stops it")
option(CORVAN_WHOLE_RUNS "Also run each test executable whole, as the test <name>.whole (label whole)" OFF)
set(CORVAN_WHOLE_TIMEOUT 900 CACHE STRING "Seconds a test executable run whole may take")
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 warns falsely about "literal" + std::string&& at -O2 and above.
  list(APPEND CORVAN_WARNINGS -Wno-restrict)
endif()

function(corvan_layer name)
  cmake_parse_arguments(L "" "DIR" "DEPS;ONLY;EXCEPT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${L_DIR}/*.cpp)
  if(L_ONLY)
    list(TRANSFORM L_ONLY PREPEND ${L_DIR}/)
    list(TRANSFORM L_ONLY APPEND .cpp)
    set(srcs ${L_ONLY})
  endif()
  foreach(module IN LISTS L_EXCEPT)
    list(REMOVE_ITEM srcs ${L_DIR}/${module}.cpp)
  endforeach()
  if(NOT srcs)
    # A layer with headers only so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${L_DEPS})
    return()
  endif()
  if(CORVAN_SHARED_LAYERS)
    add_library(${name} SHARED ${srcs})
    set_property(GLOBAL APPEND PROPERTY CORVAN_LAYERS ${name})
  else()
    add_library(${name} STATIC ${srcs})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${CORVAN_WARNINGS})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()

function(corvan_test name)
  cmake_parse_arguments(T "" "LABEL;TIMEOUT" "SOURCES;DEPS;FIXTURES;LOCKS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${CORVAN_TEST_TIMEOUT})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${CORVAN_WARNINGS} -Wno-conversion)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(env "CORVAN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  get_property(fixtures GLOBAL PROPERTY CORVAN_FIXTURES)
  foreach(fixture IN LISTS T_FIXTURES)
    if(NOT fixture IN_LIST fixtures)
      message(FATAL_ERROR "corvan_test(${name}): fixture '${fixture}' is not defined; "
                          "corvan_fixture(${fixture} ...) must come before the tests that require it")
    endif()
    get_property(fixture_env GLOBAL PROPERTY CORVAN_FIXTURE_ENV_${fixture})
    list(APPEND env ${fixture_env})
  endforeach()
  # NO_PRETTY_VALUES: a value-parameterized test keeps GoogleTest's own
  # name (its name generator's, else its index), never the printed value,
  # which for a struct holds pointers and changes every run.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    TEST_PREFIX "${name}."
    TEST_LIST ${name}_TESTS
    PROPERTIES LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  # gtest_discover_tests flattens list values given in PROPERTIES (two
  # fixtures would become a fixture and a stray property name), so the
  # list-valued properties are set by a script that CTest reads after the
  # discovered tests, on the list of their names. (Test names holding square
  # brackets are missing from that list; GoogleTest names have none.)
  set(props "ENVIRONMENT [==[${env}]==]")
  if(T_FIXTURES)
    string(APPEND props " FIXTURES_REQUIRED [==[${T_FIXTURES}]==]")
  endif()
  if(T_LOCKS)
    string(APPEND props " RESOURCE_LOCK [==[${T_LOCKS}]==]")
  endif()
  set(props_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(WRITE "${props_file}"
    "if(NOT \"\${${name}_TESTS}\" STREQUAL \"\")\n"
    "  set_tests_properties(\${${name}_TESTS} PROPERTIES ${props})\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${props_file}")
  if(CORVAN_WHOLE_RUNS)
    add_test(NAME ${name}.whole COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}.whole PROPERTIES LABELS whole TIMEOUT ${CORVAN_WHOLE_TIMEOUT}
      ENVIRONMENT "${env}" FIXTURES_REQUIRED "${T_FIXTURES}" RESOURCE_LOCK "${T_LOCKS}")
  endif()
endfunction()

function(corvan_fixture name)
  cmake_parse_arguments(F "" "LABEL" "SETUP;CLEANUP;LOCKS;ENV" ${ARGN})
  if(NOT F_SETUP OR NOT F_CLEANUP)
    message(FATAL_ERROR "corvan_fixture(${name}): SETUP and CLEANUP are required")
  endif()
  if(NOT F_LABEL)
    set(F_LABEL peer)
  endif()
  add_test(NAME fixture.${name}.setup COMMAND ${F_SETUP})
  add_test(NAME fixture.${name}.cleanup COMMAND ${F_CLEANUP})
  set_tests_properties(fixture.${name}.setup PROPERTIES FIXTURES_SETUP ${name})
  set_tests_properties(fixture.${name}.cleanup PROPERTIES FIXTURES_CLEANUP ${name})
  set_tests_properties(fixture.${name}.setup fixture.${name}.cleanup PROPERTIES
    LABELS ${F_LABEL} TIMEOUT ${CORVAN_TEST_TIMEOUT})
  if(F_LOCKS)
    set_tests_properties(fixture.${name}.setup fixture.${name}.cleanup PROPERTIES
      RESOURCE_LOCK "${F_LOCKS}")
  endif()
  set_property(GLOBAL APPEND PROPERTY CORVAN_FIXTURES ${name})
  set_property(GLOBAL PROPERTY CORVAN_FIXTURE_ENV_${name} "${F_ENV}")
endfunction()

# corvan_desktop_test(<name> SOURCES <files>... [DEPS <targets>...]
#                     [FIXTURES <names>...] [LOCKS <names>...])
#   A desktop test (label desktop): the real program executables of this
#   build tree on the `desktop` fixture's X server and window manager
#   (tests/desktop), driven through the xdesk helpers. It takes the fixture
#   and the lock on its one screen besides the ones given, and finds the
#   programs through CORVAN_BUILD_DIR. Defined only where tests/desktop
#   could be built (Qt and the X libraries present).
function(corvan_desktop_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;FIXTURES;LOCKS" ${ARGN})
  if(NOT TARGET xdesk)
    return()
  endif()
  corvan_test(${name} SOURCES ${T_SOURCES} LABEL desktop DEPS xdesk ${T_DEPS}
    FIXTURES desktop ${T_FIXTURES} LOCKS desktop_screen ${T_LOCKS})
endfunction()
