# The stock cameras, triggers, joysticks and their schemes, tap control, dragging, water and side-view
# scripts end to end: make_views_project.py writes one scene with each rig apart from the others and
# make_pad_picture.py draws the joystick pad beside it; the data builder makes the bundle with the
# probe (ViewsProbe/, with the game's own SpawnPoint beside the stock one) and the real plovex plays it
# once with views.txt (touches and tilts). StockViewsTests.cpp checks what the probe logs.
quelt_managed_assembly(NAME StockViewsProbe OUTPUT_DIR ${CMAKE_CURRENT_BINARY_DIR}/StockViewsProbe
  SOURCES_DIR tests/Stock/ViewsProbe SOURCES Scripts/Game/SpawnPoint.cs
  REFERENCES QueltEngine Assembly-CSharp-firstpass)

set(views_folder ${CMAKE_CURRENT_BINARY_DIR}/views-project)
set(views_project ${views_folder}/views.json)
add_custom_command(OUTPUT ${views_project} ${views_folder}/pad.png
  COMMAND ${CMAKE_COMMAND} -E make_directory ${views_folder}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/make_pad_picture.py ${views_folder}/pad.png
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/make_views_project.py ${views_project}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/make_views_project.py ${CMAKE_CURRENT_SOURCE_DIR}/make_pad_picture.py
  COMMENT "Writing the stock views' test project"
  VERBATIM)
set(views_bundle ${CMAKE_CURRENT_BINARY_DIR}/views-bundle)
quelt_player_bundle(stock_views_bundle BUNDLE ${views_bundle} PROJECT ${views_project} SCRIPTS StockViewsProbe
  DEPENDS ${views_folder}/pad.png)

add_executable(test_stock_views ${CMAKE_CURRENT_SOURCE_DIR}/StockViewsTests.cpp
  ${CMAKE_SOURCE_DIR}/tests/ScriptedPlayer/PlovexRun.cpp)
target_link_libraries(test_stock_views PRIVATE QueltTestSupport QueltTestPictures QueltBaseClasses GTest::gtest
  GTest::gmock GTest::gtest_main)
target_compile_definitions(test_stock_views PRIVATE
  QUELT_PLOVEX="$<TARGET_FILE:plovex>"
  QUELT_VIEWS_BUNDLE="${views_bundle}"
  QUELT_VIEWS_INPUT="${CMAKE_CURRENT_SOURCE_DIR}/views.txt")
add_dependencies(test_stock_views stock_views_bundle plovex)
quelt_add_gtest(test_stock_views SHARDS 1)
