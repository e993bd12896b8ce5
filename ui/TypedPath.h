#pragma once

#include <string>
#include <vector>

// What a name typed into the open dialog stands for, as the desktop's file dialogs read it.
namespace ui {

// typed with a leading "~", "$HOME" or "${HOME}" (alone or followed by "/") read as the home
// folder; anything else, and everything when home is empty, as it is. Bytes in, bytes out.
std::string ExpandHome(const std::string& typed, const std::string& home);

// The longest byte prefix the names share, cut back so that it never ends inside a UTF-8
// sequence (the part after it would show as a broken character). Empty for no names.
std::string SharedPrefix(const std::vector<std::string>& names);

} // namespace ui
