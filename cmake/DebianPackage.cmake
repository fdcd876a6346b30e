# The Debian package: `cpack -G DEB` in a Release build folder (scripts/package.sh does it).
# It holds what `cmake --install` installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mimeview)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The project has no domain of its own yet: the address and the AppStream id stand under
# example.org until it has one.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "mimeview maintainers <mimeview@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "mail message viewer and command-line decoder")
# The first line of the Description field is the summary, the rest the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"mimeview opens an Internet mail message saved as a file (.eml) and shows it
decoded: sender, recipient, subject and date, the body text, and the
attachments, which it saves to files. It reads MIME messages (RFC 2045-2047):
nested multipart bodies, base64, quoted-printable and uuencoded content, and
encoded words in the header.

mimedump shows the same views on the command line, as text or JSON, and
extracts the attachments of one or many messages for scripts and batch work.")
# The libraries come from dpkg-shlibdeps, but for libxml2, which is loaded when the first HTML
# part is read, and libcrypto (libssl3), loaded with mimedump's first digest. ICU, which
# mimedump loads with its first charset conversion or date, comes from the viewer's link
# (scripts/package.sh checks that it stays). The attachment types without a name take their
# extension from /etc/mime.types, and the date its zone rules from tzdata.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxml2 (>= 2.9.14), libssl3 (>= 3.0.0)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "media-types, tzdata")

include(CPack)
