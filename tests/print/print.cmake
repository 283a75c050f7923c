# Tests of the print engine.
kodeskrin_test(test_pagemodel print/test_pagemodel.cpp)
target_link_libraries(test_pagemodel PRIVATE kodeskrin_print)

kodeskrin_test(test_testpage print/test_testpage.cpp)
target_link_libraries(test_testpage PRIVATE kodeskrin_print)

kodeskrin_test(test_printform print/test_printform.cpp)
target_link_libraries(test_printform PRIVATE kodeskrin_print)

kodeskrin_test(test_recoverysheet print/test_recoverysheet.cpp)
target_link_libraries(test_recoverysheet PRIVATE kodeskrin_print)
