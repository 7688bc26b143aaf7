# Builds the pieces of the HTML report page for src/report/report_page.cpp:
# the template src/report/page/report.html with its one style, its one script
# and their Content-Security-Policy hashes filled in, split where the report's
# JSON goes, written as C++ byte arrays into one header.
#
#   cmake -DPAGE_DIR=<src/report/page> -DUPLOT_DIR=<third_party/uplot>
#         -DOUTPUT=<header> -P cmake/embed_page.cmake
#
# A CMake script, so a cross build (MinGW for Windows) needs no host compiler.
cmake_minimum_required(VERSION 3.20)

foreach(required PAGE_DIR UPLOT_DIR OUTPUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "embed_page.cmake: -D${required}=... is required")
  endif()
endforeach()

# The page is built from these, in this order: the formats and DOM helpers,
# the charts (what they share, the use over time they draw, one file per
# chart), the coverage, the parts of the page, and the start last.
# cmake/report_page.cmake takes every script of the folder as an input, and
# a script of the folder missing here stops the build.
set(STYLE_FILES "${UPLOT_DIR}/uPlot.min.css" "${PAGE_DIR}/report.css")
set(PAGE_SCRIPTS
    report_format
    report_chart_base report_chart_data report_chart_usage report_chart_denials report_chart_heatmap
    report_chart_runs report_chart_curve report_chart_months
    report_coverage
    report_headline report_logs_table report_answer report_users report_features_table report_sizing
    report_sections
    report)
set(SCRIPT_FILES "${UPLOT_DIR}/uPlot.iife.min.js")
foreach(name IN LISTS PAGE_SCRIPTS)
  list(APPEND SCRIPT_FILES "${PAGE_DIR}/${name}.js")
endforeach()
file(GLOB folder_scripts RELATIVE "${PAGE_DIR}" "${PAGE_DIR}/*.js")
foreach(file IN LISTS folder_scripts)
  string(REGEX REPLACE "\\.js$" "" name "${file}")
  if(NOT name IN_LIST PAGE_SCRIPTS)
    message(FATAL_ERROR "embed_page.cmake: ${PAGE_DIR}/${file} is in no place of PAGE_SCRIPTS")
  endif()
endforeach()

# A file's text with LF line ends whatever the checkout made of them, so every
# host builds the same page bytes and the same hashes.
function(read_text path out_var)
  file(READ "${path}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

function(join_files out_var)
  set(joined "")
  foreach(path IN LISTS ARGN)
    read_text("${path}" text)
    if(NOT text MATCHES "\n$")
      string(APPEND text "\n")
    endif()
    string(APPEND joined "${text}")
  endforeach()
  set(${out_var} "${joined}" PARENT_SCOPE)
endfunction()

# Fails the build when TEXT holds PATTERN (compared without case): an inline
# script or style must not end its element early.
function(forbid text pattern what)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "${pattern}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "embed_page.cmake: the page's ${what} holds \"${pattern}\"")
  endif()
endfunction()

# Base64 of the bytes written as HEX (even length): CMake gives SHA-256 only
# as hexadecimal, CSP wants it in Base64.
function(hex_to_base64 hex out_var)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" hex_length)
  set(encoded "")
  set(position 0)
  while(position LESS hex_length)
    math(EXPR remaining "${hex_length} - ${position}")
    if(remaining GREATER 6)
      set(remaining 6)
    endif()
    string(SUBSTRING "${hex}" ${position} ${remaining} group)
    # Up to three bytes make four characters; a short last group is padded
    # with zero bits and its missing characters written as '='.
    math(EXPR characters "${remaining} / 2 + 1")
    while(remaining LESS 6)
      string(APPEND group "0")
      math(EXPR remaining "${remaining} + 1")
    endwhile()
    math(EXPR value "0x${group}")
    foreach(shift 18 12 6 0)
      if(characters GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 character)
        string(APPEND encoded "${character}")
        math(EXPR characters "${characters} - 1")
      else()
        string(APPEND encoded "=")
      endif()
    endforeach()
    math(EXPR position "${position} + 6")
  endwhile()
  set(${out_var} "${encoded}" PARENT_SCOPE)
endfunction()

function(csp_hash text out_var)
  string(SHA256 hex "${text}")
  hex_to_base64("${hex}" base64)
  set(${out_var} "sha256-${base64}" PARENT_SCOPE)
endfunction()

# TEXT as the initialiser of a C++ unsigned char array, 16 bytes a line.
function(byte_array text out_var)
  string(HEX "${text}" hex)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(sixteen "")
  foreach(i RANGE 1 16)
    string(APPEND sixteen "0x..,")
  endforeach()
  string(REGEX REPLACE "(${sixteen})" "\\1\n    " bytes "${bytes}")
  set(${out_var} "${bytes}" PARENT_SCOPE)
endfunction()

function(replace_once text placeholder value out_var)
  string(FIND "${text}" "${placeholder}" first)
  string(FIND "${text}" "${placeholder}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "embed_page.cmake: report.html must hold ${placeholder} once")
  endif()
  string(REPLACE "${placeholder}" "${value}" text "${text}")
  set(${out_var} "${text}" PARENT_SCOPE)
endfunction()

# uPlot's licence asks for its notice in every copy, and every page is one.
read_text("${UPLOT_DIR}/LICENSE" uplot_license)
forbid("${uplot_license}" "*/" "uPlot licence")
join_files(scripts ${SCRIPT_FILES})
set(script "/*\nuPlot (third_party/uplot)\n${uplot_license}*/\n${scripts}")
join_files(style ${STYLE_FILES})
forbid("${script}" "</script" "script")
forbid("${script}" "<!--" "script")
forbid("${style}" "</style" "style")

csp_hash("${script}" script_hash)
csp_hash("${style}" style_hash)
set(csp "default-src 'none'; script-src '${script_hash}'; style-src '${style_hash}'; base-uri 'none'; form-action 'none'")

read_text("${PAGE_DIR}/report.html" page)
replace_once("${page}" "@KDK_CSP@" "${csp}" page)
# The style and script go in last: their text is not searched for placeholders.
string(FIND "${page}" "@KDK_DATA@" data_at)
string(FIND "${page}" "@KDK_DATA@" data_last REVERSE)
if(data_at EQUAL -1 OR NOT data_at EQUAL data_last)
  message(FATAL_ERROR "embed_page.cmake: report.html must hold @KDK_DATA@ once")
endif()
string(SUBSTRING "${page}" 0 ${data_at} before_data)
math(EXPR after_at "${data_at} + 10")
string(SUBSTRING "${page}" ${after_at} -1 after_data)
foreach(piece before_data after_data)
  foreach(placeholder STYLE SCRIPT)
    string(FIND "${${piece}}" "@KDK_${placeholder}@" at)
    if(NOT at EQUAL -1)
      string(TOLOWER "${placeholder}" name)
      replace_once("${${piece}}" "@KDK_${placeholder}@" "${${name}}" ${piece})
    endif()
  endforeach()
endforeach()
foreach(placeholder STYLE SCRIPT)
  string(FIND "${before_data}${after_data}" "@KDK_${placeholder}@" left)
  if(NOT left EQUAL -1)
    message(FATAL_ERROR "embed_page.cmake: report.html must hold @KDK_${placeholder}@ once")
  endif()
endforeach()

byte_array("${before_data}" before_bytes)
byte_array("${after_data}" after_bytes)
set(header "// Generated by cmake/embed_page.cmake from src/report/page/ and
// third_party/uplot/: edit those, not this file.
#pragma once

namespace kdk::report_page_parts {

// The page up to the report's JSON, and from the end of the JSON on.
inline constexpr unsigned char kBeforeData[] = {
    ${before_bytes}
};
inline constexpr unsigned char kAfterData[] = {
    ${after_bytes}
};

// Content-Security-Policy sources of the page's one script and one style.
inline constexpr char kScriptHash[] = \"${script_hash}\";
inline constexpr char kStyleHash[] = \"${style_hash}\";

}  // namespace kdk::report_page_parts
")

# Rewritten only when it changes, so an unchanged page rebuilds nothing.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old_header)
  if(old_header STREQUAL header)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${header}")
