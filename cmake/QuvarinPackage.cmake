# The Debian packages `cpack` makes from the install components: quvarin (the program) and
# quvarin-demo (the local demo service). Dependencies on shared libraries come from
# dpkg-shlibdeps; the Chinese font is needed to read the window, the emoji font draws emoji in
# hit names. CPack indents the description's further lines itself.
set(QUVARIN_PACKAGE_MAINTAINER "Quvarin maintainers <maintainers@quvarin.org>"
    CACHE STRING "Maintainer field of the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quvarin)
set(CPACK_PACKAGE_VENDOR "Quvarin maintainers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${QUVARIN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://quvarin.org/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program demo)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUVARIN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME quvarin)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS "quvarin-demo")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION
    "desktop client for a resource-search service
A single-window client (Chinese interface) for a resource-search service.
Type a keyword and search; pick a hit to see its download links with their
passwords, its name, update time and preview picture; pick a link to copy it
to the clipboard. The service's address comes from the environment
(QUVARIN_SERVICE_BASE); by default it is the local demo service of the
quvarin-demo package.")

set(CPACK_DEBIAN_DEMO_PACKAGE_NAME quvarin-demo)
set(CPACK_COMPONENT_DEMO_DESCRIPTION
    "local demo of the search service for quvarin
A small HTTP server on 127.0.0.1 that answers like the resource-search
service over a made-up catalogue of a few hundred resources: search lists,
hot keywords, detail pages with links and passwords, pictures and the visit
counter. Start quvarin-demo-service, then quvarin finds it at its default
address.")

include(CPack)
