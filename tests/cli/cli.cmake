# kodeskrin-cli started as a process, as a script or a user starts it.
kodeskrin_list_test(test_cli cli/test_cli.cpp)
target_compile_definitions(test_cli PRIVATE KODESKRIN_CLI="$<TARGET_FILE:kodeskrin-cli>"
                                            KODESKRIN_LIST_CHILD="$<TARGET_FILE:listchild>")
add_dependencies(test_cli kodeskrin-cli listchild)
# A terminal of its own for the program (forkpty).
target_link_libraries(test_cli PRIVATE util)
