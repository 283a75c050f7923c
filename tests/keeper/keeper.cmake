# Tests of the list without a window.
kodeskrin_list_test(test_compactlines keeper/test_compactlines.cpp)
kodeskrin_list_test(test_passwordlistfile keeper/test_passwordlistfile.cpp)
kodeskrin_list_test(test_strength keeper/test_strength.cpp)
kodeskrin_list_test(test_passwordgenerator keeper/test_passwordgenerator.cpp)
kodeskrin_list_test(test_phonetic keeper/test_phonetic.cpp)
# Lists reached through symbolic links; a writer killed in the middle is a process of its own.
kodeskrin_test(test_listlinks keeper/test_listlinks.cpp)
target_compile_definitions(test_listlinks PRIVATE KODESKRIN_WRITE_CHILD="$<TARGET_FILE:writechild>")
add_dependencies(test_listlinks writechild)

# The list's library and the environment's core see Qt Core alone: a widget included in their
# code does not build. The probe is built (and fails) only when the test runs.
foreach(library IN ITEMS kodeskrin_core kodeskrin_keeper)
    add_library(${library}_widget_probe OBJECT EXCLUDE_FROM_ALL keeper/widgetprobe.cpp)
    target_link_libraries(${library}_widget_probe PRIVATE ${library})
    add_test(NAME ${library}_sees_no_widgets
             COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${library}_widget_probe)
    set_tests_properties(${library}_sees_no_widgets PROPERTIES PASS_REGULAR_EXPRESSION "QWidget: No such file")
endforeach()

# The encrypted list's parts, with real libsodium.
kodeskrin_list_test(test_encryptedlist keeper/test_encryptedlist.cpp)
# Writes a file of the first format by hand, as an older copy of the program wrote it.
target_link_libraries(test_encryptedlist PRIVATE PkgConfig::SODIUM)
kodeskrin_list_test(test_listencryption keeper/test_listencryption.cpp)
kodeskrin_list_test(test_listpersons keeper/test_listpersons.cpp)
# A switch of the list's form, killed at random moments, is a process of its own.
add_executable(switchchild keeper/switchchild.cpp)
target_link_libraries(switchchild PRIVATE kodeskrin_keeper)
target_compile_definitions(test_listencryption PRIVATE KODESKRIN_SWITCH_CHILD="$<TARGET_FILE:switchchild>")
add_dependencies(test_listencryption switchchild)
