# kodeskrin-cli and a second copy of the list on real shared folders, started as on two machines:
# a Samba share through smbnetfs and an SSH folder through sshfs, each mounted twice, and a folder
# that two accounts share through a group. shareworld.sh starts the servers and makes the mounts
# and accounts, runs the test among them and takes everything down again.
add_executable(test_fileserver shares/test_fileserver.cpp)
target_link_libraries(test_fileserver PRIVATE kodeskrin_testsupport)
target_compile_definitions(test_fileserver PRIVATE KODESKRIN_CLI="$<TARGET_FILE:kodeskrin-cli>"
                                                   KODESKRIN_LIST_CHILD="$<TARGET_FILE:listchild>")
add_dependencies(test_fileserver kodeskrin-cli listchild)
add_test(NAME test_fileserver
         COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/shares/shareworld.sh $<TARGET_FILE:test_fileserver>)
# Three stopped holders wait thirty seconds each; the rest takes a minute or two.
set_tests_properties(test_fileserver PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 480)
