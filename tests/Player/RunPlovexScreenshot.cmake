# Runs the application bundle's plovex headless for 60 fixed frames with a screenshot, then checks the
# screenshot against the background colour of the project description.
# -DPROGRAM=... -DCHECKER=... -DPROJECT=project.json -DSCREENSHOT=file.png
get_filename_component(folder ${SCREENSHOT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(REMOVE ${SCREENSHOT})
execute_process(COMMAND ${PROGRAM} --headless --frames 60 --fixed-dt --screenshot ${SCREENSHOT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "status ${status}, expected 0; output:\n${out}${err}")
endif()
execute_process(COMMAND ${CHECKER} ${SCREENSHOT} ${PROJECT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the screenshot does not show the background:\n${out}${err}")
endif()
message(STATUS "${out}")
