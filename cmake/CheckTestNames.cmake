# Checks the names of the test programs' cases: cmake -DPROGRAMS="a;b" -P CheckTestNames.cmake.
# Each program lists its cases twice (two processes, so that anything taken from memory addresses
# shows as a difference). A case fails the check when its name differs between the two listings,
# when its parameter is printed as a dump of bytes ("8-byte object <...>"), or when a parameterised
# case is named only by its number ("Suite.Test/3"): every suite gives its cases a name generator
# and its parameter a PrintTo.
if(NOT PROGRAMS)
  message(FATAL_ERROR "CheckTestNames: no PROGRAMS given")
endif()
set(faults 0)
set(cases 0)
foreach(program IN LISTS PROGRAMS)
  get_filename_component(name ${program} NAME)
  foreach(round first second)
    execute_process(COMMAND ${program} --gtest_list_tests
      OUTPUT_VARIABLE listing_${round} ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${name} --gtest_list_tests failed (${result}): ${errors}")
    endif()
  endforeach()
  if(NOT listing_first STREQUAL listing_second)
    message(SEND_ERROR "${name}: the names of its cases differ between two listings")
    math(EXPR faults "${faults} + 1")
  endif()
  string(REGEX MATCHALL "[^\n]*-byte object[^\n]*" dumps "${listing_first}")
  foreach(line IN LISTS dumps)
    message(SEND_ERROR "${name}: a parameter printed as bytes: ${line}")
    math(EXPR faults "${faults} + 1")
  endforeach()
  # A case line is indented by two spaces; a parameterised case's name ends in "/" and its own name.
  string(REGEX MATCHALL "\n  [A-Za-z0-9_]+/[0-9]+(  #[^\n]*)?(\n|$)" numbered "${listing_first}")
  foreach(line IN LISTS numbered)
    string(STRIP "${line}" line)
    message(SEND_ERROR "${name}: a case named by its number only: ${line}")
    math(EXPR faults "${faults} + 1")
  endforeach()
  string(REGEX MATCHALL "\n  [^\n]+" lines "${listing_first}")
  list(LENGTH lines count)
  math(EXPR cases "${cases} + ${count}")
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} faults in the names of the test cases")
endif()
message(STATUS "${cases} test cases, each with a readable name that is the same in two listings")
