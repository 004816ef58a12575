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

// Main group: transport buttons, icons, the three pixel fonts, tool-tip glass,
// busy animation, rating stars and the small busy animation made from it.
Surface& MainControlImage();   // 192 x 32: stop, previous, play, pause, next, open
Surface& MiniControlImage();   // 96 x 16: the same at 16 x 16
Surface& IconButtonImage();    // 165 x 45: 15 x 15 icons, 11 per row
Surface& MiniFontImage();      // 40 x 5: digits 4 x 5
Surface& QuadFontImage();      // 130 x 16: A-Z, 0-9 (5 x 5), a-z (5 x 6)
Surface& TimeFontImage();      // 90 x 14: 6 x 7 digits ":" "-" ".", slider knob below
Surface& HintGlassImage();     // 40 x 40
Surface& PackHintImage();      // 160 x 40: four 40 x 40 frames
Surface& RatingImage();        // 30 x 12: filled, outlined, small star
Surface& SmallPackHintImage(); // 40 x 10: PACKHINT halved twice
// Menu group.
Surface& MenuGlassImage();     // 40 x 40
Surface& MenuIconImage();      // 210 x 14: 14 x 14 icons
// Window frame group.
Surface& WindowButtonImage();      // 130 x 26: 13 x 13 cells, 10 per row
Surface& WindowGlassFocusImage();  // 30 x 40
Surface& WindowGlassImage();       // 30 x 40

}  // namespace lyravox
