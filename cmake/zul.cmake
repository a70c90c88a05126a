include(GoogleTest)

# zul_library(<target> SOURCES ... [DEPS ...])
#   One static library per module folder; public headers live in include/.
function(zul_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# zul_test(<name> SOURCES ... [DEPS ...])
#   A GoogleTest executable registered with CTest, tests discovered one by one,
#   with the shared test helpers of test-support/.
function(zul_test name)
  if(NOT ZUL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zul_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE ZUL_TESTDATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# zul_find_libraries()
#   Finds every library the modules use and stops with one message naming
#   all that are missing. The addon must load on machines without them, so
#   nothing is linked as a shared library: fmt (of which Debian ships no
#   static archive) is used header-only, spdlog header-only on that fmt, and
#   libyaml as its static archive.
macro(zul_find_libraries)
  find_package(Threads REQUIRED)
  set(zul_missing "")
  find_package(fmt QUIET CONFIG)
  if(NOT TARGET fmt::fmt-header-only)
    list(APPEND zul_missing "fmt (Debian: libfmt-dev)")
  endif()
  find_path(ZUL_SPDLOG_INCLUDE_DIR spdlog/spdlog.h)
  if(NOT ZUL_SPDLOG_INCLUDE_DIR)
    list(APPEND zul_missing "spdlog (Debian: libspdlog-dev)")
  endif()
  find_path(ZUL_YAML_INCLUDE_DIR yaml.h)
  find_library(ZUL_YAML_LIBRARY NAMES libyaml.a yaml)
  if(NOT ZUL_YAML_INCLUDE_DIR OR NOT ZUL_YAML_LIBRARY)
    list(APPEND zul_missing "libyaml (Debian: libyaml-dev)")
  endif()
  if(zul_missing)
    list(JOIN zul_missing ", " zul_missing)
    message(FATAL_ERROR "missing libraries: ${zul_missing}. "
      "On Debian, scripts/setup.sh (as root) installs everything the build needs.")
  endif()

  add_library(zul_fmt INTERFACE)
  target_link_libraries(zul_fmt INTERFACE fmt::fmt-header-only)
  add_library(zul_spdlog INTERFACE)
  target_include_directories(zul_spdlog SYSTEM INTERFACE ${ZUL_SPDLOG_INCLUDE_DIR})
  target_compile_definitions(zul_spdlog INTERFACE SPDLOG_FMT_EXTERNAL)
  target_link_libraries(zul_spdlog INTERFACE zul_fmt Threads::Threads)
endmacro()
