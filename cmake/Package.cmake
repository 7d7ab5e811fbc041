# The Debian package (`make package`, or `cpack -G DEB` in a built tree):
# everything the install rules put under /usr, stripped, with its run-time
# dependencies read from the libraries it links (dpkg-shlibdeps).

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "lumivex")
set(CPACK_PACKAGE_VENDOR "Korvanta")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Korvanta <lumivex@korvanta.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "check PDF files for hidden text and suspicious content")
set(CPACK_PACKAGE_DESCRIPTION
    "Lumivex checks one PDF at a time for content that a reader of the rendered
pages would not notice: invisible, off-page, tiny, near-white or covered
text, switched-off layers, annotation notes, form values and
near-transparent graphics states. It also lists what deserves a closer
look: actions, scripts, links, document information text and embedded
files. Every check runs in an isolated worker process with memory and time
limits. The window and the report are in Czech.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.korvanta.example")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds: Qt's platform plugins (how the window
# reaches the display) are a package of their own.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The fonts the window's styles fall back to, and the picture formats a
# banner may come in.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core | fonts-noto-core, qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
