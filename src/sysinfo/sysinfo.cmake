# The system information dialog, the desktop lock-down switches and the version records of the
# database product and the XML component.
add_library(kodeskrin_sysinfo STATIC
    src/sysinfo/kvartaapi.cpp
    src/sysinfo/xmldata.cpp
    src/sysinfo/lockdown.cpp
    src/sysinfo/sysinfofacts.cpp
    src/sysinfo/sysinfoform.cpp
)
target_link_libraries(kodeskrin_sysinfo PUBLIC kodeskrin_envgui kodeskrin_print Qt6::Gui Qt6::Widgets)
