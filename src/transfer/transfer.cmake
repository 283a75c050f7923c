# Server settings, the input dialog, the FTP client and the FTP transfer window.
add_library(kodeskrin_transfer STATIC
    src/transfer/serversettings.cpp
    src/transfer/ftpsettingssetup.cpp
    src/transfer/serveroppsettform.cpp
    src/transfer/inputform.cpp
    src/transfer/ftpclient.cpp
    src/transfer/ftptransfer.cpp
    src/transfer/ftpform.cpp
)
target_link_libraries(kodeskrin_transfer PUBLIC kodeskrin_envgui Qt6::Gui Qt6::Widgets PRIVATE CURL::libcurl)
