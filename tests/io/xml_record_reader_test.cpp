#include "io/xml_record_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "io/xml_document.h"
#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::TempDir;
using test::WriteFile;

const std::vector<std::string> kRootFields = {"playing", "version"};
const std::vector<std::string> kFields = {"path", "title", "rating", "time", "flag"};

// Every field of an element read in every way a reader may ask for it.
struct Values {
  std::optional<std::u16string> text;
  std::optional<int16_t> small;
  std::optional<int32_t> number;
  std::optional<uint32_t> unsigned_number;
  bool operator==(const Values&) const = default;
};
using Element = std::vector<Values>;

template <typename Get>
Element Collect(const std::vector<std::string>& fields, const Get& get) {
  Element out;
  for (size_t i = 0; i < fields.size(); ++i) {
    Values v;
    std::u16string s;
    int16_t a = 0;
    int32_t b = 0;
    uint32_t c = 0;
    if (get(i, s)) v.text = s;
    if (get(i, a)) v.small = a;
    if (get(i, b)) v.number = b;
    if (get(i, c)) v.unsigned_number = c;
    out.push_back(v);
  }
  return out;
}

struct Read {
  XmlRecordReader::Result result;
  Element root;
  std::vector<Element> records;
};

Read ReadWithReader(std::string_view bytes, const std::filesystem::path* file = nullptr) {
  XmlRecordReader reader("list", kRootFields, "item", kFields);
  Read r;
  auto on_root = [&r](const XmlRecord& e) {
    r.root = Collect(kRootFields, [&e](size_t i, auto& out) { return e.Get(i, out); });
  };
  auto on_record = [&r](const XmlRecord& e) {
    r.records.push_back(Collect(kFields, [&e](size_t i, auto& out) { return e.Get(i, out); }));
  };
  r.result = file ? reader.Read(*file, on_root, on_record) : reader.ReadBytes(bytes, on_root, on_record);
  return r;
}

// The same through a document; nullopt when it does not load.
std::optional<Read> ReadWithDocument(std::string_view bytes) {
  XmlDocument doc;
  if (!doc.LoadFromBytes(bytes)) return std::nullopt;
  Read r{XmlRecordReader::Result::kRead, {}, {}};
  const XmlElement root = doc.Root();
  r.root = Collect(kRootFields, [&root](size_t i, auto& out) { return root.GetAttribute(kRootFields[i], out); });
  for (const XmlElement& e : doc.SelectNodes("list/item"))
    r.records.push_back(Collect(kFields, [&e](size_t i, auto& out) { return e.GetAttribute(kFields[i], out); }));
  return r;
}

// Where the reader reads, it reads what a document holds; where a document
// fails, the reader declines.
void ExpectAgreement(std::string_view bytes, bool plain) {
  SCOPED_TRACE(std::string(bytes));
  const Read fast = ReadWithReader(bytes);
  const std::optional<Read> slow = ReadWithDocument(bytes);
  EXPECT_EQ(fast.result == XmlRecordReader::Result::kRead, plain);
  if (fast.result != XmlRecordReader::Result::kRead) return;
  ASSERT_TRUE(slow.has_value());
  EXPECT_EQ(fast.root, slow->root);
  EXPECT_EQ(fast.records, slow->records);
}

constexpr std::string_view kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

TEST(XmlRecordReader, ReadsThePlainFormAsADocumentDoes) {
  const std::string plain[] = {
      std::string(kDecl) + "<list version=\"1.1\" playing=\"2\">\n\t<item path=\"/a.mp3\" title=\"A\" rating=\"-3\" "
                           "time=\"61000\" flag=\"4000000000\"/>\n\t<item path=\"/b.mp3\"/>\n</list>",
      // No declaration, attributes in any order, others passed over, either quote,
      // space around "=" and before "/>".
      "<list><item flag='7' other=\"x\" path = '/c \"d\".mp3' title=\"it's\" /></list>\n\n",
      // Escapes: the predefined ones and character references.
      "<list><item path=\"/&amp;&lt;&gt;&quot;&apos;.mp3\" title=\"&#26631;&#x9898;&#x1F3B5;&#9;\"/></list>",
      // Numbers a document does not take stay absent; text and spaces around them.
      "<list playing=\"x\"><item path=\"\" rating=\"40000\" time=\" 12 \" flag=\"-1\"/></list>",
      // UTF-8, and bytes that are not.
      "<list><item path=\"/\xE9\x9F\xB3\xE4\xB9\x90/\xF0\x9F\x8E\xB5.flac\" title=\"\xFF\xC3(\"/></list>",
      "<list/>",
      "<list version=\"1\"></list>",
      "<list>\r\n  <item/>\r\n  <item\tpath=\"/x\"\n/>\r\n</list>\r\n",
  };
  for (const std::string& text : plain) ExpectAgreement(text, true);

  // Whatever texts the program writes, its files are of the plain form.
  XmlDocument written;
  XmlElement root = written.CreateRoot("list");
  root.SetAttribute("playing", int32_t{1});
  for (const char16_t* t : {u"a & b < c > \"d\" 'e'", u"tab\there\nline\r\n", u"\u0001\u001F", u"🎵 音乐", u""}) {
    root.AppendText("\n\t");
    XmlElement item = root.AppendElement("item");
    item.SetAttribute("path", std::u16string(t));
    item.SetAttribute("title", std::u16string(t) + u"!");
    item.SetAttribute("rating", int16_t{-7});
    item.SetAttribute("flag", uint32_t{4294967295u});
  }
  root.AppendText("\n");
  ExpectAgreement(written.SaveToString(), true);
  EXPECT_EQ(ReadWithReader(plain[2]).records[0][1].text, u"标题🎵\t");
}

TEST(XmlRecordReader, DeclinesEverythingElse) {
  const std::string other[] = {
      "\xEF\xBB\xBF<list/>",                                    // byte order mark
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><list/>",  // another encoding
      "<?xml version=\"1.0\"?><list/>",
      "<!-- made by hand --><list/>",
      "<list><!-- x --></list>",
      "<list><item path=\"/a\"></item></list>",  // not empty
      "<list><other/></list>",
      "<list><items/></list>",
      "<list>text</list>",
      "<list><![CDATA[x]]></list>",
      "<other/>",
      "<list/><list/>",
      "<list/>text",
      "<list><item path=\"/a\" path=\"/b\"/></list>",  // given twice
      "<list><item path=\"a\tb\"/></list>",             // a document turns these into spaces
      "<list><item path=\"a\nb\"/></list>",
      "<list><item path=\"a<b\"/></list>",
      "<list><item path=\"&nbsp;\"/></list>",
      "<list><item path=\"&#0;\"/></list>",
      "<list><item path=\"&#xD800;\"/></list>",
      "<list><item path=\"&#x110000;\"/></list>",
      "<list><item path=\"&#x;\"/></list>",
      "<list><item path=\"&#X41;\"/></list>",  // no reference to a document: kept as written
      "<list><item path=\"&amp\"/></list>",
      "<list><item path=\"/a\"title=\"b\"/></list>",  // no space between
      "<list><item path/></list>",
      "<list><item 1path=\"a\"/></list>",
      "",
      "   ",
  };
  for (const std::string& text : other) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ReadWithReader(text).result, XmlRecordReader::Result::kOtherForm);
  }
}

TEST(XmlRecordReader, DamagedFilesAreLeftToTheDocument) {
  // Every cut of a plain file, and every byte of it replaced: the reader
  // either reads what a document reads or declines.
  const std::string whole = std::string(kDecl) +
                            "<list version=\"1.1\" playing=\"1\">\n\t<item path=\"/m/&amp;a.mp3\" title=\"\xE6\xA0\x87\" "
                            "rating=\"3\" time=\"-1\" flag=\"0\"/>\n\t<item path='/m/b.mp3' time=\"5\"/>\n</list>\n";
  ExpectAgreement(whole, true);
  for (size_t cut = 0; cut < whole.rfind('>'); ++cut) {
    const Read r = ReadWithReader(whole.substr(0, cut));
    EXPECT_NE(r.result, XmlRecordReader::Result::kRead) << cut;
  }
  for (size_t at = 0; at < whole.size(); ++at) {
    for (char c : {'\0', '<', '>', '"', '&', '/', ' ', 'x', '\n', '\x80'}) {
      std::string damaged = whole;
      damaged[at] = c;
      const Read fast = ReadWithReader(damaged);
      if (fast.result != XmlRecordReader::Result::kRead) continue;
      const auto slow = ReadWithDocument(damaged);
      ASSERT_TRUE(slow.has_value()) << at << " " << int(c);
      EXPECT_EQ(fast.root, slow->root) << at << " " << int(c);
      EXPECT_EQ(fast.records, slow->records) << at << " " << int(c);
    }
  }
}

TEST(XmlRecordReader, ReadsALongFilePieceByPiece) {
  // Records and escapes that straddle the pieces the file is read in.
  TempDir dir;
  std::string text = std::string(kDecl) + "<list playing=\"5\">\n";
  for (int i = 0; i < 5000; ++i) {
    text += "\t<item path=\"/music/" + std::to_string(i) + " &amp; \xE6\xAD\x8C.mp3\" title=\"" +
            std::string(static_cast<size_t>(i % 97), 'x') + "&#x1F3B5;\" time=\"" + std::to_string(i * 1000) +
            "\"/>\n";
  }
  text += "</list>\n";
  const fs::path file = dir / "long.xml";
  WriteFile(file, text);
  const Read fast = ReadWithReader({}, &file);
  ASSERT_EQ(fast.result, XmlRecordReader::Result::kRead);
  const auto slow = ReadWithDocument(text);
  ASSERT_TRUE(slow.has_value());
  ASSERT_EQ(fast.records.size(), 5000u);
  EXPECT_EQ(fast.records, slow->records);
  EXPECT_EQ(fast.root, slow->root);

  // One record far longer than the pieces the file is read in.
  const std::string huge = "<list><item path=\"/a\"/><item title=\"" + std::string(3'000'000, 'y') +
                           "&amp;\" path=\"/b\"/></list>";
  WriteFile(file, huge);
  const Read big = ReadWithReader({}, &file);
  ASSERT_EQ(big.result, XmlRecordReader::Result::kRead);
  ASSERT_EQ(big.records.size(), 2u);
  EXPECT_EQ(big.records[1][1].text->size(), 3'000'001u);
  EXPECT_EQ(big.records[1][0].text, u"/b");

  // Cut off: declined, as the document fails.
  WriteFile(file, text.substr(0, text.size() - 9));
  EXPECT_EQ(ReadWithReader({}, &file).result, XmlRecordReader::Result::kOtherForm);
  const fs::path missing = dir / "missing.xml";
  EXPECT_EQ(ReadWithReader({}, &missing).result, XmlRecordReader::Result::kUnreadable);
}

}  // namespace
}  // namespace lyravox
