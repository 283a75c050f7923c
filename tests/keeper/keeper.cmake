# Tests of the list without a window.
kodeskrin_test(test_compactlines keeper/test_compactlines.cpp)
kodeskrin_test(test_passwordlistfile keeper/test_passwordlistfile.cpp)
kodeskrin_test(test_strength keeper/test_strength.cpp)
kodeskrin_test(test_phonetic keeper/test_phonetic.cpp)
# Lists reached through symbolic links; a writer killed in the middle is a process of its own.
kodeskrin_test(test_listlinks keeper/test_listlinks.cpp)
target_compile_definitions(test_listlinks PRIVATE KODESKRIN_WRITE_CHILD="$<TARGET_FILE:writechild>")
add_dependencies(test_listlinks writechild)
