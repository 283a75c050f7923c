# The environment's core: everything that needs no window (settings and folders, the log, start-up
# and shutdown, machine facts, housekeeping, the change lock, the scrambler, common helpers).
add_library(kodeskrin_core STATIC
    src/env/errors.cpp
    src/env/textlines.cpp
    src/env/inidocument.cpp
    src/env/eventlog.cpp
    src/env/settings.cpp
    src/env/settingkeys.cpp
    src/env/common.cpp
    src/env/messages.cpp
    src/env/startup.cpp
    src/env/commandline.cpp
    src/env/loadedlibrary.cpp
    src/env/machinefacts.cpp
    src/env/housekeeping.cpp
    src/env/busycursor.cpp
    src/env/scrambler.cpp
    src/env/filelock.cpp
)
target_include_directories(kodeskrin_core PUBLIC src)
target_link_libraries(kodeskrin_core PUBLIC kodeskrin_platform Qt6::Core PRIVATE ${CMAKE_DL_LIBS})
# Where the documents lie, seen from the program's folder, once installed.
include(GNUInstallDirs)
file(RELATIVE_PATH KODESKRIN_DOC_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DOCDIR})
target_compile_definitions(kodeskrin_core PRIVATE KODESKRIN_VERSION="${PROJECT_VERSION}"
                                                  KODESKRIN_DOC_FROM_BIN="${KODESKRIN_DOC_FROM_BIN}")

# The environment's services that need the window system: shell open, window placements,
# message boxes, the lock wait. Every window library builds on it.
add_library(kodeskrin_envgui STATIC
    src/env/shellopen.cpp
    src/env/windowplacement.cpp
    src/env/onscreen.cpp
    src/env/guimessages.cpp
    src/env/lockwait.cpp
)
target_link_libraries(kodeskrin_envgui PUBLIC kodeskrin_core Qt6::Gui Qt6::Widgets)
