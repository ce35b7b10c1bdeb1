// The user's folders as desktop programs find them (the XDG base and user directories): the home
// folder, the folder of settings, and the pictures folder that user-dirs.dirs names.
#pragma once

#include <string>
#include <string_view>

namespace host {

// $HOME, else the home folder of the user's account; empty when there is none.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it is a whole path, else ~/.config; empty without a home folder.
std::string UserConfigFolder();

// The pictures folder: XDG_PICTURES_DIR as UserConfigFolder()/user-dirs.dirs sets it (the file
// the desktop's user-dirs tools write, "$HOME/..." or a whole path), else ~/Pictures. A setting
// of the home folder itself means the user has none, and gives ~/Pictures too.
std::string PicturesFolder();

// The value user-dirs.dirs gives `name` in `text` ("XDG_PICTURES_DIR"), $HOME given as `home`;
// empty when it gives none that can be used.
std::string UserDirsValue(std::string_view text, std::string_view name, const std::string& home);

}  // namespace host
