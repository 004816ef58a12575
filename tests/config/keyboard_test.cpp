/*
 * Unit tests for the hotkey logic without any X server. A Keyboard is given key codes with
 * modifier bits, calls back through a Recorder for each action it fires, and exposes masks that
 * switch keys off. KeyName turns a packed hotkey word into its display text, and KeysToGrab turns
 * KeySettings into the list a global grabber must hold.
 */
#include <gtest/gtest.h>

#include <vector>

#include "config/global_keys.h"
#include "config/keyboard.h"

namespace lyravox {
namespace {

constexpr uint32_t kP = 0x50, kN = 0x4E, kComma = 188, kPlayPause = 179, kMute = 173;

// Records each action the Keyboard fires, in order; the handler keeps a pointer to the Recorder,
// so the Keyboard must not fire after the Recorder is gone.
struct Recorder {
  std::vector<int> actions;
  void Attach(Keyboard& kb) {
    kb.SetActionHandler([this](int a) { actions.push_back(a); });
  }
};

// A hotkey word keeps the key code in its low bits and the modifiers in its top bits; the cases
// show 0x80000000 naming SHITF and 0x60000000 naming CTRL+ALT, so 0xE0000060 reads
// CTRL+ALT+SHITF+NUMPAD0, while a key with no name gives no name even when modifiers are added.
TEST(KeyName, NamesKeysTheSettingsPageWay) {
  struct Case {
    uint32_t word;
    const char16_t* name;  // nullptr: no name
  } cases[] = {
      {0x60000074, u"CTRL+ALT+F5"},
      {0x6000004F, u"CTRL+ALT+O"},
      {0x80000041, u"SHITF+A"},
      {0xE0000060, u"CTRL+ALT+SHITF+NUMPAD0"},
      {'7', u"7"},
      {135, u"F24"},
      {13, u"RETURN"},
      {34, u"NEXT"},
      {108, u"SEPARATOR"},
      {111, u"DIVIDE"},
      {kComma, nullptr},
      {kPlayPause, nullptr},
      {0x40000000 | 136, nullptr},
  };
  for (const auto& c : cases) {
    auto name = KeyName(c.word);
    if (c.name) {
      ASSERT_TRUE(name) << std::hex << c.word;
      EXPECT_EQ(*name, c.name) << std::hex << c.word;
    } else {
      EXPECT_FALSE(name) << std::hex << c.word;
    }
  }
}

// The modifiers must match exactly: with Ctrl+Alt+P bound, adding Shift or dropping Alt finds
// nothing, and a miss fires no action.
TEST(Keyboard, DefaultHotkeysNeedTheirExactModifiers) {
  Keyboard kb;
  Recorder rec;
  rec.Attach(kb);
  EXPECT_FALSE(kb.HandleKeyDown(kP, kKeyCtrl | kKeyAlt | kKeyShift));
  EXPECT_FALSE(kb.HandleKeyDown(kP, kKeyCtrl));
  EXPECT_FALSE(kb.HandleKeyDown(kP, 0));
  EXPECT_TRUE(rec.actions.empty());
  EXPECT_TRUE(kb.HandleKeyDown(kP, kKeyCtrl | kKeyAlt));
  EXPECT_TRUE(kb.HandleKeyDown(0x21, kKeyCtrl | kKeyAlt));  // PageUp
  EXPECT_EQ(rec.actions, (std::vector<int>{kActionPlayPause, kActionVolumeUp}));
}

// Bit 31 switches the whole hotkey group off, and each action's own bit switches off just that
// action; turning both back on restores the default mask.
TEST(Keyboard, GroupAndKeyBitsSwitchKeysOff) {
  Keyboard kb;
  Recorder rec;
  rec.Attach(kb);
  kb.SetHotkeyBit(31, false);
  EXPECT_FALSE(kb.HandleKeyDown(kN, kKeyCtrl | kKeyAlt));
  kb.SetHotkeyBit(31, true);
  kb.SetHotkeyBit(kActionNext, false);
  EXPECT_FALSE(kb.HandleKeyDown(kN, kKeyCtrl | kKeyAlt));
  kb.SetHotkeyBit(kActionNext, true);
  EXPECT_TRUE(kb.HandleKeyDown(kN, kKeyCtrl | kKeyAlt));
  EXPECT_EQ(rec.actions, std::vector<int>{kActionNext});
  EXPECT_EQ(kb.HotkeyMask(), kDefaultHotkeyMask);
}

// Media keys fire whatever modifiers are held, as the Shift case shows, and each has its own bit
// in the media mask, with bit 31 covering the group.
TEST(Keyboard, MediaKeysFollowTheirMask) {
  Keyboard kb;
  Recorder rec;
  rec.Attach(kb);
  // Default mask: transport keys on, volume keys left to the system.
  EXPECT_TRUE(kb.HandleKeyDown(kPlayPause, kKeyShift));
  EXPECT_TRUE(kb.HandleKeyDown(176, 0));
  EXPECT_FALSE(kb.HandleKeyDown(kMute, 0));
  EXPECT_FALSE(kb.HandleKeyDown(175, 0));
  EXPECT_EQ(rec.actions, (std::vector<int>{kActionPlayPause, kActionNext}));
  kb.SetMediaBit(4, true);
  EXPECT_TRUE(kb.HandleKeyDown(kMute, 0));
  EXPECT_EQ(rec.actions.back(), kActionMute);
  // A media key whose own bit is clear falls through to the hotkey table.
  kb.SetMediaBit(0, false);
  EXPECT_FALSE(kb.HandleKeyDown(kPlayPause, 0));
  kb.SetHotkey(kActionStop, kPlayPause);
  EXPECT_TRUE(kb.HandleKeyDown(kPlayPause, 0));
  EXPECT_EQ(rec.actions.back(), kActionStop);
  kb.SetMediaBit(31, false);
  EXPECT_FALSE(kb.HandleKeyDown(176, 0));
}

// A refused key leaves the old hotkey untouched, and a bare modifier key keeps the assignment
// waiting for the real key. Ctrl+Shift+K packs as 0x40000000 | 0x80000000 | 0x4B = 0xC000004B.
TEST(Keyboard, AssigningFollowsTheRowRule) {
  Keyboard kb;
  const uint32_t before = kb.Hotkey(kActionOpenFiles);
  EXPECT_EQ(kb.AssignHotkey(kActionOpenFiles, kComma, kKeyCtrl), HotkeyAssignment::kRefused);
  EXPECT_EQ(kb.Hotkey(kActionOpenFiles), before);
  for (uint32_t modifier_key : {16u, 17u, 18u})
    EXPECT_EQ(kb.AssignHotkey(kActionOpenFiles, modifier_key, kKeyCtrl), HotkeyAssignment::kStillWaiting);
  EXPECT_TRUE(kb.IsDefault(kActionOpenFiles));
  EXPECT_EQ(kb.AssignHotkey(kActionOpenFiles, 'K', kKeyCtrl | kKeyShift), HotkeyAssignment::kAssigned);
  EXPECT_EQ(kb.Hotkey(kActionOpenFiles), 0xC000004Bu);
  EXPECT_FALSE(kb.IsDefault(kActionOpenFiles));
  kb.ResetHotkey(kActionOpenFiles);
  EXPECT_TRUE(kb.IsDefault(kActionOpenFiles));
  // Ids outside the table, here 8 and -1, are refused or ignored and leave the settings at their
  // defaults.
  EXPECT_EQ(kb.AssignHotkey(8, 'K', 0), HotkeyAssignment::kRefused);
  kb.SetHotkey(-1, 'K');
  kb.SetHotkey(8, 'K');
  EXPECT_EQ(kb.Settings(), KeySettings());
}

// With the same bare key bound twice, the action with the lower id fires. Without explicit
// modifiers, HandleKeyDown asks the modifier-state callback.
TEST(Keyboard, LowerIdWinsAndModifiersComeFromTheState) {
  Keyboard kb;
  Recorder rec;
  rec.Attach(kb);
  kb.SetHotkey(kActionVolumeUp, 'P');
  kb.SetHotkey(kActionMute, 'P');
  uint32_t held = 0;
  kb.SetModifierState([&held] { return held; });
  EXPECT_TRUE(kb.HandleKeyDown('P'));
  held = kKeyCtrl;
  EXPECT_FALSE(kb.HandleKeyDown('P'));
  held = kKeyCtrl | kKeyAlt;
  EXPECT_TRUE(kb.HandleKeyDown(kP));
  EXPECT_EQ(rec.actions, (std::vector<int>{kActionMute, kActionPlayPause}));
}

// Writing a value that is already set notifies no one, and each real change notifies once.
TEST(Keyboard, ChangesNotifyOnlyWhenSomethingChanged) {
  Keyboard kb;
  int changes = 0;
  kb.SetChangeListener([&changes] { ++changes; });
  kb.SetHotkey(0, kDefaultHotkeys[0]);
  kb.SetMediaMask(kDefaultMediaMask);
  EXPECT_EQ(changes, 0);
  kb.SetMediaBit(5, true);
  kb.SetHotkey(2, 'Z');
  EXPECT_EQ(changes, 2);
}

// The four default media keys come first, flagged true, then one entry per default hotkey with its
// low 16 bits as the key code and its modifier bits.
TEST(GlobalKeys, GrabsExactlyTheEnabledKeys) {
  KeySettings s;
  auto keys = KeysToGrab(s);
  std::vector<GlobalKeyGrabber::Key> expected = {
      {179, 0, true}, {178, 0, true}, {177, 0, true}, {176, 0, true},
  };
  for (uint32_t word : kDefaultHotkeys)
    expected.push_back({static_cast<uint16_t>(word & 0xFFFF), word & kKeyModifierMask, false});
  EXPECT_EQ(keys, expected);

  // Media mask 0x7F keeps bit 31 clear, so the group is off. Hotkey mask 0x80000001 enables the
  // group and only action 0, which leaves exactly one key to grab.
  s.multimedia = 0x0000007F;  // group off: no media key at all
  s.hotkey = 0x80000001;
  s.hotkeys[0] = 0xA0000070;
  keys = KeysToGrab(s);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0], (GlobalKeyGrabber::Key{0x70, kKeyShift | kKeyAlt, false}));
  s.hotkey = 0;
  EXPECT_TRUE(KeysToGrab(s).empty());
}

}  // namespace
}  // namespace lyravox
