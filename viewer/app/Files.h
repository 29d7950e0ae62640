// Output files of vqnote.
#pragma once

#include <functional>
#include <string>

#include "DbFiles.h"
#include "Errors.h"
#include "OdString.h"

// Writes the whole content to a temporary file beside the target and renames it over the
// target, so that a failed write leaves an earlier file as it was. Throws VqCommandError.
void vqWriteFileSafely(const std::string& path, const std::string& content);
// The same with the content made while it is written: write(append) hands it over piece by
// piece, and it is never held whole.
void vqStreamFileSafely(const std::string& path,
                        const std::function<void(const OdSaveAppend&)>& write);
// The failure "cannot ACTION PATH: REASON"; a reason from the platform that starts with the
// path itself has it dropped, so that the path is named once.
VqCommandError vqFileError(const std::string& action, const std::string& path,
                           const std::string& reason);
// Refuses (VqUsageError) an output path that names the input file: the input is never
// overwritten by another kind of output.
void vqCheckOutputIsNotInput(const std::string& input, const std::string& output);
// Refuses (VqUsageError) an output path that names a directory.
void vqCheckOutputIsNoDirectory(const std::string& output);
// Creates a directory with its parents; throws VqCommandError.
void vqMakeDirectory(const std::string& path);
// The path as the platform takes file names. A name that is not UTF-8 would reach the platform
// as another name (its bad bytes replaced), so it is refused (VqUsageError).
OdString vqPlatformPath(const std::string& path);

// Before an edit saves over a drawing: the drawing as it is now, written safely to PATH.bak
// (an earlier backup is replaced). Throws VqCommandError; the drawing itself is not touched.
std::string vqKeepBackup(const std::string& path);

// "-" as an input file is standard input.
bool vqIsStandardInput(const std::string& path);
// A file holding the whole of standard input, read on first use (a second use gets the same
// bytes) and removed when the program ends. Throws VqCommandError when it cannot be read.
std::string vqStandardInputCopy();
// Refuses (VqUsageError) an edit of standard input that has nowhere to go: it needs -o OUT.
void vqCheckEditHasTarget(const std::string& input, const std::string& output,
                          const std::string& command);
