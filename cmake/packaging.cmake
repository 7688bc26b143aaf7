# Installation and packages: the programs, their manual pages and documents,
# laid out as Debian wants them (programs in bin, gzipped manual pages, a
# machine-readable copyright and a Debian changelog in the documents folder)
# or, when built for Windows, flat for a zip to unpack and run.
# Included from the top CMakeLists.txt once the program targets exist.
#
#   cpack --config <build>/CPackConfig.cmake -G DEB    (Linux build)
#   cpack --config <build>/CPackConfig.cmake -G ZIP    (MinGW-w64 build)
#
# Every rule here belongs to the component "kdk", and the packages hold that
# component only: an install rule added elsewhere never slips into a package.

include(GNUInstallDirs)

set(KDK_PACKAGE_NAME kdk-usage)
set(KDK_PACKAGE_COMPONENT kdk)
set(KDK_MAINTAINER "Korvane Development Kit team <kdk@korvane.example>")

set(kdk_programs kdk-usage)
# kdk-report is packaged once its target is in the build.
if(TARGET kdk-report)
  list(APPEND kdk_programs kdk-report)
endif()

if(WIN32)
  set(kdk_bin_dir .)
  set(kdk_doc_dir .)
else()
  set(kdk_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(kdk_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${KDK_PACKAGE_NAME})
endif()

install(TARGETS ${kdk_programs}
  RUNTIME DESTINATION ${kdk_bin_dir}
  COMPONENT ${KDK_PACKAGE_COMPONENT})
install(FILES
    ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/NOTICE
    ${PROJECT_SOURCE_DIR}/CHANGELOG.md
  DESTINATION ${kdk_doc_dir}
  COMPONENT ${KDK_PACKAGE_COMPONENT})
install(FILES ${PROJECT_SOURCE_DIR}/examples/usage.log ${PROJECT_SOURCE_DIR}/examples/prices.csv
  DESTINATION ${kdk_doc_dir}/examples
  COMPONENT ${KDK_PACKAGE_COMPONENT})

if(WIN32)
  # The zip carries the licence's full text; the Debian package instead
  # points to Debian's own copy from its copyright file.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
    DESTINATION ${kdk_doc_dir}
    COMPONENT ${KDK_PACKAGE_COMPONENT})
else()
  # Manual pages and the Debian changelog are gzipped with -9n, as
  # dh_compress does: no name or time stamp inside, so a rebuild gives the
  # same bytes.
  find_program(KDK_GZIP gzip REQUIRED)
  set(kdk_gzip_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)
  set(kdk_gzipped "")
  function(kdk_gzip_file source name)
    add_custom_command(
      OUTPUT ${kdk_gzip_dir}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${kdk_gzip_dir}
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${kdk_gzip_dir}/${name}
      COMMAND ${KDK_GZIP} -9nf ${kdk_gzip_dir}/${name}
      DEPENDS ${source}
      VERBATIM)
    set(kdk_gzipped ${kdk_gzipped} ${kdk_gzip_dir}/${name}.gz PARENT_SCOPE)
  endfunction()

  foreach(program IN LISTS kdk_programs)
    kdk_gzip_file(${PROJECT_SOURCE_DIR}/man/${program}.1 ${program}.1)
    install(FILES ${kdk_gzip_dir}/${program}.1.gz
      DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
      COMPONENT ${KDK_PACKAGE_COMPONENT})
  endforeach()
  kdk_gzip_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog changelog)
  add_custom_target(kdk_packaging_files ALL DEPENDS ${kdk_gzipped})

  install(FILES ${kdk_gzip_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
    DESTINATION ${kdk_doc_dir}
    COMPONENT ${KDK_PACKAGE_COMPONENT})
endif()

# CPack: one package holding the component above.
set(CPACK_PACKAGE_NAME ${KDK_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KDK_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "usage log verification and licence use reports of the Korvane Development Kit")
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${KDK_PACKAGE_COMPONENT})
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
# Folders made for the package are 0755 whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${KDK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
  set(CPACK_ARCHIVE_FILE_NAME ${CPACK_PACKAGE_FILE_NAME})
  # Everything in one folder named like the zip, so unpacking scatters nothing.
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_NAME ${KDK_PACKAGE_NAME})
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KDK_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The extended description, below the summary line that CPack puts first;
  # wrapped by hand, since CPack copies the lines as they are and Debian wants
  # them under 80 characters.
  string(CONCAT kdk_description
    "kdk-usage reads a Korvane licence server usage log once, verifies every\n"
    "record line (line checksum, chain field, sequence number) and every\n"
    "session, and prints the Application Usage Summary with the session report\n"
    "and the integrity findings, or exports the selected records as CSV.\n"
    "It never changes the log.")
  if(TARGET kdk-report)
    string(APPEND kdk_description "\n\n"
      "kdk-report reads one or more usage logs through the same engine and\n"
      "reports per feature the capacity, the peak in use and when, the\n"
      "utilisation, licence hours, issued licences, denials and queued\n"
      "requests: as a console table, as JSON, or as a self-contained HTML page\n"
      "with charts.")
  endif()
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${kdk_description}")
endif()

include(CPack)
