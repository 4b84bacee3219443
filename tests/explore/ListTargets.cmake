# Writes the exploration driver's own list of targets (explore --list), one a line, to OUT:
# ExploreTests.cmake makes a test with a fixed seed of each. Run whenever the driver or the
# structure definitions change, from the build folder (the list comes from the build's res/).
#   cmake -D EXPLORE=<driver> [-D EMULATOR=<emulator>] -D OUT=<file> -P ListTargets.cmake
# A sanitized driver's leak check is left out here: the list is wanted, and the runs
# themselves check for leaks.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
set(command ${EXPLORE} --list)
if(EMULATOR)
  set(command ${EMULATOR} ${command})
endif()
execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE targets ERROR_VARIABLE errors)
string(STRIP "${targets}" targets)
if(NOT result EQUAL 0 OR targets STREQUAL "")
  message(FATAL_ERROR "explore --list gave no targets (exit ${result}): ${errors}")
endif()
file(WRITE ${OUT}.new "${targets}\n")
file(RENAME ${OUT}.new ${OUT})
