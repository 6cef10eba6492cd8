# Helpers that keep each module's CMakeLists.txt to a line or two.

set(NUV_PCH_HEADERS <QString> <QStringList> <QVariant> <QList> <QHash> <QMap> <QByteArray>
    <QDateTime> <QDir> <QFile> <QObject> <memory> <optional> <string> <vector> <functional>)

# The test programs' own sources add GoogleTest and the Qt widget, SQL and
# process headers most of them include. <QTest> stays out: Qt gives every
# target that links Qt6::Test a definition of its own folder, which a shared
# header cannot match.
set(NUV_TEST_PCH_HEADERS ${NUV_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h> <QCoreApplication> <QApplication>
    <QTemporaryDir> <QStandardPaths> <QRegularExpression> <QProcess> <QFileInfo> <QSet> <QUuid> <QTimer>
    <QXmlStreamReader> <QWidget> <QComboBox> <QLineEdit> <QPushButton> <QTableWidget> <QCheckBox> <QDateEdit>
    <QLabel> <QRadioButton> <QTabWidget> <QSpinBox> <QKeyEvent> <QSqlDatabase> <QSqlQuery> <algorithm>)
# Test programs spend their time in the libraries they test, which keep the
# build type's optimisation; their own sources are compiled unoptimised,
# which halves what they cost to build.
set(NUV_TEST_COMPILE_OPTIONS -O0)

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
  # Windows laid out as Designer forms: uic turns each into the ui_<form>.h
  # its window's source includes.
  file(GLOB forms CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  add_library(nuv_${name} STATIC ${srcs} ${forms})
  if(forms)
    set_target_properties(nuv_${name} PROPERTIES AUTOUIC ON)
  endif()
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

# The settings every target made only of test sources shares: the test
# precompiled header and its optimisation. No test source declares a
# Q_OBJECT, so the targets skip the moc scan.
function(nuv_test_sources target)
  target_compile_options(${target} PRIVATE ${NUV_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${target} REUSE_FROM nuv_test_pch)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# nuv_test_fixtures(<library> SOURCES files... [DEPS targets...])
# Fixture sources of the current test folder that other test programs or the
# benchmarks share, built once into a library. The folder's own test program
# leaves them out and links the library: call this before nuv_test.
function(nuv_test_fixtures lib)
  cmake_parse_arguments(F "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${lib} STATIC ${F_SOURCES})
  target_include_directories(${lib} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${lib} PUBLIC ${F_DEPS} nuv_testsupport)
  nuv_test_sources(${lib})
  list(TRANSFORM F_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_property(DIRECTORY APPEND PROPERTY NUV_FIXTURE_SOURCES ${F_SOURCES})
  set_property(DIRECTORY APPEND PROPERTY NUV_FIXTURE_LIBRARIES ${lib})
endfunction()

# The smallest screen the program is used on, for window tests offscreen.
set(NUV_PANTALLA_OFFSCREEN ${CMAKE_BINARY_DIR}/pantalla-1366x768.json)
file(WRITE ${NUV_PANTALLA_OFFSCREEN}
     "{\"screens\": [{\"name\": \"P\", \"x\": 0, \"y\": 0, \"width\": 1366, \"height\": 768, "
     "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n")

# nuv_test(<name> [DB] [OUTPUT] [GUI] [SHARDS n] [TIMEOUT seconds] [COST c] [DEPS targets...])
# One GoogleTest executable per test folder. DB tests are registered twice:
# <name>_sqlite and <name>_postgres (the latter skips without NUV_TEST_PG_*).
# OUTPUT keeps the documents the tests write under test-output/cfdi/<entry>.
# SHARDS splits each run into n entries, <entry>_1 .. <entry>_n, each running
# every n-th test of the executable, so that ctest runs the parts side by side.
# COST puts the long entries first in ctest's queue (it has no timings yet on
# a fresh build).
# GUI: the tests look at windows as a user does. Offscreen they run on a
# 1366x768 screen; the suites whose name begins with "Recorrido" run again
# as <name>_xcb on the X display the test run starts (NUV_TEST_DISPLAY, else
# DISPLAY; skipped without one), one such entry at a time, since windows of
# two programs on one display take the focus from each other.
function(nuv_test name)
  cmake_parse_arguments(T "DB;GUI;OUTPUT" "SHARDS;TIMEOUT;COST" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  get_directory_property(shared NUV_FIXTURE_SOURCES)
  get_directory_property(fixtures NUV_FIXTURE_LIBRARIES)
  if(shared)
    list(REMOVE_ITEM srcs ${shared})
  endif()
  add_executable(test_${name} ${srcs})
  target_link_libraries(test_${name} PRIVATE ${fixtures} ${T_DEPS} nuv_testsupport GTest::gtest GTest::gmock)
  nuv_test_sources(test_${name})
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set(dirs "NUV_SOURCE_DIR=${CMAKE_SOURCE_DIR};NUV_SHARED_DIR=${NUV_SHARED_DIR}")
  if(T_GUI)
    set(env "QT_QPA_PLATFORM=offscreen:configfile=${NUV_PANTALLA_OFFSCREEN};${dirs}")
  else()
    set(env "QT_QPA_PLATFORM=offscreen;${dirs}")
  endif()
  if(T_DB)
    set(runs "${name}_sqlite=NUV_TEST_ENGINE=sqlite" "${name}_postgres=NUV_TEST_ENGINE=postgres")
  else()
    set(runs "${name}=")
  endif()
  if(T_GUI)
    # Its variables apart by "|": the list of runs takes ";".
    set(xcb "QT_QPA_PLATFORM=xcb|GTEST_FILTER=Recorrido*")
    if(T_DB)
      string(APPEND xcb "|NUV_TEST_ENGINE=sqlite")
    endif()
    list(APPEND runs "${name}_xcb=${xcb}")
  endif()
  foreach(run ${runs})
    string(FIND "${run}" "=" eq)
    string(SUBSTRING "${run}" 0 ${eq} entry)
    math(EXPR eq "${eq} + 1")
    string(SUBSTRING "${run}" ${eq} -1 runenv)
    string(REPLACE "|" ";" runenv "${runenv}")
    set(e "${env}")
    set(shards ${T_SHARDS})
    if(entry STREQUAL "${name}_xcb")
      set(e "${dirs}")
      set(shards 1)
    endif()
    if(runenv)
      list(APPEND e "${runenv}")
    endif()
    if(T_OUTPUT)
      list(APPEND e "NUV_CFDI_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output/cfdi/${entry}")
    endif()
    if(shards GREATER 1)
      math(EXPR last "${shards} - 1")
      foreach(i RANGE ${last})
        math(EXPR n "${i} + 1")
        add_test(NAME ${entry}_${n} COMMAND test_${name})
        set_tests_properties(${entry}_${n} PROPERTIES TIMEOUT ${T_TIMEOUT}
                             ENVIRONMENT "${e};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}")
        if(T_COST)
          set_tests_properties(${entry}_${n} PROPERTIES COST ${T_COST})
        endif()
      endforeach()
    else()
      add_test(NAME ${entry} COMMAND test_${name})
      set_tests_properties(${entry} PROPERTIES ENVIRONMENT "${e}" TIMEOUT ${T_TIMEOUT})
      if(T_COST)
        set_tests_properties(${entry} PROPERTIES COST ${T_COST})
      endif()
    endif()
    if(entry STREQUAL "${name}_xcb")
      set_tests_properties(${entry} PROPERTIES RESOURCE_LOCK nuv_pantalla_x SKIP_RETURN_CODE 77)
    endif()
  endforeach()
endfunction()
