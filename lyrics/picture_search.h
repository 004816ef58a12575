#pragma once
// Where the pictures for a track are looked for: the album picture (linked,
// reference store, Album folder), else a picture in the track's folder, then
// the artist picture (linked, reference store, Artist folder).
#include "lyrics/picture_set.h"
#include "lyrics/reference_stores.h"
#include "media/track.h"

namespace lyravox {

// Fills set (which the caller cleared) from the local candidates; true when at
// least one picture was added. Pictures stored in tags are not read here.
bool LoadPictures(const TrackItem& track, PictureSet& set, const PictureOptions& options, ReferenceStores& stores);

}  // namespace lyravox
