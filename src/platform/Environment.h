// The user's home and XDG base folders, read from the environment at each call.
#pragma once

#include <filesystem>

namespace lwb::platform {

// $HOME, else the home folder of the user's account, else the current folder.
std::filesystem::path HomeFolder();
// The folder an XDG variable names ("XDG_CONFIG_HOME"); when the variable is unset, empty or not an
// absolute path (which the XDG rules say to ignore), $HOME joined with `fallbackBelowHome`.
std::filesystem::path XdgFolder(const char* variable, const std::filesystem::path& fallbackBelowHome);
// $XDG_CONFIG_HOME, defaulting to ~/.config.
std::filesystem::path ConfigHome();
// $XDG_DATA_HOME, defaulting to ~/.local/share.
std::filesystem::path DataHome();

}  // namespace lwb::platform
