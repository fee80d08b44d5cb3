// Runs of a program under restrictions a test cannot set up in its own
// process: as a user whom file permissions bind, or with a directory mounted
// read-only. Each gives the words to put before the program's path (the
// first of them is the command to run), or nothing, with the reason, where
// this machine cannot do it; a test then skips and prints the reason.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace testing_support {

// Permissions do not bind the superuser: run as root, the program is run
// as the user nobody (uid and gid 65534, no groups) through setpriv. Not
// run as root: no words, the program runs as this user. The files the
// program must reach have to be open to that user (OpenToEveryone).
std::optional<std::vector<std::string>> AsUnprivilegedUser(std::string* whyNot);

// The program runs in a mount namespace of its own in which `directory` is
// bound onto itself read-only: every write below it fails with EROFS, for
// the superuser too, and nothing outside the program's run sees the mount.
// Needs the superuser and unshare(1); tried once here before it is offered.
std::optional<std::vector<std::string>> WithReadOnlyMount(const std::string& directory, std::string* whyNot);

// The program runs in a mount namespace of its own in which `directory` is
// a file system with no room left (a tmpfs of one page, filled): a file is
// created there, and every write into it fails with ENOSPC, as on a full
// disk. Nothing outside the program's run sees the mount; the directory
// reads as it was afterwards. Needs the superuser and unshare(1); tried once
// here before it is offered.
std::optional<std::vector<std::string>> WithFullFileSystem(const std::string& directory, std::string* whyNot);

// Makes `directories` (and each directory above them up to `root`, which
// must hold them) searchable by every user, and every file directly in
// the directories readable and writable by every user; for a run as
// nobody. Only meaningful under AsUnprivilegedUser.
void OpenToEveryone(const std::string& root, const std::vector<std::string>& directories);

// RunProgram with `prefix` before the program: the prefix's first word is
// what is run, and the program's path becomes an argument.
RunResult RunProgramUnder(const std::vector<std::string>& prefix, const std::string& program, RunOptions options);

}  // namespace testing_support
