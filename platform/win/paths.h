// The suite directory and the files the programs name.
//
// The programs open their settings and data files by bare name ("CORVAN.INI",
// "lvgil.ini", "reports.ini"). Such a name always resolves in the suite
// directory, matched without regard to case, and never in the working
// directory; a name with a directory part ("/etc/x.ini", "sub/x", "../x") is
// used as given. The suite directory is $CORVAN_DIR when set, else
// $XDG_DATA_HOME/corvan, else ~/.local/share/corvan; the environment is read
// at every call (tests point CORVAN_DIR at a fresh directory per test). The
// directory is created, mode 0700, the first time a name is resolved in it.
// Also here: the atomic file replacement that every writer of a settings file
// uses, the copying of the shipped defaults and where the shipped files are.
// One thread only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace win {

// The suite directory, always ending in '/'. Does not create it.
std::string SuiteDir();

// Creates the suite directory (and missing parents) with mode 0700 when it
// does not exist. False when it cannot be created or is not a directory.
bool EnsureSuiteDir();

// True for a name without a directory part: it resolves in the suite
// directory. "", "." and ".." are bare but name no file (ResolveFile refuses
// them).
bool IsBareName(std::string_view name);

// The path to open for a name the program gives:
//  - a name with a '/' is returned as given;
//  - a bare name is looked up in the suite directory without regard to
//    (ASCII) case: an existing entry is returned with its own spelling (an
//    exact match wins over others); when none exists, the path of a new file
//    named by the lower-cased name;
//  - nullopt for "", "." and "..", for a name holding a NUL, and when the
//    suite directory cannot be created.
std::optional<std::string> ResolveFile(std::string_view name);

// Replaces the file at `path` with `content` so that a reader sees either the
// old file or the new one, never a mix: the bytes go to a new file in the same
// directory, which is flushed to disk and renamed over the old one. An
// existing file keeps its mode (and, for root, its owner); a symbolic link is
// followed and its target replaced. False, with the old file untouched and no
// new file left behind, when anything fails.
bool WriteFileAtomic(const std::string& path, std::string_view content);

// Reads the whole file into `out`. False when it cannot be read (or is a
// directory); `missing` then says whether it does not exist at all.
bool ReadWholeFile(const std::string& path, std::string& out, bool* missing = nullptr);

// Copies each regular file of `etcDir` that the suite directory does not hold
// yet (compared without regard to case) into it. Never overwrites. Answers the
// number of files copied, or -1 when `etcDir` cannot be read, the suite
// directory cannot be created or a copy fails (the files copied before the
// failure stay).
int InstallDefaults(const std::string& etcDir);

// The directory that holds the running program, ending in '/' (empty when
// the system does not say).
std::string ProgramDir();

// Where the suite's shipped files of one kind are ("etc": the default
// settings; "mibs": the MIB definitions): <prefix>/share/corvan/<kind> of an
// installed program (one in <prefix>/bin), else the <kind> directory of the
// source tree the program was built from; the first of them that exists,
// else empty. Ends in '/' when not empty.
std::string ShippedDir(std::string_view kind);

}  // namespace win
