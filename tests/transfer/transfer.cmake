# Tests of the server settings and the FTP transfer.
kodeskrin_test(test_serversettings transfer/test_serversettings.cpp)
target_link_libraries(test_serversettings PRIVATE kodeskrin_transfer)

# The transfers run against a real FTP server, Debian's pyftpdlib under Debian's own interpreter.
kodeskrin_test(test_ftptransfer transfer/test_ftptransfer.cpp transfer/ftptestserver.cpp)
target_link_libraries(test_ftptransfer PRIVATE kodeskrin_transfer)
target_compile_definitions(test_ftptransfer PRIVATE
    KODESKRIN_FTP_TEST_SERVER="${CMAKE_CURRENT_SOURCE_DIR}/transfer/ftptestserver.py")
