#pragma once
// Text between TagLib and the program: UTF-16 both ways, and the ANSI code
// page for the tags that have no encoding of their own (ID3v1, RIFF INFO).
#include <taglib/tstring.h>

#include <string>

namespace lyravox::taglib {

std::u16string ToU16(const TagLib::String& s);
TagLib::String FromU16(const std::u16string& s);
std::string ToUtf8(const TagLib::String& s);

// From the first call on (once per process), ID3v1 and RIFF INFO texts are
// read as UTF-8 when they are valid UTF-8 and otherwise in encoding (an iconv
// name such as "GB18030"); ID3v1 texts are written in encoding.
void UseAnsiEncoding(const char* encoding);

}  // namespace lyravox::taglib
