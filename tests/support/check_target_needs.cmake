# Proves that building one program alone builds what it needs (run by CTest
# as "Build.*"): for each of TARGETS ("|" between them), ninja's list of the
# inputs of that target in the build folder BUILD must name each of NEEDS
# ("|" between them), the targets that make the run-time tree.
#   cmake -DNINJA=ninja -DBUILD=build -DTARGETS=test_logbook
#         -DNEEDS=qb_runtime_data|qb_seed_logbook -P check_target_needs.cmake
cmake_policy(SET CMP0057 NEW)
string(REPLACE "|" ";" targets "${TARGETS}")
string(REPLACE "|" ";" needs "${NEEDS}")
set(missing)
foreach(target IN LISTS targets)
  execute_process(COMMAND ${NINJA} -C ${BUILD} -t inputs ${target}
                  OUTPUT_VARIABLE inputs ERROR_VARIABLE errors RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ninja cannot list the inputs of ${target}: ${errors}")
  endif()
  string(REPLACE "\n" ";" inputs "${inputs}")
  foreach(need IN LISTS needs)
    if(NOT need IN_LIST inputs)
      list(APPEND missing "${target} does not build ${need}")
    endif()
  endforeach()
endforeach()
if(missing)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "Built alone, a test program lacks what it reads:\n  ${missing}")
endif()
message(STATUS "Every program builds what it needs")
