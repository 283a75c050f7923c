# The program's entry and its own windows: the main window and its dialogs, the phonetic window
# with its speech, the clipboard.
add_library(kodeskrin_gui STATIC
    src/app/application.cpp
    src/app/besidethread.cpp
    src/app/mainform.cpp
    src/app/listunlock.cpp
    src/app/idlelock.cpp
    src/app/innstillingerform.cpp
    src/app/nyttpassordform.cpp
    src/app/slettpassordform.cpp
    src/app/reserverform.cpp
    src/app/icons.cpp
    src/app/program.cpp
    src/app/fonoform.cpp
    src/app/hjelpform.cpp
    src/app/passwordclipboard.cpp
    src/app/passordstate.cpp
    src/app/speechlibraries.cpp
    src/app/phoneticspeech.cpp
    src/app/personerform.cpp
    src/app/passfraseform.cpp
)
target_link_libraries(kodeskrin_gui PUBLIC kodeskrin_keeper kodeskrin_keyring kodeskrin_envgui kodeskrin_print kodeskrin_transfer
                                           kodeskrin_sysinfo Qt6::Gui Qt6::Widgets Qt6::DBus
                                    PRIVATE Speech::headers ${CMAKE_DL_LIBS} PkgConfig::SODIUM)
target_compile_definitions(kodeskrin_gui PRIVATE KODESKRIN_APP_ID="${KODESKRIN_APP_ID}")
# Qt's own texts in Bokmål, for what the program shows of them; compiled into the program.
qt_add_lrelease(kodeskrin_gui TS_FILES translations/kodeskrin_qt_nb.ts NO_GLOBAL_TARGET
                QM_FILES_OUTPUT_VARIABLE KODESKRIN_QM_FILES)
qt_add_resources(kodeskrin_gui kodeskrin_translations PREFIX /translations BASE ${CMAKE_CURRENT_BINARY_DIR}
                 FILES ${KODESKRIN_QM_FILES})

add_executable(kodeskrin src/app/main.cpp)
find_package(Fontconfig REQUIRED)
target_link_libraries(kodeskrin PRIVATE kodeskrin_gui kodeskrin_wipe_on_free Fontconfig::Fontconfig)
# The log is read at start from the file named after the executable and written at the end to
# "kodeskrin_2.log"; one name for both keeps one log from run to run.
set_target_properties(kodeskrin PROPERTIES OUTPUT_NAME kodeskrin_2)
