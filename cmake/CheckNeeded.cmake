# cmake -DREADELF=... -DPROGRAM=FILE -DFORBIDDEN=regex -P CheckNeeded.cmake
#   Fails when the program names a shared library matching FORBIDDEN among
#   the libraries it needs at load (its dynamic section's NEEDED entries):
#   what the linker kept, whatever the CMake link graph says.
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${READELF} -d ${PROGRAM} failed")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${dynamic}")
if(NOT needed)
  message(FATAL_ERROR "${PROGRAM} names no shared library at all: not a dynamic program?")
endif()
foreach(line IN LISTS needed)
  if(line MATCHES "${FORBIDDEN}")
    message(FATAL_ERROR "${PROGRAM} needs ${line}")
  endif()
endforeach()
