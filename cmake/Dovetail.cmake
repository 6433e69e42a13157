# dq_add_library(NAME SOURCES... [PUBLIC_LIBS ...])
#   One static library per source folder. Headers are included by their path
#   from the repository root ("platform/core/Variant.h").
function(dq_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A folder whose first source is still to come: keep its dependents linking.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  target_compile_definitions(${name} PRIVATE DQ_RESOURCE_DIR="${DQ_RESOURCE_DIR}")
endfunction()

# dq_add_test(NAME SOURCES... LIBS ... [APP core|gui|widgets] [REPORT_CLASSES])
#   One GoogleTest executable per area, registered with CTest. Every test
#   runs on the offscreen Qt platform with the project's font table.
#   APP picks the test main's application: gui (the default) is a
#   QGuiApplication, core a QCoreApplication, widgets a QApplication. Only
#   areas of the user interface take widgets; the others are checked to
#   stay free of QtWidgets (below). REPORT_CLASSES registers the report
#   classes from their one list before the tests run, as start-up does.
function(dq_add_test name)
  cmake_parse_arguments(ARG "REPORT_CLASSES" "APP" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  if(NOT ARG_APP)
    set(ARG_APP gui)
  endif()
  set(main dq_test_main_${ARG_APP})
  if(ARG_REPORT_CLASSES)
    string(APPEND main _report)
  endif()
  if(NOT TARGET ${main})
    _dq_add_test_main(${main} ${ARG_APP} "${ARG_REPORT_CLASSES}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${main} ${ARG_LIBS})
  # Test files build fast: without optimisation (the code under test is the
  # libraries', built optimised) and with the headers every one of them
  # pulls in precompiled once per executable.
  target_compile_options(${name} PRIVATE -O0)
  set(pch ${DQ_TEST_PCH_core})
  if(ARG_APP STREQUAL "gui" OR ARG_APP STREQUAL "widgets")
    list(APPEND pch ${DQ_TEST_PCH_gui})
  endif()
  if(ARG_APP STREQUAL "widgets")
    list(APPEND pch ${DQ_TEST_PCH_widgets})
  endif()
  target_precompile_headers(${name} PRIVATE ${pch})
  if(NOT ARG_APP STREQUAL "widgets")
    dq_require_widget_free(${name})
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DQ_RESOURCES=${DQ_RESOURCE_DIR}")
endfunction()

# The headers precompiled for the test executables, by kind of application.
set(DQ_TEST_PCH_core
  <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <gtest/gtest.h>
  <QByteArray> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QString> <QStringList> <QTemporaryDir> <QVariant>)
set(DQ_TEST_PCH_gui <QColor> <QFont> <QImage> <QPainter>)
set(DQ_TEST_PCH_widgets <QApplication> <QWidget>)

function(_dq_add_test_main main app report)
  if(app STREQUAL "core")
    set(kind 0)
    set(qt Qt6::Core)
  elseif(app STREQUAL "gui")
    set(kind 1)
    set(qt Qt6::Gui)
  elseif(app STREQUAL "widgets")
    set(kind 2)
    set(qt Qt6::Widgets)
  else()
    message(FATAL_ERROR "dq_add_test: APP must be core, gui or widgets, not '${app}'")
  endif()
  add_library(${main} STATIC ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_compile_definitions(${main} PRIVATE DQ_TEST_APP=${kind})
  target_link_libraries(${main} PUBLIC GTest::gtest GTest::gmock Qt6::Test ${qt} dq_core)
  target_include_directories(${main} PUBLIC ${CMAKE_SOURCE_DIR})
  if(report)
    target_compile_definitions(${main} PRIVATE DQ_TEST_REPORT_CLASSES)
    target_link_libraries(${main} PUBLIC dq_report_classes dq_bindings)
  endif()
endfunction()

# dq_require_widget_free(TARGET...)
#   The targets must not link QtWidgets, directly or through any library
#   they link. Checked once every target is known (end of the top-level
#   CMakeLists); a violation stops the configuration naming the path.
function(dq_require_widget_free)
  set_property(GLOBAL APPEND PROPERTY DQ_WIDGET_FREE_TARGETS ${ARGN})
endfunction()

# The libraries below the user interface.
dq_require_widget_free(dq_core dq_gui dq_print dq_db dq_interp dq_model dq_engine dq_report_data dq_report_classes dq_output)

function(_dq_widgets_path target out)
  # Breadth-first walk over the link graph, keeping the path to each target.
  set(queue ${target})
  set(seen ${target})
  set(path_${target} ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(t STREQUAL "Qt6::Widgets" OR t STREQUAL "Qt::Widgets")
      string(REPLACE ";" " -> " p "${path_${t}}")
      set(${out} "${p}" PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    set(links)
    if(aliased)
      set(links ${aliased})
    else()
      get_target_property(type ${t} TYPE)
      get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
      if(iface)
        list(APPEND links ${iface})
      endif()
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(own ${t} LINK_LIBRARIES)
        if(own)
          list(APPEND links ${own})
        endif()
      endif()
    endif()
    foreach(l ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(l MATCHES "^\\$<" OR l MATCHES "^::@" OR l IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${l})
      list(APPEND queue ${l})
      set(path_${l} ${path_${t}} ${l})
    endforeach()
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(_dq_check_widget_free)
  get_property(targets GLOBAL PROPERTY DQ_WIDGET_FREE_TARGETS)
  foreach(t ${targets})
    if(TARGET ${t})
      _dq_widgets_path(${t} p)
      if(p)
        message(FATAL_ERROR "${t} must stay free of QtWidgets but links it: ${p}")
      endif()
    endif()
  endforeach()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _dq_check_widget_free)
