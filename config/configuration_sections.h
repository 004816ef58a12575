/*
 * Walks every attribute section in a single function template, so reading and writing cannot
 * disagree on section names, attribute names or their order. Each section is a BeginSection call,
 * then one call per field giving the attribute name and a reference to the member, then
 * EndSection. The visitor alone decides whether a reference is filled or read out. Because C may
 * be const, the same walk gives a writer const references and a reader mutable ones. The keyboard
 * and the associations are not in this walk; the reader and the writer handle them separately.
 */
#pragma once
// The attribute sections of the configuration file, in file order, as one list
// that the reader, the writer and lyravox-cli all walk. A visitor provides
// BeginSection(name), EndSection() and Bool/Int/Unsigned/Text(name, value&);
// C is Configuration or const Configuration.
#include <string>

#include "config/configuration.h"

namespace lyravox {

// Emits the four members of a rectangle as Int attributes under caller-chosen names, so one
// section can hold several rectangles, such as x/y/w/h, mx/my/mw/mh and nx/ny/nw/nh.
template <typename V, typename R>
void VisitRect(V& v, R& rect, const char* x, const char* y, const char* w, const char* h) {
  v.Int(x, rect.x);
  v.Int(y, rect.y);
  v.Int(w, rect.w);
  v.Int(h, rect.h);
}

// The names passed here are the file format itself: renaming one makes an existing file's value go
// unread, so the member keeps its prior value.
template <typename V, typename C>
void VisitConfigurationSections(V& v, C& c) {
  // auto& keeps the constness of C, so with const Configuration these aliases are const and only a
  // visitor taking const references compiles.
  auto& p = c.player;
  auto& o = c.options;
  auto& win = c.windows;

  v.BeginSection("audio");
  v.Bool("mute", p.mute);
  v.Int("volume", p.volume);
  v.EndSection();

  v.BeginSection("track");
  v.Bool("random", p.random);
  v.Int("repeat", p.repeat);
  v.EndSection();

  v.BeginSection("time");
  v.Bool("rest", o.time_rest);
  v.Bool("whole", o.time_whole);
  // The update date is kept as free text and is not parsed here.
  v.Text("date", o.update_date);
  v.EndSection();

  v.BeginSection("tag");
  v.Int("load_prop", o.load_prop);
  v.EndSection();

  v.BeginSection("color");
  // Colours travel as unsigned values; after a read, color_body is also passed through
  // Options::CapBodyColor.
  v.Unsigned("body", o.color_body);
  v.Unsigned("click", o.color_click);
  v.Unsigned("hover", o.color_hover);
  v.EndSection();

  v.BeginSection("option");
  v.Bool("launch_play", o.launch_play);
  v.Bool("gapless", o.gapless);
  v.Bool("audio_fade", o.audio_fade);
  v.Bool("clear_playinglist_when_open", o.clear_playinglist_when_open);
  v.Bool("scan_package_when_add_folder", o.scan_package_when_add_folder);
  v.Bool("auto_download_info", o.auto_download_info);
  v.Bool("download_lyrics", o.download_lyrics);
  v.Bool("download_album_picture", o.download_album_picture);
  v.Bool("download_artist_picture", o.download_artist_picture);
  v.Bool("modify_info_after_download", o.modify_info_after_download);
  v.Bool("notify_msn", o.notify_msn);
  v.Bool("hint", o.hint);
  v.Bool("display_album_picture", o.display_album_picture);
  v.Bool("display_artist_picture", o.display_artist_picture);
  v.Bool("display_local_picture", o.display_local_picture);
  v.Bool("display_embed_picture", o.display_embed_picture);
  v.Int("playlist_display_style", o.playlist_display_style);
  v.Text("other_lyrics_folder", o.other_lyrics_folder);
  v.Text("service_base", o.service_base);
  v.Text("lrclib_base", o.lrclib_base);
  v.Text("video_search", o.video_search);
  v.Text("video_search_web", o.video_search_web);
  v.EndSection();

  // No height attribute here: ApplyClamps sets the main window's height to
  // MainWindowSettings::kHeight after reading.
  v.BeginSection("window_main");
  v.Int("x", win.main.rect.x);
  v.Int("y", win.main.rect.y);
  v.Int("w", win.main.rect.w);
  v.Bool("reflect", win.main.reflect);
  v.Bool("topmost", win.main.topmost);
  v.EndSection();

  auto& info = win.infoshow;
  v.BeginSection("window_infoshow");
  VisitRect(v, info.rect, "x", "y", "w", "h");
  v.Bool("reflect", info.reflect);
  v.Bool("topmost", info.topmost);
  v.Bool("unhide", info.unhide);
  v.Bool("show", info.show);
  v.Int("bright", info.bright);
  v.Int("picsize", info.picsize);
  // Besides its current rect, the info window stores a mini and a normal rectangle under prefixed
  // names.
  VisitRect(v, info.mini, "mx", "my", "mw", "mh");
  VisitRect(v, info.normal, "nx", "ny", "nw", "nh");
  v.EndSection();

  auto& list = win.playlist;
  v.BeginSection("window_playlist");
  VisitRect(v, list.rect, "x", "y", "w", "h");
  v.Bool("reflect", list.reflect);
  v.Bool("topmost", list.topmost);
  v.Bool("unhide", list.unhide);
  v.Bool("show", list.show);
  VisitRect(v, list.mini, "mx", "my", "mw", "mh");
  VisitRect(v, list.normal, "nx", "ny", "nw", "nh");
  v.Int("bar", list.bar);
  v.Int("barw", list.barw);
  v.Int("w00", list.w00);
  v.Int("w01", list.w01);
  v.Int("w10", list.w10);
  v.Int("w11", list.w11);
  // The loop indexes this array by PlaylistWindowSettings::kColumns, so kColumns must stay at most
  // 15, the number of names here, and list.grid needs at least kColumns entries.
  static const char* const kGrid[] = {"grid0", "grid1", "grid2",  "grid3",  "grid4",  "grid5",  "grid6", "grid7",
                                      "grid8", "grid9", "grid10", "grid11", "grid12", "grid13", "grid14"};
  for (int i = 0; i < PlaylistWindowSettings::kColumns; ++i) v.Int(kGrid[i], list.grid[i]);
  v.EndSection();

  // The mini main window stores only its rectangle and a show flag.
  v.BeginSection("window_main_mini");
  VisitRect(v, win.main_mini.rect, "x", "y", "w", "h");
  v.Bool("show", win.main_mini.show);
  v.EndSection();

  auto& mini_info = win.infoshow_mini;
  // Same rectangle layout as window_infoshow, without the reflect, topmost, unhide, bright and
  // picsize fields.
  v.BeginSection("window_infoshow_mini");
  VisitRect(v, mini_info.rect, "x", "y", "w", "h");
  v.Bool("show", mini_info.show);
  VisitRect(v, mini_info.mini, "mx", "my", "mw", "mh");
  VisitRect(v, mini_info.normal, "nx", "ny", "nw", "nh");
  v.EndSection();

  auto& sw = win.minibar_switch;
  // Four integers, stored as they are; ApplyClamps does not touch them.
  v.BeginSection("normal_minibar_switch");
  v.Int("mini_list", sw.mini_list);
  v.Int("mini_info", sw.mini_info);
  v.Int("norm_list", sw.norm_list);
  v.Int("norm_info", sw.norm_info);
  v.EndSection();
}

}  // namespace lyravox
