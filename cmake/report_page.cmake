# The HTML report page built into a library: include this file, then call
#   kdk_embed_report_page(<target>)
# in the CMakeLists.txt that defines <target> (the library holding
# src/report/report_page.cpp). It generates report/report_page_parts.h into
# the build tree from src/report/page/ and third_party/uplot/ with
# cmake/embed_page.cmake, run by the host's cmake, so cross builds need no
# host compiler, and lets <target> include it.
set(KDK_REPORT_PAGE_ROOT "${CMAKE_CURRENT_LIST_DIR}/..")

function(kdk_embed_report_page target)
  cmake_path(NORMAL_PATH KDK_REPORT_PAGE_ROOT OUTPUT_VARIABLE root)
  set(page_dir "${root}/src/report/page")
  set(uplot_dir "${root}/third_party/uplot")
  set(script "${root}/cmake/embed_page.cmake")
  set(include_dir "${CMAKE_CURRENT_BINARY_DIR}/report_page_include")
  set(header "${include_dir}/report/report_page_parts.h")
  # The same files embed_page.cmake reads: every script of the page folder.
  file(GLOB page_scripts CONFIGURE_DEPENDS "${page_dir}/*.js")
  set(inputs ${page_scripts}
      "${page_dir}/report.html" "${page_dir}/report.css"
      "${uplot_dir}/uPlot.iife.min.js" "${uplot_dir}/uPlot.min.css" "${uplot_dir}/LICENSE")
  add_custom_command(
    OUTPUT "${header}"
    COMMAND "${CMAKE_COMMAND}" -DPAGE_DIR=${page_dir} -DUPLOT_DIR=${uplot_dir} -DOUTPUT=${header}
            -P "${script}"
    DEPENDS ${inputs} "${script}"
    COMMENT "Building the HTML report page into report_page_parts.h"
    VERBATIM)
  target_sources(${target} PRIVATE "${header}")
  target_include_directories(${target} PRIVATE "${include_dir}")
endfunction()
