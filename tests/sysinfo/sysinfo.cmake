# Tests of the system information dialog, the lock-down switches and the version records.
kodeskrin_test(test_sysinfo sysinfo/test_sysinfo.cpp sysinfo/recordingdesktopshell.cpp)
target_include_directories(test_sysinfo PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/sysinfo)

kodeskrin_test(test_sysinfoform sysinfo/test_sysinfoform.cpp sysinfo/recordingdesktopshell.cpp)
target_include_directories(test_sysinfoform PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/sysinfo)
