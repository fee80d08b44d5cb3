# What both packages are: their name and the programs they hold, in this
# order. Sourced by tools/package.sh (the Debian package),
# tools/package-windows.sh (the zip and the installer) and their tests, so
# that a program added here is built, packaged and checked in both, and one
# left out of a Windows build is named.
package=stock-reports
programs=(quendix physical stockdb lptview stockgen)
