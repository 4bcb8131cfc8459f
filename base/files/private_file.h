// Writing a throw-away file (a phrase's audio) that no other account can read, redirect or
// have planted beforehand.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string_view>

namespace vocarel {

// Writes the pieces, one after the other, as the whole content of path. A new file is
// created exclusively, readable by the user alone; an existing one is rewritten in place
// (cheaper than a new file on ext4) only when it is a regular file of this user's with no
// other name, else the write is refused. A symbolic link at path is never followed.
// Throws std::runtime_error naming the path and the reason.
void write_private_file(const std::filesystem::path& path, std::initializer_list<std::string_view> pieces);

}  // namespace vocarel
