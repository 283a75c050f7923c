# The print engine: page model and drawing, letterhead, test page, preview window and print job.
add_library(kodeskrin_print STATIC
    src/print/printsurface.cpp
    src/print/utskrift.cpp
    src/print/letterhead.cpp
    src/print/testpage.cpp
    src/print/pageview.cpp
    src/print/printform.cpp
    src/print/recoverysheet.cpp
)
target_link_libraries(kodeskrin_print PUBLIC kodeskrin_envgui kodeskrin_keeper Qt6::Gui Qt6::Widgets Qt6::PrintSupport)
