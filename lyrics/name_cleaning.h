#pragma once
// Cleaning of names built from tags (lyric and picture files) so that they are
// valid file names that stay inside their folder, and of text bound for XML.
#include <string>
#include <string_view>

namespace lyravox {

// Removes U+0000-U+0008, U+000B, U+000C, U+000E-U+001F, U+D800-U+DFFF, U+FFFE
// and U+FFFF, which an XML document cannot hold.
std::u16string RemoveXmlUnsafe(std::u16string_view text);

// A file name: at most 255 characters; control characters and ! " * / : < > ?
// \ | removed; blanks trimmed; leading full stops become spaces and trailing
// ones go; trimmed again; XML-unsafe characters removed.
std::u16string CleanFileName(std::u16string_view name);

// A whole path, separators kept: at most 255 characters; control characters
// and ! " * ? | removed; blanks trimmed.
std::u16string CleanPathText(std::u16string_view path);

}  // namespace lyravox
