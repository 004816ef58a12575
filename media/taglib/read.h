#pragma once
// Reading through TagLib: the fields of the formats only TagLib reads for the
// program, and every raw field of any file for the editor's list.
#include <vector>

#include "media/taglib_module.h"

namespace lyravox::taglib {

bool ReadTags(TagByteSource& source, TagFileType type, TagContentSink* sink, ModuleTags& out);
bool ReadRawFields(TagByteSource& source, TagFileType type, std::vector<RawTagField>& out);

}  // namespace lyravox::taglib
