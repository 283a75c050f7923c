# Windows services as seen by the program: plain C++, no Qt. Each service has one interface; on
# Windows it is implemented by the Windows calls (the *_win.cpp files), elsewhere by what the
# running system offers in their place. The Windows side is also built on its own, with
# mingw-w64, for its tests under Wine (tests/platform_win).
add_library(kodeskrin_platform STATIC
    ${CMAKE_CURRENT_LIST_DIR}/memoryregistry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/osversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/registryfacts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shortcut.cpp
    ${CMAKE_CURRENT_LIST_DIR}/utf8.cpp
)
if(WIN32)
    target_sources(kodeskrin_platform PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/codepage_win.cpp
        ${CMAKE_CURRENT_LIST_DIR}/desktopshell_win.cpp
        ${CMAKE_CURRENT_LIST_DIR}/environment_win.cpp
        ${CMAKE_CURRENT_LIST_DIR}/memorystatus_win.cpp
        ${CMAKE_CURRENT_LIST_DIR}/osversion_win.cpp
        ${CMAKE_CURRENT_LIST_DIR}/registry_win.cpp
        ${CMAKE_CURRENT_LIST_DIR}/shellexecute_win.cpp
        ${CMAKE_CURRENT_LIST_DIR}/shortcut_win.cpp
    )
    # Texts are UTF-16 throughout: only the wide ("W") calls are used.
    target_compile_definitions(kodeskrin_platform PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
    target_link_libraries(kodeskrin_platform PUBLIC shell32)
else()
    target_sources(kodeskrin_platform PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/atomicwrite.cpp
        ${CMAKE_CURRENT_LIST_DIR}/dbuswire.cpp
        ${CMAKE_CURRENT_LIST_DIR}/desktopshell.cpp
        ${CMAKE_CURRENT_LIST_DIR}/environment.cpp
        ${CMAKE_CURRENT_LIST_DIR}/filesystemkind.cpp
        ${CMAKE_CURRENT_LIST_DIR}/folders.cpp
        ${CMAKE_CURRENT_LIST_DIR}/lockfile.cpp
        ${CMAKE_CURRENT_LIST_DIR}/machine.cpp
        ${CMAKE_CURRENT_LIST_DIR}/memorystatus.cpp
        ${CMAKE_CURRENT_LIST_DIR}/nocoredumps.cpp
        ${CMAKE_CURRENT_LIST_DIR}/registry.cpp
        ${CMAKE_CURRENT_LIST_DIR}/secretservice.cpp
    )
endif()
cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH kodeskrin_platform_include)
target_include_directories(kodeskrin_platform PUBLIC ${kodeskrin_platform_include})

# Memory wiped as it is freed (wipeonfree.cpp), for the programs that hold passwords: linked into
# each program itself, whose free() the whole process then uses.
if(NOT WIN32)
    add_library(kodeskrin_wipe_on_free OBJECT ${CMAKE_CURRENT_LIST_DIR}/wipeonfree.cpp)
endif()
