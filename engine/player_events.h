#pragma once
// What the player reports while the program listens (Player::SetNotify). It
// sends them: the player thread goes on once the window thread heard them.
#include "platform/event_hub.h"

namespace lyravox {

// The current entry is another one, or what is known of it changed (its
// measured length; also after a list read in the background arrived).
struct EntryChanged {};
// The player opened, started, paused or stopped.
struct PlayerState {};
// The player is switching to another track.
struct PlayerSwitching {};

}  // namespace lyravox
