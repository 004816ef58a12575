/*
 * Carries settings between the configuration file and the objects that hold them while the program
 * runs. CollectConfiguration gathers the values in force into one Configuration, and
 * ApplyConfiguration hands each part back to its owner. Loading reads the file over the collected
 * values and applies the result only when the read succeeds. Saving writes a fresh collection.
 */
#include "app/configuration_wiring.h"

#include "config/file_associations.h"
#include "config/keyboard.h"
#include "config/options.h"
#include "config/player_settings.h"
#include "config/window_settings.h"
#include "lyrics/lyric_file_finder.h"
#include "lyrics/picture_set.h"
#include "media/tag_reader.h"
#include "media/track.h"
#include "online/online_settings.h"
#include "platform/fs/paths.h"

namespace lyravox {

Configuration CollectConfiguration() {
  Configuration c;
  c.player = CurrentPlayerSettings();
  c.options = TheOptions();
  // The display style is taken from PlaylistEntry's global mode rather than from the copied
  // options, so a mode changed there is what gets saved.
  c.options.playlist_display_style = PlaylistEntry::GlobalDisplayMode();
  c.windows = TheWindowSettings();
  c.associations = TheAssociations().PreviousClasses();
  c.keys = TheKeyboard().Settings();
  return c;
}

void ApplyConfiguration(const Configuration& c) {
  ApplyPlayerSettings(c.player);
  // The options are stored whole first; the calls after it pass parts of them on to the online
  // services, tag reader, lyric lookup and picture lookup.
  TheOptions() = c.options;
  ApplyOnlineSettings(c.options);
  SetTagReadOrder(c.options.load_prop);
  SetOtherLyricsFolder(c.options.other_lyrics_folder);
  SetPictureOptions({c.options.display_album_picture, c.options.display_artist_picture,
                     c.options.display_local_picture, c.options.display_embed_picture});
  PlaylistEntry::SetGlobalDisplayMode(c.options.playlist_display_style);
  TheWindowSettings() = c.windows;
  TheAssociations().LoadPreviousClasses(c.associations);
  TheKeyboard().SetSettings(c.keys);
}

void LoadConfiguration() {
  // Starting from the values in force means a failed read changes nothing.
  Configuration config = CollectConfiguration();
  if (ReadConfigurationFile(DataRoot() / kConfigurationFileName, config)) ApplyConfiguration(config);
}

void SaveConfiguration() { WriteConfigurationFile(DataRoot() / kConfigurationFileName, CollectConfiguration()); }

}  // namespace lyravox
