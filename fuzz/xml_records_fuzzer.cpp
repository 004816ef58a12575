// The stream reader of record files against the document: wherever the
// stream reads a file, the document must load it and hold the same values.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "io/xml_document.h"
#include "io/xml_record_reader.h"

namespace {

using lyravox::XmlElement;
using lyravox::XmlRecord;
using lyravox::XmlRecordReader;

// The position of each name in these lists is the index handed to XmlRecord::Get and used for the
// document lookups, so stream values and document values line up field by field.
const std::vector<std::string> kRootFields = {"playing", "version"};
const std::vector<std::string> kFields = {"package", "path", "title", "rating", "time", "flag", "order"};

// One field read as each of the four target types; a type whose read fails stays empty, so two
// Values are equal only when the same conversions succeed with the same results.
struct Value {
  std::optional<std::u16string> text;
  std::optional<int16_t> small;
  std::optional<int32_t> number;
  std::optional<uint32_t> unsigned_number;
  bool operator==(const Value&) const = default;
};
using Element = std::vector<Value>;

// Builds count Values by asking get for field i as a string and as each integer type; get takes
// its value as a generic auto reference, so one lambda serves every type.
template <typename Get>
Element Collect(size_t count, const Get& get) {
  Element out(count);
  for (size_t i = 0; i < count; ++i) {
    std::u16string s;
    int16_t a = 0;
    int32_t b = 0;
    uint32_t c = 0;
    if (get(i, s)) out[i].text = s;
    if (get(i, a)) out[i].small = a;
    if (get(i, b)) out[i].number = b;
    if (get(i, c)) out[i].unsigned_number = c;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  XmlRecordReader reader("lyravox_playlist", kRootFields, "track", kFields);
  Element root;
  std::vector<Element> records;
  const auto result = reader.ReadBytes(
      bytes, [&](const XmlRecord& e) { root = Collect(kRootFields.size(), [&](size_t i, auto& v) { return e.Get(i, v); }); },
      [&](const XmlRecord& e) {
        records.push_back(Collect(kFields.size(), [&](size_t i, auto& v) { return e.Get(i, v); }));
      });
  // Only input the stream reader reports as fully read is compared; a refusal by the stream reader
  // puts no demand on the document.
  if (result != XmlRecordReader::Result::kRead) return 0;
  lyravox::XmlDocument doc;
  // Whatever the stream reader reads in full must also load as a document.
  if (!doc.LoadFromBytes(bytes)) std::abort();
  const XmlElement r = doc.Root();
  if (Collect(kRootFields.size(), [&](size_t i, auto& v) { return r.GetAttribute(kRootFields[i], v); }) != root)
    std::abort();
  std::vector<Element> expected;
  // The document's track children, in document order, must equal the records the callback
  // collected, in the order it collected them.
  for (const XmlElement& t : doc.SelectNodes("lyravox_playlist/track"))
    expected.push_back(Collect(kFields.size(), [&](size_t i, auto& v) { return t.GetAttribute(kFields[i], v); }));
  if (expected != records) std::abort();
  return 0;
}
