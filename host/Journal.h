// One journal of what the modules did to the stand-in, in the order they did it. Each fake
// keeps its own list of what it recorded (tests read those); as it records, it also appends an
// entry here that names the list and the place in it. A reader keeps how far it has read, and
// whether anything happened since is whether the journal grew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gearloom {
namespace standin {

struct JournalEntry {
  // The list an entry is in. The kinds with lines in the scenario runner's transcript come
  // in the order it shows them within one read (the calls' order within a kind), the draws
  // last; before them, the kinds whose lines are written as they happen or that have none.
  enum Kind : uint8_t {
    kPosted,            // the module manager's posted events (requests among them)
    kLogLine,           // the logger's lines
    kUIEvent,           // "Quorel"'s UI events
    kItemCreated,       // the item model's items created
    kSystemMessage,     // "Oblen"
    kFormattedMessage,  // "Oblen"
    kInfoLine,          // "Parvet"
    kTip,               // the tip host
    kInfoChoice,        // "Parvet"'s choice dialogs
    kTipChoice,         // the tip host's choice dialogs
    kMessageBox,        // "Quorel"
    kWidgetSet,         // "Quorel"'s widgets' property sets
    kCursor,            // "Quorel"'s cursor calls
    kCellMark,          // a container's cell marks (owner: the container)
    kLumethEffect,      // "Lumeth"'s effects made
    kHostEffect,        // the effect host's effects made
    kPlayerState,       // the local player's states entered and left
    kLockCheck,         // "Wardel"'s lock checks
    kBufferSend,        // the shared send buffer's messages
    kUIEffect,          // the effect host's UI effects made (before the packets: a figure is
                        // dressed before the suit messages of the same action)
    kItemLockCheck,     // the item-lock test
    kModelCall,         // the figures' model calls
    kPacket,            // the packet host's messages
    kSkillUse,          // the skill data host's item to use
    kContainerCommand,  // a container's commands (owner: the container)
    kEffectMove,        // "Lumeth"'s effects moved
    kAttachment,        // effects attached by either entity host
    kFloatingNumber,    // "Oblen"'s floating numbers
    kAutoSwitch,        // the switch requests
    kTextDraw,          // the render host's texts
    kSpriteDraw,        // the entity host's platform sprite
    kEffectDraw,        // a UI effect's draws (owner: its place among the effect host's)
    kImageDraw,         // the render host's images' draws
    kItemDraw,          // the item model's item draws
    kCountDraw,         // the item model's count draws
  };
  // The first kind with lines in the transcript, and the first draw.
  static constexpr Kind kFirstShown = kSystemMessage, kFirstDraw = kTextDraw;
  Kind kind;
  int owner;     // see the kinds; 0 for the others
  size_t index;  // the entry's place in its host's own list
};

class Journal {
 public:
  void Add(JournalEntry::Kind kind, size_t index, int owner = 0) {
    m_entries.push_back({kind, owner, index});
  }
  size_t Size() const { return m_entries.size(); }
  const JournalEntry& operator[](size_t i) const { return m_entries[i]; }
  // Drops the entries and keeps their storage (a benchmark's iterations grow nothing).
  void Clear() { m_entries.clear(); }

 private:
  std::vector<JournalEntry> m_entries;
};

// The last entry of `list` just recorded, when the fake keeps a journal (one made on its own,
// outside a Host, keeps none).
template <class List>
void Note(Journal* journal, JournalEntry::Kind kind, const List& list, int owner = 0) {
  if (journal != nullptr) journal->Add(kind, list.size() - 1, owner);
}

}  // namespace standin
}  // namespace gearloom
