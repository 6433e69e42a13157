# The layers of the code: each folder with the folders it may use directly.
# A folder may include the headers of, and link, every folder it reaches
# through this table (the layers below it), and nothing else. The check runs
# at configure time over every source's quoted includes and every library's
# links; a violation stops the configuration naming the file and the edge.
# Tests, tools, benchmarks and fuzz targets stand on top and may use any
# folder listed here. ARCHITECTURE.md's layer picture is printed from this
# table (cmake -P cmake/Layers.cmake) and a test keeps the two equal.
set(DQ_LAYERS
  "app              : report/ui report/designerui report/classes report/data report/bindings"
  "report/designerui : report/designer report/ui report/inspector report/objeditui report/editorui platform/widgets"
  "report/objeditui : report/objedit report/inspector platform/widgets"
  "report/ui        : report/engine report/bindings platform/widgets"
  "report/inspector : report/inspcore platform/widgets"
  "report/editorui  : report/editor platform/widgets"
  "report/designer  : report/engine"
  "report/objedit : report/engine"
  "report/inspcore  : report/engine"
  "report/data      : report/engine platform/db"
  "report/classes   : report/engine"
  "report/bindings  : report/engine platform/db"
  "report/engine    : report/output"
  "report/output    : report/model platform/print"
  "report/model     : report/interp platform/gui"
  "report/editor    : platform/gui"
  "report/interp    : platform/core"
  "platform/widgets : platform/gui"
  "platform/print   : platform/gui"
  "platform/db      : platform/core"
  "platform/gui     : platform/core"
  "platform/core    :"
)

# Folders and their direct uses, as DQ_LAYER_FOLDERS and DQ_LAYER_USES_<folder>.
macro(_dq_read_layers)
  set(DQ_LAYER_FOLDERS)
  foreach(row IN LISTS DQ_LAYERS)
    string(REGEX MATCH "^([^ :]+) *:(.*)$" _ "${row}")
    set(_folder ${CMAKE_MATCH_1})
    string(STRIP "${CMAKE_MATCH_2}" _uses)
    separate_arguments(_uses UNIX_COMMAND "${_uses}")
    list(APPEND DQ_LAYER_FOLDERS ${_folder})
    set(DQ_LAYER_USES_${_folder} ${_uses})
  endforeach()
endmacro()
_dq_read_layers()

# Everything `folder` reaches through the table.
function(_dq_layer_reach folder out)
  set(reach)
  set(queue ${DQ_LAYER_USES_${folder}})
  while(queue)
    list(POP_FRONT queue f)
    if(NOT f IN_LIST reach)
      list(APPEND reach ${f})
      list(APPEND queue ${DQ_LAYER_USES_${f}})
    endif()
  endwhile()
  set(${out} ${reach} PARENT_SCOPE)
endfunction()

# The layer picture of ARCHITECTURE.md: one line a folder, top down.
function(dq_layer_picture out)
  set(text)
  foreach(f IN LISTS DQ_LAYER_FOLDERS)
    string(LENGTH "${f}" n)
    math(EXPR pad "18 - ${n}")
    string(REPEAT " " ${pad} spaces)
    list(JOIN DQ_LAYER_USES_${f} ", " uses)
    if(uses)
      string(APPEND text "${f}${spaces}-> ${uses}\n")
    else()
      string(APPEND text "${f}\n")
    endif()
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Script mode: print the picture, or with -DCHECK=FILE compare it with the
# block of FILE that follows the line "<!-- layer table -->".
if(CMAKE_SCRIPT_MODE_FILE)
  dq_layer_picture(picture)
  if(NOT CHECK)
    message(NOTICE "${picture}")
    return()
  endif()
  file(READ ${CHECK} doc)
  string(REGEX MATCH "<!-- layer table -->\n```[a-z]*\n([^`]*)```" _ "${doc}")
  if(NOT CMAKE_MATCH_1 STREQUAL picture)
    message(FATAL_ERROR "The layer picture of ${CHECK} differs from cmake/Layers.cmake; "
      "put this after its line \"<!-- layer table -->\":\n${picture}")
  endif()
  return()
endif()

# The folder of the table a path (relative to the source root) lies in; empty
# when it is in none.
function(_dq_layer_of path out)
  set(best "")
  foreach(f IN LISTS DQ_LAYER_FOLDERS)
    string(FIND "${path}/" "${f}/" at)
    string(LENGTH "${f}" n)
    string(LENGTH "${best}" bn)
    if(at EQUAL 0 AND n GREATER bn)
      set(best ${f})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

function(_dq_check_layer_includes)
  set(errors)
  foreach(folder IN LISTS DQ_LAYER_FOLDERS)
    _dq_layer_reach(${folder} reach)
    file(GLOB_RECURSE sources RELATIVE ${CMAKE_SOURCE_DIR}
      ${CMAKE_SOURCE_DIR}/${folder}/*.h ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
    foreach(src IN LISTS sources)
      _dq_layer_of(${src} own)
      if(NOT own STREQUAL folder)
        continue()  # a deeper folder of the table checks it
      endif()
      file(STRINGS ${CMAKE_SOURCE_DIR}/${src} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
      foreach(line IN LISTS includes)
        string(REGEX MATCH "\"([^\"]+)\"" _ "${line}")
        set(header ${CMAKE_MATCH_1})
        get_filename_component(dir ${header} DIRECTORY)
        _dq_layer_of("${dir}" target)
        if(target AND NOT target STREQUAL folder AND NOT target IN_LIST reach)
          list(APPEND errors "  ${src} includes \"${header}\": ${folder} may not use ${target}")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(errors)
    list(JOIN errors "\n" text)
    message(FATAL_ERROR "Include against the layer table (cmake/Layers.cmake):\n${text}")
  endif()
endfunction()

function(_dq_check_layer_links)
  get_property(dirs DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)
  set(errors)
  set(queue ${dirs})
  while(queue)
    list(POP_FRONT queue d)
    get_property(sub DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND queue ${sub})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${d})
    _dq_layer_of("${rel}" folder)
    if(NOT folder)
      continue()
    endif()
    _dq_layer_reach(${folder} reach)
    get_property(targets DIRECTORY ${d} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      dq_direct_links(${t} links)
      foreach(l IN LISTS links)
        if(NOT TARGET ${l} OR l MATCHES "::")
          continue()
        endif()
        get_target_property(ldir ${l} SOURCE_DIR)
        file(RELATIVE_PATH lrel ${CMAKE_SOURCE_DIR} ${ldir})
        _dq_layer_of("${lrel}" lfolder)
        if(lfolder AND NOT lfolder STREQUAL folder AND NOT lfolder IN_LIST reach)
          list(APPEND errors "  ${t} (${folder}) links ${l}: ${folder} may not use ${lfolder}")
        endif()
      endforeach()
    endforeach()
  endwhile()
  if(errors)
    list(JOIN errors "\n" text)
    message(FATAL_ERROR "Link against the layer table (cmake/Layers.cmake):\n${text}")
  endif()
endfunction()

function(_dq_check_layers)
  _dq_check_layer_includes()
  _dq_check_layer_links()
endfunction()

cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _dq_check_layers)
