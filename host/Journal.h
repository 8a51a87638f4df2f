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
  // The list an entry is in, by the host that keeps it.
  enum Kind : uint8_t {
    // The kernel side: posted events (requests among them) and log lines.
    kPosted,
    kLogLine,
    // "Quorel": UI events, message boxes, widget property sets, cursor calls.
    kUIEvent,
    kMessageBox,
    kWidgetSet,
    kCursor,
    // "Oblen", "Parvet" and the tip host.
    kSystemMessage,
    kFormattedMessage,
    kFloatingNumber,
    kInfoLine,
    kInfoChoice,
    kTip,
    kTipChoice,
    // The item model: items created, cell marks and commands (owner: the container), draws.
    kItemCreated,
    kCellMark,
    kContainerCommand,
    kItemDraw,
    kCountDraw,
    // Effects, attachments, the player's states and the figures' model calls.
    kLumethEffect,
    kHostEffect,
    kUIEffect,
    kEffectMove,
    kEffectDraw,  // owner: the UI effect's place among the effect host's
    kAttachment,
    kPlayerState,
    kModelCall,
    kSpriteDraw,
    // The render host.
    kImageDraw,
    kTextDraw,
    // The request paths besides ServiceRequest, the item-lock test and the skill data.
    kLockCheck,
    kBufferSend,
    kAutoSwitch,
    kPacket,
    kItemLockCheck,
    kSkillUse,
  };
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
