# Shared build rules: one static library per folder, tests discovered by file name.

include(CheckCXXCompilerFlag)

add_compile_options(-Wall -Wextra)
# 64-bit file offsets in the i386 build too: archives may pass 2 GiB.
add_compile_definitions(_FILE_OFFSET_BITS=64)
# Heap objects are zero-filled by their operator new and constructors rely on it;
# without this GCC may drop the fill as a dead store before the constructor.
check_cxx_compiler_flag(-flifetime-dse=1 TAVIK_HAS_LIFETIME_DSE)
if(TAVIK_HAS_LIFETIME_DSE)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-flifetime-dse=1>)
endif()

if(TAVIK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TAVIK_UBSAN AND NOT TAVIK_SANITIZE)
  add_compile_options(-fsanitize=undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=undefined)
endif()
if(TAVIK_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

set_property(GLOBAL PROPERTY TAVIK_LIBRARIES "")

# tavik_library(<name> [GUI] [SOURCES <glob>...] [DEPS <targets>...])
# Makes the static library tavik_<name> from the folder's .cpp files (or the given globs).
# GUI libraries are left out of headless builds (sanitizer and fuzz runs).
function(tavik_library name)
  cmake_parse_arguments(A "GUI" "" "SOURCES;DEPS" ${ARGN})
  if(A_GUI AND TAVIK_HEADLESS_ONLY)
    return()
  endif()
  if(NOT A_SOURCES)
    set(A_SOURCES *.cpp)
  endif()
  set(srcs)
  foreach(pattern ${A_SOURCES})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    list(APPEND srcs ${found})
  endforeach()
  if(srcs)
    add_library(tavik_${name} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    add_library(tavik_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(tavik_${name} ${scope} ${PROJECT_SOURCE_DIR})
  if(A_DEPS)
    target_link_libraries(tavik_${name} ${scope} ${A_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY TAVIK_LIBRARIES ${name})
endfunction()

# Each test's time limit, in seconds, for this kind of build: a measured one from
# tests/time-limits.txt, or the default by kind (see tools/time-limits.sh, which writes the table).
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(TAVIK_TIME_KIND emulated)
elseif(TAVIK_SANITIZE OR TAVIK_UBSAN)
  set(TAVIK_TIME_KIND sanitized)
else()
  set(TAVIK_TIME_KIND native)
endif()
file(STRINGS ${PROJECT_SOURCE_DIR}/tests/time-limits.txt limits REGEX "^${TAVIK_TIME_KIND} ")
foreach(line ${limits})
  if(line MATCHES "^[a-z]+ ([^ ]+) ([0-9]+)$")
    set(TAVIK_TIME_LIMIT_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  endif()
endforeach()
# Debian's own Python: a version manager's shim in front of it costs seconds per test on a
# loaded machine.
find_program(TAVIK_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT TAVIK_PYTHON)
  find_program(TAVIK_PYTHON python3 REQUIRED)
endif()

# No session bus: without one, GTK's accessibility bridge and GLib start dbus-launch to make
# one, a fork after the test's threads have run (which can hang under the emulator), and a
# test run on a desktop would talk to the developer's own session.
set(TAVIK_TEST_ENVIRONMENT "DBUS_SESSION_BUS_ADDRESS=unix:path=/dev/null;NO_AT_BRIDGE=1")

# tavik_watched_test(<name> [LIMIT <seconds>] COMMAND <command>...): a test run by
# tools/test-watchdog.py, which prints every stack of a test that runs past its limit and
# leaves none of its processes behind. LIMIT, when given, is the default for this name when
# the table has none; ctest's own timeout stays above the limit by the time the stacks take.
function(tavik_watched_test name)
  cmake_parse_arguments(A "" "LIMIT" "COMMAND" ${ARGN})
  set(limit "${TAVIK_TIME_LIMIT_${name}}")
  if(NOT limit)
    if(A_LIMIT)
      set(limit ${A_LIMIT})
    elseif(TAVIK_TIME_KIND STREQUAL emulated)
      set(limit 900)
    else()
      set(limit 300)
    endif()
  endif()
  math(EXPR ctestLimit "${limit} + 180")
  add_test(NAME ${name} COMMAND ${TAVIK_PYTHON} -I ${PROJECT_SOURCE_DIR}/tools/test-watchdog.py ${limit} --
                                ${A_COMMAND} WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ctestLimit} ENVIRONMENT "${TAVIK_TEST_ENVIRONMENT}")
endfunction()

# Every tests/<folder>/*.cpp is its own test program linked with every library of that
# folder (tavik_<folder> and tavik_<folder>_*). Files ending in _gui.cpp need a display and
# are left out of headless builds. Each test program runs from the build folder and is told
# where the sources and the build are through tests/common/TestDirs.h.
function(tavik_add_all_tests)
  get_property(libs GLOBAL PROPERTY TAVIK_LIBRARIES)
  tavik_test_dirs_library()
  if(NOT TARGET tavik_test_main)
    add_library(tavik_test_main STATIC ${PROJECT_SOURCE_DIR}/tests/common/main/TestMain.cpp)
    target_include_directories(tavik_test_main PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(tavik_test_main PUBLIC GTest::gtest)
  endif()
  file(GLOB test_dirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/tests/*)
  foreach(dir ${test_dirs})
    if(NOT IS_DIRECTORY ${dir})
      continue()
    endif()
    get_filename_component(folder ${dir} NAME)
    set(folder_libs)
    foreach(lib ${libs})
      if(lib STREQUAL folder OR lib MATCHES "^${folder}_")
        list(APPEND folder_libs tavik_${lib})
      endif()
    endforeach()
    if(NOT folder_libs)
      continue()
    endif()
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/*.cpp)
    file(GLOB helpers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/common/*.cpp)
    foreach(test ${tests})
      get_filename_component(stem ${test} NAME_WE)
      if(stem MATCHES "_gui$" AND TAVIK_HEADLESS_ONLY)
        continue()
      endif()
      set(target test_${folder}_${stem})
      add_executable(${target} ${test} ${helpers})
      target_link_libraries(${target} PRIVATE ${folder_libs} tavik_test_dirs tavik_test_main GTest::gtest)
      tavik_watched_test(${folder}/${stem} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}>)
      if(stem MATCHES "_gui$")
        set_tests_properties(${folder}/${stem} PROPERTIES LABELS gui)
        # A test that sends real key presses with xdotool needs the display's keyboard focus
        # to itself: another window focused meanwhile on the shared display takes its keys.
        file(STRINGS ${test} sendsKeys REGEX "xdotool" LIMIT_COUNT 1)
        if(sendsKeys)
          set_tests_properties(${folder}/${stem} PROPERTIES RUN_SERIAL TRUE)
        endif()
      endif()
      # A test that could not run here (a tool or the display missing) ends its program with
      # 77 (tests/common/main/TestMain.cpp): skipped, not passed.
      set_tests_properties(${folder}/${stem} PROPERTIES SKIP_RETURN_CODE 77)
    endforeach()
  endforeach()
endfunction()

# Makes a test program wait for the sample game folder the build writes. Test targets exist
# only once every folder is added, so the dependency is added at the end of configuring.
function(tavik_add_sample_game_dependency target)
  if(TARGET ${target} AND TARGET tavik_sample_game)
    add_dependencies(${target} tavik_sample_game)
  endif()
endfunction()
function(tavik_test_needs_sample_game target)
  # Deferred arguments are expanded when the call runs: pass the name as a literal.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL tavik_add_sample_game_dependency [[${target}]])")
endfunction()

# The one file compiled with this checkout's folders (tests/common/TestDirs.h): the compiler
# cache keys every other file alike in any checkout.
function(tavik_test_dirs_library)
  if(NOT TARGET tavik_test_dirs)
    add_library(tavik_test_dirs STATIC ${PROJECT_SOURCE_DIR}/tests/common/dirs/TestDirs.cpp)
    target_include_directories(tavik_test_dirs PUBLIC ${PROJECT_SOURCE_DIR})
    target_compile_definitions(tavik_test_dirs PRIVATE TAVIK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                               TAVIK_BINARY_DIR="${PROJECT_BINARY_DIR}"
                               TAVIK_TEST_EMULATOR="${CMAKE_CROSSCOMPILING_EMULATOR}")
  endif()
endfunction()
