# Helpers that keep each module's CMakeLists.txt to a line or two.

set(NUV_PCH_HEADERS <QString> <QStringList> <QVariant> <QList> <QHash> <QMap> <QByteArray>
    <QDateTime> <QDir> <QFile> <QObject> <memory> <optional> <string> <vector> <functional>)

function(nuv_add_subdirectories root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(f ${lists})
    get_filename_component(d ${f} DIRECTORY)
    if(NOT d STREQUAL "${CMAKE_SOURCE_DIR}/src/app" AND NOT d STREQUAL "${CMAKE_SOURCE_DIR}/src/platform/pch"
       AND NOT d STREQUAL "${CMAKE_SOURCE_DIR}/tests/support")
      add_subdirectory(${d})
    endif()
  endforeach()
endfunction()

# nuv_module(<name> [DEPS targets...])
# Builds every .cpp of the current folder into library nuv_<name>; headers are
# included as "<folder path under src>/<header>.h".
function(nuv_module name)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(nuv_${name} STATIC ${srcs})
  target_include_directories(nuv_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(nuv_${name} PUBLIC Qt6::Core ${M_DEPS})
  target_compile_options(nuv_${name} PRIVATE -Wall -Wextra)
  if(NOT name STREQUAL "platform_pch")
    target_precompile_headers(nuv_${name} REUSE_FROM nuv_platform_pch)
  endif()
endfunction()

# The SAT and PDF reference material the tests check against: ../shared
# beside the checkout, or the folder NUV_SHARED_DIR names (a worktree kept
# elsewhere).
if(NOT DEFINED NUV_SHARED_DIR)
  if(DEFINED ENV{NUV_SHARED_DIR})
    set(NUV_SHARED_DIR "$ENV{NUV_SHARED_DIR}")
  else()
    set(NUV_SHARED_DIR "${CMAKE_SOURCE_DIR}/../shared")
  endif()
endif()
set(NUV_SHARED_DIR "${NUV_SHARED_DIR}" CACHE PATH "Folder of the SAT and PDF reference material (../shared)")

# nuv_test(<name> [DB] [DEPS targets...])
# One GoogleTest executable per test folder. DB tests are registered twice:
# <name>_sqlite and <name>_postgres (the latter skips without NUV_TEST_PG_*).
function(nuv_test name)
  cmake_parse_arguments(T "DB;GUI" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${T_DEPS} nuv_testsupport GTest::gtest GTest::gmock)
  target_precompile_headers(test_${name} REUSE_FROM nuv_testsupport)
  set(env "QT_QPA_PLATFORM=offscreen;NUV_SOURCE_DIR=${CMAKE_SOURCE_DIR};NUV_SHARED_DIR=${NUV_SHARED_DIR}")
  if(T_DB)
    add_test(NAME ${name}_sqlite COMMAND test_${name})
    set_tests_properties(${name}_sqlite PROPERTIES ENVIRONMENT "${env};NUV_TEST_ENGINE=sqlite" TIMEOUT 600)
    add_test(NAME ${name}_postgres COMMAND test_${name})
    set_tests_properties(${name}_postgres PROPERTIES ENVIRONMENT "${env};NUV_TEST_ENGINE=postgres" TIMEOUT 600)
  else()
    add_test(NAME ${name} COMMAND test_${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 600)
  endif()
endfunction()
