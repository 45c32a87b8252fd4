# Conventions shared by every folder:
#   *.cpp            library sources
#   *_test.cpp       GoogleTest cases, one test program per library
#   *_qtest.cpp      Qt Test programs (one per file), run offscreen
#   *_bench.cpp      Google Benchmark programs, one per library (windows: one per file)
# Folders list their own sources by glob so that new files need no edit here.

set(VORN_ROOT ${CMAKE_SOURCE_DIR})

function(vorn_sources out dir)
  file(GLOB all CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER all EXCLUDE REGEX "(_test|_qtest|_bench|_main)\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# vorn_core_library(NAME DIR dir DEPS ...): plain C++ library with its tests.
function(vorn_core_library name)
  cmake_parse_arguments(A "" "DIR" "DEPS;TEST_DEPS" ${ARGN})
  if(NOT A_DIR)
    set(A_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  vorn_sources(src ${A_DIR})
  if(src)
    add_library(${name} STATIC ${src})
    target_include_directories(${name} PUBLIC ${VORN_ROOT})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    # headers only so far
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${VORN_ROOT})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  vorn_tests_for(${name} DIR ${A_DIR} DEPS ${A_TEST_DEPS})
endfunction()

function(vorn_tests_for name)
  if(NOT VORN_WITH_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "DIR" "DEPS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${A_DIR}/*_test.cpp)
  if(tests)
    add_executable(${name}_tests ${tests})
    target_link_libraries(${name}_tests PRIVATE ${name} ${A_DEPS} vorn_testing GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    target_compile_definitions(${name}_tests PRIVATE
      VORN_SOURCE_DIR="${VORN_ROOT}" VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${name}_tests DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS core)
  endif()
  file(GLOB benches CONFIGURE_DEPENDS ${A_DIR}/*_bench.cpp)
  if(benches AND VORN_WITH_BENCH AND NOT VORN_SANITIZE)
    add_executable(${name}_bench ${benches})
    target_link_libraries(${name}_bench PRIVATE ${name} ${A_DEPS} vorn_testing benchmark::benchmark benchmark::benchmark_main)
    target_compile_definitions(${name}_bench PRIVATE
      VORN_SOURCE_DIR="${VORN_ROOT}" VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  endif()
endfunction()

# Qt Widgets library of one folder's windows, with a Qt Test program per
# *_qtest.cpp beside them.
function(vorn_gui_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  vorn_sources(src ${dir})
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  file(GLOB qtests CONFIGURE_DEPENDS ${dir}/*_qtest.cpp)
  add_library(${name} STATIC ${src} ${headers})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_include_directories(${name} PUBLIC ${VORN_ROOT})
  target_link_libraries(${name} PUBLIC ${A_DEPS} Qt6::Widgets)
  foreach(t ${qtests})
    get_filename_component(tname ${t} NAME_WE)
    add_executable(${tname} ${t})
    set_target_properties(${tname} PROPERTIES AUTOMOC ON)
    target_link_libraries(${tname} PRIVATE ${name} vorn_sim vorn_testing Qt6::Test)
    target_compile_definitions(${tname} PRIVATE
      VORN_SOURCE_DIR="${VORN_ROOT}" VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_test(NAME ${tname} COMMAND ${tname})
    set_tests_properties(${tname} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ui)
  endforeach()
  # Window benchmarks: a program per *_bench.cpp with its own main (the
  # windows need a QApplication).
  file(GLOB benches CONFIGURE_DEPENDS ${dir}/*_bench.cpp)
  if(VORN_WITH_BENCH AND NOT VORN_SANITIZE)
    foreach(b ${benches})
      get_filename_component(bname ${b} NAME_WE)
      add_executable(${bname} ${b})
      set_target_properties(${bname} PROPERTIES AUTOMOC ON)
      target_link_libraries(${bname} PRIVATE ${name} vorn_testing benchmark::benchmark)
    endforeach()
  endif()
endfunction()
