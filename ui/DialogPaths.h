#pragma once

#include <string>

// The folders the open dialog moves between, as the file system's bytes: full paths without a
// trailing separator, but for the root.
namespace ui {

std::string WithoutTrailingSeparator(std::string path);

// The folder above folder; the root for the root.
std::string ParentFolder(const std::string& folder);

// folder itself when it is one, else the nearest folder above it that is; the root when
// nothing else is left.
std::string NearestFolder(std::string folder);

// Where the dialog opens: the folder of fileName, or its nearest ancestor that is left; the
// working directory for an empty name; the root when nothing else can be had.
std::string StartFolder(const std::string& fileName);

// A typed path against the folder shown: an absolute one as it is, a relative one below folder,
// normalised (".." and "." resolved).
std::string ResolveTyped(const std::string& folder, const std::string& path);

} // namespace ui
