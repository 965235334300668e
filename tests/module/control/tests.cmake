# The carried reference-cube model is what the generator writes today, and
# the module's unpacking of it is checked against the generator's stream.
add_test(NAME view_cube_model_current
         COMMAND $<TARGET_FILE:cubegen> --check ${CMAKE_SOURCE_DIR}/src/control/generated/DebugCubeModel.cpp)
target_link_libraries(test_module_units PRIVATE orvex_cubegen)
