# Runs the application bundle's plovex headless for 60 fixed frames at 960x640 with a screenshot, then
# checks the screenshot, downscaled four times, against a reference picture.
# -DPROGRAM=... -DCHECKER=... -DREFERENCE=reference.png -DSCREENSHOT=file.png
get_filename_component(folder ${SCREENSHOT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(REMOVE ${SCREENSHOT})
# The game keeps its preferences; a folder of the test's own makes every run a first launch.
file(REMOVE_RECURSE ${folder}/preferences)
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_HOME=${folder}/preferences ${PROGRAM} --headless --frames 60 --fixed-dt --size 960x640 --screenshot ${SCREENSHOT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "status ${status}, expected 0; output:\n${out}${err}")
endif()
execute_process(COMMAND ${CHECKER} ${SCREENSHOT} ${REFERENCE} 4
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "the screenshot is not the main menu:\n${out}${err}")
endif()
message(STATUS "${out}")
