# The scene example run as a program by the orvex command; the script checks
# the bounds it prints and fails with an error when they are wrong.
add_test(NAME scene_example_group_bounds
         COMMAND $<TARGET_FILE:orvex> run --module ${ORVEX_MODULE_PATH}
                 ${CMAKE_SOURCE_DIR}/examples/scene/group_bounds.lua)
