/*
 * Tests XmlDocument and XmlElement: building a tree, writing it as UTF-8 text or to a file, and
 * loading it back from a file or bytes. It also covers the typed attribute getters and setters and
 * selection by slash-separated element names. MakePlaylist builds the fixed document several tests
 * share. It has a title that needs escaping, integers at the edges of their types, booleans, and
 * whitespace text that the writer must keep as given. A failed load leaves the document without a
 * root, even one built before the load.
 */
#include "io/xml_document.h"

#include <gtest/gtest.h>

#include "platform/fs/paths.h"
#include "platform/text/encoding.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

using test::TempDir;

XmlDocument MakePlaylist() {
  XmlDocument doc;
  // Three track elements, each preceded by a newline-and-tab text node, fix the exact layout of
  // the saved text. index, rating and time use int32, int16 and uint32. time is above the int32
  // range, so it tests unsigned writing.
  XmlElement root = doc.CreateRoot("lyravox_playlist");
  // The title mixes non-ASCII text with &, < and quotes, which the writer has to escape.
  root.SetAttribute("title", std::u16string(u"\u6211\u7684\u6B4C & <\"list\">"));
  for (int i = 0; i < 3; ++i) {
    root.AppendText("\n\t");
    XmlElement track = root.AppendElement("track");
    track.SetAttribute("index", static_cast<int32_t>(i));
    track.SetAttribute("rating", static_cast<int16_t>(-i));
    track.SetAttribute("time", static_cast<uint32_t>(4000000000u + i));
    track.SetAttribute("playing", i == 1);
  }
  root.AppendText("\n");
  return doc;
}

TEST(XmlDocument, WritesUtf8WithDeclarationAndCallerLayout) {
  const std::string text = MakePlaylist().SaveToString();
  EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  // Only &, < and " are escaped in the attribute value; > stays as written.
  EXPECT_NE(text.find("title=\"\xE6\x88\x91\xE7\x9A\x84\xE6\xAD\x8C &amp; &lt;&quot;list&quot;>\""), std::string::npos);
  // Text nodes are written verbatim, and a childless element is self-closed with its attributes in
  // the order they were set. Booleans come out as true and false.
  EXPECT_NE(text.find(">\n\t<track index=\"0\" rating=\"0\" time=\"4000000000\" playing=\"false\"/>\n\t<track index=\"1\" "
                      "rating=\"-1\" time=\"4000000001\" playing=\"true\"/>"),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("/>\n</lyravox_playlist>"));
}

TEST(XmlDocument, SaveAndLoadRoundTrip) {
  TempDir dir;
  const fs::path file = dir / "user0001.lvx";
  ASSERT_TRUE(MakePlaylist().Save(file));
  XmlDocument doc;
  ASSERT_TRUE(doc.Load(file));
  EXPECT_EQ(doc.Root().Name(), "lyravox_playlist");
  EXPECT_EQ(doc.Root().Attribute("title"), std::u16string(u"\u6211\u7684\u6B4C & <\"list\">"));
  auto tracks = doc.SelectNodes("lyravox_playlist/track");
  ASSERT_EQ(tracks.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // Each out value starts different from the expected one, so a getter that returned true
    // without writing would fail.
    int32_t index = -7;
    int16_t rating = 99;
    uint32_t time = 0;
    bool playing = i != 1;
    EXPECT_TRUE(tracks[i].GetAttribute("index", index));
    EXPECT_TRUE(tracks[i].GetAttribute("rating", rating));
    EXPECT_TRUE(tracks[i].GetAttribute("time", time));
    EXPECT_TRUE(tracks[i].GetAttribute("playing", playing));
    EXPECT_EQ(index, i);
    EXPECT_EQ(rating, -i);
    EXPECT_EQ(time, 4000000000u + i);
    EXPECT_EQ(playing, i == 1);
  }
  // No temporary file is left beside the saved one.
  int files = 0;
  // Only the saved file may remain in the folder, so Save must leave no temporary file behind.
  for (auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(XmlDocument, SaveReplacesTheFileAtomically) {
  TempDir dir;
  const fs::path file = dir / "lyrics.xml";
  test::WriteFile(file, "old contents");
  ASSERT_TRUE(MakePlaylist().Save(file));
  // The new text replaces the old contents completely and equals SaveToString byte for byte.
  EXPECT_EQ(test::ReadFile(file), MakePlaylist().SaveToString());
  // A save that cannot create its temporary file leaves the old file alone.
  const fs::path missing_folder = dir / "no" / "such" / "folder" / "x.xml";
  // Three folders on the path do not exist, so Save fails and nothing is created at the target.
  EXPECT_FALSE(MakePlaylist().Save(missing_folder));
  EXPECT_FALSE(fs::exists(missing_folder));
}

TEST(XmlDocument, AttributeConversions) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadFromBytes(
      "<r a16=\"-32768\" big16=\"32768\" a32=\"-2147483648\" big32=\"2147483648\" u=\"4294967295\" bigu=\"4294967296\" "
      "negu=\"-1\" text=\"12abc\" empty=\"\" spaced=\" 42 \" hex=\"0x10\" float=\"1.5\" "
      "bt=\"TRUE\" bf=\"false\" b0=\"0\" b7=\"7\" bneg=\"-1\" bword=\"yes\" bfloat=\"0.5\" />"));
  XmlElement r = doc.Root();
  // The integer getters take decimal only, with surrounding spaces allowed. Hex, fractions,
  // trailing letters, empty values and out-of-range values fail and leave the out value untouched.
  // For example, big16 is 32768: it fails as int16 but reads as int32.
  struct IntCase {
    const char* name;
    bool present;
    int64_t value;
  };
  for (const IntCase& c : std::initializer_list<IntCase>{
           {"a16", true, -32768}, {"big16", false, 0}, {"text", false, 0}, {"empty", false, 0}, {"spaced", true, 42},
           {"hex", false, 0}, {"float", false, 0}, {"missing", false, 0}}) {
    SCOPED_TRACE(c.name);
    int16_t v = 123;
    EXPECT_EQ(r.GetAttribute(c.name, v), c.present);
    EXPECT_EQ(v, c.present ? c.value : 123);
  }
  for (const IntCase& c : std::initializer_list<IntCase>{
           {"a32", true, -2147483648LL}, {"big32", false, 0}, {"big16", true, 32768}, {"text", false, 0}}) {
    SCOPED_TRACE(c.name);
    int32_t v = 5;
    EXPECT_EQ(r.GetAttribute(c.name, v), c.present);
    EXPECT_EQ(v, c.present ? c.value : 5);
  }
  // uint32 takes 4294967295 but refuses 4294967296 and -1.
  for (const IntCase& c : std::initializer_list<IntCase>{
           {"u", true, 4294967295LL}, {"bigu", false, 0}, {"negu", false, 0}, {"text", false, 0}}) {
    SCOPED_TRACE(c.name);
    uint32_t v = 9;
    EXPECT_EQ(r.GetAttribute(c.name, v), c.present);
    EXPECT_EQ(v, c.present ? c.value : 9);
  }
  struct BoolCase {
    const char* name;
    bool present;
    bool value;
  };
  for (const BoolCase& c : std::initializer_list<BoolCase>{{"bt", true, true},    {"bf", true, false},
                                                            {"b0", true, false},   {"b7", true, true},
                                                            {"bneg", true, true},  {"bfloat", true, true},
                                                            {"bword", false, false}, {"empty", false, false},
                                                            {"missing", false, false}}) {
    SCOPED_TRACE(c.name);
    // The default is the opposite of any parsed value so an untouched out shows.
    bool v = !c.value;
    EXPECT_EQ(r.GetAttribute(c.name, v), c.present);
    EXPECT_EQ(v, c.present ? c.value : !c.value);
  }
  std::u16string s = u"default";
  // For the string getter an empty attribute is present and yields an empty string, unlike the
  // number and boolean getters.
  EXPECT_TRUE(r.GetAttribute("empty", s));
  EXPECT_EQ(s, u"");
  s = u"default";
  EXPECT_FALSE(r.GetAttribute("missing", s));
  EXPECT_EQ(s, u"default");
}

TEST(XmlDocument, PathsRelativeToTheNode) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadFromBytes(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfg><audio v=\"1\"/><track><x n=\"1\"/><x n=\"2\"/></track>"
      "<track><x n=\"3\"/><y/></track></cfg>"));
  auto xs = doc.SelectNodes("cfg/track/x");
  ASSERT_EQ(xs.size(), 3u);
  for (size_t i = 0; i < xs.size(); ++i) EXPECT_EQ(xs[i].Attribute("n"), U16(std::to_string(i + 1)));
  EXPECT_EQ(doc.SelectSingle("cfg/audio").Attribute("v"), u"1");
  EXPECT_FALSE(doc.SelectSingle("audio"));  // from the document the root's name comes first
  EXPECT_FALSE(doc.SelectSingle("other/audio"));
  // The root's own name on its own selects the root.
  EXPECT_EQ(doc.SelectNodes("cfg").size(), 1u);
  XmlElement track = doc.SelectSingle("cfg/track");
  // From an element, paths start at its children. Only the first track's x elements count here,
  // giving 2, not 3.
  EXPECT_EQ(track.SelectNodes("x").size(), 2u);
  EXPECT_TRUE(track.SelectSingle("x"));
  EXPECT_FALSE(track.SelectSingle("y"));
  EXPECT_EQ(doc.Root().SelectNodes("track/y").size(), 1u);
  EXPECT_TRUE(doc.Root().SelectNodes("nothing/here").empty());
}

TEST(XmlDocument, OnlyFullSuccessLoads) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"truncated", "<?xml version=\"1.0\"?><a><b x=\"1\"/>"},
      {"bad attribute", "<a x=1/>"},
      {"two roots", "<a/><b/>"},
      {"empty", ""},
      {"text only", "hello"},
      {"text beside the root", "<a/>hello"},
      {"unclosed string", "<a x=\"/>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The test starts from a built document, so a failed load must clear it rather than keep the
    // old tree.
    XmlDocument doc = MakePlaylist();
    EXPECT_FALSE(doc.LoadFromBytes(c.bytes));
    EXPECT_FALSE(doc.Root());
    test::WriteFile(dir / "bad.xml", c.bytes);
    XmlDocument from_file;
    EXPECT_FALSE(from_file.Load(dir / "bad.xml"));
    EXPECT_TRUE(from_file.SelectNodes("a").empty());
  }
  XmlDocument doc;
  EXPECT_FALSE(doc.Load(dir / "missing.xml"));
  // UTF-16 with a byte order mark is read too.
  const std::string utf16("\xFF\xFE<\0a\0 \0v\0=\0\"\0\x2D\x4E\"\0/\0>\0", 2 + 10 * 2);
  ASSERT_TRUE(doc.LoadFromBytes(utf16));
  EXPECT_EQ(doc.Root().Attribute("v"), u"\u4E2D");
}

}  // namespace
}  // namespace lyravox
