#pragma once
// RowGestures: how the rows of a list answer the hand. It keeps the anchor a
// shift-click selects from (per list; every selection the user makes moves
// it, so every such selection goes through here), picks rows by what is
// typed in a quick row (type-ahead) and walks the quick search's matches.
// The list keeps only which entries are selected.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace lyravox {

class Playlist;
struct TrackTags;

class RowGestures {
 public:
  // Keys typed further apart than this start a new type-ahead.
  static constexpr int64_t kTypeAheadPauseMs = 1000;

  // As the list's own, and the anchor moves to i (when i is an entry).
  void Select(Playlist& list, int i);
  void SelectOnly(Playlist& list, int i);
  void Toggle(Playlist& list, int i);
  // A press on row i with modifiers: Shift alone selects exactly the rows from
  // the anchor to i (only i without an anchor), Ctrl toggles i, neither
  // selects only i; off the rows (i not an entry) the selection clears.
  void Click(Playlist& list, int i, bool ctrl, bool shift);
  // The anchor of list, -1 when none (or no longer an entry).
  int Anchor(const Playlist& list) const;

  // The mouse on the rows. A press on row (-1: below them) with modifiers:
  // Ctrl or Shift applies Click; on a selected row it starts moving the
  // selection; on another row it selects only that row and starts a range.
  void Press(Playlist& list, int row, bool ctrl, bool shift);
  // The pointer over row (clamped to the list) and the gap before it while
  // the button is held: a moving selection shows where it would land (the
  // result: the gap, -1 none yet), a range becomes exactly the rows from the
  // pressed one to this one (changed is set when the selection did).
  int Drag(Playlist& list, int row, int gap, bool* changed);
  // The release: a moved selection goes before the gap; a press that did not
  // move leaves only the pressed row selected.
  void Release(Playlist& list);
  // The press moves the selection (its rows may be dropped elsewhere).
  bool moving_selection() const { return press_ == PressKind::kMove; }
  // The press ends without its release doing anything (dropped elsewhere).
  void CancelPress() { press_ = PressKind::kNone; }

  // Makes the entry that matches the first one selected: from the first
  // selected entry in steps of step (1 or -1) round the list, back to that
  // entry itself; with none selected from the top (1) or the bottom (-1).
  // first: from the top whatever is selected. Returns it, -1 when none matches.
  using EntryTest = std::function<bool(const TrackTags& entry)>;
  int SelectAround(Playlist& list, int step, const EntryTest& matches, bool first = false);

  // A key typed in a quick row at now_ms (a-z taken as A-Z): keys typed
  // within kTypeAheadPauseMs of each other spell the start of a display text
  // ("HL": 欢乐), and the first selected entry stays while it still fits;
  // when nothing starts so, the last key alone moves on to the next entry
  // that starts with it (so "SS" walks through the names starting with S).
  // Returns the entry selected, -1 when none fits.
  int TypeAhead(Playlist& list, char16_t key, int64_t now_ms, int display_mode);

 private:
  int& AnchorOf(const Playlist& list);
  int TypeAheadKeys(Playlist& list, std::u16string_view keys, int display_mode);

  // Anchors by list; a list the window no longer shows just keeps its slot.
  std::vector<std::pair<const Playlist*, int>> anchors_;
  enum class PressKind { kNone, kMove, kRange };
  PressKind press_ = PressKind::kNone;
  int pressed_row_ = -1;
  bool moved_ = false;
  int gap_ = -1;
  std::u16string typed_;
  int64_t typed_at_ms_ = 0;
};

}  // namespace lyravox
