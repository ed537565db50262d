# Common compile options for every target of the project.
add_library(vintor_options INTERFACE)
target_compile_options(vintor_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wformat=2)
if(VINTOR_WERROR)
  target_compile_options(vintor_options INTERFACE -Werror)
endif()
if(VINTOR_SANITIZE)
  target_compile_options(vintor_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(vintor_options INTERFACE -fsanitize=address,undefined)
endif()
if(VINTOR_FUZZ)
  # Coverage for libFuzzer in every library; the targets add the fuzzer's main when linked.
  target_compile_options(vintor_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  target_link_options(vintor_options INTERFACE -fsanitize=address,undefined)
endif()
if(VINTOR_TSAN)
  target_compile_options(vintor_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(vintor_options INTERFACE -fsanitize=thread)
endif()

# Time limits of the tests: a few times what each takes in a RelWithDebInfo build, so that a hang
# shows within a minute or two. The sanitizer builds (Debug) run up to about four times slower,
# ThreadSanitizer up to about five times.
if(VINTOR_TSAN)
  set(VINTOR_TIMEOUT_FACTOR 5)
elseif(VINTOR_SANITIZE)
  set(VINTOR_TIMEOUT_FACTOR 4)
else()
  set(VINTOR_TIMEOUT_FACTOR 1)
endif()

# vintor_test_timeout(NAME SECONDS): the limit of test NAME, SECONDS in a RelWithDebInfo build.
function(vintor_test_timeout name seconds)
  math(EXPR limit "${seconds} * ${VINTOR_TIMEOUT_FACTOR}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${limit})
endfunction()

# vintor_add_qtest(NAME SOURCES ... LIBS ... [CLI] [TIMEOUT SECONDS]): one QtTest executable run
# headless by CTest. CLI: the test runs vintor-cli (tests/support/CliRun.h), whose path it gets
# in VINTOR_CLI_PATH. TIMEOUT: its limit (vintor_test_timeout); 10 s when not given, for a test
# that takes a second or less.
function(vintor_add_qtest name)
  cmake_parse_arguments(T "CLI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test vintor_options)
  if(T_CLI)
    target_compile_definitions(${name} PRIVATE VINTOR_CLI_PATH="$<TARGET_FILE:vintor-cli>")
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    add_dependencies(${name} vintor-cli)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 10)
  endif()
  vintor_test_timeout(${name} ${T_TIMEOUT})
endfunction()
