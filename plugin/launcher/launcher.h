#pragma once
// Starting zorvelExplorer from the plug-in's own bundle and judging how it ended.

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>

// <folder of the plug-in binary>/../Resources/zorvelExplorer; Resources/zorvelExplorer when the
// loader cannot name the binary.
std::filesystem::path explorerPath();

// Starts the explorer as [path, option, argument] with the host's environment. Returns the
// child's pid, or 0 with errno set to the start's error number.
pid_t start(const char* option, const char* argument);

// Runs one explorer session on `folder` and waits for it without a time limit. True when the
// session counts as successful; only on false is `failure` set.
bool runExplorer(const std::filesystem::path& folder, std::string& failure);

// The host's main window handle for request.json; there is none to hand on this platform.
std::uint64_t hostWindow();
