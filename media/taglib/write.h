#pragma once
// Writing tags through TagLib into a file on disk (the program's temporary
// copy: the program checks the audio and replaces the original itself).
#include <string>

#include "media/taglib_module.h"

namespace lyravox::taglib {

bool WriteTags(const char* path, TagFileType type, const TagEdit& edit, std::string* error);

}  // namespace lyravox::taglib
