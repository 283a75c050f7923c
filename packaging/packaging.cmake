# What an installed Kodeskrin consists of besides the program: the command-line program, the menu
# entry, the icons, the AppStream description with its screenshots, the manual pages, the shell
# completion and the documents; and the Debian package made of it all (`cpack -G DEB`, see
# ./package).
include(GNUInstallDirs)

set(KODESKRIN_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(KODESKRIN_GENERATED ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${KODESKRIN_GENERATED})

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

# The logo at the sizes menus and docks ask for; the drawing itself serves every other size.
set(KODESKRIN_ICON_SIZES 16 22 24 32 48 64 128 256)
set(KODESKRIN_ICONS)
foreach(size IN LISTS KODESKRIN_ICON_SIZES)
    set(icon ${KODESKRIN_GENERATED}/icons/${size}/${KODESKRIN_APP_ID}.png)
    add_custom_command(OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${KODESKRIN_GENERATED}/icons/${size}
        COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${icon} ${KODESKRIN_PACKAGING}/kodeskrin.svg
        DEPENDS ${KODESKRIN_PACKAGING}/kodeskrin.svg VERBATIM)
    list(APPEND KODESKRIN_ICONS ${icon})
    install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${KODESKRIN_PACKAGING}/kodeskrin.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${KODESKRIN_APP_ID}.svg)

# Compressed as Debian keeps manual pages and change logs.
function(kodeskrin_gzip source output)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP} -9nc ${source} > ${output}
        DEPENDS ${source} VERBATIM)
endfunction()
kodeskrin_gzip(${KODESKRIN_PACKAGING}/kodeskrin.1 ${KODESKRIN_GENERATED}/kodeskrin.1.gz)
kodeskrin_gzip(${KODESKRIN_PACKAGING}/kodeskrin-cli.1 ${KODESKRIN_GENERATED}/kodeskrin-cli.1.gz)
kodeskrin_gzip(${KODESKRIN_PACKAGING}/changelog ${KODESKRIN_GENERATED}/changelog.gz)

# The screenshots of the AppStream description, taken of the real windows.
add_executable(kodeskrin_screenshots packaging/screenshots.cpp)
target_link_libraries(kodeskrin_screenshots PRIVATE kodeskrin_gui)
set(KODESKRIN_SCREENSHOTS ${KODESKRIN_GENERATED}/skjermbilder/hovedvindu.png
                          ${KODESKRIN_GENERATED}/skjermbilder/fonetisk.png)
add_custom_command(OUTPUT ${KODESKRIN_SCREENSHOTS}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KODESKRIN_GENERATED}/skjermbilder
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:kodeskrin_screenshots> ${KODESKRIN_GENERATED}/skjermbilder
    DEPENDS kodeskrin_screenshots VERBATIM)

add_custom_target(kodeskrin_desktop_files ALL
    DEPENDS ${KODESKRIN_ICONS} ${KODESKRIN_GENERATED}/kodeskrin.1.gz ${KODESKRIN_GENERATED}/kodeskrin-cli.1.gz
            ${KODESKRIN_GENERATED}/changelog.gz ${KODESKRIN_SCREENSHOTS})

install(TARGETS kodeskrin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# "kodeskrin" is the name to type; the program keeps its own file name, which names its log.
install(CODE "file(CREATE_LINK kodeskrin_2 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/kodeskrin\" SYMBOLIC)")
# The command-line program on the same list, for scripts and terminals.
if(TARGET kodeskrin-cli)
    install(TARGETS kodeskrin-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${KODESKRIN_PACKAGING}/${KODESKRIN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KODESKRIN_PACKAGING}/${KODESKRIN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${KODESKRIN_GENERATED}/kodeskrin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(CODE "file(CREATE_LINK kodeskrin.1.gz \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/kodeskrin_2.1.gz\" SYMBOLIC)")
install(FILES ${KODESKRIN_GENERATED}/kodeskrin-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Where bash-completion loads a command's completion from the first time the command is completed.
install(FILES ${KODESKRIN_PACKAGING}/kodeskrin-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kodeskrin-cli)
install(FILES README.md ${KODESKRIN_GENERATED}/changelog.gz ${KODESKRIN_PACKAGING}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${KODESKRIN_SCREENSHOTS} DESTINATION ${CMAKE_INSTALL_DOCDIR}/skjermbilder)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kodeskrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Kodeskrin-utviklerne")
set(CPACK_PACKAGE_CONTACT "Kodeskrin-utviklerne <utviklere@kodeskrin.no>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keep one numbered list of passwords")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kodeskrin keeps one numbered list of passwords in a small window. A line's
number is its place in the list and never changes: lines are only added at
the end, changed in place or blanked, so a number handed out once always
means the same line.
.
A password can be spelled out in a phonetic alphabet with the Norwegian
letters, numbers can be reserved, and who created, changed or deleted which
number is written to a log. The program's texts are Norwegian.
.
The command-line program kodeskrin-cli reads and changes the same list from
a shell, for scripts and terminals: it shows, lists, adds, changes, deletes
and reserves passwords, spells them out and rates their strength, reading
passwords from standard input only.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://kodeskrin.no/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so not seen in the program's own list of libraries: libcurl at the first
# transfer (FTP), the speech libraries at the first reading aloud, libsecret when QtKeychain first
# asks the desktop keyring; and the faces the windows and pages were laid out for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4, libsecret-1-0, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-translations-l10n, libespeak-ng1, libpcaudio0, espeak-ng-data")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# The package built from this build, unpacked and run.
add_test(NAME test_package COMMAND ${CMAKE_SOURCE_DIR}/tests/packaging/check-package.sh ${CMAKE_BINARY_DIR}
                              ${CMAKE_SOURCE_DIR})
set_tests_properties(test_package PROPERTIES TIMEOUT 600)
