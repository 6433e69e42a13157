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

# dq_add_test(NAME SOURCES... LIBS ...)
#   One GoogleTest executable per area, registered with CTest. Every test
#   runs on the offscreen Qt platform with the project's font table.
function(dq_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE dq_test_main ${ARG_LIBS})
  include(GoogleTest)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DQ_RESOURCES=${DQ_RESOURCE_DIR}")
endfunction()
