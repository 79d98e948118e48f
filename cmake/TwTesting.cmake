# tw_add_test(NAME name SOURCES ... LIBS ... [XVFB] [LABELS ...])
# A Qt Test (or plain) executable run headless by CTest. Tests that need a real X server
# (WebEngine) pass XVFB and run under xvfb-run.
function(tw_add_test)
  cmake_parse_arguments(T "XVFB" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tw_testsupport Qt5::Test)
  if(T_XVFB)
    add_test(NAME ${T_NAME} COMMAND xvfb-run -a -s "-screen 0 1600x1000x24" $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(T_XVFB)
    # WebEngine under Xvfb: no GPU, and no sandbox, which cannot start as root.
    set(display "QT_QPA_PLATFORM=xcb;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox --disable-gpu;QTWEBENGINE_DISABLE_SANDBOX=1")
  else()
    set(display "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox")
  endif()
  # Qt Test stops a single test function after 300 s of its own: a test given longer gets it for
  # its functions too.
  math(EXPR function_timeout_ms "${T_TIMEOUT} * 1000")
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "${display};QTEST_FUNCTION_TIMEOUT=${function_timeout_ms};TW_SOURCE_DIR=${PROJECT_SOURCE_DIR};TW_PYTHON=/usr/bin/python3;LC_ALL=C.UTF-8;TARNWICK_QWEBCHANNEL_JS=${CMAKE_BINARY_DIR}/testbed/qwebchannel.js")
endfunction()
