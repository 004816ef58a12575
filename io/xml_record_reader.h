#pragma once
// Reading long record files without a document tree. The program writes its
// lists as one root element holding a run of empty record elements that carry
// only attributes ("<track a="1" b=""/>"). XmlRecordReader reads exactly that
// form as the file streams in, record by record, in a fraction of the time and
// memory a document takes. Anything else (a byte order mark, another
// declaration, comments, other elements, text, escapes other than the
// predefined ones and character references, an attribute given twice, damaged
// or cut-off markup) makes it decline: the caller then reads the file with
// XmlDocument, which decides what such a file holds. Where this reader reads,
// the two agree.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/compact_text.h"

namespace lyravox {

// The attributes of one element, by the index of their name in the reader's
// list for that element. Valid only during the callback that passes it.
class XmlRecord {
 public:
  // Present → true and out set, converted as XmlElement::GetAttribute does;
  // absent or not convertible → false and out unchanged.
  bool Get(size_t field, std::u16string& out) const;
  bool Get(size_t field, CompactText& out) const;
  bool Get(size_t field, int16_t& out) const;
  bool Get(size_t field, int32_t& out) const;
  bool Get(size_t field, uint32_t& out) const;

 private:
  friend class XmlRecordReader;
  struct Value {
    const char* text = nullptr;  // null: absent
    size_t size = 0;
    bool escaped = false;  // holds & escapes, all of them checked
  };
  // The attribute's text with its escapes replaced; false when absent.
  bool Text(size_t field, std::string_view& out) const;

  std::vector<Value> values_;
  mutable std::string unescaped_;
};

class XmlRecordReader {
 public:
  enum class Result {
    kRead,         // the whole file was of the plain form
    kUnreadable,   // missing, not readable, or too large
    kOtherForm,    // not the plain form: read it with XmlDocument
  };
  using Handler = std::function<void(const XmlRecord&)>;

  // The root's and the records' element names, and the attribute names each
  // Get asks for by index; other attributes are passed over.
  XmlRecordReader(std::string root, std::vector<std::string> root_fields, std::string record,
                  std::vector<std::string> record_fields);

  // on_root once, then on_record for every record in file order. With
  // kOtherForm records may have been passed on already: the caller drops them.
  Result Read(const std::filesystem::path& path, const Handler& on_root, const Handler& on_record);
  Result ReadBytes(std::string_view bytes, const Handler& on_root, const Handler& on_record);

 private:
  class Scan;

  std::string root_, record_;
  std::vector<std::string> root_fields_, record_fields_;
};

}  // namespace lyravox
