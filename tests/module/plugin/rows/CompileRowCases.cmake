# Compiles RowCases.cpp for every case: case 0 must compile; each other case
# must fail, and fail because a row disagrees with its function (the
# compiler names the check), not for some other error.
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
foreach(case RANGE 0 ${LAST_CASE})
  execute_process(COMMAND ${COMPILER} ${flags} -fsyntax-only -DROW_CASE=${case} ${SOURCE}
                  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
  if(case EQUAL 0)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "rows that agree with their functions did not compile:\n${errors}")
    endif()
  elseif(status EQUAL 0)
    message(FATAL_ERROR "case ${case}: a row that disagrees with its function compiled")
  elseif(NOT errors MATCHES "DeclarationDisagreesWithFunction")
    message(FATAL_ERROR "case ${case} failed for another reason:\n${errors}")
  endif()
endforeach()
