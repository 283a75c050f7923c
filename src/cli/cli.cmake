# kodeskrin-cli: the list from a shell or a script, on the list's library and the environment's
# core; no window system.
add_executable(kodeskrin-cli
    src/cli/main.cpp
    src/cli/clicommands.cpp
    src/cli/terminal.cpp
    src/cli/output.cpp
    src/cli/usage.cpp
    src/cli/listaccess.cpp
)
target_link_libraries(kodeskrin-cli PRIVATE kodeskrin_keeper kodeskrin_wipe_on_free PkgConfig::SODIUM)
# It writes the window program's log, which is named after that program's file.
target_compile_definitions(kodeskrin-cli PRIVATE KODESKRIN_VERSION="${PROJECT_VERSION}"
                                                 KODESKRIN_WINDOW_PROGRAM="$<TARGET_FILE_BASE_NAME:kodeskrin>")
