# Runs plovex headless on a bundle and checks its exit status and that its output holds a text.
# -DPROGRAM=... -DBUNDLE=... -DEXPECT_STATUS=n -DEXPECT_OUTPUT=text [-DEXPECT_OUTPUT2=text] [-DEXTRA=option]
execute_process(COMMAND ${PROGRAM} --headless --frames 2 --fixed-dt --bundle ${BUNDLE} ${EXTRA}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
set(all "${out}${err}")
if(NOT status STREQUAL "${EXPECT_STATUS}")
  message(FATAL_ERROR "status ${status}, expected ${EXPECT_STATUS}; output:\n${all}")
endif()
foreach(expected IN ITEMS "${EXPECT_OUTPUT}" "${EXPECT_OUTPUT2}")
  string(FIND "${all}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "output lacks \"${expected}\":\n${all}")
  endif()
endforeach()
