# Where `cmake --install` puts things: the GNU directories, with the
# documentation under the package's name (stock-reports) rather than the
# CMake project's, so that an install and the Debian package agree.
# Included by the install rules and by the tests that check them; safe to
# include more than once (GNUInstallDirs sets some paths in the including
# directory's scope only).
set(STOCK_PACKAGE_NAME stock-reports)
set(CMAKE_INSTALL_DOCDIR "share/doc/${STOCK_PACKAGE_NAME}" CACHE PATH
    "documentation (share/doc/${STOCK_PACKAGE_NAME})")
include(GNUInstallDirs)
