# Programs name only the shared libraries they call: each one named is
# loaded and relocated at every start, used or not. gcc on Debian and Ubuntu
# passes this already; clang and other toolchains do not.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  add_link_options(LINKER:--as-needed)
endif()

# mold links the programs and tests several times faster than the system
# linker (the set-up script installs it); without it the default serves.
find_program(DQ_MOLD ld.mold)
if(DQ_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# The programs' start-up code side by side. A process maps its code a page
# at a time as it runs it, and the kernel maps the neighbouring pages with
# each: the few hundred functions a start runs, strewn over megabytes of
# code, map most of the program. With every function in its own section,
# lld places those named in cmake/startup-symbols.txt (written by
# scripts/startup-order.sh) first, and a start maps a few hundred kilobytes
# of our code instead. gcc builds with lld only; elsewhere nothing changes.
find_program(DQ_LLD ld.lld)
if(DQ_LLD AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(DQ_STARTUP_ORDER ON)
  add_compile_options(-ffunction-sections)
endif()

# dq_order_startup_code(TARGET)
#   Links the program with its start-up functions first (see above).
function(dq_order_startup_code target)
  if(DQ_STARTUP_ORDER)
    set(list ${CMAKE_SOURCE_DIR}/cmake/startup-symbols.txt)
    target_link_options(${target} PRIVATE -fuse-ld=lld LINKER:--symbol-ordering-file=${list}
      LINKER:--no-warn-symbol-ordering)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${list})
  endif()
endfunction()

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
  _dq_precompile(${name} ${DQ_PCH_core} SOURCES ${ARG_SOURCES})
  # Batched (DQ_UNITY): gcc takes every file of a batch but the first for
  # a header and would warn about each class kept in an anonymous namespace.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${DQ_UNITY} UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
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
  # libraries', built optimised), eight at a time, and (with clang) with the
  # headers they have in common precompiled once per executable.
  target_compile_options(${name} PRIVATE -O0)
  set(pch ${DQ_TEST_PCH_core})
  if(ARG_APP STREQUAL "gui" OR ARG_APP STREQUAL "widgets")
    list(APPEND pch ${DQ_TEST_PCH_gui})
  endif()
  if(ARG_APP STREQUAL "widgets")
    list(APPEND pch ${DQ_TEST_PCH_widgets})
  endif()
  _dq_precompile(${name} ${pch} SOURCES ${ARG_SOURCES})
  # Several test files compile as one: the headers and the test framework's
  # templates are worked through once for the batch, not once a file. Test
  # code is built without optimisation, so reading the headers is most of
  # its compile time: sixteen files a batch (a library's batches are half
  # that, as optimising weighs more there). Names private to a test file therefore stay unique within its area; gcc
  # takes every batched file for a header and would warn about each fixture
  # kept in an anonymous namespace.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${DQ_UNITY} UNITY_BUILD_BATCH_SIZE 16)
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  if(NOT ARG_APP STREQUAL "widgets")
    dq_require_widget_free(${name})
  endif()
  _dq_add_test_shards(${name} ${ARG_SOURCES})
endfunction()

# The executable's cases run in shards of about DQ_TEST_SHARD_SIZE, one
# process a shard (name.0, name.1, ...): starting a process that loads Qt
# costs more than most cases, above all under the sanitizers. The test
# framework deals the cases out in turn, so long cases spread over the
# shards. To run single cases, start the executable with --gtest_filter.
set(DQ_TEST_SHARD_SIZE 25)
function(_dq_add_test_shards name)
  set(cases 0)
  foreach(src IN LISTS ARGN)
    file(STRINGS ${src} lines REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    list(LENGTH lines n)
    math(EXPR cases "${cases} + ${n}")
  endforeach()
  math(EXPR shards "(${cases} + ${DQ_TEST_SHARD_SIZE} - 1) / ${DQ_TEST_SHARD_SIZE}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  set_property(TARGET ${name} PROPERTY DQ_TEST_SHARDS ${shards})
  _dq_add_shard_tests(${name} ${name} "")
endfunction()

# The executable's cases once more, in the same shards, with more settings
# in the environment ("NAME=value;..."): the tests name_variant.0, ...
function(dq_add_test_variant name variant env)
  _dq_add_shard_tests(${name} ${name}_${variant} "${env}")
endfunction()

function(_dq_add_shard_tests exe test env)
  get_property(shards TARGET ${exe} PROPERTY DQ_TEST_SHARDS)
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${test}.${i} COMMAND ${exe})
    set(vars ${env} QT_QPA_PLATFORM=offscreen DQ_RESOURCES=${DQ_RESOURCE_DIR} GTEST_TOTAL_SHARDS=${shards}
        GTEST_SHARD_INDEX=${i})
    set_tests_properties(${test}.${i} PROPERTIES ENVIRONMENT "${vars}")
  endforeach()
endfunction()

# The headers precompiled for the test executables, by kind of application.
set(DQ_PCH_core
  <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional> <string> <utility> <vector>
  <QByteArray> <QHash> <QList> <QString> <QStringList> <QVariant>)
set(DQ_TEST_PCH_core ${DQ_PCH_core} <gtest/gtest.h> <QDir> <QFile> <QFileInfo> <QTemporaryDir>)
# _dq_precompile(TARGET HEADER... SOURCES SOURCE...)
#   With clang (the sanitizer build) the given standard and Qt headers and
#   the project's headers that a third of the sources include are parsed once
#   for the target: a third less compile time. gcc reads its precompiled
#   headers whole into every compile, which costs about what they save, so
#   the ordinary build goes without.
function(_dq_precompile target)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    _dq_common_project_headers(common ${ARG_SOURCES})
    target_precompile_headers(${target} PRIVATE ${ARG_UNPARSED_ARGUMENTS} ${common})
  endif()
endfunction()

# The project's own headers (the tests' shared ones too) that at least a
# third of an area's test files include (three at the least) join its
# precompiled headers: the engine's and the model's headers cost more to
# parse than the test code itself.
function(_dq_common_project_headers out)
  set(counts "")
  list(LENGTH ARGN files)
  foreach(src IN LISTS ARGN)
    file(STRINGS ${src} lines REGEX "^#include \"(platform|report|app|tests)/[^\"]+\\.h\"")
    list(REMOVE_DUPLICATES lines)
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
      string(MAKE_C_IDENTIFIER "${header}" key)
      if(NOT DEFINED _count_${key})
        set(_count_${key} 0)
        list(APPEND counts ${header})
      endif()
      math(EXPR _count_${key} "${_count_${key}} + 1")
    endforeach()
  endforeach()
  math(EXPR least "(${files} + 2) / 3")
  if(least LESS 3)
    set(least 3)
  endif()
  set(common "")
  foreach(header IN LISTS counts)
    string(MAKE_C_IDENTIFIER "${header}" key)
    if(_count_${key} GREATER_EQUAL least)
      list(APPEND common "${CMAKE_SOURCE_DIR}/${header}")
    endif()
  endforeach()
  set(${out} ${common} PARENT_SCOPE)
endfunction()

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

# dq_direct_links(TARGET OUT)
#   The libraries TARGET links directly (its own and its interface links, an
#   alias's target), without generator expressions: the link graph that the
#   layer check and the widget-free check walk.
function(dq_direct_links target out)
  set(links)
  get_target_property(aliased ${target} ALIASED_TARGET)
  if(aliased)
    set(links ${aliased})
  else()
    get_target_property(type ${target} TYPE)
    get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND links ${iface})
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${target} LINK_LIBRARIES)
      if(own)
        list(APPEND links ${own})
      endif()
    endif()
  endif()
  set(plain)
  foreach(l IN LISTS links)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
    if(NOT l MATCHES "^\\$<" AND NOT l MATCHES "^::@")
      list(APPEND plain ${l})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES plain)
  set(${out} ${plain} PARENT_SCOPE)
endfunction()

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
    dq_direct_links(${t} links)
    foreach(l ${links})
      if(l IN_LIST seen)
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

# dq_common_libraries_first(TARGET QT_TARGET...)
#   The program names the C library, the C++ library and the given Qt
#   libraries first among the shared libraries it needs. The dynamic loader
#   looks every symbol up library by library in that order, and most of the
#   lookups at start (those of Qt and of every other library) end in these:
#   named first they are found a dozen libraries sooner, a tenth less of the
#   loader's work at each start. Only where the C library comes first by right
#   (no sanitizer runtime to precede it).
function(dq_common_libraries_first target)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
     OR "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "sanitize")
    return()
  endif()
  set(files)
  foreach(qt IN LISTS ARGN)
    list(APPEND files $<TARGET_FILE:${qt}>)
  endforeach()
  target_link_options(${target} BEFORE PRIVATE
    LINKER:--push-state,--no-as-needed -l:libc.so.6 -l:libstdc++.so.6 ${files} LINKER:--pop-state)
endfunction()
