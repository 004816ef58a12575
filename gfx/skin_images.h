#pragma once
// The skin images embedded in the executable, decoded on first use. Each getter
// returns the shared surface; one whose image is still empty loads its whole
// group again. Select a sprite cell with SelectRegion before blitting a sheet.
#include <string_view>

namespace lyravox {

class Surface;

// Finds the embedded resource, registers it in MemoryFileRegistry under
// registry_name, loads that name as a picture and unregisters it. True when the
// resource exists; a failed decode leaves the surface empty.
bool LoadResourceImage(Surface& surface, std::string_view resource_name, std::u16string_view registry_name);

// The artwork is drawn by tools/skin_art/draw_skin.py. Cells count from 0, left
// to right; "row r cell c" of a sheet with cells w x h is at (c * w, r * h).

// Main group: transport buttons, icons, the three pixel fonts, tool-tip glass,
// busy animation, rating stars and the small busy animation made from it.

// 192 x 32, 32 x 32 cells: 0 stop, 1 previous, 2 play, 3 pause, 4 next, 5 open (eject).
Surface& MainControlImage();
// 96 x 16: the same six at 16 x 16.
Surface& MiniControlImage();
// 165 x 45, 15 x 15 cells, eleven per row.
// Row 0: 0 shuffle on, 1 shuffle off, 2..4 repeat mode 0 (play through), 1 (the
//   list), 2 (one track), 5 muted, 6..10 volume levels 0..4.
// Row 1: 0 play, 1 list, 2 drive, 3 star, 4 search, 5 left-right arrows, 6 folder,
//   7 plus, 8 minus, 9 cross, 10 archive box.
// Row 2: 0 pencil, 1 portable device, 2 refresh, 3 document, 4 bin, 5 heart,
//   6 information, 7 music note, 8 gear, 9 globe, 10 dot.
Surface& IconButtonImage();
// 40 x 5: digits 0..9, 4 x 5 at x = 4 * digit (glyphs leave room at a 5-pixel advance).
Surface& MiniFontImage();
// 130 x 16: "A".."Z" 5 x 5 at y = 0, "0".."9" 5 x 5 at y = 5, "a".."z" 5 x 6 at y = 10
// (baseline on row 4 of a cell, descenders below), x = 5 * index.
Surface& QuadFontImage();
// 90 x 14: 6 x 7 cells at y = 0, x = 6 * i: 0..9 the digits, 10 ":", 11 "-", 12 "."
// (advance 7); at y = 7 a 14 x 7 slider knob at x = 0 and a track bar after it.
Surface& TimeFontImage();
// 40 x 40: tool-tip panel; the window is the text box plus 10 pixels on each side,
// the panel spans (7, 7) to (32, 30), three-sliced at column 20.
Surface& HintGlassImage();
// 160 x 40: four 40 x 40 frames of a spinner turning clockwise.
Surface& PackHintImage();
// 30 x 12, 10 x 12 cells: 0 filled star, 1 outlined star, 2 small star.
Surface& RatingImage();
// 40 x 10: PACKHINT halved twice, four 10 x 10 frames.
Surface& SmallPackHintImage();

// Menu group.
// 40 x 40: menu panel, nine-sliced with 20-pixel corners; the visible panel keeps
// 8 pixels of shadow on every side.
Surface& MenuGlassImage();
// 210 x 14, 14 x 14 cells: 0 check, 1 cross, 2 play, 3 pause, 4 stop, 5 previous,
// 6 next, 7 open, 8 volume down, 9 mute, 10 volume up, 11 playlist, 12 lyrics
// (document), 13 settings (gear), 14 exit (power).
Surface& MenuIconImage();

// Window frame group.
// 130 x 26, 13 x 13 cells, ten per row.
// Row 0: 0 minimise, 1 maximise, 2 close, 3 expand (double chevron down),
//   4 collapse (double chevron up), 5 always show off (flag), 6 always show on (pin),
//   7 topmost off (hollow stacked windows), 8 topmost on (front window solid),
//   9 mini mode.
// Row 1: 0 circle, 1 drop-down triangle, 2 plus, 3 chevron up, 4 chevron down,
//   5 list, 6 edit (pencil), 7 triangle right, 8 triangle left, 9 more (three dots).
Surface& WindowButtonImage();
// 30 x 40: the frame of the active window. Shadow margin 4 pixels (5 at the right
// and bottom counting the rim), rim on the visible edge, title bar glass down to
// row 18 and status bar glass from row 21; centre pixel (15, 20) is the glass colour.
Surface& WindowGlassFocusImage();
// 30 x 40: the same for an inactive window, dimmer.
Surface& WindowGlassImage();

}  // namespace lyravox
