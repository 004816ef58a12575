#pragma once
// The program's option flags and the small stored values that have no other
// owner (display colours, tag reading mode, mini-bar time display, the date of
// the last update notice). One process-wide object, loaded with the
// configuration and edited by the settings dialog on the user-interface thread.
#include <cstdint>
#include <string>

namespace lyravox {

struct Options {
  // time
  bool time_rest = false;   // the mini bar shows the remaining time
  bool time_whole = false;  // stored and restored only
  std::u16string update_date;  // "%02d/%02d/%04d" month/day/year of the last update notice
  // tag
  int32_t load_prop = 0;  // tag reading mode 0-5
  // color (0xAARRGGBB)
  uint32_t color_body = 0xFF202020u;
  uint32_t color_click = 0xFFFFA040u;
  uint32_t color_hover = 0xFFFFFFFFu;
  // option
  bool launch_play = false;
  bool gapless = true;
  bool audio_fade = false;
  bool clear_playinglist_when_open = false;
  bool scan_package_when_add_folder = false;
  bool auto_download_info = true;
  bool download_lyrics = true;
  bool download_album_picture = true;
  bool download_artist_picture = true;
  bool modify_info_after_download = false;
  bool notify_msn = true;
  bool hint = true;
  bool display_album_picture = true;
  bool display_artist_picture = true;
  bool display_local_picture = true;
  bool display_embed_picture = true;
  int32_t playlist_display_style = 0;  // 0-7, the display mode of entries
  std::u16string other_lyrics_folder;  // another player's lyric folder to search (empty: none)
  std::u16string service_base;         // lyric service address (empty: no request is made)
  // The open lyric database asked for synchronised lyrics (empty: never asked).
  std::u16string lrclib_base = u"https://lrclib.net";
  // The music-video search: the address the music-video window checks and the
  // web search its button opens, each with the song's name appended
  // percent-encoded (or put where "%s" stands). Empty: none.
  std::u16string video_search = u"https://search.bilibili.com/all?keyword=%s";
  std::u16string video_search_web = u"https://www.baidu.com/sf/vsearch?pd=video&wd=%s";

  void SetLoadProp(int32_t v) { load_prop = v < 0 ? 0 : v > 5 ? 5 : v; }
  void SetPlaylistDisplayStyle(int32_t v) { playlist_display_style = v < 0 ? 0 : v > 7 ? 7 : v; }
  // A body colour too bright for white text is darkened so that its largest
  // channel is 128, each channel lowered by the same amount (not below 0).
  static uint32_t CapBodyColor(uint32_t argb);

  bool operator==(const Options&) const = default;
};

Options& TheOptions();

}  // namespace lyravox
