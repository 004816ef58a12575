// liblyravox_taglib.so: TagLib for the tags our own readers do not cover and
// for writing tags (media/taglib_module.h).
#include <taglib/id3v2framefactory.h>
#include <taglib/tdebuglistener.h>

#include "media/taglib/read.h"
#include "media/taglib/text.h"
#include "media/taglib/write.h"

namespace lyravox {
namespace {

// TagLib's complaints about damaged files are not the user's business.
class QuietListener : public TagLib::DebugListener {
 public:
  void printMessage(const TagLib::String&) override {}
};

bool Read(TagByteSource& source, TagFileType type, TagContentSink* sink, ModuleTags& out) {
  return taglib::ReadTags(source, type, sink, out);
}

bool RawFields(TagByteSource& source, TagFileType type, std::vector<RawTagField>& out) {
  return taglib::ReadRawFields(source, type, out);
}

bool Write(const char* path, TagFileType type, const TagEdit& edit, std::string* error) {
  return taglib::WriteTags(path, type, edit, error);
}

const TagLibModule kTable = {
    {TagLibModule::kName, TagLibModule::kVersion}, &taglib::UseAnsiEncoding, &Read, &RawFields, &Write};

}  // namespace
}  // namespace lyravox

extern "C" __attribute__((visibility("default"))) const lyravox::ModuleHeader* lyravox_module() {
  // Called once, before any other thread can use the library.
  static lyravox::QuietListener listener;
  TagLib::setDebugListener(&listener);
  // New ID3v2.4 frames in UTF-8, which every reader of that version takes.
  TagLib::ID3v2::FrameFactory::instance()->setDefaultTextEncoding(TagLib::String::UTF8);
  return &lyravox::kTable.header;
}
