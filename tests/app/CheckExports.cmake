# Fails unless the program's export table lists each name: run with
# -DOBJDUMP=... -DPROGRAM=... -DNAMES=a;b;c
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
string(FIND "${table}" "[Ordinal/Name Pointer] Table" start)
if(start LESS 0)
  message(FATAL_ERROR "${PROGRAM} exports nothing")
endif()
string(SUBSTRING "${table}" ${start} -1 exports)
foreach(name ${NAMES})
  # Each entry ends its line: "[   0] ZN_Get@8".
  string(REGEX MATCH "\\] ${name}\n" found "${exports}")
  if(NOT found)
    message(FATAL_ERROR "${name} is not exported:\n${exports}")
  endif()
endforeach()
message(STATUS "exported: ${NAMES}")
