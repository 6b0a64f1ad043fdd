# Installation layout of a Linux desktop program and the Debian package built from it.
# The executable's own install() rule lives beside its target (src/app).
#
# The version is the project version alone: it feeds --version (src/app), the manual page's header, the
# AppStream release and the package, whose version adds the packaging revision below. Dates come from
# SOURCE_DATE_EPOCH (else the time of the last commit), so two builds of one commit give the same bytes.
include(GNUInstallDirs)

set(SURVEY_PACKAGE_REVISION 1 CACHE STRING "Revision of the Debian package of this version")
set(SURVEY_PACKAGE_VERSION ${PROJECT_VERSION}-${SURVEY_PACKAGE_REVISION})
set(SURVEY_MAINTAINER "Survey Form developers <survey-form@example.org>")
set(SURVEY_METAINFO_ID org.example.surveyform)

set(SURVEY_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(SURVEY_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(SURVEY_GENERATED_DIR ${PROJECT_BINARY_DIR}/generated)
set(SURVEY_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE SURVEY_COMMIT_TIME OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(SURVEY_COMMIT_TIME MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${SURVEY_COMMIT_TIME})
  endif()
endif()
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH when it is set.
string(TIMESTAMP SURVEY_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP SURVEY_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)

# Files are compressed as Debian expects: gzip -9 without a name or a time stamp.
function(survey_gzip source target)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  execute_process(COMMAND gzip -9 -n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot compress ${source}: ${result}")
  endif()
endfunction()

# Icons: the SVG, and PNG renderings of it at the sizes menus and software centres ask for.
find_program(SURVEY_RSVG_CONVERT rsvg-convert REQUIRED)
set(SURVEY_ICON_SVG ${SURVEY_DATA_DIR}/survey-form.svg)
install(FILES ${SURVEY_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(SURVEY_ICON_PNGS)
foreach(size 48 256)
  set(png ${SURVEY_GENERATED_DIR}/icons/${size}x${size}/survey-form.png)
  add_custom_command(OUTPUT ${png}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${SURVEY_GENERATED_DIR}/icons/${size}x${size}
                     COMMAND ${SURVEY_RSVG_CONVERT} --width ${size} --height ${size} --output ${png} ${SURVEY_ICON_SVG}
                     DEPENDS ${SURVEY_ICON_SVG}
                     COMMENT "Rendering the ${size} px icon")
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  list(APPEND SURVEY_ICON_PNGS ${png})
endforeach()
add_custom_target(survey_icons ALL DEPENDS ${SURVEY_ICON_PNGS})

install(FILES ${SURVEY_DATA_DIR}/survey-form.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${SURVEY_DATA_DIR}/survey-form.metainfo.xml.in
               ${SURVEY_GENERATED_DIR}/${SURVEY_METAINFO_ID}.metainfo.xml @ONLY)
install(FILES ${SURVEY_GENERATED_DIR}/${SURVEY_METAINFO_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${SURVEY_DATA_DIR}/settings.ini ${SURVEY_DATA_DIR}/secrets.ini.example
        DESTINATION ${CMAKE_INSTALL_DATADIR}/survey-form)

configure_file(${PROJECT_SOURCE_DIR}/docs/survey-form.1 ${SURVEY_GENERATED_DIR}/survey-form.1 @ONLY)
survey_gzip(${SURVEY_GENERATED_DIR}/survey-form.1 ${SURVEY_GENERATED_DIR}/survey-form.1.gz)
install(FILES ${SURVEY_GENERATED_DIR}/survey-form.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The user guide stands in for the developers' README; the Debian changelog records the package's versions.
survey_gzip(${PROJECT_SOURCE_DIR}/docs/user-guide.md ${SURVEY_GENERATED_DIR}/user-guide.md.gz)
# A plain copy for the window's F1, which hands it to the desktop to open.
install(FILES ${PROJECT_SOURCE_DIR}/docs/user-guide.md DESTINATION ${CMAKE_INSTALL_DATADIR}/survey-form)
configure_file(${SURVEY_PACKAGING_DIR}/changelog.in ${SURVEY_GENERATED_DIR}/changelog.Debian @ONLY)
survey_gzip(${SURVEY_GENERATED_DIR}/changelog.Debian ${SURVEY_GENERATED_DIR}/changelog.Debian.gz)
install(FILES ${SURVEY_PACKAGING_DIR}/copyright ${SURVEY_GENERATED_DIR}/user-guide.md.gz
              ${SURVEY_GENERATED_DIR}/changelog.Debian.gz
        DESTINATION ${SURVEY_DOC_DIR})
install(FILES ${SURVEY_PACKAGING_DIR}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${PROJECT_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Survey Form developers")
set(CPACK_PACKAGE_CONTACT ${SURVEY_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${SURVEY_PACKAGING_DIR}/description.txt)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${SURVEY_PACKAGING_DIR}/strip.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${SURVEY_PACKAGE_REVISION})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Offscreen rendering draws no text without fonts; the form and the figures ask for Helvetica-compatible
# faces. Certificates are needed to verify the mail server. NetworkManager is needed only to join a real
# unit and brings network daemons with it, so it is suggested, never installed on its own. A report with
# names beyond Latin-1 is set in embedded fonts: Liberation covers Latin, Greek and Cyrillic; the Noto
# faces cover Arabic, Hebrew, the Indic scripts and Chinese, Japanese and Korean (without them, a name in
# those scripts is refused for want of a font that draws it).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, fonts-noto-core, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "network-manager, gpsd") # gpsd: the site position from a GNSS receiver

include(CPack)
