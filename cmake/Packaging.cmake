# Installation layout of a Linux desktop program and the Debian package built from it.
# The executable's own install() rule lives beside its target (src/app).
include(GNUInstallDirs)

set(SURVEY_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

install(FILES ${SURVEY_DATA_DIR}/survey-form.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${SURVEY_DATA_DIR}/survey-form.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${SURVEY_DATA_DIR}/settings.ini ${SURVEY_DATA_DIR}/secrets.ini.example
        DESTINATION ${CMAKE_INSTALL_DATADIR}/survey-form)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} OPTIONAL)

# Manual pages are installed compressed, as Debian expects; the archive is remade when the page changes.
set(SURVEY_MAN_PAGE ${PROJECT_SOURCE_DIR}/docs/survey-form.1)
set(SURVEY_MAN_PAGE_GZ ${PROJECT_BINARY_DIR}/survey-form.1.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${SURVEY_MAN_PAGE})
execute_process(COMMAND gzip -9 -n -c ${SURVEY_MAN_PAGE} OUTPUT_FILE ${SURVEY_MAN_PAGE_GZ}
                RESULT_VARIABLE SURVEY_GZIP_RESULT)
if(NOT SURVEY_GZIP_RESULT EQUAL 0)
  message(FATAL_ERROR "cannot compress ${SURVEY_MAN_PAGE}: ${SURVEY_GZIP_RESULT}")
endif()
install(FILES ${SURVEY_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME survey-form)
set(CPACK_PACKAGE_VENDOR "Survey Form developers")
set(CPACK_PACKAGE_CONTACT "Survey Form developers <survey-form@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "A form for ground-survey crews: a profile scan joins the survey unit's access point, probes the unit, \
synthesises a resistivity profile into a CSV file, draws four maps, writes a PDF report and zips the \
customer folder. It also runs headless from the command line (survey-form scan).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Offscreen rendering draws no text without fonts; the form and the figures ask for Helvetica-compatible
# faces. Certificates are needed to verify the mail server, NetworkManager to reach a real unit.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates, network-manager")

include(CPack)
