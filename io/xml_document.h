#pragma once
// The XML document service every XML file goes through (playlists, the playlist
// manager file, reference stores, configuration, wpl/ttpl playlists, service
// replies). All data lives in attributes. Files are UTF-8 with the declaration
// version="1.0" encoding="UTF-8"; saves replace the file atomically.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/compact_text.h"

namespace pugi {
class xml_attribute;
class xml_document;
class xml_node;
struct xml_attribute_struct;
struct xml_node_struct;
}  // namespace pugi

namespace lyravox {

class XmlElement {
 public:
  XmlElement() = default;
  explicit XmlElement(pugi::xml_node_struct* node) : node_(node) {}
  explicit operator bool() const { return node_ != nullptr; }
  std::string Name() const;

  // Appends a child element / a text node, in appending order.
  XmlElement AppendElement(std::string_view name);
  void AppendText(std::string_view text);

  void SetAttribute(std::string_view name, std::u16string_view value);
  void SetAttributeUtf8(std::string_view name, std::string_view value);
  void SetAttribute(std::string_view name, int16_t value);
  void SetAttribute(std::string_view name, int32_t value);
  void SetAttribute(std::string_view name, uint32_t value);
  void SetAttribute(std::string_view name, bool value);

  // Present attribute → true and out set; absent (or, for numbers and booleans,
  // not convertible) → false and out unchanged, so the caller keeps its default.
  bool GetAttribute(std::string_view name, std::u16string& out) const;
  bool GetAttribute(std::string_view name, CompactText& out) const;
  bool GetAttribute(std::string_view name, int16_t& out) const;
  bool GetAttribute(std::string_view name, int32_t& out) const;
  bool GetAttribute(std::string_view name, uint32_t& out) const;
  bool GetAttribute(std::string_view name, bool& out) const;
  std::optional<std::u16string> Attribute(std::string_view name) const;

  // Paths are element names joined by "/", relative to this element.
  XmlElement SelectSingle(std::string_view path) const;
  std::vector<XmlElement> SelectNodes(std::string_view path) const;

  pugi::xml_node_struct* raw() const { return node_; }

 private:
  pugi::xml_attribute Find(std::string_view name) const;

  pugi::xml_node_struct* node_ = nullptr;
  mutable pugi::xml_attribute_struct* hint_ = nullptr;  // where the next search starts
};

// The conversions GetAttribute applies to an attribute's text, for readers
// that meet the text without a document: false (out unchanged) when the text
// is not a number of the type.
bool ParseXmlNumber(std::string_view text, int16_t& out);
bool ParseXmlNumber(std::string_view text, int32_t& out);
bool ParseXmlNumber(std::string_view text, uint32_t& out);

class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(XmlDocument&&) noexcept;
  XmlDocument& operator=(XmlDocument&&) noexcept;

  // A new document: the declaration followed by the root element.
  XmlElement CreateRoot(std::string_view name);
  XmlElement Root() const;

  // Only full success counts; a failure leaves the document empty.
  bool Load(const std::filesystem::path& path);
  bool LoadFromBytes(std::string_view bytes);

  // Atomic replace of the file (temporary file beside it, then rename).
  bool Save(const std::filesystem::path& path) const;
  std::string SaveToString() const;

  // From the document the path starts with the root's name ("lyravox_playlist/track").
  XmlElement SelectSingle(std::string_view path) const;
  std::vector<XmlElement> SelectNodes(std::string_view path) const;

 private:
  std::unique_ptr<pugi::xml_document> doc_;
};

}  // namespace lyravox
