/*
 * Exercises how the program becomes, and stops being, the default application for audio and
 * playlist types on an XDG desktop. FileAssociations works per table row, where a key such as MP3
 * covers several extensions and MIME types. It edits the user's mimeapps.list and writes a desktop
 * entry, a MIME package and themed icons under the user's data folder. It remembers each
 * extension's previous default so that dissociating can restore it. DefaultApplication and
 * MimeAppsList read and edit the same lists, and InstalledDesktopEntry finds a system-wide entry
 * that takes the place of the user's own.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "config/association_icons.h"
#include "config/file_associations.h"
#include "config/mime_apps_list.h"
#include "gfx/icon_png.h"
#include "platform/fs/paths.h"
#include "platform/ui/image_codec.h"
#include "tests/test_util.h"

namespace lyravox {
namespace {

// Every XDG folder points into a temporary tree: the real home is never touched.
class AssociationsTest : public ::testing::Test {
 protected:
  // Icons come from IconPng, set before any association writes them; the variables are saved first
  // so TearDown can restore or unset each one.
  void SetUp() override {
    SetIconPngMaker(IconPng);
    for (const char* var : kVars) {
      const char* v = std::getenv(var);
      saved_.emplace_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    setenv("HOME", (dir / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir / "home/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "home/.config").c_str(), 1);
    setenv("XDG_DATA_DIRS", (dir / "usr/share").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (dir / "etc/xdg").c_str(), 1);
    // The desktop list lets the user's GNOME-specific mimeapps list take part, which a later test
    // relies on.
    setenv("XDG_CURRENT_DESKTOP", "Test:GNOME", 1);
    // Read after the variables change, so every path resolves inside the temporary tree.
    dirs = XdgDirs::FromEnvironment();
    InstallApp("vlc.desktop");
    // The system's defaults, as a distribution ships them.
    test::WriteFile(dir / "usr/share/applications/mimeapps.list",
                    "[Default Applications]\naudio/mpeg=vlc.desktop;\naudio/mp2=gone.desktop;vlc.desktop;\n");
    // A path with a space, to check quoting in the Exec line.
    assoc.SetExecutable(dir / "opt/Lyra Vox/lyravox");
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kVars); ++i) {
      if (saved_[i])
        setenv(kVars[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kVars[i]);
    }
  }
  // A minimal application entry in the system folder, enough for the default lookup to resolve the
  // id; gone.desktop in the system list has none.
  void InstallApp(const std::string& id) {
    test::WriteFile(dir / "usr/share/applications" / id, "[Desktop Entry]\nType=Application\nName=x\nExec=x %f\n");
  }
  // Gives "none" when no default resolves, so one string comparison covers both cases.
  std::string DefaultFor(const char* mime) { return DefaultApplication(dirs, mime).value_or("none"); }

  static constexpr const char* kVars[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS",
                                          "XDG_CONFIG_DIRS", "XDG_CURRENT_DESKTOP"};
  // One slot per entry of kVars, in the same order.
  std::vector<std::optional<std::string>> saved_;
  test::TempDir dir;
  XdgDirs dirs;
  FileAssociations assoc;
};

// 33 rows, 6 of them spacers without a key, and 41 extensions, each naming a keyed row and at
// least one MIME type.
TEST_F(AssociationsTest, TablesHoldEveryRowAndExtension) {
  EXPECT_EQ(AssociationRows().size(), 33u);
  EXPECT_EQ(AssociationExtensions().size(), 41u);
  int spacers = 0;
  for (const auto& row : AssociationRows()) spacers += row.key == nullptr;
  EXPECT_EQ(spacers, 6);
  for (const auto& ext : AssociationExtensions()) {
    bool has_row = false;
    for (const auto& row : AssociationRows()) has_row |= row.key && std::u16string_view(row.key) == ext.key;
    EXPECT_TRUE(has_row);
    EXPECT_FALSE(ext.mime_types.empty());
  }
}

TEST_F(AssociationsTest, Mp3CoversFiveExtensionsAndDissociationRestores) {
  EXPECT_EQ(DefaultFor("audio/mpeg"), "vlc.desktop");
  // Keys compare without regard to case.
  EXPECT_FALSE(assoc.IsKeyAssociated(u"MP3"));
  ASSERT_TRUE(assoc.SetKey(u"mp3", true));
  for (const char16_t* ext : {u"mp1", u"mp2", u"mp3", u"mpa", u"mp3pro"}) EXPECT_TRUE(assoc.IsAssociated(ext));
  EXPECT_TRUE(assoc.IsKeyAssociated(u"MP3"));
  EXPECT_FALSE(assoc.IsKeyAssociated(u"WAV"));
  // The program's desktop id is now the default for audio/mpeg.
  EXPECT_EQ(DefaultFor("audio/mpeg"), kDesktopId);
  // Remembered once per extension; those already pointing at us are not.
  EXPECT_EQ(assoc.PreviousClasses(),
            (std::vector<PreviousClass>{{u"mp1", u"vlc.desktop"}, {u"mp2", u"vlc.desktop"}}));

  // Only the MP3 row's types changed; half an association does not count.
  MimeAppsList user(dirs.UserMimeApps());
  // Puts the earlier application back for audio/mp2 by hand in the user's list.
  user.Set(MimeAppsList::kDefaults, "audio/mp2", {"vlc.desktop"});
  ASSERT_TRUE(user.Save());
  // The key counts only when all its types are ours, while the mp3 extension alone still does.
  EXPECT_FALSE(assoc.IsKeyAssociated(u"MP3"));
  EXPECT_TRUE(assoc.IsAssociated(u"MP3"));

  // Dissociating restores the remembered application for both types.
  ASSERT_TRUE(assoc.SetKey(u"MP3", false));
  EXPECT_EQ(DefaultFor("audio/mpeg"), "vlc.desktop");
  EXPECT_EQ(DefaultFor("audio/mp2"), "vlc.desktop");
  for (const char16_t* ext : {u"mp1", u"mp2", u"mp3", u"mpa", u"mp3pro"}) EXPECT_FALSE(assoc.IsAssociated(ext));
}

TEST_F(AssociationsTest, WithoutAnInstalledPreviousOursIsRemoved) {
  // FLAC had no default; TAK's previous application disappears meanwhile.
  test::WriteFile(dir / "home/.config/mimeapps.list",
                  "# mine\n[Added Associations]\naudio/flac=vlc.desktop;\n\n[Default Applications]\naudio/x-tak=old.desktop;\n");
  // Installed so it can be remembered as TAK's previous default; it is removed before
  // dissociating.
  InstallApp("old.desktop");
  ASSERT_TRUE(assoc.SetKey(u"FLAC", true));
  ASSERT_TRUE(assoc.SetKey(u"TAK", true));
  EXPECT_TRUE(assoc.IsKeyAssociated(u"flac"));
  EXPECT_TRUE(assoc.IsKeyAssociated(u"tak"));
  fs::remove(dir / "usr/share/applications/old.desktop");
  ASSERT_TRUE(assoc.SetKey(u"FLAC", false));
  ASSERT_TRUE(assoc.SetKey(u"TAK", false));
  // With no installed previous application our default is simply removed, for FLAC, which had
  // none, and for TAK, whose previous one is gone.
  EXPECT_EQ(DefaultFor("audio/flac"), "none");
  EXPECT_EQ(DefaultFor("audio/x-tak"), "none");
  const std::string list = test::ReadFile(dirs.UserMimeApps());
  EXPECT_EQ(list.find("lyravox.desktop"), std::string::npos) << list;
  // The user's comment and other sections survive the edits.
  EXPECT_NE(list.find("# mine\n[Added Associations]\naudio/flac=vlc.desktop;\n"), std::string::npos) << list;
}

TEST_F(AssociationsTest, DesktopChoiceOfTheUserGivesWayAndOnlyUserFilesChange) {
  // A desktop-specific list in the user's folder names the default for audio/ogg ahead of the
  // system list.
  test::WriteFile(dir / "home/.config/gnome-mimeapps.list", "[Default Applications]\naudio/ogg=vlc.desktop;\n");
  EXPECT_EQ(DefaultFor("audio/ogg"), "vlc.desktop");
  ASSERT_TRUE(assoc.SetKey(u"OGG", true));
  EXPECT_TRUE(assoc.IsAssociated(u"ogg"));
  // The OGG row also covers audio/x-vorbis+ogg, now defaulting to us.
  EXPECT_EQ(DefaultFor("audio/x-vorbis+ogg"), kDesktopId);
  // The system list stays byte for byte as written; only files in the user's folders change.
  EXPECT_EQ(test::ReadFile(dir / "usr/share/applications/mimeapps.list"),
            "[Default Applications]\naudio/mpeg=vlc.desktop;\naudio/mp2=gone.desktop;vlc.desktop;\n");
  ASSERT_TRUE(assoc.SetKey(u"OGG", false));
  // Dissociating gives ogg back to the application the desktop list named.
  EXPECT_EQ(DefaultFor("audio/ogg"), "vlc.desktop");
}

TEST_F(AssociationsTest, DesktopEntryAndMimePackage) {
  ASSERT_TRUE(assoc.SetKey(u"TAK", true));
  const std::string entry = test::ReadFile(dir / "home/.local/share/applications/lyravox.desktop");
  // The path is quoted, since it has a space, and followed by %U.
  EXPECT_NE(entry.find("\nExec=\"" + (dir / "opt/Lyra Vox/lyravox").string() + "\" %U\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("audio/x-tak;"), std::string::npos);
  EXPECT_NE(entry.find("audio/mpeg;"), std::string::npos);
  const std::string package = test::ReadFile(dir / "home/.local/share/mime/packages/lyravox.xml");
  EXPECT_NE(package.find("<mime-type type=\"audio/x-tak\">"), std::string::npos) << package;
  EXPECT_NE(package.find("<glob pattern=\"*.tak\"/>"), std::string::npos);
  EXPECT_NE(package.find("Tom's Audio Kompressor (TAK) 音频文件"), std::string::npos);
  // When the system has update-mime-database, the user's database now knows *.tak.
  if (std::system("command -v update-mime-database >/dev/null 2>&1") == 0) {
    // update-mime-database has compiled the package into globs2.
    EXPECT_NE(test::ReadFile(dir / "home/.local/share/mime/globs2").find("audio/x-tak:*.tak"), std::string::npos);
  }

  // A program path with characters the Exec key escapes.
  assoc.SetExecutable("/opt/a\"b$c\\d%e/lyravox");
  // The new path a"b$c\d%e must come out as Exec="/opt/a\\"b\\$c\\\\d%%e/lyravox" %U once the C++
  // escapes are undone. Inside the quotes, quote, dollar and backslash each get a backslash. The
  // desktop file's own escaping then doubles every backslash, and % becomes %%.
  ASSERT_TRUE(assoc.InstallDesktopFiles());
  const std::string escaped = test::ReadFile(dir / "home/.local/share/applications/lyravox.desktop");
  EXPECT_NE(escaped.find("\nExec=\"/opt/a\\\\\"b\\\\$c\\\\\\\\d%%e/lyravox\" %U\n"), std::string::npos) << escaped;
  assoc.SetExecutable("/opt/bad\nname");
  // A newline cannot be written into an Exec line, so associating fails.
  EXPECT_FALSE(assoc.SetKey(u"TAK", true));
}

TEST_F(AssociationsTest, IconsInTheUserThemeAndOnAssociatedTypes) {
  ASSERT_TRUE(assoc.SetKey(u"MP3", true));
  ASSERT_TRUE(assoc.SetKey(u"M3U", true));
  const fs::path data_home = dir / "home/.local/share";
  const std::string entry = test::ReadFile(data_home / "applications/lyravox.desktop");
  // The entry names its icon by theme name.
  EXPECT_NE(entry.find("\nIcon=lyravox\n"), std::string::npos) << entry;
  struct Case {
    const char* resource;
    int size;
    const char* path;
  };
  // Each resource and size must land at the hicolor path IconPath gives, and must decode as an
  // image of exactly that size.
  for (const Case& c : {Case{"APPICON", 256, "256x256/apps/lyravox.png"}, Case{"APPICON", 48, "48x48/apps/lyravox.png"},
                        Case{"AUDIO", 256, "256x256/mimetypes/lyravox-audio.png"},
                        Case{"AUDIO", 48, "48x48/mimetypes/lyravox-audio.png"},
                        Case{"PLAYLIST", 256, "256x256/mimetypes/lyravox-playlist.png"},
                        Case{"PLAYLIST", 48, "48x48/mimetypes/lyravox-playlist.png"}}) {
    SCOPED_TRACE(c.path);
    const fs::path path = data_home / "icons/hicolor" / c.path;
    EXPECT_EQ(IconPath(data_home, c.resource, c.size), path);
    const std::string png = test::ReadFile(path);
    auto image = DecodeImageBytes({reinterpret_cast<const uint8_t*>(png.data()), png.size()}, 1 << 20);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, c.size);
    EXPECT_EQ(image->height, c.size);
    // Transparent in the corner, opaque in the middle.
    EXPECT_EQ(image->pixels[0] >> 24, 0u);
    // Alpha is the top byte; for size 48 the middle pixel's index is 24*48+24 = 1176.
    EXPECT_EQ(image->pixels[static_cast<size_t>(c.size / 2) * c.size + c.size / 2] >> 24, 255u);
  }
  // Size 32 and an unknown name give no image.
  EXPECT_FALSE(IconPng("APPICON", 32));
  EXPECT_FALSE(IconPng("NOICON", 48));

  // Associated types show our icon; the others keep theirs.
  auto package = [&] { return test::ReadFile(data_home / "mime/packages/lyravox.xml"); };
  // Gives the icon name inside the type's mime-type element, or "none" when the type is absent or
  // its element has no icon; 12 is the length of <icon name=".
  auto icon_of = [&](const std::string& mime) {
    const std::string text = package();
    const size_t at = text.find("<mime-type type=\"" + mime + "\">");
    if (at == std::string::npos) return std::string("none");
    const size_t end = text.find("</mime-type>", at);
    const size_t icon = text.find("<icon name=\"", at);
    if (icon == std::string::npos || icon > end) return std::string("none");
    return text.substr(icon + 12, text.find('"', icon + 12) - icon - 12);
  };
  // The MP3 row's types take the audio icon and the M3U row's type the playlist icon.
  EXPECT_EQ(icon_of("audio/mpeg"), "lyravox-audio") << package();
  EXPECT_EQ(icon_of("audio/mp2"), "lyravox-audio");
  EXPECT_EQ(icon_of("audio/x-mpegurl"), "lyravox-playlist");
  EXPECT_EQ(icon_of("audio/x-tak"), "none");  // our own type, not associated
  // Associate acts on one extension and gives its type the audio icon.
  ASSERT_TRUE(assoc.Associate(u"tak"));
  EXPECT_EQ(icon_of("audio/x-tak"), "lyravox-audio");
  if (std::system("command -v update-mime-database >/dev/null 2>&1") == 0) {
    const std::string icons = test::ReadFile(data_home / "mime/icons");
    EXPECT_NE(icons.find("audio/mpeg:lyravox-audio"), std::string::npos) << icons;
    EXPECT_NE(icons.find("audio/x-tak:lyravox-audio"), std::string::npos) << icons;
  }
  ASSERT_TRUE(assoc.SetKey(u"MP3", false));
  ASSERT_TRUE(assoc.Dissociate(u"TAK"));
  // Both dissociated types lose the icon while the playlist type keeps its own.
  EXPECT_EQ(icon_of("audio/mpeg"), "none");
  EXPECT_EQ(icon_of("audio/x-tak"), "none");
  EXPECT_NE(package().find("<glob pattern=\"*.mp3pro\"/>"), std::string::npos);  // globs stay
  EXPECT_EQ(icon_of("audio/x-mpegurl"), "lyravox-playlist");
}

// The entry and package installed with the program come from the same tables
// as the per-user ones.
TEST_F(AssociationsTest, InstalledEntryAndPackageText) {
  // Built with a plain lyravox Exec, as a package would install it.
  const std::string entry = DesktopEntryText("lyravox");
  for (const char* line : {"[Desktop Entry]\n", "\nName=LyraVox\n", "\nName[zh_CN]=LyraVox\n",
                           "\nGenericName[zh_CN]=音乐播放器\n", "\nComment[zh_CN]=", "\nExec=lyravox %U\n",
                           "\nIcon=lyravox\n", "\nCategories=AudioVideo;Audio;Player;\n",
                           "\nStartupWMClass=lyravox\n", "audio/x-tak;", "audio/x-mpegurl;", "application/x-cue;"})
    EXPECT_NE(entry.find(line), std::string::npos) << line << "\n" << entry;
  // 10 skips "\nMimeType=", leaving the semicolon list up to the line's end.
  const size_t types = entry.find("\nMimeType=") + 10;
  const std::string list = entry.substr(types, entry.find('\n', types) - types);
  for (const auto& ext : AssociationExtensions()) {
    for (const char* mime : ext.mime_types) {
      const std::string item = std::string(mime) + ";";
      // A leading ';' makes each match start at an item boundary, so no type is found inside a
      // longer name; at is then the item's index in list, and the second search looks for a repeat
      // after it.
      const size_t at = (";" + list).find(";" + item);
      EXPECT_NE(at, std::string::npos) << mime;
      EXPECT_EQ(list.find(item, at + 1), std::string::npos) << mime << " twice";
    }
  }
  const std::string package = InstalledMimePackageText();
  EXPECT_NE(package.find("<mime-type type=\"audio/x-tak\">"), std::string::npos) << package;
  EXPECT_NE(package.find("<glob pattern=\"*.mp3pro\"/>"), std::string::npos);
  EXPECT_EQ(package.find("<icon "), std::string::npos);  // icons follow each user's associations
}

TEST_F(AssociationsTest, AnInstalledEntryServesInsteadOfTheUsersOwn) {
  const fs::path data_home = dir / "home/.local/share";
  const fs::path user_entry = data_home / "applications/lyravox.desktop";
  // No system-wide entry exists yet.
  EXPECT_EQ(InstalledDesktopEntry(dirs), std::nullopt);
  ASSERT_TRUE(assoc.SetKey(u"WAV", true));
  ASSERT_TRUE(fs::exists(user_entry));
  // Icons from the first association are cleared so the check below shows none are written again.
  fs::remove_all(data_home / "icons");

  // The package put its entry in a system folder: ours in the user's folder,
  // which would hide it, goes; no icons are copied into the user's theme.
  test::WriteFile(dir / "usr/share/applications/lyravox.desktop", DesktopEntryText("lyravox"));
  EXPECT_EQ(InstalledDesktopEntry(dirs), dir / "usr/share/applications/lyravox.desktop");
  ASSERT_TRUE(assoc.SetKey(u"MP3", true));
  EXPECT_FALSE(fs::exists(user_entry));
  EXPECT_FALSE(fs::exists(data_home / "icons"));
  // Both the new and the earlier association count under the installed entry.
  EXPECT_TRUE(assoc.IsKeyAssociated(u"MP3"));
  EXPECT_TRUE(assoc.IsKeyAssociated(u"WAV"));
  EXPECT_EQ(DefaultFor("audio/mpeg"), kDesktopId);
  // Associated types still show our icons, which the package installed.
  const std::string package = test::ReadFile(data_home / "mime/packages/lyravox.xml");
  EXPECT_NE(package.find("<mime-type type=\"audio/mpeg\">\n    <icon name=\"lyravox-audio\"/>"), std::string::npos)
      << package;

  // An entry the user edited is theirs: it stays.
  const std::string edited = DesktopEntryText("\"/opt/lyravox\"") + "NoDisplay=true\n";
  // An entry that differs from the generated text, here by an added NoDisplay line, is left as it
  // is.
  test::WriteFile(user_entry, edited);
  ASSERT_TRUE(assoc.SetKey(u"FLAC", true));
  EXPECT_EQ(test::ReadFile(user_entry), edited);
  ASSERT_TRUE(assoc.SetKey(u"MP3", false));
  // Dissociating still restores the previous default.
  EXPECT_EQ(DefaultFor("audio/mpeg"), "vlc.desktop");
}

TEST_F(AssociationsTest, PreviousClassesFromTheConfiguration) {
  ASSERT_TRUE(assoc.SetKey(u"WAV", true));
  // With the remembered list cleared, the loaded pairs are the only source.
  assoc.ClearPreviousClasses();
  assoc.LoadPreviousClasses({{u"wav", u"audacious.desktop"},
                             {u"flac", u"vlc.desktop"},  // not associated now
                             {u"WAV", u"x.desktop"},     // not the table's spelling
                             {u"", u"y.desktop"}});
  // Only a pair whose extension is associated now, spelled as in the table and not empty, is kept.
  EXPECT_EQ(assoc.PreviousClasses(), (std::vector<PreviousClass>{{u"wav", u"audacious.desktop"}}));
  // A later load replaces the application of an extension already known.
  assoc.LoadPreviousClasses({{u"wav", u"vlc.desktop"}});
  EXPECT_EQ(assoc.PreviousClasses(), (std::vector<PreviousClass>{{u"wav", u"vlc.desktop"}}));
  ASSERT_TRUE(assoc.SetKey(u"WAV", false));
  // Dissociating restores the loaded value.
  EXPECT_EQ(DefaultFor("audio/x-wav"), "vlc.desktop");
}

TEST(MimeAppsList, EditsKeepOtherLines) {
  test::TempDir dir;
  test::WriteFile(dir / "m.list", "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\n# note\nx/y=b.desktop;c.desktop\n");
  MimeAppsList list(dir / "m.list");
  // Ids split at semicolons; a value without a trailing semicolon reads the same.
  EXPECT_EQ(list.Get(MimeAppsList::kDefaults, "x/y"), (std::vector<std::string>{"b.desktop", "c.desktop"}));
  // RemoveId reports whether the id was there, so a second removal gives false.
  EXPECT_TRUE(list.RemoveId(MimeAppsList::kDefaults, "x/y", "b.desktop"));
  EXPECT_FALSE(list.RemoveId(MimeAppsList::kDefaults, "x/y", "b.desktop"));
  // A new key joins the end of its existing group, a group not yet in the file is appended at the
  // end, and an empty list deletes the key.
  list.Set(MimeAppsList::kAdded, "audio/z", {"d.desktop"});
  list.Set(MimeAppsList::kRemoved, "audio/z", {"e.desktop"});
  list.Set(MimeAppsList::kDefaults, "text/plain", {});
  ASSERT_TRUE(list.Save());
  // The note and blank line survive, and the rewritten value gains a trailing semicolon.
  EXPECT_EQ(test::ReadFile(dir / "m.list"),
            "[Added Associations]\ntext/plain=a.desktop;\naudio/z=d.desktop;\n\n[Default Applications]\n# note\n"
            "x/y=c.desktop;\n\n[Removed Associations]\naudio/z=e.desktop;\n");
}

}  // namespace
}  // namespace lyravox
