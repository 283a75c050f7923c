# Server settings, the input dialog, the FTP client and the FTP transfer window.
add_library(kodeskrin_transfer STATIC
    src/transfer/serversettings.cpp
    src/transfer/ftpsettingssetup.cpp
    src/transfer/serveroppsettform.cpp
    src/transfer/inputform.cpp
    src/transfer/curllibrary.cpp
    src/transfer/ftpclient.cpp
    src/transfer/ftptransfer.cpp
    src/transfer/ftpform.cpp
)
# libcurl's headers without the library: the FTP client loads libcurl itself on its first transfer,
# so that a start of the program maps neither it nor the libraries behind it. A target rather than
# an include path, so that the fuzz build's copy of this library, made from its link list, gets
# the headers too.
if(NOT TARGET CURL::headers)
    add_library(CURL::headers INTERFACE IMPORTED)
    set_target_properties(CURL::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CURL_INCLUDE_DIRS}")
endif()
target_link_libraries(kodeskrin_transfer
    PUBLIC kodeskrin_envgui Qt6::Gui Qt6::Widgets
    PRIVATE CURL::headers ${CMAKE_DL_LIBS})
